// The main routine's order of set-up and teardown, and the drag option around the main window.

#include "app/main_routine.h"
#include "app/program_steps.h"
#include "app/start_folder.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_tables.h"
#include "store/table.h"
#include "support/foreign_lock.h"
#include "support/task_runner.h"
#include "support/temp_workdir.h"
#include "ui/procedure_window.h"
#include "windows/notes/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// Implements DragOption by writing every query and change into a call list it shares with its
// owner, so a test can see where the routine reads and flips the option among the other steps.
class RecordingDrag final : public DragOption
{
public:
    // m_calls is bound by reference, so the list passed in must outlive this object and every
    // entry lands in that one list.
    explicit RecordingDrag(bool on, QStringList& calls) : m_on(on), m_calls(calls) {}
    // Each call logs "ask drag option", so the expected sequence shows how many times the routine
    // asked, not just what it got.
    bool isOn() const override
    {
        m_calls << QStringLiteral("ask drag option");
        return m_on;
    }
    // Stores the new state before logging it, so m_on afterwards tells whether the routine put the
    // option back as it found it.
    void set(bool on) override
    {
        m_on = on;
        m_calls << (on ? QStringLiteral("drag option on") : QStringLiteral("drag option off"));
    }
    // Public so a test can read the final state directly, without going through isOn and adding
    // another "ask" entry to the log.
    bool m_on;

private:
    QStringList& m_calls;
};

// Implements every step of the main routine as a single append of a label to calls, so the order
// in which runMainRoutine invokes the steps becomes a list a test can compare.
class RecordingSteps final : public MainRoutineSteps
{
public:
    // calls is declared before drag, so the list is already constructed when drag binds its
    // reference to it.
    explicit RecordingSteps(bool dragOn) : drag(dragOn, calls) {}
    // The name passed in is part of the label, so the expected list also fixes which help file the
    // routine names.
    void nameHelpFile(const QString& name) override
    {
        calls << QStringLiteral("help file ") + name;
    }
    void initErrorManager() override { calls << QStringLiteral("error manager"); }
    void setUpTableManagers() override { calls << QStringLiteral("table managers"); }
    void openSettings(const QString& name) override { calls << QStringLiteral("settings ") + name; }
    DragOption& dragOption() override { return drag; }
    // Reads drag.m_on directly rather than through isOn, so taking the snapshot adds no "ask"
    // entry; the await then suspends the routine once, and it resumes only when the event loop
    // runs again.
    QCoro::Task<> runMainWindow() override
    {
        calls << QStringLiteral("Main opens");
        dragWhileRunning = drag.m_on;
        co_await nextTurn(); // the window runs for a while
        calls << QStringLiteral("Main closed");
    }
    void closeSettings() override { calls << QStringLiteral("close settings"); }
    void tearDownTableManagers() override { calls << QStringLiteral("tear down table managers"); }
    void releaseErrorManager() override { calls << QStringLiteral("release error manager"); }

    // Filled in call order by both this object and drag; the only thing the tests compare.
    QStringList calls;
    RecordingDrag drag;
    // Starts true, so the check that it is false after a run passes only if runMainWindow actually
    // ran and saw the option off.
    bool dragWhileRunning = true;
};

// Empty value for run to return, so a TaskRunner<Done> can drive the main routine and report when
// it has finished.
struct Done
{
};

// Sets an environment variable (or unsets it, for a null value) for as long as it lives.
class ScopedEnv
{
public:
    // Records whether the variable existed and its old bytes before changing anything; a null
    // QString unsets it, but an empty one sets it to the empty value, and the data rows rely on
    // that difference.
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // Puts back exactly what was there: the old bytes, even empty ones, if the variable was set,
    // otherwise no variable at all.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Copying is deleted because two copies would each restore the variable, and the second
    // restore would undo the first.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// For a file owned by the running user, Qt reports the User flags equal to the Owner flags, so a
// folder readable, writable and searchable by its owner alone reads back as exactly this set.
QFile::Permissions ownerOnly()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
           QFile::WriteUser | QFile::ExeUser;
}

// Wraps the main routine so a TaskRunner<Done> can run it while the test polls done() inside QTRY
// macros, which keep the event loop turning.
QCoro::Task<Done> run(MainRoutineSteps& steps)
{
    co_await runMainRoutine(steps);
    co_return Done{};
}

} // namespace

