// Reminders that reach the user: the day turning while the program runs (at midnight and after
// a wake from sleep) in the open lists, the desktop notification that sums up the reminders due
// (on a session bus of the test's own, with a notification service that records every call),
// and quillary-data due.

#include "app/reminder_service.h"
#include "app/start_folder.h"
#include "core/clock.h"
#include "core/day_watcher.h"
#include "core/thread.h"
#include "data/note_record.h"
#include "data/note_views.h"
#include "notify/application_bus.h"
#include "notify/daily_stamp.h"
#include "notify/desktop_notifier.h"
#include "notify/printable_text.h"
#include "reminders/calendar_export.h"
#include "reminders/due_notification.h"
#include "reminders/due_reminders.h"
#include "store/faults.h"
#include "store/key_stretch.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "support/foreign_lock.h"
#include "support/notes_world.h"
#include "support/private_bus.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_support.h"
#include "ui/list_model.h"
#include "ui/list_view.h"
#include "windows/notes/main_window.h"

#include <optional>
#include <QDir>
#include <QIcon>
#include <QProcess>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

using namespace qly;
using namespace qly::test;

namespace {

// The tool reads the system clock: the tests' today is the real one.
const QDate kToday = QDate::currentDate();
constexpr int kNoDate = -100000;

// Builds a local date-time from a day and clock parts; omitted parts are zero. For example,
// at(kToday, 23, 59, 59, 900) is 100 ms before the midnight that starts kToday.addDays(1).
QDateTime at(QDate day, int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(day, QTime(hour, minute, second, ms));
}

} // namespace

// Qt Test runs each private slot as one test. A slot with a _data companion runs once per row that
// the companion adds. init() and cleanup() wrap every test and every row, so the members below are
// built fresh for each one.
class RemindersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole run. The private session bus lives across all tests, and each test
    // opens its own named connections to it.
    void initTestCase();
    // Runs before every test and data row. It rebuilds the notes, the clock, the state folder and
    // the "main" thread.
    void init();
    // Runs after every test and data row. It tears down in an order that lets a running main
    // window end before its thread goes.
    void cleanup();

    void theDayWatcherTellsEachTurnOnce_data();
    void theDayWatcherTellsEachTurnOnce();
    void everyOpenListReadsAgainForTheNewDay_data();
    void everyOpenListReadsAgainForTheNewDay();
    void theCheckMarksFollowTheNewDayAtOnce();

    void theNotificationSumsUpTheRemindersDue_data();
    void theNotificationSumsUpTheRemindersDue();
    void oneNotificationPerDayAndDataFile();
    void noServiceOnTheBusIsNotAnError();
    void noBusAtAllIsNotAnError();
    void theBodyIsEscapedOnlyForServicesThatReadMarkup_data();
    void theBodyIsEscapedOnlyForServicesThatReadMarkup();
    void choosingTheNotificationShowsCurrentReminders();
    void printableLineShowsControlsAsEscapesAndBreaksAsBlanks_data();
    void printableLineShowsControlsAsEscapesAndBreaksAsBlanks();

    void theSummaryAgreesWithTheFullList_data();
    void theSummaryAgreesWithTheFullList();
    void theSummaryReadsOnlyTheDoneMarksIndex();
    void aSummaryShownTodayReadsNothing();
    void theStartSummaryWaitsForTheMainWindowsFirstPaint();

    void dueListsTheCurrentRemindersBesideARunningProgram();
    void dueNotifySharesTheDayWithTheProgram();
    void choosingTheTimersNotificationOpensCurrentReminders();
    void dueFindsTheNotesWhereAMenuStartKeepsThem_data();
    void dueFindsTheNotesWhereAMenuStartKeepsThem();
    void dueShowsEachTopicOnOneLineInEscapes();
    void aCalendarTodoWithoutANoteDateIsStampedWhenWritten();

private:
    // Offsets are days counted from kToday. By default the note date is five days back and the
    // note is not done.
    void addNote(const QString& topic, int reminderOffset,
                 const QString& done = QStringLiteral("N"), int noteDateOffset = -5);
    // "topic|reminder offset ('-' for none)|done|note date offset", the last two optional.
    void addNotes(const QStringList& notes);
    // Returns nullptr when no "Main" window appears, or when it is not exposed in time.
    ProcedureWindow* openMain(bool onReminders);
    // Returns the topics in the order of the list's model, not in the order they are drawn.
    static QStringList topicsOf(QWidget* window);
    // quillary-data run in folder (the working folder when empty), with XDG_DATA_HOME set to
    // dataHome when it is given.
    QProcess* tool(const QStringList& args, const QString& folder = {},
                   const QString& dataHome = {});
    // Returns true only when the private bus has an address. Every test that needs a notification
    // service skips when this is false.
    bool needsBus();

    // Optional so that it is made in initTestCase rather than when the test object is built.
    std::optional<PrivateBus> m_bus;
    // Cleared in init. Tests that check shown() see only what the current test put up.
    ScriptedPresenter m_presenter;
    // Rebuilt for each test. Resetting it in cleanup restores the system clock.
    std::optional<NotesWorld> m_world;
    // The clock the program under test reads. Tests move it across midnight with setNow().
    FixedClock m_clock{kToday};
    // A fresh temporary folder per test, given as XDG_STATE_HOME to this process and to every tool
    // run.
    std::optional<QTemporaryDir> m_state;
    std::optional<Thread> m_thread;
    // The task running the main window that openMain started. cleanup waits for it to finish
    // before dropping it.
    std::optional<TaskRunner<Response>> m_run;
    // Absolute path of QLY.db in the working folder. Notification stamps are checked against this
    // exact path.
    QString m_dataFile;
    // Never reset, so every bus connection name in the whole run is unique, such as "service 1"
    // then "program 2".
    int m_connections = 0;
};

