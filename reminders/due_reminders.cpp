/*
 * Reads the due reminders from the current folder's notes, opened read-only through a thread and
 * table local to each call. readDueReminders() runs the Current Reminders tab's view, pages
 * through all of it and orders the result by reminder date. readDueSummary() instead counts a key
 * stretch of the done index and fetches only its first few rows. Both fill dataFile, error and
 * noDataFile through openNotes(), and both drop a partial list when a read fails.
 */
#include "reminders/due_reminders.h"

#include "core/thread.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_views.h"
#include "expr/view.h"
#include "store/data_file.h"
#include "store/key_stretch.h"
#include "store/table.h"

#include <algorithm>
#include <QFileInfo>

namespace qly {

namespace {

QString absoluteDataFile(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, and the absolute path still
    // names it.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString describe(const store::StoreError& error)
{
    QString text = error.describe();
    if (!error.detail.isEmpty())
        text += QStringLiteral(": ") + error.detail;
    return text;
}

// The notes of the current folder opened read-only, or why not, told in outcome. False also
// for a data file without the notes table yet, which holds no reminders and is no error.
template <class Outcome> bool openNotes(store::TableInstance& notes, Outcome& outcome)
{
    outcome.dataFile = absoluteDataFile(notes.path());
    const store::Status opened = notes.open(store::Access::ReadOnly);
    if (opened)
        return true;
    // The file exists but has no notes table, which gives no error and no reminders.
    if (opened.code() == store::FileNotFound && QFileInfo::exists(notes.path()))
        return false;
    outcome.noDataFile = opened.code() == store::FileNotFound;
    outcome.error = outcome.noDataFile
                        ? QStringLiteral("there is no data file %1").arg(notes.path())
                        : describe(opened.error());
    return false;
}

} // namespace

QString dueDataFile()
{
    return absoluteDataFile(store::resolveDataFilePath(notesTableDef().dataFileName()));
}

// Done mark "N" and reminder dates from 1 through today + 3. With today at 100 the stretch runs
// from 1 to 103, so a zero reminder date is never in it.
store::KeyStretch dueRemindersStretch(DayCount today)
{
    store::KeyStretch stretch;
    stretch.key = SnoDonYet;
    stretch.equal = {QStringLiteral("N")};
    stretch.from = std::int64_t{1};
    stretch.through = std::int64_t{today + 3};
    stretch.order = {NoteRecord::ReminderDate, NoteRecord::NoteDate};
    return stretch;
}

DueReminders readDueReminders(DayCount today)
{
    DueReminders due;
    Thread thread(QStringLiteral("reminders"));
    store::Table table(notesTableDef());
    store::TableInstance& notes = table.on(thread);
    if (!openNotes(notes, due))
        return due;
    const TabOrder& tab = mainTabOrders()[CurrentRemindersTab];
    expr::View view(notes, tab.key);
    (void)view.setAppendedOrder(QString::fromLatin1(tab.appendedOrder)); // the tab's own
    view.setFilters({QString::fromLatin1(tab.filter)});
    if (const std::optional<expr::Error> error = view.open(today)) {
        due.error = error->message;
        return due;
    }
    for (auto page = view.first(500);; page = view.next(500)) {
        if (!page) {
            due.error = describe(page.error());
            // A failing page clears what was read, so the caller never gets half a list.
            due.reminders.clear();
            return due;
        }
        if (page.value().empty())
            break;
        for (const store::Row& row : page.value())
            due.reminders.push_back({row.id, row.record.text(NoteRecord::Topic),
                                     row.record.date(NoteRecord::ReminderDate)});
    }
    // A stable sort keeps the view's own order among reminders with equal dates.
    std::stable_sort(
        due.reminders.begin(), due.reminders.end(),
        [](const DueReminder& a, const DueReminder& b) { return a.reminderDate < b.reminderDate; });
    return due;
}

DueSummary readDueSummary(DayCount today, int mostUrgent)
{
    DueSummary due;
    Thread thread(QStringLiteral("reminders"));
    store::Table table(notesTableDef());
    store::TableInstance& notes = table.on(thread);
    if (!openNotes(notes, due))
        return due;
    const store::KeyStretch stretch = dueRemindersStretch(today);
    // The count and the first rows are two separate reads of the same stretch.
    const store::Result<qint64> count = notes.countStretch(stretch);
    if (!count) {
        due.error = describe(count.error());
        return due;
    }
    const store::Result<std::vector<qint64>> first = notes.firstInStretch(stretch, mostUrgent);
    if (!first) {
        due.error = describe(first.error());
        return due;
    }
    for (const qint64 id : first.value()) {
        if (const store::Status read = notes.fetchRow(id); !read) {
            due.error = describe(read.error());
            // A failed fetch drops the rows already read.
            due.mostUrgent.clear();
            return due;
        }
        // Each fetch leaves its row in the instance's buffer, and its values are copied out before
        // the next fetch.
        const Record& note = notes.buffer();
        due.mostUrgent.push_back(
            {id, note.text(NoteRecord::Topic), note.date(NoteRecord::ReminderDate)});
    }
    // The count is set last, so it stays 0 whenever an error is returned.
    due.count = count.value();
    return due;
}

} // namespace qly