// Each slot ending in _data supplies the rows that QTest runs the slot of the same name without
// the suffix against.
class AppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void servicesComeUpAndGoDownInOrder_data();
    void servicesComeUpAndGoDownInOrder();
    void firstStartCreatesTheDataFileAndClosesCleanly();
    void aSecondCopyRunsReadOnlyAfterSayingSo();
    void theMenuEntryChoosesTheNotesFolder_data();
    void theMenuEntryChoosesTheNotesFolder();
    void anExistingNotesFolderIsUsedAsItIs();
    void aNotesFolderThatCannotBeMadeIsToldAndNothingMoves();
    void aMenuStartKeepsItsNotesInTheDataFolder();
    void theHelpFileIsFoundBuiltOrInstalled_data();
    void theHelpFileIsFoundBuiltOrInstalled();
    void theCommandLineIsAnsweredWithoutAWindow_data();
    void theCommandLineIsAnsweredWithoutAWindow();
    void theToolPrintsDatesAsTheProgramShowsThem_data();
    void theToolPrintsDatesAsTheProgramShowsThem();
    void theToolAnswersItsCommandLineAndCountsInWords_data();
    void theToolAnswersItsCommandLineAndCountsInWords();

private:
    // Runs the program's own main routine in a fresh folder with fresh settings.
    struct Program
    {
        test::TempWorkdir folder;
        QTemporaryDir config;
        Thread thread{QStringLiteral("main")};
        ProgramSteps steps{thread};
        // Declared last, so it is destroyed first, before the steps and thread the running routine
        // uses.
        std::unique_ptr<TaskRunner<Done>> routine;
    };
    // Polled inside QTRY_VERIFY: it stays null until the routine has opened its main window.
    static ProcedureWindow* mainWindow();
};

ProcedureWindow* AppTest::mainWindow()
{
    // Returns the first running window whose procedure is "Main", or null when none is open.
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == QLatin1String("Main"))
            return window;
    }
    return nullptr;
}

void AppTest::servicesComeUpAndGoDownInOrder_data()
{
    QTest::addColumn<bool>("dragOn");
    QTest::newRow("drag option on: off while running, on again after") << true;
    QTest::newRow("drag option off: never touched") << false;
}

// With dragOn true the expected list has 12 entries (5 before the window, "drag option off", the
// window's 2, "drag option on", 3 in teardown); with dragOn false it has 10.
void AppTest::servicesComeUpAndGoDownInOrder()
{
    QFETCH(bool, dragOn);
    RecordingSteps steps(dragOn);
    TaskRunner<Done> routine(run(steps));
    // The routine suspends once inside runMainWindow, so it only finishes while QTRY_VERIFY lets
    // the event loop run.
    QTRY_VERIFY(routine.done());
    // Set-up is help file, error manager, table managers, settings; the option is asked once
    // before the window opens; teardown then runs in the reverse order of set-up.
    QStringList expected = {QStringLiteral("help file notes.hlp"), QStringLiteral("error manager"),
                            QStringLiteral("table managers"), QStringLiteral("settings QLY3.INI"),
                            QStringLiteral("ask drag option")};
    if (dragOn)
        expected << QStringLiteral("drag option off");
    expected << QStringLiteral("Main opens") << QStringLiteral("Main closed");
    if (dragOn)
        expected << QStringLiteral("drag option on");
    expected << QStringLiteral("close settings") << QStringLiteral("tear down table managers")
             << QStringLiteral("release error manager");
    QCOMPARE(steps.calls, expected);
    // Holds for both rows: with the option on the routine turns it off first, and with it off it
    // stays off.
    QVERIFY(!steps.dragWhileRunning);
    // The option ends as it started, so a user's choice survives the run.
    QCOMPARE(steps.drag.m_on, dragOn);
}