void RemindersTest::initTestCase()
{
    // Made once. A bus that could not be started leaves an empty address, and needsBus() reports
    // that.
    m_bus.emplace();
}

void RemindersTest::init()
{
    // Cleared before the world is built, so messages from the previous test cannot satisfy this
    // test's checks.
    m_presenter.clear();
    m_world.emplace(kToday, m_presenter);
    // Every test starts at noon of kToday, so a row that moves the clock to 23:59:59 or to a later
    // day does so from a known point.
    m_clock.setNow(at(kToday, 12));
    setClock(&m_clock); // the world's own clock stands still; this one moves
    // A new state folder per test keeps a stamp claimed in one test from holding in the next.
    // qputenv points this process at it.
    m_state.emplace();
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    m_thread.emplace(QStringLiteral("main"));
    // Resolved against the current folder, which is also the working folder of a tool run that is
    // given no folder.
    m_dataFile = QDir::current().absoluteFilePath(QStringLiteral("QLY.db"));
}

void RemindersTest::cleanup()
{
    // Windows close first, so the main window's task can run to its end.
    QVERIFY(closeEveryWindow());
    // QTRY_VERIFY waits up to its default timeout. The runner is dropped before the thread it runs
    // on.
    if (m_run)
        QTRY_VERIFY(m_run->done());
    m_run.reset();
    m_thread.reset();
    m_world.reset(); // restores the system clock
    // The variable is unset before its folder is removed, so nothing later in the process reads a
    // deleted path.
    qunsetenv("XDG_STATE_HOME");
    m_state.reset();
}

bool RemindersTest::needsBus()
{
    return !m_bus->address().isEmpty();
}

void RemindersTest::addNote(const QString& topic, int reminderOffset, const QString& done,
                            int noteDateOffset)
{
    // Day count of kToday. Every offset below is added to it, so an offset of -2 is two days
    // before today.
    const DayCount today = fromQDate(kToday);
    NoteRecord note;
    note.setTopic(topic);
    note.setReminder(u"N");
    note.setNoteDate(today + noteDateOffset);
    // kNoDate stores reminder date 0. In the rows below, such a note is never counted as due. Any
    // other offset, such as 3, gives a date three days ahead.
    note.setReminderDate(reminderOffset == kNoDate ? 0 : today + reminderOffset);
    note.setMainMemo(QStringLiteral("About ") + topic);
    note.setDone(done);
    // On failure QVERIFY returns from this helper only. The failure is still recorded for the
    // calling test.
    QVERIFY(m_world->store(note));
}

void RemindersTest::addNotes(const QStringList& notes)
{
    for (const QString& note : notes) {
        // For example, "Card|3|N" gives addNote("Card", 3, "N", -5). "Plain|-" gives kNoDate, done
        // "N" and note date -5. "Blank|0|" gives an empty done mark, because the third part exists
        // and is empty.
        const QStringList parts = note.split(u'|');
        addNote(parts[0], parts[1] == QLatin1String("-") ? kNoDate : parts[1].toInt(),
                parts.value(2, QStringLiteral("N")), parts.size() > 3 ? parts[3].toInt() : -5);
    }
}

ProcedureWindow* RemindersTest::openMain(bool onReminders)
{
    MainServices with;
    // Window settings come from the world's settings file; the other two window services are null.
    with.windows = WindowServices{&m_world->settings().file(), nullptr, nullptr};
    with.presenter = &m_presenter;
    with.opensOnReminders = onReminders;
    // The main notes procedure runs on m_thread with no request. Its task is kept so cleanup can
    // wait for it.
    m_run.emplace(mainNotes(with, *m_thread, Request::None, nullptr));
    // qWaitFor keeps events flowing while it polls, up to its default five seconds.
    if (!QTest::qWaitFor([] { return !windowsOf(QStringLiteral("Main")).isEmpty(); }))
        return nullptr;
    ProcedureWindow* window = windowsOf(QStringLiteral("Main")).front();
    // The window must also be exposed before tests read which rows are at the top of its list.
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

QStringList RemindersTest::topicsOf(QWidget* window)
{
    QStringList topics;
    // The list control named "?BROWSE:1" is read through its model, one entry per row.
    const ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        topics << model->entry(row)->record.text(NoteRecord::Topic);
    return topics;
}

QProcess* RemindersTest::tool(const QStringList& args, const QString& folder,
                              const QString& dataHome)
{
    // Parented to the test object, so every process started in the run lives until the test object
    // goes.
    auto* process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_state->path());
    if (!dataHome.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // Without a private bus the address is removed, so the tool cannot reach the machine's own
    // session bus.
    if (needsBus())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    else
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    // QUILLARY_DATA_TOOL is a macro holding the tool's path.
    process->start(QStringLiteral(QUILLARY_DATA_TOOL), args);
    // The test's notification service answers from this thread: keep its events running.
    if (!QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, 30000))
        process->kill();
    return process;
}

// ---- the day turning ----

void RemindersTest::theDayWatcherTellsEachTurnOnce_data()
{
    // Each row moves the clock from noon of kToday and gives the number of dayTurned signals
    // expected.
    QTest::addColumn<QDateTime>("moved");
    QTest::addColumn<int>("turns");
    QTest::newRow("later the same day: no turn") << at(kToday, 23, 59, 59) << 0;
    QTest::newRow("past midnight: one turn") << at(kToday.addDays(1), 0, 0, 1) << 1;
    // A jump over several days is still one turn, not one turn per day.
    QTest::newRow("woken three days later: one turn") << at(kToday.addDays(3), 8) << 1;
    // Going back a day also counts: any change of date is a turn.
    QTest::newRow("clock set back a day: one turn") << at(kToday.addDays(-1), 12) << 1;
}

