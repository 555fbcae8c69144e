#pragma once
// The reminders that are due, exactly as the "Current Reminders" tab lists them (its key and
// its filter: not done, with a reminder date no later than three days from today), read from
// the data file in the current folder without writing to it, so that it is safe while the
// program runs; and the desktop notification that sums them up.
//
// The running program sums them up when it starts and whenever the day turns; quillary-data
// lists them, and sums them up when the program is closed (a daily timer runs it). Either way
// the summary is shown once a day per data file: whoever shows it first claims the day in a
// stamp in the user's state folder (notificationStamp()), and takes the claim back when no
// notification service was there to show it.

#include "core/dates.h"
#include "notify/desktop_notifier.h"

#include <optional>
#include <QString>
#include <vector>

namespace qly {

class DailyStamp;

struct DueReminder
{
    qint64 id = 0;
    QString topic;
    DayCount reminderDate = 0;
};

struct DueReminders
{
    QString dataFile; // the data file read, as an absolute path
    // Most urgent first: by reminder date, then in the tab's order.
    std::vector<DueReminder> reminders;
    QString error;           // why the file could not be read; empty when it was
    bool noDataFile = false; // the error is that there is no data file
    bool ok() const { return error.isEmpty(); }
};

// The reminders due on day today in the data file of the current folder.
DueReminders readDueReminders(DayCount today);

// When a reminder is due, seen from today: "overdue", "today", "tomorrow", "in N days".
QString whenDue(DayCount reminderDate, DayCount today);

// How many topics a notification names at most.
inline constexpr int kTopicsNamed = 3;

// "3 reminders due", naming up to kTopicsNamed topics with when each is due, one line each (a
// topic's control characters and line breaks shown as printableLine() shows them), then how
// many more there are; none when nothing is due. With activates, choosing it (the default action)
// shows the "Current Reminders" tab.
enum class Activates
{
    CurrentReminders,
    Nothing
};
std::optional<Notification> dueNotification(const std::vector<DueReminder>& due, DayCount today,
                                            Activates activates);

// The stamp that keeps the summary to once a day per data file.
DailyStamp notificationStamp();

} // namespace qly
