/*
 * Maps the program's icon and picture names onto SVG files in the compiled-in quillary resource.
 * Icon names are normalised into :/icons/ paths, and picture names are reduced to a base name
 * under :/pictures/. Both iconFor and paintPicture register the resource before any lookup, so
 * either may be called first.
 */
#include "resources/icons.h"

#include <QFile>
#include <QFileInfo>
#include <QSvgRenderer>

// Resources compiled into a static library are registered by hand, once, outside any namespace.
static void registerIcons()
{
    // C++ runs a local static's initialiser only once, so later calls skip Q_INIT_RESOURCE.
    static const bool registered = [] {
        Q_INIT_RESOURCE(quillary);
        return true;
    }();
    (void)registered;
}

namespace qly {

// For example, " ~PNotes.ICO " becomes :/icons/pnotes.svg. Only one leading ~ and one .ico suffix
// are removed, and the suffix check follows lower-casing, so .ICO matches.
QString iconPathFor(const QString& name)
{
    QString base = name.trimmed().toLower();
    if (base.startsWith(QLatin1Char('~')))
        base.remove(0, 1);
    if (base.endsWith(QLatin1String(".ico")))
        base.chop(4);
    return QStringLiteral(":/icons/%1.svg").arg(base);
}

QIcon iconFor(const QString& name)
{
    registerIcons();
    const QString path = iconPathFor(name);
    // An empty name is refused before the lookup, since it would map to :/icons/.svg; a name with
    // no file gives a null QIcon.
    if (name.trimmed().isEmpty() || !QFile::exists(path))
        return QIcon();
    return QIcon(path);
}

QIcon programIcon()
{
    return iconFor(QStringLiteral("~pnotes.ico"));
}

QIcon checkMarkIcon()
{
    return iconFor(QStringLiteral("~mark.ico"));
}

// Names as callers pass them, before normalising.
QStringList iconNames()
{
    return {QStringLiteral("~pnotes.ico"),  QStringLiteral("~mark.ico"),
            QStringLiteral("insert3.ico"),  QStringLiteral("chg4.ico"),
            QStringLiteral("delete4.ico"),  QStringLiteral("close.ico"),
            QStringLiteral("padpencl.ico"), QStringLiteral("View.ico"),
            QStringLiteral("findit.ico"),   QStringLiteral("cal1.ico"),
            QStringLiteral("QkQBE.ico"),    QStringLiteral("QkLoad.ico"),
            QStringLiteral("printer.ico")};
}

bool paintPicture(QPainter& painter, const QString& name, const QRectF& rect)
{
    registerIcons();
    // Unlike iconPathFor, completeBaseName drops any directory and the last extension whatever it
    // is, and keeps a leading ~: "~mark.ico" looks up ~mark.svg.
    const QString path = QStringLiteral(":/pictures/%1.svg")
                             .arg(QFileInfo(name.trimmed().toLower()).completeBaseName());
    QSvgRenderer renderer(path);
    // A missing or unreadable SVG leaves the painter untouched and returns false.
    if (!renderer.isValid())
        return false;
    renderer.render(&painter, rect);
    return true;
}

} // namespace qly