void RemindersTest::theDayWatcherTellsEachTurnOnce()
{
    QFETCH(QDateTime, moved);
    QFETCH(int, turns);
    // Made after init set the clock to noon of kToday, so the first "later the same day" row
    // expects no turn.
    DayWatcher watcher;
    QSignalSpy turned(&watcher, &DayWatcher::dayTurned);
    m_clock.setNow(moved);
    watcher.check();
    watcher.check(); // the same day seen again is no turn
    QCOMPARE(turned.count(), turns);
    if (turns > 0) {
        // The signal's first argument is the new date, and day() then reports the same date.
        QCOMPARE(turned.front().front().toDate(), moved.date());
        QCOMPARE(watcher.day(), moved.date());
    }
}

void RemindersTest::everyOpenListReadsAgainForTheNewDay_data()
{
    // waitForMidnight chooses the path to the turn: true lets the midnight timer find it, false
    // calls check() directly.
    QTest::addColumn<bool>("waitForMidnight");
    QTest::addColumn<QDate>("newDay");
    // The clock jumps to just before midnight (the check sets the midnight timer again), and the
    // midnight timer finds the next day.
    QTest::newRow("at midnight") << true << kToday.addDays(1);
    // The machine slept over two nights; the minute's check finds the day changed.
    QTest::newRow("woken two days later") << false << kToday.addDays(2);
}

void RemindersTest::everyOpenListReadsAgainForTheNewDay()
{
    QFETCH(bool, waitForMidnight);
    QFETCH(QDate, newDay);
    // Thirty reminders due today, in note-date order, and around them one due in four days and
    // one in ten; a note without a reminder.
    for (int i = 0; i < 30; ++i)
        addNote(QStringLiteral("Due %1").arg(i, 2, 10, QLatin1Char('0')), 0, QStringLiteral("N"),
                -40 + i);
    // Before the turn, Dentist is 4 days off and Far away 10. One day later they are 3 and 9 days
    // off; two days later, 2 and 8. Only Dentist crosses the three-day edge.
    addNote(QStringLiteral("Dentist"), 4, QStringLiteral("N"), -25);
    addNote(QStringLiteral("Far away"), 10, QStringLiteral("N"), -24);
    addNote(QStringLiteral("Plain note"), kNoDate);
    ProcedureWindow* window = openMain(true);
    QVERIFY(window);
    ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    // Dentist is not listed yet, since four days off is past the edge.
    QVERIFY(!topicsOf(window).contains(QStringLiteral("Dentist")));
    // Twenty-two steps down from the first row reach "Due 22", which the next check confirms.
    for (int i = 0; i < 22; ++i)
        QVERIFY(model->lineDown().ok());
    const QString highlighted = model->currentEntry()->record.text(NoteRecord::Topic);
    QCOMPARE(highlighted, QStringLiteral("Due 22"));
    // The highlighted row's distance from the top visible row, compared again after the turn.
    const int line = model->currentRow() - model->topRow();

    // A connection by a name that was never opened. Only the service's day watcher matters here.
    ReminderService reminders(QDBusConnection(QStringLiteral("no bus")), nullptr);
    QSignalSpy turned(&reminders.dayWatcher(), &DayWatcher::dayTurned);
    if (waitForMidnight) {
        // 100 ms before midnight. The check sees no turn and sets the midnight timer again.
        m_clock.setNow(at(kToday, 23, 59, 59, 900));
        reminders.dayWatcher().check();
        QCOMPARE(turned.count(), 0);
        // No check() is called after this. QTRY_COMPARE keeps events running until the midnight
        // timer fires.
        m_clock.setNow(at(newDay, 0, 0, 0, 100));
        QTRY_COMPARE(turned.count(), 1); // the midnight timer, not the minute's check
    } else {
        // 07:30 two days on, and check() stands in for the minute's check.
        m_clock.setNow(at(newDay, 7, 30));
        reminders.dayWatcher().check();
        QCOMPARE(turned.count(), 1);
    }

    // The reminder four days off is now due; the one ten days off is not.
    const QStringList after = topicsOf(window);
    // On failure, the message lists every topic after the turn.
    QVERIFY2(after.contains(QStringLiteral("Dentist")), qPrintable(after.join(u',')));
    QVERIFY(!after.contains(QStringLiteral("Far away")));
    // The highlighted note keeps its line on the screen.
    QCOMPARE(model->currentEntry()->record.text(NoteRecord::Topic), highlighted);
    QCOMPARE(model->currentRow() - model->topRow(), line);
}

void RemindersTest::theCheckMarksFollowTheNewDayAtOnce()
{
    // "Everything" lists the same notes before and after the turn: only their check marks
    // change, and the view must be told so to paint them.
    addNote(QStringLiteral("Dentist"), 4);
    addNote(QStringLiteral("Plain note"), kNoDate);
    ProcedureWindow* window = openMain(false);
    QVERIFY(window);
    ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    // Finds a topic in column 2 and returns -1 when it is absent. Column 0 carries the check mark
    // as a decoration.
    const auto rowOf = [model](const QString& topic) {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row, 2)).toString() == topic)
                return row;
        }
        return -1;
    };
    const int dentist = rowOf(QStringLiteral("Dentist"));
    QVERIFY(dentist >= 0);
    // A null icon means no check mark before the turn.
    QVERIFY(model->data(model->index(dentist, 0), Qt::DecorationRole).value<QIcon>().isNull());

    ReminderService reminders(QDBusConnection(QStringLiteral("no bus")), nullptr);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    // One second past midnight of the next day.
    m_clock.setNow(at(kToday.addDays(1), 0, 0, 1));
    reminders.dayWatcher().check();
    // The same row shows that the list was not rebuilt into a new order.
    QCOMPARE(rowOf(QStringLiteral("Dentist")), dentist);
    QVERIFY(!model->data(model->index(dentist, 0), Qt::DecorationRole).value<QIcon>().isNull());
    // Either a model reset, or a dataChanged whose row range covers Dentist and starts at column
    // 0, counts as telling the view.
    bool announced = !reset.isEmpty();
    for (const QList<QVariant>& signal : changed) {
        const auto from = signal.at(0).value<QModelIndex>();
        const auto to = signal.at(1).value<QModelIndex>();
        announced =
            announced || (from.row() <= dentist && dentist <= to.row() && from.column() == 0);
    }
    QVERIFY2(announced, "the row whose check mark changed was not announced");
}

