/*
 * Builds the four columns of a note list, each reading its cell from a Record through a lambda or
 * memoLine, and gives each main-window tab the scale that places its scroll thumb.
 */
#include "windows/notes/note_columns.h"

#include "core/clock.h"
#include "data/note_record.h"
#include "resources/icons.h"
#include "ui/date_text.h"
#include "windows/notes/main_window.h"

#include <QDate>

namespace qly {

std::vector<ListColumn> noteColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<ListColumn> columns;
    // Columns are pushed in display order, so this date column comes first; its width of 50 is a
    // least, and widestShortDate() can widen it.
    columns.push_back(
        {.header = QStringLiteral("Reminder Date"),
         .width = 50,
         .alignment = Qt::AlignRight | Qt::AlignVCenter,
         .headerAlignment = Qt::AlignHCenter | Qt::AlignVCenter,
         .text =
             [](const Record& note) { return shortDateText(note.date(NoteRecord::ReminderDate)); },
         .icon =
             [](const Record& note) {
                 // Today is read again for each cell, so the mark follows the clock: with today at
                 // day 100, a reminder on day 103 gets the check mark and one on day 104 gets
                 // none.
                 return reminderIcon(note.date(NoteRecord::ReminderDate), clock().todayCount()) == 1
                            ? checkMarkIcon()
                            : QIcon();
             },
         .indent = 2,
         .widest = widestShortDate()});
    columns.push_back(
        {.header = QStringLiteral("NoteDate"),
         .width = 39,
         .alignment = left,
         .headerAlignment = left,
         .text = [](const Record& note) { return shortDateText(note.date(NoteRecord::NoteDate)); },
         .indent = 2,
         .widest = widestShortDate()});
    columns.push_back({.header = QStringLiteral("Topic"),
                       .width = 80,
                       .alignment = left,
                       .headerAlignment = left,
                       .text = [](const Record& note) { return note.text(NoteRecord::Topic); },
                       .indent = 2});
    columns.push_back({.header = QStringLiteral("Main Memo"),
                       .width = 140,
                       .alignment = left,
                       .headerAlignment = left,
                       .text = memoLine,
                       .indent = 2});
    return columns;
}

// Where each tab's thumb stands: by the topic where the topic leads the order, else by a date.
std::unique_ptr<ListScale> noteListScale(MainTab tab)
{
    switch (tab) {
    case NotesOnlyTab:
        return textListScale(NoteRecord::Topic, 2);
    case CurrentRemindersTab:
        return dateListScale(NoteRecord::NoteDate, 0);
    case DoneItemsTab:
        return dateListScale(NoteRecord::ReminderDate, 1);
    case EverythingTab:
        break;
    }
    // EverythingTab breaks out of the switch to reach this topic scale, as does any value that no
    // case names.
    return textListScale(NoteRecord::Topic, 0);
}

} // namespace qly
