#pragma once
// The program's own message boxes: those a window shows on its own account, with no number in
// the built-in table (builtin_messages.h). Each is a row of one table, keyed, with its title,
// its text (placeholders %1, %2, ... filled in from the values the caller gives), its buttons,
// its default button and its icon; the text is kept only there.
//
// Windows raise a box by key through the presenter every box goes through (or the error
// manager's, with ErrorManager::show()), and await the button pressed. Nothing here shows a
// box itself or ends the program: what an answer does is up to the caller.

#include "errors/message_presenter.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <vector>

namespace qly {

class Thread;

enum class ProgramMessage
{
    SendMailNotice,       // "Send Mail": the memo goes on the clipboard
    ArchiveCopyRefused,   // "Stop": %1 the store's text for the failure; Abort or Ignore
    CalendarBefore1801,   // "Date Out Of Range" at the calendar's first year
    CalendarAfter2099,    // "Date Out Of Range" at its last year
    DeleteSavedQuery,     // "Saved Selections": %1 the saved query's name
    NoQueryStringToPrint, // "Print Find By's" before any query was run
};

struct ProgramMessageRow
{
    ProgramMessage key;
    QString title;
    QString text; // a vertical bar starts a new line; %1, %2, ... the caller's values
    std::vector<MessageButton> buttons;
    MessageButton defaultButton;
    MessageIcon icon;
};

// Every row, in the order of the keys.
const std::vector<ProgramMessageRow>& programMessages();

// The row of key; every key has one.
const ProgramMessageRow& programMessage(ProgramMessage key);

// The box of key for thread, its placeholders filled in from values in order (%1 the first);
// a placeholder without a value is left as it is, and a value is never read for placeholders.
MessageBoxSpec programMessageBox(const Thread& thread, ProgramMessage key,
                                 const QStringList& values = {});

// Shows the box of key through presenter and resolves with the button pressed.
QCoro::Task<MessageButton> showProgramMessage(MessagePresenter& presenter, const Thread& thread,
                                              ProgramMessage key, QStringList values = {});

} // namespace qly