// ---- the notification ----

void RemindersTest::theNotificationSumsUpTheRemindersDue_data()
{
    QTest::addColumn<QStringList>("notes"); // topic, reminder offset ("-" for none), done
    QTest::addColumn<QString>("summary");   // empty: no notification
    QTest::addColumn<QString>("body");
    // Later is four days off, Plain has no reminder and Finished is done, so nothing is due and no
    // call may be made.
    QTest::newRow("nothing due: no notification")
        << QStringList{QStringLiteral("Later|4|N"), QStringLiteral("Plain|-|N"),
                       QStringLiteral("Finished|0|Y")}
        << QString() << QString();
    QTest::newRow("one due today")
        << QStringList{QStringLiteral("Bills|0|N")} << QStringLiteral("1 reminder due")
        << QStringLiteral("Bills (today)");
    // Rent (-2) is overdue and comes first, then Dentist (+1), then Card (+3). Later (+4) is past
    // the edge and Finished is done, so the count is 3.
    QTest::newRow("overdue first, then tomorrow and today+3; today+4 and done ones are not due")
        << QStringList{QStringLiteral("Card|3|N"), QStringLiteral("Rent|-2|N"),
                       QStringLiteral("Dentist|1|N"), QStringLiteral("Later|4|N"),
                       QStringLiteral("Finished|0|Y")}
        << QStringLiteral("3 reminders due")
        << QStringLiteral("Rent (overdue)\nDentist (tomorrow)\nCard (in 3 days)");
    // Five are due. Three are named, E first as overdue, and the remaining 5 - 3 = 2 are counted
    // as "and 2 more".
    QTest::newRow("five due: three named, and how many more")
        << QStringList{QStringLiteral("A|0|N"), QStringLiteral("B|1|N"), QStringLiteral("C|2|N"),
                       QStringLiteral("D|3|N"), QStringLiteral("E|-30|N")}
        << QStringLiteral("5 reminders due")
        << QStringLiteral("E (overdue)\nA (today)\nB (tomorrow)\nand 2 more");
}

void RemindersTest::theNotificationSumsUpTheRemindersDue()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    QFETCH(QStringList, notes);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    addNotes(notes);
    // A recording notification service on a connection of its own. registered() confirms it holds
    // the service name.
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    // The program gets a separate connection, so its call to the service crosses the bus.
    ReminderService reminders(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                              nullptr);
    reminders.start();
    if (summary.isEmpty()) {
        QTest::qWait(200); // a call would have arrived by now
        QCOMPARE(service.calls.size(), 0);
        // With nothing shown, the day is not stamped for this data file.
        QVERIFY(!notificationStamp().holds(m_dataFile, kToday));
        return;
    }
    // QTRY_COMPARE waits for exactly one call and fails if a second arrives before the check.
    QTRY_COMPARE(service.calls.size(), 1);
    const NotifyCall& call = service.calls.front();
    qInfo().noquote() << "The desktop receives:" << call.describe();
    QCOMPARE(call.appName, QStringLiteral("Quillary"));
    QCOMPARE(call.icon, QStringLiteral("quillary"));
    QCOMPARE(call.summary, summary);
    QCOMPARE(call.body, body);
    QCOMPARE(call.actions,
             (QStringList{QStringLiteral("default"), QStringLiteral("Show Current Reminders")}));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("io.github.quillary.Quillary"));
    // -1 is the expiry value that, in the desktop notifications interface, leaves the timeout to
    // the server.
    QCOMPARE(call.expireTimeout, -1);
    // Showing the summary stamps today for this data file.
    QVERIFY(notificationStamp().holds(m_dataFile, kToday));
}

void RemindersTest::oneNotificationPerDayAndDataFile()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    // Today only Bills is due; Dentist is four days off.
    addNote(QStringLiteral("Bills"), 0);
    addNote(QStringLiteral("Dentist"), 4);
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    {
        ReminderService first(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                              nullptr);
        first.start();
        QTRY_COMPARE(service.calls.size(), 1);
    }
    // Started again the same day: nothing new.
    ReminderService again(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                          nullptr);
    again.start();
    QTest::qWait(200);
    // The stamp from the first start stops a second summary on the same day.
    QCOMPARE(service.calls.size(), 1);
    // The day turns: the new day's summary, once, replacing nothing the program did not show.
    m_clock.setNow(at(kToday.addDays(1), 0, 0, 1));
    again.dayWatcher().check();
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.back().summary, QStringLiteral("2 reminders due"));
    QCOMPARE(service.calls.back().body, QStringLiteral("Bills (overdue)\nDentist (in 3 days)"));
    // A second check on the same day is no turn, and notifyToday also finds the day stamped, so no
    // third call is made.
    again.dayWatcher().check();
    again.notifyToday();
    QTest::qWait(200);
    QCOMPARE(service.calls.size(), 2);
    // Another data file has a day of its own.
    QVERIFY(!notificationStamp().holds(m_dataFile + QStringLiteral(".other"), kToday.addDays(1)));
}

