/*
 * Builds menu-bar Edit actions from EditCommand rows. Hovering an action shows or clears its
 * status text, and triggering it runs editFocused, which copies, pastes or cuts in the focused
 * QLineEdit or QPlainTextEdit and does nothing when any other widget, or none, has the focus.
 */
#include "ui/edit_commands.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>

namespace qly {

namespace {

template <class Editor> void apply(Editor* editor, EditAction action)
{
    switch (action) {
    case EditAction::Copy:
        editor->copy();
        break;
    case EditAction::Paste:
        editor->paste();
        break;
    case EditAction::Cut:
        editor->cut();
        break;
    }
}

} // namespace

void editFocused(EditAction action)
{
    QWidget* focused = QApplication::focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(focused))
        apply(field, action);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(focused))
        apply(memo, action);
}

void addEditCommands(QMenuBar* bar, std::span<const EditCommand> commands, QStatusBar* status)
{
    // The status bar may be deleted before the menu bar's actions, so the hover handler checks
    // this guard before using it.
    const QPointer<QStatusBar> line(status);
    for (const EditCommand& command : commands) {
        QAction* action = bar->addAction(QString::fromLatin1(command.text));
        action->setObjectName(QString::fromLatin1(command.name));
        const QString statusText = QString::fromLatin1(command.statusText);
        action->setStatusTip(statusText);
        // The handler is tied to bar, so the connection ends when the bar is destroyed.
        QObject::connect(action, &QAction::hovered, bar, [line, statusText] {
            if (!line)
                return;
            // An empty status text clears the line, so hovering a command with no text does not
            // leave the previous command's message showing.
            if (statusText.isEmpty())
                line->clearMessage();
            else
                line->showMessage(statusText);
        });
        // Only the action value is captured, so the handler never refers back to the command row.
        const EditAction edit = command.action;
        QObject::connect(action, &QAction::triggered, bar, [edit] { editFocused(edit); });
    }
}

} // namespace qly
