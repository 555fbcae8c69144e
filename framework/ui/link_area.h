#pragma once
// A link area over a button: a transparent area on the button's geometry that shows the hand
// cursor and opens its link when the left mouse button is released over it. It lies beneath its
// button, so the button's own click still works; the area answers where nothing covers it. It
// follows the button as the window is resized.
//
// A window lays one over a button once the window is up: LinkArea::over(button, "?HOTAREA1",
// open). It never opens anything but through the function it is given.

#include <functional>
#include <QWidget>

class QAbstractButton;

namespace qly {

class LinkArea final : public QWidget
{
public:
    // Lays an area named name beneath button (which takes the hand cursor too), opening with
    // open. It belongs to the button's parent.
    static LinkArea* over(QAbstractButton* button, const QString& name, std::function<void()> open);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LinkArea(QAbstractButton* button, std::function<void()> open);

    QAbstractButton* m_button;
    std::function<void()> m_open;
};

} // namespace qly