void AppTest::firstStartCreatesTheDataFileAndClosesCleanly()
{
    Program program;
    // The settings file lands under this folder, which is how the INI path checked further down is
    // built.
    qputenv("XDG_CONFIG_HOME", program.config.path().toUtf8());
    program.routine = std::make_unique<TaskRunner<Done>>(run(program.steps));
    QTRY_VERIFY(mainWindow());
    QVERIFY(QApplication::topLevelWidgets().size() >= 1);
    // A relative path, so this checks for the data file in the current working folder.
    QVERIFY(QFileInfo::exists(QStringLiteral("QLY.db")));
    QVERIFY(noteManagers().notes);
    auto* list = mainWindow()->findChild<QWidget*>(QStringLiteral("?BROWSE:1"));
    QVERIFY(list);
    // The only copy running gets write access to the data file.
    QCOMPARE(noteManagers().notes->instance(program.thread).access(), store::Access::ReadWrite);

    auto* close = mainWindow()->findChild<QPushButton*>(QStringLiteral("?CLOSE"));
    QVERIFY(close);
    // Closing the main window ends runMainWindow, which lets the routine go on through its
    // teardown steps.
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(program.routine->done());
    // The note managers are gone once the routine has run its teardown.
    QVERIFY(!noteManagers().notes); // torn down
    // The path is the config home, then quillary, then the settings name the routine opens.
    QSettings ini(program.config.path() + QStringLiteral("/quillary/QLY3.INI"),
                  QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Main/Maximize")).toString(), QStringLiteral("No"));
    // Set with qputenv above, so it has to be removed by hand.
    qunsetenv("XDG_CONFIG_HOME");
}

void AppTest::aSecondCopyRunsReadOnlyAfterSayingSo()
{
    Program program;
    qputenv("XDG_CONFIG_HOME", program.config.path().toUtf8());
    {
        // A first copy made the data file and is still running.
        store::Table notes(notesTableDef());
        // create makes the data file; leaving the block closes the table again before the lock is
        // taken and the program is started.
        QVERIFY(notes.on(program.thread).create());
    }
    // Takes a write lock on the data file from outside the program, and held() confirms it was
    // granted before the program starts.
    ForeignWriteLock first(program.folder.filePath(QStringLiteral("QLY.db")));
    QVERIFY(first.held());
    program.routine = std::make_unique<TaskRunner<Done>>(run(program.steps));
    QMessageBox* box = nullptr;
    // The assignment inside the condition leaves box pointing at the message box once the poll
    // succeeds.
    QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Access Denied"));
    QCOMPARE(box->text(),
             QStringLiteral("Could not get write access to QLY\\!notes so trying read-only."));
    // A single button, so the only answer is to acknowledge; the routine goes on read-only after
    // the click.
    QCOMPARE(box->buttons().size(), 1);
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    QTRY_VERIFY(mainWindow());
    QVERIFY(mainWindow()->findChild<QWidget*>(QStringLiteral("?BROWSE:1")));
    // The program did open, but the notes table has only read access.
    QCOMPARE(noteManagers().notes->instance(program.thread).access(), store::Access::ReadOnly);
    mainWindow()->findChild<QPushButton*>(QStringLiteral("?CLOSE"))->click();
    QTRY_VERIFY(program.routine->done());
    qunsetenv("XDG_CONFIG_HOME");
}

void AppTest::theMenuEntryChoosesTheNotesFolder_data()
{
    // Folders relative to a fresh temporary folder; "" is the working folder it starts in.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME; null: unset
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reminders");

    // --menu asks for the start that moves into the user's data folder; menuReminders appends /CR
    // to the same arguments.
    const QStringList menu = {QStringLiteral("quillary"), QStringLiteral("--menu")};
    const QStringList menuReminders = menu + QStringList{QStringLiteral("/CR")};
    const QString xdg = QStringLiteral("xdg/data");
    QTest::newRow("menu start: $XDG_DATA_HOME/quillary")
        << menu << xdg << QStringLiteral("xdg/data/quillary") << false;
    QTest::newRow("menu's Current Reminders: same folder, reminders tab")
        << menuReminders << xdg << QStringLiteral("xdg/data/quillary") << true;
    // A null QString here makes ScopedEnv unset XDG_DATA_HOME, while the next row sets it to an
    // empty value.
    QTest::newRow("menu start without XDG_DATA_HOME: ~/.local/share/quillary")
        << menu << QString() << QStringLiteral("home/.local/share/quillary") << false;
    QTest::newRow("menu start with an empty XDG_DATA_HOME: ~/.local/share/quillary")
        << menu << QStringLiteral("") << QStringLiteral("home/.local/share/quillary") << false;
    // Does not start with "xdg", so it reaches the program unchanged; the expected folder shows a
    // relative value is ignored in favour of HOME.
    QTest::newRow("menu start with a relative XDG_DATA_HOME: ~/.local/share/quillary")
        << menu << QStringLiteral("relative/data") << QStringLiteral("home/.local/share/quillary")
        << false;
    // A null expected folder means the start must not move out of the working folder.
    QTest::newRow("terminal start keeps the working folder")
        << QStringList{QStringLiteral("quillary")} << xdg << QString() << false;
    // Lowercase /cr still sets reminders, so the argument is matched without regard to case.
    QTest::newRow("terminal start with /CR keeps the working folder")
        << QStringList{QStringLiteral("quillary"), QStringLiteral("/cr")} << xdg << QString()
        << true;
}

void AppTest::theMenuEntryChoosesTheNotesFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dataHome);
    QFETCH(QString, expected);
    QFETCH(bool, reminders);

    test::TempWorkdir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("start")));
    // Starting in root/start gives a terminal start a known folder that it must stay in.
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("start"))));
    // Taken after setCurrent, so it is in the form QDir::currentPath reports.
    const QString start = QDir::currentPath();
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home")));
    // HOME points into root, so the fallback folder lands in root/home.
    const ScopedEnv home("HOME", root.filePath(QStringLiteral("home")));
    // Only "xdg/..." values are made absolute under root; null, "" and "relative/data" are passed
    // as they are, for example "xdg/data" becomes root/xdg/data.
    const ScopedEnv xdg("XDG_DATA_HOME", dataHome.startsWith(QLatin1String("xdg"))
                                             ? root.filePath(dataHome)
                                             : dataHome);

    // An empty string from prepareWorkingFolder means nothing went wrong.
    QCOMPARE(prepareWorkingFolder(arguments), QString());
    QCOMPARE(opensOnReminders(arguments), reminders);
    // For a terminal start the folder is unchanged, and no XDG data folder was made on the way.
    if (expected.isNull()) {
        QCOMPARE(QDir::currentPath(), start);
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("xdg"))));
        return;
    }
    // currentPath comes from the system with links resolved, so root is compared in its canonical
    // form.
    const QString top = QDir(root.path()).canonicalPath();
    const QString folder = top + QLatin1Char('/') + expected;
    QCOMPARE(QDir::currentPath(), folder);
    // Every folder made on the way is the user's alone.
    const QString there =
        expected.startsWith(QLatin1String("home/")) ? top + QStringLiteral("/home") : top;
    // For "xdg/data/quillary" this checks quillary, then data, then xdg; for
    // "home/.local/share/quillary" it checks quillary, share and .local.
    for (QString made = folder; made != there; made = QFileInfo(made).path())
        QCOMPARE(QFileInfo(made).permissions(), ownerOnly());
    QVERIFY(QDir(folder).isEmpty()); // the data file comes with the first start of the program
}