void RemindersTest::noServiceOnTheBusIsNotAnError()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    addNote(QStringLiteral("Bills"), 0);
    // One stamp object is read repeatedly while the service runs.
    const DailyStamp stamp = notificationStamp();
    {
        ReminderService lonely(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                               nullptr);
        lonely.start();
        // Nothing was shown, so the day is not taken: a later start may show it.
        QTRY_VERIFY(!stamp.holds(m_dataFile, kToday));
    }
    // No service on the bus puts no message in front of the user.
    QVERIFY(m_presenter.shown().empty());
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    // Now that a service is registered, a later start the same day shows the summary the first
    // start could not.
    ReminderService later(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                          nullptr);
    later.start();
    QTRY_COMPARE(service.calls.size(), 1);
}

void RemindersTest::noBusAtAllIsNotAnError()
{
    addNote(QStringLiteral("Bills"), 0);
    ReminderService reminders(QDBusConnection(QStringLiteral("no bus")), nullptr);
    reminders.start();
    // No connection at all: nothing is stamped and nothing is shown to the user.
    QVERIFY(!notificationStamp().holds(m_dataFile, kToday));
    QVERIFY(m_presenter.shown().empty());
}

void RemindersTest::theBodyIsEscapedOnlyForServicesThatReadMarkup_data()
{
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    // For a service that reads markup, & and < become entities. The "(today)" label is added
    // unescaped.
    QTest::newRow("a service that reads markup")
        << true << QStringLiteral("Tom &amp; Jerry &lt;3 (today)");
    QTest::newRow("a service that shows plain text")
        << false << QStringLiteral("Tom & Jerry <3 (today)");
}

void RemindersTest::theBodyIsEscapedOnlyForServicesThatReadMarkup()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    QFETCH(bool, markup);
    QFETCH(QString, body);
    addNote(QStringLiteral("Tom & Jerry <3"), 0);
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)), markup);
    QVERIFY(service.registered());
    ReminderService reminders(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                              nullptr);
    reminders.start();
    QTRY_COMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls.front().body, body);
}

void RemindersTest::choosingTheNotificationShowsCurrentReminders()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    addNote(QStringLiteral("Bills"), 0);
    addNote(QStringLiteral("Plain note"), kNoDate);
    ProcedureWindow* window = openMain(false);
    QVERIFY(window);
    // The tab bar named "?CURRENTTAB". The window opened on the Everything tab.
    auto* tabs = control<QTabBar>(window, "?CURRENTTAB");
    QCOMPARE(tabs->currentIndex(), int(EverythingTab));
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    ReminderService reminders(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                              nullptr);
    // start() runs from the event loop, once the test is already waiting in QTRY_COMPARE.
    QTimer::singleShot(0, &reminders, [&reminders] { reminders.start(); });
    QTRY_COMPARE(service.calls.size(), 1);
    // Another program's notification chosen is not ours.
    service.invoke(999, QStringLiteral("default"));
    QTest::qWait(200);
    QCOMPARE(tabs->currentIndex(), int(EverythingTab));
    // The id of the one notification recorded here; its default action switches the tab.
    service.invoke(1, QStringLiteral("default"));
    QTRY_COMPARE(tabs->currentIndex(), int(CurrentRemindersTab));
    // Only Bills is listed, because the plain note has no reminder.
    QCOMPARE(topicsOf(window), QStringList{QStringLiteral("Bills")});
}

void RemindersTest::printableLineShowsControlsAsEscapesAndBreaksAsBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A literal backslash-u sequence, accented letters and an emoji pass unchanged: only control
    // characters are escaped.
    QTest::newRow("plain text as it is") << QStringLiteral("Tom & Jerry <3 \\u0041 émile 😀")
                                         << QStringLiteral("Tom & Jerry <3 \\u0041 émile 😀");
    // ESC and BEL become six-character escapes with four lowercase hex digits, and the visible
    // text between them stays.
    QTest::newRow("a new window title and a cleared screen")
        << QStringLiteral("\x1b]0;TITLE\x07"
                          "Rent\x1b[2J")
        << QStringLiteral("\\u001b]0;TITLE\\u0007Rent\\u001b[2J");
    // DEL (0x7F) and the C1 control 0x9B are escaped like the C0 controls.
    QTest::newRow("DEL and a C1 control") << QStringLiteral("a\x7F"
                                                            "b\u009B"
                                                            "c")
                                          << QStringLiteral("a\\u007fb\\u009bc");
    // \n, the \r\n pair, tab, U+2028 and U+0085 each become a single blank. So "two\r\nthree"
    // gives one blank, and U+0085 is treated as a break, not escaped.
    QTest::newRow("line breaks and a tab as blanks")
        << QStringLiteral("one\ntwo\r\nthree\tfour\u2028five\u0085six")
        << QStringLiteral("one two three four five six");
}

void RemindersTest::printableLineShowsControlsAsEscapesAndBreaksAsBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(printableLine(text), shown);
}

// ---- the summary at start ----

