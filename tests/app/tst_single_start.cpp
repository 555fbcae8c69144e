// One running program per data file, on a session bus of the test's own: a second start on the
// same notes asks the running program to come forward and ends; a start on other notes runs on
// its own; the running program comes forward on the tab it is asked for.

#include "app/single_start.h"
#include "app/start_folder.h"
#include "core/thread.h"
#include "data/note_views.h"
#include "notify/application_bus.h"
#include "support/notes_world.h"
#include "support/private_bus.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_support.h"
#include "windows/notes/main_window.h"

#include <optional>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// What the program holding a name was asked, in order.
struct Asked
{
    // Kept in step with platformData: entry i of both lists comes from the same activation, so a
    // test can read the action and the platform data of one request together.
    QStringList actions;
    QList<QVariantMap> platformData;
};

} // namespace

// Each test either runs the built program as a child process against the private bus, or acts as
// the running program itself on a connection of its own.
class SingleStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aSecondStartOnTheSameNotesAsksTheRunningProgram_data();
    void aSecondStartOnTheSameNotesAsksTheRunningProgram();
    void aStartOnOtherNotesRunsOnItsOwn();
    void theRunningProgramComesForwardOnTheTabAskedFor_data();
    void theRunningProgramComesForwardOnTheTabAskedFor();

private:
    // The program, started in folder as a user starts it, on the test's bus.
    std::unique_ptr<QProcess> start(const QString& folder, const QStringList& arguments,
                                    const QString& home);
    // A holder of name on a connection of its own, recording what it is asked.
    std::unique_ptr<ApplicationBus> holder(const QString& name, Asked& asked);

    // Built in initTestCase rather than in the constructor, so that QSKIP there can skip every
    // test when no bus comes up.
    std::optional<PrivateBus> m_bus;
    // Bumped for every connection opened, so that no two connections made by this test share a
    // name.
    int m_connections = 0;
};

void SingleStartTest::initTestCase()
{
    // An empty address is taken to mean the bus could not be started on this machine.
    m_bus.emplace();
    if (m_bus->address().isEmpty())
        QSKIP("dbus-daemon is not installed");
}

std::unique_ptr<QProcess> SingleStartTest::start(const QString& folder,
                                                 const QStringList& arguments, const QString& home)
{
    auto program = std::make_unique<QProcess>();
    program->setWorkingDirectory(folder);
    // The bus address sends the child to the test's bus, and the offscreen platform lets it run
    // with no display. The activation token is the value that the first test later expects to
    // reach the holder as "activation-token".
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-42"));
    // Each XDG variable becomes a folder named after itself under home, for example
    // home/XDG_DATA_HOME. That is why the tests build the menu notes folder as
    // XDG_DATA_HOME/quillary.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(name), home + u'/' + QString::fromLatin1(name));
    program->setProcessEnvironment(environment);
    // The child's error output goes straight into the test log.
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Returns as soon as the process is launched; callers wait on its state or its bus name.
    program->start(QStringLiteral(QUILLARY_PROGRAM), arguments);
    return program;
}

std::unique_ptr<ApplicationBus> SingleStartTest::holder(const QString& name, Asked& asked)
{
    // The returned bus does not own the name yet; the caller must call hold(). The lambda keeps a
    // reference to asked, so asked must outlive the bus. The tests ensure this by declaring Asked
    // before the holder.
    auto bus = std::make_unique<ApplicationBus>(
        m_bus->connect(QStringLiteral("holder %1").arg(++m_connections)), name);
    connect(bus.get(), &ApplicationBus::activated, this,
            [&asked](const QString& action, const QVariantMap& platformData) {
                asked.actions << action;
                asked.platformData << platformData;
            });
    return bus;
}