void AppTest::anExistingNotesFolderIsUsedAsItIs()
{
    test::TempWorkdir root;
    const QString folder = root.filePath(QStringLiteral("quillary"));
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("quillary")));
    // Adds group read and search on top of owner-only, a mode the program itself does not choose.
    const QFile::Permissions shared = ownerOnly() | QFile::ReadGroup | QFile::ExeGroup;
    QVERIFY(QFile::setPermissions(folder, shared));
    QFile notes(QDir(folder).filePath(QStringLiteral("QLY.db")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    const ScopedEnv xdg("XDG_DATA_HOME", root.path());

    QCOMPARE(prepareWorkingFolder({QStringLiteral("quillary"), QStringLiteral("--menu")}),
             QString());
    // Moved into the existing folder, compared in canonical form as currentPath reports it.
    QCOMPARE(QDir::currentPath(), QDir(folder).canonicalPath());
    QCOMPARE(QFileInfo(folder).permissions(), shared); // the user's own choice
    // Relative, so it looks in the new working folder and finds the file made beforehand.
    QVERIFY(QFileInfo::exists(QStringLiteral("QLY.db")));
}

void AppTest::aNotesFolderThatCannotBeMadeIsToldAndNothingMoves()
{
    test::TempWorkdir root;
    const QString start = QDir::currentPath();
    // A file where the data folder should be.
    QFile blocker(root.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ScopedEnv xdg("XDG_DATA_HOME", blocker.fileName());

    const QString problem =
        prepareWorkingFolder({QStringLiteral("quillary"), QStringLiteral("--menu")});
    // Only the beginning of the message is checked: fixed text, the full folder path and ": ",
    // followed by a reason.
    QVERIFY2(problem.startsWith(QStringLiteral("Quillary cannot make the folder for its notes, ") +
                                blocker.fileName() + QStringLiteral("/quillary: ")),
             qPrintable(problem));
    // A failed start must leave the working folder where it was.
    QCOMPARE(QDir::currentPath(), start);
    // The file in the way is still an ordinary file, not replaced by a folder.
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

void AppTest::aMenuStartKeepsItsNotesInTheDataFolder()
{
    Program program;
    QTemporaryDir data;
    // ScopedEnv restores both variables when the test ends, even on failure.
    const ScopedEnv config("XDG_CONFIG_HOME", program.config.path());
    const ScopedEnv xdg("XDG_DATA_HOME", data.path());
    const QString folder = data.filePath(QStringLiteral("quillary"));

    // Runs before the routine, which then makes its data file in the folder this call moved into.
    QCOMPARE(prepareWorkingFolder({QStringLiteral("quillary"), QStringLiteral("--menu")}),
             QString());
    program.routine = std::make_unique<TaskRunner<Done>>(run(program.steps));
    QTRY_VERIFY(mainWindow());
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("QLY.db"))));
    // Nothing is written to the folder the program was started in.
    QVERIFY(!QFileInfo::exists(program.folder.filePath(QStringLiteral("QLY.db"))));
    mainWindow()->findChild<QPushButton*>(QStringLiteral("?CLOSE"))->click();
    QTRY_VERIFY(program.routine->done());
}

