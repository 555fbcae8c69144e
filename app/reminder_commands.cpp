/*
 * Runs the tool's reminder commands. dueCommand reads today's due reminders and prints one line
 * for each to standard output. With --notify it passes them to showSummary, which claims the day's
 * stamp for the data file and sends the desktop notification. When not on a terminal, showSummary
 * then waits for the user to choose the notification, and a choice leads to openCurrentReminders.
 * calendarExportCommand parses its options and hands an exporter to writeExport. Every argument
 * error goes through wrongArguments and ends with exit code 2.
 */
#include "app/reminder_commands.h"

#include "app/start_folder.h"
#include "app/tool_output.h"
#include "core/clock.h"
#include "notify/application_bus.h"
#include "notify/daily_stamp.h"
#include "notify/desktop_notifier.h"
#include "notify/printable_text.h"
#include "reminders/calendar_export.h"
#include "reminders/due_notification.h"
#include "reminders/due_reminders.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <unistd.h>

namespace qly {

// Only the short usage lines are repeated by wrongArguments; this longer explanation is printed
// elsewhere as the tool's usage text.
const char* const kReminderUsage =
    "Reminders:\n"
    "       quillary-data due [--notify]\n"
    "       quillary-data export --format ics [--events] [FILE]\n"
    "due lists the current reminders (not done, due within three days or overdue), most urgent\n"
    "first; --notify also sums them up in a desktop notification, once a day. export --format\n"
    "ics writes every note with a reminder date as an iCalendar to-do (for task lists), or with\n"
    "--events as an all-day event on its reminder date (for calendars that show events only).\n";

namespace {

// How long the tool waits for the desktop to answer.
constexpr std::chrono::seconds kNotifyWait{5};
// How long the tool stays to answer the user choosing the notification.
constexpr std::chrono::minutes kChoiceWait{10};

QTextStream& err()
{
    return qly::toolErrors();
}

// Returns 2, the exit code for wrong arguments, so a caller can return its result directly after
// the usage lines are flushed.
int wrongArguments(const QString& problem)
{
    err() << "quillary-data: " << problem << '\n'
          << "usage: quillary-data due [--notify]\n"
          << "       quillary-data export --format ics [--events] [FILE]\n";
    err().flush();
    return 2;
}

// The user chose the notification: the program of these notes comes forward on "Current
// Reminders", started when none runs.
void openCurrentReminders(const QString& dataFile)
{
    const QString menuFolder = menuDataFolder();
    const QString name = programBusName(dataFile, menuFolder);
    // Only the menu's notes may be started by the bus on demand; for any other data file the bus
    // only asks a running holder, and the fallback start below passes menuSwitch before "/CR" only
    // for the menu's notes.
    const bool menuNotes = name == QLatin1String(programBusId);
    const ApplicationBus bus(QDBusConnection::sessionBus(), name);
    // The bus starts the program of the menu's notes itself, from its service file.
    if (bus.askHolder(QLatin1String(currentRemindersAction), {}, kNotifyWait,
                      menuNotes ? ApplicationBus::Start::OnDemand : ApplicationBus::Start::Never))
        return;
    QStringList arguments{QStringLiteral("/CR")};
    if (menuNotes)
        arguments.prepend(QLatin1String(menuSwitch));
    // The program starts detached in the data file's folder, so it finds the same notes. A failed
    // start is only reported, and dueCommand still returns 0.
    if (!QProcess::startDetached(QStringLiteral("quillary"), arguments,
                                 QFileInfo(dataFile).absolutePath()))
        err() << "quillary-data: Quillary could not be started\n";
}

// Shows the summary unless it was shown today for this data file, and stays a while for the
// user to choose it.
void showSummary(const DueReminders& due, DayCount today)
{
    const std::optional<Notification> notification =
        dueNotification(due.reminders, today, Activates::CurrentReminders);
    if (!notification)
        return;
    DailyStamp stamp = notificationStamp();
    const QDate day = toQDate(today);
    // The stamp is claimed before sending, so a second run on the same day shows nothing. When
    // sending fails, the claim is released so that a later run can try again.
    if (!stamp.claim(due.dataFile, day)) {
        err() << "quillary-data: the reminders of " << due.dataFile
              << " were shown today already\n";
        return;
    }
    DesktopNotifier notifier;
    if (!notifier.sendAndWait(*notification, kNotifyWait)) {
        stamp.release(due.dataFile, day);
        err() << "quillary-data: no notification service is running; nothing was shown\n";
        return;
    }
    // Run by the daily timer, it stays for the user's choice; typed in a terminal, it does not
    // hold the terminal.
    if (::isatty(STDOUT_FILENO) != 0)
        return;
    // The loop ends at whichever comes first: the user choosing the notification, which sets
    // chosen, the notification closing, or kChoiceWait passing. Only a choice opens the program.
    QEventLoop wait;
    bool chosen = false;
    QObject::connect(&notifier, &DesktopNotifier::activated, &wait, [&wait, &chosen] {
        chosen = true;
        wait.quit();
    });
    QObject::connect(&notifier, &DesktopNotifier::closed, &wait, &QEventLoop::quit);
    QTimer::singleShot(kChoiceWait, &wait, &QEventLoop::quit);
    wait.exec();
    if (chosen)
        openCurrentReminders(due.dataFile);
}

} // namespace

int dueCommand(const QStringList& args)
{
    bool notifying = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--notify"))
            notifying = true;
        else
            return wrongArguments(QStringLiteral("due takes no %1").arg(arg));
    }
    // The day is read once and used both for reading and for whenDue, so the listing and the
    // notification agree on it even across midnight.
    const DayCount today = clock().todayCount();
    const DueReminders due = readDueReminders(today);
    // A missing data file is checked before ok(): it exits with 0 and a note on the error stream,
    // while any other read error exits with 1.
    if (due.noDataFile) {
        // Before the first start there are no notes, and so nothing is due.
        err() << "quillary-data: no notes yet in " << printableLine(QDir::currentPath())
              << ": nothing is due\n";
        return 0;
    }
    if (!due.ok()) {
        err() << "quillary-data: " << printableLine(due.error) << '\n';
        return 1;
    }
    QTextStream out(stdout);
    // whenDue's text is padded to 9 characters so the topics line up; a 5-character text gets 4
    // spaces, and a longer one is not cut.
    for (const DueReminder& reminder : due.reminders)
        out << toQDate(reminder.reminderDate).toString(Qt::ISODate) << "  "
            << whenDue(reminder.reminderDate, today).leftJustified(9) << "  "
            << printableLine(reminder.topic) << '\n';
    // The listing is flushed before showSummary, which may wait up to ten minutes for a choice.
    out.flush();
    if (notifying)
        showSummary(due, today);
    return 0;
}