void SingleStartTest::aSecondStartOnTheSameNotesAsksTheRunningProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("menuNotes"); // the notes live where menu starts keep them
    QTest::addColumn<QString>("action");

    // Terminal rows keep their notes in home/terminal. Menu rows keep them in the menu folder,
    // while the second start still runs from home/terminal. The lowercase "/cr" is expected to
    // give the same action as "/CR".
    QTest::newRow("from a terminal") << QStringList{} << false << "";
    QTest::newRow("from a terminal, /CR") << QStringList{"/cr"} << false << "current-reminders";
    QTest::newRow("from the menu") << QStringList{"--menu"} << true << "";
    QTest::newRow("the menu's Current Reminders")
        << QStringList{"--menu", "/CR"} << true << "current-reminders";
}

void SingleStartTest::aSecondStartOnTheSameNotesAsksTheRunningProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, menuNotes);
    QFETCH(QString, action);
    QTemporaryDir home;
    // This is where the running program's notes live. The second start is always launched from
    // home/terminal, so only --menu can lead it to the menu folder.
    const QString folder = menuNotes ? home.filePath(QStringLiteral("XDG_DATA_HOME/quillary"))
                                     : home.filePath(QStringLiteral("terminal"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(home.filePath(QStringLiteral("terminal"))));
    const QString name = programBusName(folder + QStringLiteral("/QLY.db"),
                                        home.filePath(QStringLiteral("XDG_DATA_HOME/quillary")));
    QCOMPARE(name == QLatin1String(programBusId), menuNotes);

    Asked asked;
    const std::unique_ptr<ApplicationBus> running = holder(name, asked);
    // The name must be held before the second start begins, so that the second start finds it
    // taken.
    QVERIFY(running->hold());
    const std::unique_ptr<QProcess> second =
        start(home.filePath(QStringLiteral("terminal")), arguments, home.path());
    // The second start has to end by itself, normally and with exit code 0. This shows it handed
    // the request over instead of running or failing.
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // Exactly one activation is expected, carrying the action for this row.
    QCOMPARE(asked.actions, QStringList{action});
    // The XDG_ACTIVATION_TOKEN given to the second start reaches the running program as platform
    // data.
    QCOMPARE(asked.platformData.front().value(QStringLiteral("activation-token")).toString(),
             QStringLiteral("token-42"));
    // The second start made no data file of its own.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/QLY.db")));
}