void AppTest::theHelpFileIsFoundBuiltOrInstalled_data()
{
    QTest::addColumn<bool>("besideTheProgram");
    QTest::addColumn<QString>("expected"); // relative to the fake prefix
    QTest::newRow("build folder: beside the program") << true << QStringLiteral("bin");
    QTest::newRow("installed: share/quillary beside bin")
        << false << QStringLiteral("share/quillary");
}

// Only bin is made; when notes.hlp is not beside the program the answer is prefix/share/quillary,
// a folder that never exists, so the fallback does not depend on the folder being there.
void AppTest::theHelpFileIsFoundBuiltOrInstalled()
{
    QFETCH(bool, besideTheProgram);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    if (besideTheProgram) {
        QFile help(QDir(bin).filePath(QStringLiteral("notes.hlp")));
        // Opening for writing makes the empty file, and leaving the block closes it.
        QVERIFY(help.open(QIODevice::WriteOnly));
    }
    QCOMPARE(helpFolder(bin, QStringLiteral("../share/quillary")), prefix.filePath(expected));
}

void AppTest::theCommandLineIsAnsweredWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Rows that expect an error run with Qt's offscreen platform; the others get no platform
    // setting at all.
    QTest::addColumn<bool>("display"); // whether the start has a display (offscreen) at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString usage = QStringLiteral("Usage: quillary [options] [/CR]\n");
    // Answered with exit status 0 and usage text even though no display is available.
    QTest::newRow("--help, with no display") << QStringList{"--help"} << false << 0 << usage << "";
    QTest::newRow("-h after /CR") << QStringList{"/CR", "-h"} << false << 0 << usage << "";
    QTest::newRow("--version, with no display")
        << QStringList{"--version"} << false << 0 << QStringLiteral("Quillary 4.01\n") << "";
    // Qt's own -style argument is accepted alongside --help.
    QTest::newRow("--help beside Qt's own options")
        << QStringList{"-style", "fusion", "--help"} << false << 0 << usage << "";
    // An unknown option gives status 2 and its message on standard error.
    QTest::newRow("an unknown option") << QStringList{"--frobnicate"} << true << 2 << ""
                                       << QStringLiteral("quillary: Unknown option 'frobnicate'.");
    QTest::newRow("an unknown argument beside /CR")
        << QStringList{"/CR", "notes.db"} << true << 2 << ""
        << QStringLiteral("quillary: Unknown argument 'notes.db'.");
}

