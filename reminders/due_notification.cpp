/*
 * Builds the desktop notification that sums up the due reminders: a count in the summary, up to
 * kTopicsNamed topic lines each with its whenDue() text, and a line for the rest. It also gives
 * the stamp file that keeps the summary to once a day.
 */
#include "reminders/due_notification.h"

#include "notify/daily_stamp.h"
#include "notify/printable_text.h"
#include "reminders/due_reminders.h"

#include <algorithm>

namespace qly {

QString whenDue(DayCount reminderDate, DayCount today)
{
    // A past date gives a negative difference: two days ago is -2 and "overdue", and five days
    // ahead is "in 5 days".
    const DayCount days = reminderDate - today;
    if (days < 0)
        return QStringLiteral("overdue");
    if (days == 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("tomorrow");
    return QStringLiteral("in %1 days").arg(days);
}

std::optional<Notification> dueNotification(const std::vector<DueReminder>& mostUrgent,
                                            qint64 count, DayCount today, Activates activates)
{
    // Nothing due, or a negative count, gives no notification at all.
    if (count <= 0)
        return std::nullopt;
    Notification notification;
    notification.appName = QStringLiteral("Quillary");
    notification.icon = QStringLiteral("quillary");
    notification.desktopEntry = QStringLiteral("io.github.quillary.Quillary");
    notification.summary = count == 1 ? QStringLiteral("1 reminder due")
                                      : QStringLiteral("%1 reminders due").arg(count);
    QStringList lines;
    // The named lines are capped by count, by how many reminders were passed and by kTopicsNamed.
    // With count 7, five passed and a cap of 3, three are named and "and 4 more" follows.
    const auto named = std::min<qsizetype>(
        {static_cast<qsizetype>(count), static_cast<qsizetype>(mostUrgent.size()), kTopicsNamed});
    for (qsizetype i = 0; i < named; ++i) {
        const DueReminder& reminder = mostUrgent[size_t(i)];
        // One line per reminder, whatever the topic holds.
        const QString topic =
            reminder.topic.isEmpty() ? QStringLiteral("(no topic)") : printableLine(reminder.topic);
        lines << QStringLiteral("%1 (%2)").arg(topic, whenDue(reminder.reminderDate, today));
    }
    if (count > named)
        lines << QStringLiteral("and %1 more").arg(count - named);
    notification.body = lines.join(u'\n');
    // Activates::Nothing leaves the default action unset.
    if (activates == Activates::CurrentReminders)
        notification.defaultAction = QStringLiteral("Show Current Reminders");
    return notification;
}

std::optional<Notification> dueNotification(const std::vector<DueReminder>& due, DayCount today,
                                            Activates activates)
{
    // The count is the vector's length, so every reminder passed is counted.
    return dueNotification(due, static_cast<qint64>(due.size()), today, activates);
}

DailyStamp notificationStamp()
{
    return DailyStamp(
        DailyStamp::stateFile(QStringLiteral("quillary"), QStringLiteral("reminders-notified")));
}

} // namespace qly
