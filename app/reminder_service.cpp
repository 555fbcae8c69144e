#include "app/reminder_service.h"

#include "app/due_reminders.h"
#include "core/clock.h"
#include "core/day_watcher.h"
#include "data/note_views.h"
#include "notify/daily_stamp.h"
#include "notify/desktop_notifier.h"
#include "ui/list_window.h"
#include "ui/procedure_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTabBar>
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
    connect(m_notifier, &DesktopNotifier::activated, this, [] { showCurrentReminders(); });
}

ReminderService::~ReminderService() = default;

void ReminderService::start()
{
    notifyToday();
}

void ReminderService::dayTurned()
{
    refillEveryListForToday();
    notifyToday();
}

void ReminderService::notifyToday()
{
    const DayCount today = clock().todayCount();
    const DueReminders due = readDueReminders(today);
    // A file that cannot be read is the main window's to report, not a notification's.
    if (!due.ok())
        return;
    const std::optional<Notification> notification =
        dueNotification(due.reminders, today, Activates::CurrentReminders);
    if (!notification)
        return;
    const QDate day = toQDate(today);
    const QString dataFile = due.dataFile;
    if (!notificationStamp().claim(dataFile, day))
        return;
    m_notifier->send(*notification, [dataFile, day](bool shown) {
        if (!shown)
            notificationStamp().release(dataFile, day); // another start may find a service
    });
}

void refillEveryListForToday()
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (auto* list = qobject_cast<ListWindow*>(window))
            list->refillForToday();
    }
}

bool showMainWindow(bool onCurrentReminders)
{
    ProcedureWindow* main = nullptr;
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == QLatin1String("Main") && window->request() == Request::None) {
            main = window;
            break;
        }
    }
    if (!main)
        return false;
    QWidget* shown = main;
    QWindow* modal = QGuiApplication::modalWindow();
    const bool blocked = modal && main->windowHandle() && modal != main->windowHandle();
    if (blocked) {
        // The window in the way is the one to answer first; the tabs wait for it.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == modal)
                shown = widget;
        }
    } else if (auto* tabs = main->findChild<QTabBar*>(QStringLiteral("?CURRENTTAB"));
               tabs && onCurrentReminders) {
        tabs->setCurrentIndex(CurrentRemindersTab);
    }
    if (shown->isMinimized())
        shown->showNormal();
    shown->raise();
    shown->activateWindow();
    return true;
}

} // namespace qly