// QUILLARY_PROGRAM is the built program's path, supplied when this file is compiled; it runs as a
// separate process.
void AppTest::theCommandLineIsAnsweredWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // A fresh folder and fresh settings, data and state folders: nothing may appear in any.
    QTemporaryDir home;
    QProcess program;
    program.setWorkingDirectory(home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the config, data and state homes all point at one empty folder, so the final check
    // proves nothing was written anywhere.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"})
        environment.insert(QString::fromLatin1(name), home.path());
    // With no X or Wayland display left, a start that needed a window would not get one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUILLARY_PROGRAM), arguments);
    // Fails the test instead of hanging when the program does not exit within 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
    // On success only the start of standard output is compared; on failure nothing may be printed
    // to it, and standard error carries both the message and usage text.
    if (status == 0) {
        QVERIFY2(printed.startsWith(out), qPrintable(printed));
    } else {
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
        QVERIFY2(complained.contains(err), qPrintable(complained));
        QVERIFY2(complained.contains(QStringLiteral("Usage: quillary ")), qPrintable(complained));
    }
    // Any usage text has to mention each of these four options.
    if (printed.contains(QStringLiteral("Usage: "))) {
        for (const char* option : {"--menu", "--help", "--version", "/CR"})
            QVERIFY2(printed.contains(option), qPrintable(option));
    }
    // Hidden entries count too, so even a dot-folder made by the program fails the test.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// The same notes give US short dates such as 12/2/26 for 2026-12-02, or 02/12/2026 under the
// British locale; the blank reminder text is the same in every row.
void AppTest::theToolPrintsDatesAsTheProgramShowsThem_data()
{
    QTest::addColumn<QStringList>("locale"); // variables set; every other one is unset
    QTest::addColumn<QStringList>("dates");  // the note dates, then the reminder date
    QTest::addColumn<QString>("blank");      // a missing reminder date
    const QStringList unitedStates{QStringLiteral("12/2/26"), QStringLiteral("11/30/26"),
                                   QStringLiteral("12/14/26")};
    const QString usBlank = QStringLiteral("Date: / /");
    QTest::newRow("no regional settings: as in the United States")
        << QStringList{} << unitedStates << usBlank;
    QTest::newRow("the C locale: as in the United States")
        << QStringList{QStringLiteral("LANG=C")} << unitedStates << usBlank;
    QTest::newRow("the C locale for everything: as in the United States")
        << QStringList{QStringLiteral("LC_ALL=C.UTF-8")} << unitedStates << usBlank;
    QTest::newRow("the desktop's own settings: British dates")
        << QStringList{QStringLiteral("LANG=en_GB.UTF-8")}
        << QStringList{QStringLiteral("02/12/2026"), QStringLiteral("30/11/2026"),
                       QStringLiteral("14/12/2026")}
        << usBlank;
}

void AppTest::theToolPrintsDatesAsTheProgramShowsThem()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, dates);
    QFETCH(QString, blank);
    // The check reads the report through pdftotext, so without it the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    test::TempWorkdir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Strips LANG, LANGUAGE and every LC_ variable, so only the row's settings decide the date
    // format.
    for (const QString& name : environment.keys()) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") ||
            name.startsWith(QLatin1String("LC_")))
            environment.remove(name);
    }
    for (const QString& setting : locale)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    // Returns standard output on exit status 0, otherwise a text that begins with "(", which is
    // what the callers check for.
    const auto run = [&](const QString& program, const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, args);
        if (!process.waitForFinished(60000))
            return QByteArray("(did not finish)");
        return process.exitCode() == 0 ? process.readAllStandardOutput()
                                       : "(failed) " + process.readAllStandardError();
    };
    QFile notes(folder.filePath(QStringLiteral("in.jsonl")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    // Only Dentist has a reminder date, so the third expected date is its reminder, and Bank call
    // is the note that shows the blank.
    notes.write(
        "{\"topic\":\"Bank call\",\"notedate\":\"2026-12-02\"}\n"
        "{\"topic\":\"Dentist\",\"notedate\":\"2026-11-30\",\"reminderdate\":\"2026-12-14\"}\n");
    notes.close();
    const QString tool = QStringLiteral(QUILLARY_DATA_TOOL);
    // Imports the two notes, then prints them with the printnote report into notes.pdf.
    QVERIFY(!run(tool, {QStringLiteral("import"), QStringLiteral("in.jsonl")}).startsWith("("));
    QVERIFY(!run(tool, {QStringLiteral("report"), QStringLiteral("printnote"),
                        QStringLiteral("--pdf"), QStringLiteral("notes.pdf")})
                 .startsWith("("));
    // -layout keeps the columns of the page, and "-" sends the text to standard output.
    QString text = QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("notes.pdf"), QStringLiteral("-")}));
    // Runs of spaces become one space, so the column spacing of the layout cannot break the
    // matches below.
    text.replace(QRegularExpression(QStringLiteral("[ ]+")), QStringLiteral(" "));
    for (const QString& date : dates)
        QVERIFY2(text.contains(date), qPrintable(date + QStringLiteral(" in:\n") + text));
    // The blank reminder text follows Bank call's topic on the same line.
    QVERIFY2(text.contains(QStringLiteral("Bank call ") + blank), qPrintable(text));
}