void SingleStartTest::aStartOnOtherNotesRunsOnItsOwn()
{
    QTemporaryDir home;
    // Two separate folders give two separate sets of notes, and so two different bus names.
    const QString first = home.filePath(QStringLiteral("first"));
    const QString other = home.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(other));
    // A link to the first folder is the same notes; another folder is not.
    QVERIFY(QFile::link(first, home.filePath(QStringLiteral("link"))));
    const QString menu = home.filePath(QStringLiteral("XDG_DATA_HOME/quillary"));
    const QString firstName = programBusName(first + QStringLiteral("/QLY.db"), menu);
    // Notes reached through the link get the first folder's name. This shows the name follows the
    // real location, not the path as typed.
    QCOMPARE(programBusName(home.filePath(QStringLiteral("link/QLY.db")), menu), firstName);
    const QString otherName = programBusName(other + QStringLiteral("/QLY.db"), menu);
    QVERIFY(otherName != firstName);
    // A folder other than the menu one is named programBusId, a dot, and a suffix.
    QVERIFY(otherName.startsWith(QLatin1String(programBusId) + u'.'));

    Asked asked;
    // The first folder's name is held here. A start in the other folder must leave this holder
    // unasked.
    const std::unique_ptr<ApplicationBus> running = holder(firstName, asked);
    QVERIFY(running->hold());
    const std::unique_ptr<QProcess> own = start(other, {}, home.path());
    // A separate connection watches for the child's name to appear, which shows the child is up
    // and running on its own.
    QDBusConnection look = m_bus->connect(QStringLiteral("look %1").arg(++m_connections));
    QTRY_VERIFY_WITH_TIMEOUT(look.interface()->isServiceRegistered(otherName), 20000);
    QCOMPARE(own->state(), QProcess::Running);
    QVERIFY(asked.actions.isEmpty());

    // It answers on its name as a running program does.
    QDBusMessage activate = QDBusMessage::createMethodCall(
        otherName, ApplicationBus::objectPath(otherName),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    // Activate takes only the platform data map, as org.freedesktop.Application defines it.
    activate << QVariantMap();
    // Blocks for up to ten seconds; a reply message, rather than an error, shows the child serves
    // the interface.
    QCOMPARE(look.call(activate, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    // Ends the child and waits for it, so it is gone before this function returns.
    own->terminate();
    QVERIFY(own->waitForFinished(10000));
}

void SingleStartTest::theRunningProgramComesForwardOnTheTabAskedFor_data()
{
    QTest::addColumn<bool>("startOnReminders");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("tab");

    // Each row gives: whether the window opens on Current Reminders, the method called, and the
    // tab expected afterwards.
    QTest::newRow("Activate keeps the tab") << false << "Activate" << int(EverythingTab);
    QTest::newRow("Activate keeps Current Reminders")
        << true << "Activate" << int(CurrentRemindersTab);
    QTest::newRow("ActivateAction current-reminders")
        << false << "ActivateAction" << int(CurrentRemindersTab);
}

void SingleStartTest::theRunningProgramComesForwardOnTheTabAskedFor()
{
    QFETCH(bool, startOnReminders);
    QFETCH(QString, method);
    QFETCH(int, tab);
    // Runs the main notes window inside this process, on a NotesWorld dated today. The TaskRunner
    // drives the task that mainNotes returns.
    ScriptedPresenter presenter;
    NotesWorld world(QDate::currentDate(), presenter);
    Thread thread(QStringLiteral("main"));
    MainServices with;
    with.windows = WindowServices{&world.settings().file(), nullptr, nullptr};
    with.presenter = &presenter;
    // Decides the tab the window opens on; the third row relies on this being false.
    with.opensOnReminders = startOnReminders;
    TaskRunner<Response> run(mainNotes(with, thread, Request::None, nullptr));
    // The window appears asynchronously, so the test polls until one titled "Main" exists.
    QTRY_VERIFY(!windowsOf(QStringLiteral("Main")).isEmpty());
    ProcedureWindow* window = windowsOf(QStringLiteral("Main")).front();
    auto* tabs = control<QTabBar>(window, "?CURRENTTAB");
    if (!startOnReminders)
        QCOMPARE(tabs->currentIndex(), int(EverythingTab));
    // Another tab chosen by hand, so that Activate is seen to leave it alone.
    if (method == QLatin1String("Activate") && !startOnReminders)
        tabs->setCurrentIndex(EverythingTab);
    // Minimised, so that coming forward can be seen when isMinimized turns false.
    window->showMinimized();

    // A test-only name, kept apart from the names of real starts.
    const QString name = QStringLiteral("io.github.quillary.Quillary.Test");
    ApplicationBus running(m_bus->connect(QStringLiteral("program %1").arg(++m_connections)), name);
    // Here the test process is the running program: every request it receives goes to
    // bringProgramForward.
    connect(&running, &ApplicationBus::activated, &running, &bringProgramForward);
    QVERIFY(running.hold());
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, ApplicationBus::objectPath(name),
                                       QStringLiteral("org.freedesktop.Application"), method);
    // ActivateAction takes the action name and its parameters before the platform data. Activate
    // takes the platform data alone.
    if (method == QLatin1String("ActivateAction"))
        call << QStringLiteral("current-reminders") << QVariantList();
    call << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("token-7")}};
    QDBusConnection asking = m_bus->connect(QStringLiteral("asking %1").arg(++m_connections));
    // Sent asynchronously because the receiver lives in this same process. A blocking call would
    // hold up the event loop that has to deliver the request to running.
    QDBusPendingCall pending = asking.asyncCall(call);
    QTRY_VERIFY(pending.isFinished());
    QVERIFY(!pending.isError());
    QTRY_VERIFY(!window->isMinimized());
    QCOMPARE(tabs->currentIndex(), tab);
    // Closing the windows lets the mainNotes task finish, and run.done() confirms it has.
    QVERIFY(closeEveryWindow());
    QTRY_VERIFY(run.done());
}

QTEST_MAIN(SingleStartTest)
#include "tst_single_start.moc"