void RemindersTest::theSummaryAgreesWithTheFullList_data()
{
    QTest::addColumn<QStringList>("notes"); // see addNotes()
    QTest::addColumn<int>("count");
    QTest::newRow("nothing due") << QStringList{QStringLiteral("Later|4"),
                                                QStringLiteral("Plain|-"),
                                                QStringLiteral("Finished|0|Y")}
                                 << 0;
    // Three days ahead is the last due day: "On the edge" is due and "Past the edge" is not.
    QTest::newRow("today+3 is due, today+4 is not")
        << QStringList{QStringLiteral("Past the edge|4"), QStringLiteral("On the edge|3")} << 1;
    // With one reminder date, older note dates come first: Oldest (-20), Older (-9), Middle (-5),
    // Newer (-1).
    QTest::newRow("one reminder date: the older note first")
        << QStringList{QStringLiteral("Newer|0|N|-1"), QStringLiteral("Older|0|N|-9"),
                       QStringLiteral("Oldest|0|N|-20"), QStringLiteral("Middle|0|N|-5")}
        << 4;
    // With equal reminder and note dates, the expected order is the order of adding.
    QTest::newRow("one reminder date and note date: the order they were added")
        << QStringList{QStringLiteral("First|1|N|-3"), QStringLiteral("Second|1|N|-3"),
                       QStringLiteral("Third|1|N|-3"), QStringLiteral("Fourth|1|N|-3")}
        << 4;
    // Seven are due, more than kTopicsNamed, so the summary's list is cut short while its count
    // stays 7. F and G tie on -1 and differ in note date.
    QTest::newRow("overdue, today and the days ahead, with more than are named")
        << QStringList{QStringLiteral("A|0|N|-1"),   QStringLiteral("B|1|N|-1"),
                       QStringLiteral("C|2|N|-1"),   QStringLiteral("D|3|N|-1"),
                       QStringLiteral("E|-30|N|-1"), QStringLiteral("F|-1|N|-2"),
                       QStringLiteral("G|-1|N|-3")}
        << 7;
    // Only the exact mark "N" is not done. "n", "y" and the empty mark all count as done, which
    // leaves Upper N.
    QTest::newRow("only a capital N is not done")
        << QStringList{QStringLiteral("Lower n|0|n"), QStringLiteral("Lower y|0|y"),
                       QStringLiteral("Upper N|1|N"), QStringLiteral("Blank|0|")}
        << 1;
}

// The summary reads the done marks' index, not the tab's view: both must name the same
// reminders, in the same order.
void RemindersTest::theSummaryAgreesWithTheFullList()
{
    QFETCH(QStringList, notes);
    QFETCH(int, count);
    addNotes(notes);
    const DayCount today = fromQDate(kToday);
    // The full list of reminders due today, the source the tab shows.
    const DueReminders all = readDueReminders(today);
    QVERIFY2(all.ok(), qPrintable(all.error));
    QCOMPARE(int(all.reminders.size()), count);
    // The summary holds at most kTopicsNamed reminders, plus the count of all that are due.
    const DueSummary summary = readDueSummary(today, kTopicsNamed);
    QVERIFY2(summary.ok(), qPrintable(summary.error));
    QCOMPARE(summary.dataFile, all.dataFile);
    // count is qint64, so the expected int is widened to compare.
    QCOMPARE(summary.count, qint64(count));
    const auto describe = [](const DueReminder& reminder) {
        return QStringLiteral("%1 %2 %3")
            .arg(reminder.id)
            .arg(reminder.topic)
            .arg(reminder.reminderDate);
    };
    QStringList expected, named;
    // The first kTopicsNamed entries of the full list, compared by id, topic and date in order.
    for (size_t i = 0; i < all.reminders.size() && i < size_t(kTopicsNamed); ++i)
        expected << describe(all.reminders[i]);
    for (const DueReminder& reminder : summary.mostUrgent)
        named << describe(reminder);
    QCOMPARE(named, expected);
    // An empty body stands for no notification, as when nothing is due.
    const auto body = [](const std::optional<Notification>& notification) {
        return notification ? notification->body : QString();
    };
    // The body built from the short summary plus its count must equal the body built from the full
    // list.
    QCOMPARE(body(dueNotification(summary.mostUrgent, summary.count, today, Activates::Nothing)),
             body(dueNotification(all.reminders, today, Activates::Nothing)));
}

// What the program reads at start must not grow with the notes: a seek into the done marks'
// index and a walk over the reminders due in it, never a scan of the notes or a sort of them all.
void RemindersTest::theSummaryReadsOnlyTheDoneMarksIndex()
{
    addNote(QStringLiteral("Bills"), 0);
    const store::TableDef& def = notesTableDef();
    // The key stretch of reminders due today. Its key chooses the index that the plans must use.
    const store::KeyStretch stretch = dueRemindersStretch(fromQDate(kToday));
    const QString index = store::sql::indexName(def, def.keys[size_t(stretch.key)]);
    // A separate thread holding its own read-only instance of the notes table.
    Thread thread(QStringLiteral("plans"));
    store::Table table(def);
    store::TableInstance& notes = table.on(thread);
    QVERIFY(notes.open(store::Access::ReadOnly));
    for (const QString& query :
         {store::sql::countStretch(def, stretch), store::sql::firstInStretch(def, stretch)}) {
        sqlite3_stmt* stmt = nullptr;
        // SQLite answers EXPLAIN QUERY PLAN with rows whose fourth column holds the plan's text.
        const QByteArray explain = ("EXPLAIN QUERY PLAN " + query).toUtf8();
        QCOMPARE(
            sqlite3_prepare_v2(notes.file()->handle(), explain.constData(), -1, &stmt, nullptr),
            SQLITE_OK);
        QStringList plan;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        const QString text = plan.join(QStringLiteral("; "));
        const QString shown = query + QStringLiteral(" => ") + text;
        // SEARCH means a seek into an index; a full walk would be reported as SCAN.
        QVERIFY2(text.startsWith(QStringLiteral("SEARCH ")), qPrintable(shown));
        // A covering index answers from the index alone, without reading the table's rows.
        QVERIFY2(text.contains(QStringLiteral("USING COVERING INDEX ") + index), qPrintable(shown));
        // The ties of one reminder date may be sorted; the whole stretch never is.
        QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY")), qPrintable(shown));
    }
    notes.close();
}