void AppTest::theToolAnswersItsCommandLineAndCountsInWords_data()
{
    // Rows with notes above 0 import that many notes first, each with a reminder date.
    QTest::addColumn<int>("notes"); // imported first, each with a reminder date
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the start of standard output
    QTest::addColumn<QString>("err"); // a line standard error holds

    QTest::newRow("--help") << 0 << QStringList{"--help"} << 0 << "usage: quillary-data"
                            << "";
    QTest::newRow("-h") << 0 << QStringList{"-h"} << 0 << "usage: quillary-data"
                        << "";
    QTest::newRow("--version") << 0 << QStringList{"--version"} << 0 << "quillary-data 4.01\n"
                               << "";
    QTest::newRow("an unknown option") << 0 << QStringList{"--frobnicate"} << 2 << ""
                                       << "quillary-data: Unknown option 'frobnicate'.";
    QTest::newRow("an unknown command") << 0 << QStringList{"frobnicate"} << 2 << ""
                                        << "quillary-data: unknown command \"frobnicate\"";
    // Export summaries go to standard error and name their count in words, singular for 1 and
    // plural otherwise.
    QTest::newRow("one note imported") << 1 << QStringList{"export", "out.jsonl"} << 0 << ""
                                       << "exported 1 note to";
    QTest::newRow("two notes exported") << 2 << QStringList{"export", "out.jsonl"} << 0 << ""
                                        << "exported 2 notes to";
    QTest::newRow("one reminder exported")
        << 1 << QStringList{"export", "--format", "ics", "out.ics"} << 0 << ""
        << "exported 1 reminder to";
    QTest::newRow("one note printed on one page")
        << 1 << QStringList{"report", "printnote", "--pdf", "out.pdf"} << 0 << ""
        << "printed 1 note on 1 page to";
}

void AppTest::theToolAnswersItsCommandLineAndCountsInWords()
{
    QFETCH(int, notes);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    test::TempWorkdir folder;
    // QProcess is a QObject and cannot be copied, so the lambda hands it back through a
    // unique_ptr; every run starts in the test's folder.
    const auto run = [&folder](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(folder.path());
        process->start(QStringLiteral(QUILLARY_DATA_TOOL), arguments);
        process->waitForFinished(60000);
        return process;
    };
    if (notes > 0) {
        QFile lines(folder.filePath(QStringLiteral("in.jsonl")));
        QVERIFY(lines.open(QIODevice::WriteOnly));
        // Each line gets its own topic, Note 0, Note 1 and so on.
        for (int i = 0; i < notes; ++i)
            lines.write(QStringLiteral("{\"topic\":\"Note %1\",\"notedate\":\"2026-12-02\","
                                       "\"reminderdate\":\"2026-12-14\"}\n")
                            .arg(i)
                            .toUtf8());
        lines.close();
        const auto imported = run({QStringLiteral("import"), QStringLiteral("in.jsonl")});
        QCOMPARE(imported->exitCode(), 0);
        // With notes at 2 the expected summary is "imported 2 notes into notes" and a newline;
        // with 1 it is the singular form.
        QCOMPARE(QString::fromUtf8(imported->readAllStandardError()),
                 notes == 1 ? QStringLiteral("imported 1 note into notes\n")
                            : QStringLiteral("imported %1 notes into notes\n").arg(notes));
    }
    const auto tool = run(args);
    const QString printed = QString::fromUtf8(tool->readAllStandardOutput());
    const QString said = QString::fromUtf8(tool->readAllStandardError());
    QCOMPARE(tool->exitCode(), status);
    // An empty out or err in a row means that stream is not checked.
    QVERIFY2(out.isEmpty() || printed.startsWith(out), qPrintable(printed));
    QVERIFY2(err.isEmpty() || said.contains(err), qPrintable(said));
    // Every usage error, status 2, also prints the tool's usage line to standard error.
    if (status == 2)
        QVERIFY2(said.contains(QStringLiteral("usage: quillary-data")), qPrintable(said));
    if (notes == 0) // answering the command line makes no data file
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("QLY.db"))));
}

// QTEST_MAIN builds the QApplication and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AppTest)
#include "tst_app.moc"
