/*
 * Lets a menu bar's mnemonic keys press listed buttons first: a shortcut event on the bar clicks
 * the first visible, enabled button whose mnemonic matches the key, and otherwise goes on to the
 * bar.
 */
#include "ui/buttons_before_menu_bar.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcutEvent>

namespace qly {

// The bar is the parent, so this filter is deleted along with the bar.
ButtonsBeforeMenuBar::ButtonsBeforeMenuBar(QMenuBar* bar, QList<QAbstractButton*> buttons)
    : QObject(bar), m_buttons(std::move(buttons))
{
    for (QAbstractButton* button : m_buttons)
        button->setShortcut(QKeySequence());
    bar->installEventFilter(this);
}

bool ButtonsBeforeMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
    for (QAbstractButton* button : m_buttons) {
        if (QKeySequence::mnemonic(button->text()) == key && button->isVisible() &&
            button->isEnabled()) {
            button->click();
            return true;
        }
    }
    // No button could take the key, so the event is left unhandled and reaches the bar's own
    // command.
    return false;
}

} // namespace qly