void RemindersTest::aSummaryShownTodayReadsNothing()
{
    addNote(QStringLiteral("Bills"), 0);
    // Today is claimed before start, as if a summary had already been shown.
    QVERIFY(notificationStamp().claim(m_dataFile, kToday));
    // The next open of a data file fails: only a summary that reads would meet it.
    store::ScopedFault broken(store::Operation::Open,
                              store::StoreError::of(store::FileNotFound, m_dataFile));
    ReminderService reminders(QDBusConnection(QStringLiteral("no bus")), nullptr);
    reminders.start();
    Thread thread(QStringLiteral("after"));
    store::Table table(notesTableDef());
    // If the open still fails, the fault was never used, so start did not open the data file.
    QVERIFY2(!table.on(thread).open(store::Access::ReadOnly),
             "the summary of a day shown already read the data file");
}

void RemindersTest::theStartSummaryWaitsForTheMainWindowsFirstPaint()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    addNote(QStringLiteral("Bills"), 0);
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    ReminderService reminders(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                              nullptr);
    // The summary waits for the main window's first paint; with no window, no call may come.
    reminders.startAfterFirstPaint();
    QTest::qWait(200); // a call would have arrived by now
    QCOMPARE(service.calls.size(), 0);
    // Opening the main window paints it, and the summary follows.
    QVERIFY(openMain(false));
    QTRY_COMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls.front().body, QStringLiteral("Bills (today)"));
}

// ---- quillary-data due ----

void RemindersTest::dueListsTheCurrentRemindersBesideARunningProgram()
{
    addNote(QStringLiteral("Card"), 3);
    addNote(QStringLiteral("Rent"), -2);
    addNote(QStringLiteral("Later"), 4);
    // Card (+3) and Rent (-2) are due. Later (+4) is past the edge and Finished is done.
    addNote(QStringLiteral("Finished"), 0, QStringLiteral("Y"));
    // Holds a write lock on the data file, as a running program would.
    ForeignWriteLock running(m_dataFile); // the program has the notes open
    QVERIFY(running.held());
    QProcess* due = tool({QStringLiteral("due")});
    QCOMPARE(due->exitCode(), 0);
    // Each line is the ISO date, two blanks, a label padded to eleven columns ("overdue" plus four
    // blanks, "in 3 days" plus two) and the topic. Overdue lines come first.
    const QString expected =
        kToday.addDays(-2).toString(Qt::ISODate) + QStringLiteral("  overdue    Rent\n") +
        kToday.addDays(3).toString(Qt::ISODate) + QStringLiteral("  in 3 days  Card\n");
    QCOMPARE(QString::fromUtf8(due->readAllStandardOutput()), expected);
    // An unknown option ends with exit code 2.
    QProcess* wrong = tool({QStringLiteral("due"), QStringLiteral("--loud")});
    QCOMPARE(wrong->exitCode(), 2);
}

void RemindersTest::dueNotifySharesTheDayWithTheProgram()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    addNote(QStringLiteral("Bills"), 0);
    addNote(QStringLiteral("Rent"), -1);
    {
        // With no service on the bus, the tool still exits 0, names the reason on standard error
        // and stamps nothing.
        QProcess* lonely = tool({QStringLiteral("due"), QStringLiteral("--notify")});
        QCOMPARE(lonely->exitCode(), 0); // no service is no failure
        QVERIFY(lonely->readAllStandardError().contains("no notification service"));
        QVERIFY(!notificationStamp().holds(m_dataFile, kToday));
    }
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    service.closesAtOnce = true;
    QProcess* due = tool({QStringLiteral("due"), QStringLiteral("--notify")});
    QCOMPARE(due->exitCode(), 0);
    QCOMPARE(service.calls.size(), 1);
    const NotifyCall& call = service.calls.front();
    qInfo().noquote() << "The desktop receives from the timer:" << call.describe();
    QCOMPARE(call.summary, QStringLiteral("2 reminders due"));
    // Rent is overdue, so it comes before Bills, which is due today.
    QCOMPARE(call.body, QStringLiteral("Rent (overdue)\nBills (today)"));
    // The running program, started the same day, shows nothing more; nor does the timer again.
    ReminderService program(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                            nullptr);
    // The program started the same day finds the day stamped by the tool and sends nothing.
    program.start();
    QProcess* again = tool({QStringLiteral("due"), QStringLiteral("--notify")});
    QCOMPARE(again->exitCode(), 0);
    // The tool reports on standard error that today was already shown.
    QVERIFY(again->readAllStandardError().contains("shown today already"));
    QTest::qWait(200);
    QCOMPARE(service.calls.size(), 1);
}

void RemindersTest::choosingTheTimersNotificationOpensCurrentReminders()
{
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    addNote(QStringLiteral("Bills"), 0);
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    // The program of these notes, running: it is asked to show "Current Reminders".
    QStringList asked;
    // Stands in for the program of these notes under the bus name made from the data file and the
    // menu's data folder. hold() takes that name.
    ApplicationBus program(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)),
                           programBusName(m_dataFile, menuDataFolder()));
    connect(&program, &ApplicationBus::activated, this,
            [&asked](const QString& action) { asked << action; });
    QVERIFY(program.hold());
    // The user chooses the notification while the tool waits.
    QTimer choose;
    // Polls every 20 ms until the tool's call is recorded, then chooses it once and stops.
    connect(&choose, &QTimer::timeout, this, [&service, &choose] {
        if (service.calls.isEmpty())
            return;
        choose.stop();
        service.invoke(1, QStringLiteral("default"));
    });
    choose.start(20);
    QProcess* due = tool({QStringLiteral("due"), QStringLiteral("--notify")});
    QCOMPARE(due->exitCode(), 0);
    QCOMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls.front().actions,
             (QStringList{QStringLiteral("default"), QStringLiteral("Show Current Reminders")}));
    // Choosing the notification reaches the program as the one action "current-reminders".
    QCOMPARE(asked, QStringList{QStringLiteral("current-reminders")});
}

