#pragma once
// The running program's side of the reminders. When the program starts, and whenever the day
// turns while it runs (midnight, or a wake from sleep past it: core/day_watcher.h), one desktop
// notification sums up the reminders that are due; at a turn of the day every open list first
// reads its rows again, so that its check marks and "Current Reminders" follow the new day.
// Choosing the notification raises the main window on "Current Reminders".
//
// The summary is shown once a day per data file (reminders/due_notification.h): a second copy of
// the program, a restart, or the daily timer's quillary-data on the same day shows nothing more.
// Without a notification service nothing is shown and nothing is said.
//
// Start-up makes one for as long as the main window runs:
//
//   ReminderService reminders;
//   reminders.startAfterFirstPaint();
//   co_await mainNotes(...);
//
// At start it reads no more than the notification names: nothing when today's summary was
// shown already, else how many reminders are due and the most urgent three.

#include <QObject>

class QDBusConnection;

namespace qly {

class DayWatcher;
class DesktopNotifier;

class ReminderService final : public QObject
{
    Q_OBJECT

public:
    // On the session bus.
    explicit ReminderService(QObject* parent = nullptr);
    ReminderService(const QDBusConnection& bus, QObject* parent);
    ~ReminderService() override;

    DayWatcher& dayWatcher() const { return *m_watcher; }
    DesktopNotifier& notifier() const { return *m_notifier; }

    // The program has started: today's summary.
    void start();
    // The same once the main window has painted its first frame: the summary never holds up
    // the window.
    void startAfterFirstPaint();
    // The summary of the reminders due today, unless it was shown today already.
    void notifyToday();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dayTurned();

    DayWatcher* m_watcher;
    DesktopNotifier* m_notifier;
    bool m_waitingForPaint = false;
};

// Every open list reads its rows again for today, keeping its highlighted note on its line.
void refillEveryListForToday();

// Raises the main window, on its "Current Reminders" tab when onCurrentReminders; when a window
// it opened (a form, a pick list) is in the way, raises that one instead and leaves the tabs
// alone. False when no main window is open.
bool showMainWindow(bool onCurrentReminders);

} // namespace qly
