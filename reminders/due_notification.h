#pragma once
// The desktop notification that sums up the reminders due, and the stamp that keeps it to once a
// day per data file.
//
// The running program sums them up when it starts and whenever the day turns
// (app/reminder_service.h); quillary-data sums them up when the program is closed (a daily timer
// runs it). Either way whoever shows the summary first claims the day in a stamp in the user's
// state folder (notificationStamp()), and takes the claim back when no notification service was
// there to show it.

#include "core/dates.h"
#include "notify/desktop_notifier.h"

#include <optional>
#include <QString>
#include <vector>

namespace qly {

class DailyStamp;
struct DueReminder;

// When a reminder is due, seen from today: "overdue", "today", "tomorrow", "in N days".
QString whenDue(DayCount reminderDate, DayCount today);

// How many topics a notification names at most.
inline constexpr int kTopicsNamed = 3;

// What choosing the notification (its default action) does.
enum class Activates
{
    CurrentReminders, // shows the "Current Reminders" tab
    Nothing
};

// "3 reminders due" for count reminders, naming the first kTopicsNamed of mostUrgent with when
// each is due, one line each (a topic's control characters and line breaks shown as
// printableLine() shows them), then how many more there are; none when nothing is due.
std::optional<Notification> dueNotification(const std::vector<DueReminder>& mostUrgent,
                                            qint64 count, DayCount today, Activates activates);
// The same for every reminder due, most urgent first.
std::optional<Notification> dueNotification(const std::vector<DueReminder>& due, DayCount today,
                                            Activates activates);

// The stamp that keeps the summary to once a day per data file.
DailyStamp notificationStamp();

} // namespace qly