void RemindersTest::dueFindsTheNotesWhereAMenuStartKeepsThem_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("notes");    // where the notes are, under a temporary folder
    QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME under it; empty: not set
    QTest::addColumn<QString>("listed");   // empty: nothing due, and the tool says why

    // Paths are relative to a temporary folder. The tool always runs in its "here" folder, so only
    // the first row has notes where it runs.
    QTest::newRow("the working folder") << QStringList{"due"} << "here"
                                        << ""
                                        << "Rent";
    QTest::newRow("no notes in the working folder yet") << QStringList{"due"} << ""
                                                        << ""
                                                        << "";
    QTest::newRow("--menu: where XDG_DATA_HOME says")
        << QStringList{"--menu", "due"} << "elsewhere/quillary"
        << "elsewhere"
        << "Rent";
    // The menu location has no notes yet, so --notify has nothing to read; the tool says why and
    // makes no call.
    QTest::newRow("--menu before the first start from the menu")
        << QStringList{"--menu", "due", "--notify"} << ""
        << "elsewhere"
        << "";
}

void RemindersTest::dueFindsTheNotesWhereAMenuStartKeepsThem()
{
    QFETCH(QStringList, args);
    QFETCH(QString, notes);
    QFETCH(QString, dataHome);
    QFETCH(QString, listed);
    // Stored in m_dataFile and then copied to the row's place, so the tool finds a note only where
    // the row put one.
    addNote(QStringLiteral("Rent"), -2);
    QTemporaryDir top;
    const QString here = top.filePath(QStringLiteral("here"));
    QVERIFY(QDir().mkpath(here));
    if (!notes.isEmpty()) {
        QVERIFY(QDir().mkpath(top.filePath(notes)));
        QVERIFY(QFile::copy(m_dataFile, top.filePath(notes + QStringLiteral("/QLY.db"))));
    }
    // The working folder is always "here". XDG_DATA_HOME is set only when the row names a folder
    // for it.
    QProcess* due = tool(args, here, dataHome.isEmpty() ? QString() : top.filePath(dataHome));
    QCOMPARE(due->exitCode(), 0);
    const QString out = QString::fromUtf8(due->readAllStandardOutput());
    const QString said = QString::fromUtf8(due->readAllStandardError());
    if (listed.isEmpty()) {
        QCOMPARE(out, QString());
        QVERIFY2(said.contains(QStringLiteral("no notes yet")), qPrintable(said));
    } else {
        QVERIFY2(out.contains(listed), qPrintable(out + said));
    }
    // The tool makes no folder for notes; the first start from the menu does.
    if (notes.isEmpty() && !dataHome.isEmpty())
        QVERIFY(!QFileInfo::exists(top.filePath(dataHome)));
}

void RemindersTest::dueShowsEachTopicOnOneLineInEscapes()
{
    // A topic carrying a terminal-title sequence, and one carrying a clear-screen sequence and a
    // newline.
    addNote(QStringLiteral("\x1b]0;TITLE\x07"
                           "Rent"),
            -2);
    addNote(QStringLiteral("Clear\x1b[2J\nfake line"), 0);
    QProcess* due = tool({QStringLiteral("due")});
    QCOMPARE(due->exitCode(), 0);
    // Controls appear as escapes and the newline as a blank, so each topic fits on one line.
    // "today" is padded to eleven columns like the other labels.
    QCOMPARE(QString::fromUtf8(due->readAllStandardOutput()),
             kToday.addDays(-2).toString(Qt::ISODate) +
                 QStringLiteral("  overdue    \\u001b]0;TITLE\\u0007Rent\n") +
                 kToday.toString(Qt::ISODate) +
                 QStringLiteral("  today      Clear\\u001b[2J fake line\n"));
    // The listing above is checked even without a bus; only the notification part is skipped.
    if (!needsBus())
        QSKIP("dbus-daemon is not installed");
    RecordingNotificationService service(
        m_bus->connect(QStringLiteral("service %1").arg(++m_connections)));
    QVERIFY(service.registered());
    service.closesAtOnce = true;
    QProcess* notified = tool({QStringLiteral("due"), QStringLiteral("--notify")});
    QCOMPARE(notified->exitCode(), 0);
    QCOMPARE(service.calls.size(), 1);
    // The notification body uses the same escapes, with one line per topic.
    QCOMPARE(service.calls.front().body, QStringLiteral("\\u001b]0;TITLE\\u0007Rent (overdue)\n"
                                                        "Clear\\u001b[2J fake line (today)"));
}

// Notes from before imports were dated, or written by another program, may have no note date.
void RemindersTest::aCalendarTodoWithoutANoteDateIsStampedWhenWritten()
{
    // No note date is set on this note.
    NoteRecord note;
    note.setTopic(QStringLiteral("Old reminder"));
    note.setReminderDate(fromQDate(QDate(2027, 1, 5)));
    note.setDone(QStringLiteral("N"));
    // The third argument is the stamp time in UTC and becomes DTSTAMP.
    const QByteArray todo = calendarTodo(note, QStringLiteral("note-7@x.quillary"),
                                         QDateTime(QDate(2026, 12, 11), QTime(9, 30), Qt::UTC));
    // iCalendar lines end in CR LF, so a whole-line match needs them on both sides.
    QVERIFY2(todo.contains("\r\nDTSTAMP:20261211T093000Z\r\n"), todo.constData());
    // With no note date, no CREATED line is written.
    QVERIFY2(!todo.contains("CREATED"), todo.constData());
    // The reminder date becomes an all-day DUE.
    QVERIFY(todo.contains("\r\nDUE;VALUE=DATE:20270105\r\n"));
}

// QTEST_MAIN supplies main(), which builds the application and runs every test slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(RemindersTest)
#include "tst_reminders.moc"
