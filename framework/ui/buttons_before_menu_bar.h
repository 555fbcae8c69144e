#pragma once
// The Alt-key rule of a window whose buttons and menu bar underline the same letters: the key
// presses the button while the button can be pressed (shown and enabled), and runs the menu
// bar's command when it cannot. The menu commands stay on Alt, then the letter, and on the
// mouse. Without it the first press would only move the focus to the button.
//
// A window that lists its work in buttons makes one over its menu bar with those buttons; it
// belongs to the bar. It never presses a hidden or greyed button.

#include <QList>
#include <QObject>

class QAbstractButton;
class QMenuBar;

namespace qly {

class ButtonsBeforeMenuBar final : public QObject
{
public:
    // The buttons lose their own shortcuts: the bar alone takes those keys, and hands them on.
    ButtonsBeforeMenuBar(QMenuBar* bar, QList<QAbstractButton*> buttons);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QAbstractButton*> m_buttons;
};

} // namespace qly
