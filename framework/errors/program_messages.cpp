/*
 * Holds the one table of the program's own boxes and turns a row into a MessageBoxSpec for a given
 * Thread. programMessage() finds the row of a key, and programMessageBox() copies its title,
 * buttons, default and icon and fills its %n placeholders. showProgramMessage() hands that spec to
 * a presenter and passes back the button pressed.
 */
#include "errors/program_messages.h"

#include <algorithm>

namespace qly {

// Built once on first call and kept for the program's life, so programMessage() can return
// references into it.
const std::vector<ProgramMessageRow>& programMessages()
{
    // Texts are exact: the boxes read as they always have.
    static const std::vector<ProgramMessageRow> rows = {
        {ProgramMessage::SendMailNotice,
         QString(),
         QStringLiteral("The clipboard will contain the body of the memo if you wish to paste it "
                        "into the email."),
         {MessageButton::Ok},
         MessageButton::Ok,
         MessageIcon::None},
        {ProgramMessage::ArchiveCopyRefused,
         QStringLiteral("Stop"),
         QStringLiteral("%1"),
         {MessageButton::Abort, MessageButton::Ignore},
         MessageButton::Abort,
         MessageIcon::Stop},
        {ProgramMessage::CalendarBefore1801,
         QStringLiteral("Date Out Of Range"),
         QStringLiteral("You cannot use the calendar for|dates before the year 1801"),
         {MessageButton::Ok},
         MessageButton::Ok,
         MessageIcon::Information},
        {ProgramMessage::CalendarAfter2099,
         QStringLiteral("Date Out Of Range"),
         QStringLiteral("You cannot use the calendar for|dates after the year 2099"),
         {MessageButton::Ok},
         MessageButton::Ok,
         MessageIcon::Information},
        {ProgramMessage::DeleteSavedQuery,
         QStringLiteral("Saved Selections"),
         QStringLiteral("Delete the saved query \"%1\"?"),
         {MessageButton::Yes, MessageButton::No},
         MessageButton::No,
         MessageIcon::Question},
        {ProgramMessage::NoQueryStringToPrint,
         QString(),
         QStringLiteral("No query string to print, Please run query First."),
         {MessageButton::Ok},
         MessageButton::Ok,
         MessageIcon::None},
    };
    return rows;
}

const ProgramMessageRow& programMessage(ProgramMessage key)
{
    const std::vector<ProgramMessageRow>& rows = programMessages();
    // A linear search over the six rows; each key appears once, so the first match is the row.
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [key](const ProgramMessageRow& row) { return row.key == key; });
    Q_ASSERT(found != rows.end());
    return *found;
}

namespace {

// %1 to %9 from values, in one pass, so that a value holding "%2" stays as it is.
QString fill(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Only one digit is read after %: with one value, "%12" becomes that value followed by
        // "2"; %0, %x, a number past the values and a final % are copied as they stand.
        if (text[at] == u'%' && at + 1 < text.size()) {
            const int number = text[at + 1].digitValue();
            if (number >= 1 && number <= values.size()) {
                // Output is never rescanned: values {"Week %2", "x"} turn "%1" into "Week %2", not
                // "Week x".
                out += values[number - 1];
                ++at;
                continue;
            }
        }
        out += text[at];
    }
    return out;
}

} // namespace

MessageBoxSpec programMessageBox(const Thread& thread, ProgramMessage key,
                                 const QStringList& values)
{
    const ProgramMessageRow& row = programMessage(key);
    MessageBoxSpec box;
    // Recording the Thread lets the presenter stand the box over that Thread's topmost window.
    box.thread = &thread;
    box.title = row.title;
    box.text = fill(row.text, values);
    box.icon = row.icon;
    box.buttons = row.buttons;
    box.defaultButton = row.defaultButton;
    return box;
}

QCoro::Task<MessageButton> showProgramMessage(MessagePresenter& presenter, const Thread& thread,
                                              ProgramMessage key, QStringList values)
{
    // values is held by the coroutine until the box is built; the spec is then moved to the
    // presenter.
    MessageBoxSpec box = programMessageBox(thread, key, values);
    co_return co_await presenter.present(std::move(box));
}

} // namespace qly