// An argument counts wherever it stands, either as "--format" or as "--format=VALUE", so such an
// export is sent here.
bool asksForFormat(const QStringList& args)
{
    return std::any_of(args.begin(), args.end(), [](const QString& arg) {
        return arg == QLatin1String("--format") || arg.startsWith(QLatin1String("--format="));
    });
}

int calendarExportCommand(const QStringList& args)
{
    QString format;
    QStringList files;
    CalendarEntries entries = CalendarEntries::Todos;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--events")) {
            entries = CalendarEntries::Events;
        } else if (arg == QLatin1String("--format")) {
            if (i + 1 >= args.size())
                return wrongArguments(QStringLiteral("--format needs a value"));
            // The value is the next argument, and the loop skips past it.
            format = args[++i];
        } else if (arg.startsWith(QLatin1String("--format="))) {
            // mid(9) drops the 9 characters of "--format=", so "--format=ics" gives "ics", while
            // "--format=" gives an empty format, which is rejected below.
            format = arg.mid(9);
        } else if (arg.startsWith(QLatin1String("--"))) {
            return wrongArguments(QStringLiteral("an export to a calendar takes no %1").arg(arg));
        } else {
            files << arg;
        }
    }
    // The comparison ignores case, so "ICS" passes. When no --format is given, format stays empty
    // and fails here as unknown.
    if (format.compare(QLatin1String("ics"), Qt::CaseInsensitive) != 0)
        return wrongArguments(QStringLiteral("unknown format \"%1\" (ics)").arg(format));
    if (files.size() > 1)
        return wrongArguments(QStringLiteral("one file at most"));
    // value(0) yields an empty string when no FILE was named. entries is captured by value, and a
    // single --events anywhere in the arguments switches the export to events.
    return writeExport(files.value(0), {"reminder", "reminders"},
                       [entries](QIODevice& out) { return exportRemindersCalendar(out, entries); });
}

} // namespace qly
