/*
 * Shows the running program's daily summary notification: once at start, either at once or after
 * the main window's first paint, and again whenever DayWatcher reports that the day turned, after
 * every list has been refilled. It shares the daily stamp with the command-line tool. The summary
 * is claimed per data file and day, and it is released when no notification service showed it.
 * Choosing the notification raises the main window on Current Reminders.
 */
#include "app/reminder_service.h"

#include "core/clock.h"
#include "core/day_watcher.h"
#include "notify/daily_stamp.h"
#include "notify/desktop_notifier.h"
#include "reminders/due_notification.h"
#include "reminders/due_reminders.h"
#include "ui/list_window.h"
#include "ui/procedure_window.h"
#include "windows/notes/main_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qly {

ReminderService::ReminderService(QObject* parent)
    : ReminderService(QDBusConnection::sessionBus(), parent)
{
}

ReminderService::ReminderService(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_watcher(new DayWatcher(this)), m_notifier(new DesktopNotifier(bus, this))
{
    connect(m_watcher, &DayWatcher::dayTurned, this, [this] { dayTurned(); });
    connect(m_notifier, &DesktopNotifier::activated, this, [] { showMainWindow(true); });
}

ReminderService::~ReminderService()
{
    // The filter is removed here only while still waiting, because eventFilter removes it itself
    // on the first matching paint.
    if (m_waitingForPaint)
        qApp->removeEventFilter(this);
}

void ReminderService::start()
{
    notifyToday();
}

void ReminderService::startAfterFirstPaint()
{
    m_waitingForPaint = true;
    qApp->installEventFilter(this);
}

bool ReminderService::eventFilter(QObject* watched, QEvent* event)
{
    // Only paints of widgets whose top-level window is the running main window count; paints of
    // any other window leave the filter waiting.
    if (m_waitingForPaint && event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QWidget* main = runningMain();
        if (main && static_cast<QWidget*>(watched)->window() == main) {
            // The flag is cleared and the filter removed before start is queued, so later paints
            // trigger nothing more.
            m_waitingForPaint = false;
            qApp->removeEventFilter(this);
            // Once the frame being painted is done.
            QTimer::singleShot(0, this, [this] { start(); });
        }
    }
    // The event is never consumed; it is passed on as usual.
    return QObject::eventFilter(watched, event);
}

void ReminderService::dayTurned()
{
    // The lists are refilled first, so they already show the new day when the summary appears.
    refillEveryListForToday();
    notifyToday();
}

void ReminderService::notifyToday()
{
    const DayCount today = clock().todayCount();
    const QDate day = toQDate(today);
    // Shown today already: nothing to read.
    if (notificationStamp().holds(dueDataFile(), day))
        return;
    // Only the count and the kTopicsNamed most urgent topics are read, not every reminder.
    const DueSummary due = readDueSummary(today, kTopicsNamed);
    // A file that cannot be read is the main window's to report, not a notification's.
    if (!due.ok())
        return;
    const std::optional<Notification> notification =
        dueNotification(due.mostUrgent, due.count, today, Activates::CurrentReminders);
    if (!notification)
        return;
    const QString dataFile = due.dataFile;
    // The claim can still fail when another copy of the program took it after the holds check
    // above.
    if (!notificationStamp().claim(dataFile, day))
        return;
    // Sending does not wait. The callback releases the stamp when nothing was shown, so the next
    // start or day turn can try again.
    m_notifier->send(*notification, [dataFile, day](bool shown) {
        if (!shown)
            notificationStamp().release(dataFile, day); // another start may find a service
    });
}

void refillEveryListForToday()
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        // The cast skips procedure windows that are not lists.
        if (auto* list = qobject_cast<ListWindow*>(window))
            list->refillForToday();
    }
}

bool showMainWindow(bool onCurrentReminders)
{
    return showRunningMain(onCurrentReminders);
}

} // namespace qly
