/*
 * Centres a window on the available area of one screen, taken from the given source or, when none
 * is given, from the machine's screens. The screen chosen is the one that holds the window's
 * current frame centre.
 */
#include "ui/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qly {

QList<QRect> SystemScreens::availableGeometries() const
{
    QList<QRect> geometries;
    for (const QScreen* screen : QGuiApplication::screens())
        geometries.append(screen->availableGeometry());
    return geometries;
}

void centreOnScreen(QWidget* window, const ScreenSource* screens)
{
    const SystemScreens systemScreens;
    const QList<QRect> areas = (screens ? *screens : systemScreens).availableGeometries();
    if (areas.isEmpty())
        return;
    QRect area = areas.front();
    for (const QRect& candidate : areas) {
        if (candidate.contains(window->frameGeometry().center())) {
            area = candidate;
            break;
        }
    }
    // A frame-sized rect is centred on the area, and its top-left is where the window is moved to.
    QRect frame(QPoint(), window->frameGeometry().size());
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

} // namespace qly
