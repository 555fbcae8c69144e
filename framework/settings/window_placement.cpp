/*
 * Reads and writes a window's maximized flag, position and size as text values in one section of a
 * SettingsFile. readPlacement starts from the rules' default size. It takes a saved width and
 * height only for resizable windows, and only when they fit the bounding box of all screens. It
 * keeps a saved position only when the window's top strip lands on some screen; otherwise the
 * position stays unset. writePlacement writes the same keys back and leaves the stored position
 * and size alone while the window is maximized. Text that is not a decimal integer counts as
 * absent.
 */
#include "settings/window_placement.h"

#include "settings/settings_file.h"

#include <algorithm>
#include <QString>

namespace qly {

namespace {

const QString maximizeKey = QStringLiteral("Maximize");
const QString xKey = QStringLiteral("XPos");
const QString yKey = QStringLiteral("YPos");
const QString widthKey = QStringLiteral("Width");
const QString heightKey = QStringLiteral("Height");
const QString yes = QStringLiteral("Yes");
const QString no = QStringLiteral("No");

// Gives nullopt for a missing key or for text that is not a base-10 int after trimming: " 42 "
// reads as 42, while "42px" or "" read as nullopt.
std::optional<int> numberAt(const SettingsFile& settings, const QString& section,
                            const QString& key)
{
    const std::optional<QString> text = settings.find(section, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int number = text->trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

int sizeOrDefault(std::optional<int> saved, int largest, int fallback)
{
    // Accepts a saved size only from 1 to largest. For example, a saved 5000 on screens spanning
    // 3840 wide gives the fallback, and so do 0 and any negative number.
    return saved && *saved >= 1 && *saved <= largest ? *saved : fallback;
}

// In 64-bit arithmetic: a saved position near the ends of int would overflow a QRect's edges
// and could put all but a sliver of the window off every screen.
bool topEdgeOnAScreen(QPoint position, QSize size, const QList<QRect>& screens)
{
    // The strip tested is placementGripHeight tall from the window's top edge. One single screen
    // must overlap it at least that high and at least placementGripWidth wide, or the whole window
    // width when the window is narrower.
    const qint64 left = position.x();
    const qint64 top = position.y();
    const qint64 right = left + size.width(); // exclusive
    const qint64 bottom = top + placementGripHeight;
    const qint64 needWidth = std::min(placementGripWidth, size.width());
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const qint64 screenLeft = screen.x();
        const qint64 screenTop = screen.y();
        const qint64 screenRight = screenLeft + screen.width();
        const qint64 screenBottom = screenTop + screen.height();
        // Overlap along each axis; zero or negative when the strip and the screen miss each other.
        const qint64 width = std::min(right, screenRight) - std::max(left, screenLeft);
        const qint64 height = std::min(bottom, screenBottom) - std::max(top, screenTop);
        return width >= needWidth && height >= placementGripHeight;
    });
}

} // namespace

WindowPlacement readPlacement(const SettingsFile& settings, const QString& section,
                              const PlacementRules& rules)
{
    WindowPlacement placement;
    // Only "Yes" means maximized, in any case and with blanks around it. A missing key gives empty
    // text and so a normal window.
    placement.maximized =
        settings.value(section, maximizeKey).trimmed().compare(yes, Qt::CaseInsensitive) == 0;

    placement.size = rules.defaultSize;
    if (rules.sizing == Sizing::Resizable) {
        // A default QRect is null, and uniting a null rect with another gives the other. The loop
        // therefore yields the bounding box of all screens, gaps between them included. With no
        // screens its size is 0, so every saved size is refused.
        QRect everyScreen;
        for (const QRect& screen : rules.screens)
            everyScreen = everyScreen.united(screen);
        placement.size = QSize(sizeOrDefault(numberAt(settings, section, widthKey),
                                             everyScreen.width(), rules.defaultSize.width()),
                               sizeOrDefault(numberAt(settings, section, heightKey),
                                             everyScreen.height(), rules.defaultSize.height()));
    }

    const std::optional<int> x = numberAt(settings, section, xKey);
    const std::optional<int> y = numberAt(settings, section, yKey);
    // Both coordinates must be present. The test uses the size just chosen, so a fixed-size window
    // is checked at its default size.
    if (x && y && topEdgeOnAScreen(QPoint(*x, *y), placement.size, rules.screens))
        placement.position = QPoint(*x, *y);
    return placement;
}

void writePlacement(SettingsFile& settings, const QString& section, Sizing sizing,
                    const WindowPlacement& placement)
{
    settings.setValue(section, maximizeKey, placement.maximized ? yes : no);
    // A maximized window keeps the normal place it had before, ready for the next opening.
    if (placement.maximized)
        return;
    // An unset position leaves any XPos and YPos already in the section as they were.
    if (placement.position) {
        settings.setValue(section, xKey, QString::number(placement.position->x()));
        settings.setValue(section, yKey, QString::number(placement.position->y()));
    }
    if (sizing == Sizing::Resizable) {
        settings.setValue(section, widthKey, QString::number(placement.size.width()));
        settings.setValue(section, heightKey, QString::number(placement.size.height()));
    }
}

} // namespace qly
