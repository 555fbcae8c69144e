/*
 * Reads the due reminders through a read-only notes table bound to a Thread of its own, using a
 * view with the "Current Reminders" tab's key, order and filter. It pages through the view 500
 * rows at a time, then stable-sorts by reminder date. dueNotification turns that list into a
 * summary and body text, and notificationStamp names the state file that keeps the summary to once
 * a day.
 */
#include "app/due_reminders.h"

#include "core/thread.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_views.h"
#include "expr/view.h"
#include "notify/daily_stamp.h"
#include "notify/printable_text.h"
#include "store/table.h"

#include <algorithm>
#include <QFileInfo>

namespace qly {

namespace {

// canonicalFilePath resolves links but is empty for a file that does not exist, so the absolute
// path is used then.
QString absoluteDataFile(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The store's description, followed by its detail after a colon when there is one.
QString describe(const store::StoreError& error)
{
    QString text = error.describe();
    if (!error.detail.isEmpty())
        text += QStringLiteral(": ") + error.detail;
    return text;
}

} // namespace

DueReminders readDueReminders(DayCount today)
{
    DueReminders due;
    Thread thread(QStringLiteral("reminders"));
    store::Table table(notesTableDef());
    store::TableInstance& notes = table.on(thread);
    due.dataFile = absoluteDataFile(notes.path());
    if (const store::Status opened = notes.open(store::Access::ReadOnly); !opened) {
        // A data file without the notes table yet holds no reminders.
        if (opened.code() == store::FileNotFound && QFileInfo::exists(notes.path()))
            return due;
        // noDataFile is set only when the file itself is absent; other open failures keep it false
        // and carry the store's description.
        due.noDataFile = opened.code() == store::FileNotFound;
        due.error = due.noDataFile ? QStringLiteral("there is no data file %1").arg(notes.path())
                                   : describe(opened.error());
        return due;
    }
    const TabOrder& tab = mainTabOrders()[CurrentRemindersTab];
    expr::View view(notes, tab.key);
    (void)view.setAppendedOrder(QString::fromLatin1(tab.appendedOrder)); // the tab's own
    view.setFilters({QString::fromLatin1(tab.filter)});
    // The view opens for today, against which the tab's filter compares reminder dates.
    if (const std::optional<expr::Error> error = view.open(today)) {
        due.error = error->message;
        return due;
    }
    // An empty page ends the reading; a failed page clears what was gathered, so a caller never
    // gets part of the list with an error.
    for (auto page = view.first(500);; page = view.next(500)) {
        if (!page) {
            due.error = describe(page.error());
            due.reminders.clear();
            return due;
        }
        if (page.value().empty())
            break;
        for (const store::Row& row : page.value())
            due.reminders.push_back({row.id, row.record.text(NoteRecord::Topic),
                                     row.record.date(NoteRecord::ReminderDate)});
    }
    // Stable, so reminders on the same date keep the tab's order.
    std::stable_sort(
        due.reminders.begin(), due.reminders.end(),
        [](const DueReminder& a, const DueReminder& b) { return a.reminderDate < b.reminderDate; });
    return due;
}

QString whenDue(DayCount reminderDate, DayCount today)
{
    // For example, reminder day 10 seen on day 7 gives 3, so "in 3 days"; day 6 gives -1, so
    // "overdue".
    const DayCount days = reminderDate - today;
    if (days < 0)
        return QStringLiteral("overdue");
    if (days == 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("tomorrow");
    return QStringLiteral("in %1 days").arg(days);
}

std::optional<Notification> dueNotification(const std::vector<DueReminder>& due, DayCount today,
                                            Activates activates)
{
    if (due.empty())
        return std::nullopt;
    const auto count = static_cast<qsizetype>(due.size());
    Notification notification;
    notification.appName = QStringLiteral("Quillary");
    notification.icon = QStringLiteral("quillary");
    notification.desktopEntry = QStringLiteral("io.github.quillary.Quillary");
    notification.summary = count == 1 ? QStringLiteral("1 reminder due")
                                      : QStringLiteral("%1 reminders due").arg(count);
    QStringList lines;
    // For example, with 5 reminders due, 3 topic lines are written, then "and 2 more".
    for (qsizetype i = 0; i < std::min<qsizetype>(count, kTopicsNamed); ++i) {
        const DueReminder& reminder = due[size_t(i)];
        // One line per reminder, whatever the topic holds.
        const QString topic =
            reminder.topic.isEmpty() ? QStringLiteral("(no topic)") : printableLine(reminder.topic);
        lines << QStringLiteral("%1 (%2)").arg(topic, whenDue(reminder.reminderDate, today));
    }
    if (count > kTopicsNamed)
        lines << QStringLiteral("and %1 more").arg(count - kTopicsNamed);
    notification.body = lines.join(u'\n');
    // Without CurrentReminders the notification has no default action at all.
    if (activates == Activates::CurrentReminders)
        notification.defaultAction = QStringLiteral("Show Current Reminders");
    return notification;
}

DailyStamp notificationStamp()
{
    return DailyStamp(
        DailyStamp::stateFile(QStringLiteral("quillary"), QStringLiteral("reminders-notified")));
}

} // namespace qly
