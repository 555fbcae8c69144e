// The About window driven by its controls: caption, texts and fonts, the build information box,
// closing, its placement in a real settings file, and several windows at once on threads of
// their own.

#include "core/dates.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "settings/settings_file.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/temp_settings.h"
#include "support/window_support.h"
#include "ui/procedure_window.h"
#include "ui/shutdown.h"
#include "windows/about/about.h"

#include <memory>
#include <optional>
#include <QDate>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// The three ways closingCancels closes the About window, one per data row; the switch in
// closingCancels handles each of them, so a new value needs a case there and a row in
// closingCancels_data.
enum class Closing
{
    CloseButton,
    CloseBox,
    EscapeKey
};

} // namespace

// Qt Test runs each private slot as a test function, calling init before it and cleanup after it.
// The optional members are emplaced in init and reset in cleanup, so every test gets a new
// settings file and a new thread.
class AboutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsTheProductAndItsVersion();
    void iconButtonShowsTheBuildInformation_data();
    void iconButtonShowsTheBuildInformation();
    void closingCancels_data();
    void closingCancels();
    void placementIsKeptUnderAbout();
    void severalWindowsRunAtOnceEachOnItsOwnThread();

private:
    // Runs about() on m_thread and waits for its window.
    ProcedureWindow* openAbout();

    // Emplaced in init and reset last in cleanup, after the thread and the procedure that might
    // still use it.
    std::optional<TempSettings> m_settings;
    std::optional<Thread> m_thread;
    // Engaged only by openAbout; severalWindowsRunAtOnceEachOnItsOwnThread starts its windows with
    // startAbout and leaves it empty.
    std::optional<TaskRunner<Response>> m_run;
    // Records each message box about() asks for instead of showing it. Tests read back the title,
    // icon, buttons, text and owning Thread; it is cleared in init.
    ScriptedPresenter m_presenter;
    // Holds a pointer into m_settings, so it is rebuilt in init after every emplace; the two other
    // services stay null.
    WindowServices m_services;
    // The default locale found at the start of a test, put back in cleanup because the tests
    // change the process-wide default.
    QLocale m_locale;
};

void AboutTest::init()
{
    // Saved before setDefault below changes the default, so cleanup restores whatever the test
    // runner had.
    m_locale = QLocale();
    // US English makes the short date in the build information box predictable: "2/11/04" in the
    // rows that use this locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_settings.emplace();
    m_thread.emplace(QStringLiteral("main"));
    m_services = WindowServices{&m_settings->file(), nullptr, nullptr};
    m_presenter.clear();
    // The project name the build information box shows after "App:";
    // iconButtonShowsTheBuildInformation sets its own per row.
    setProjectName(QStringLiteral("QLY4"));
}

void AboutTest::cleanup()
{
    // A window left open by a failed check: close it and let its procedure end.
    for (ProcedureWindow* window : windowsOf(QStringLiteral("about")))
        window->finish(Response::Cancelled);
    // The procedure runs on m_thread and uses the settings file, so it must end before either is
    // reset below.
    if (m_run)
        QTRY_VERIFY(m_run->done());
    QVERIFY(closeEveryWindow());
    // Reset in reverse order of dependency: the running procedure first, then its thread, then the
    // settings it wrote to.
    m_run.reset();
    m_thread.reset();
    m_settings.reset();
    QLocale::setDefault(m_locale);
    setProjectName(QString());
}

// Emplacing replaces any earlier runner; placementIsKeptUnderAbout calls this twice and the second
// call drops the finished first run.
ProcedureWindow* AboutTest::openAbout()
{
    m_run.emplace(about(m_services, &m_presenter, *m_thread));
    const QList<ProcedureWindow*> windows = windowsOf(QStringLiteral("about"));
    // Exactly one About window must exist right after about() starts; zero or two make this return
    // null, which callers check with QVERIFY.
    if (windows.size() != 1)
        return nullptr;
    if (!QTest::qWaitForWindowExposed(windows.front()))
        return nullptr;
    return windows.front();
}

void AboutTest::showsTheProductAndItsVersion()
{
    ProcedureWindow* window = openAbout();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("About Quillary"));
    QVERIFY(!window->windowIcon().isNull());
    QCOMPARE(window->font().family(),
             QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // The window font keeps the system family but is fixed at 8 points.
    QCOMPARE(window->font().pointSize(), 8);
    QCOMPARE(window->helpKeywordInForce(), QStringLiteral("about"));
    QCOMPARE(m_thread->procedure(), QStringLiteral("about"));
    QCOMPARE(window->windowModality(), Qt::NonModal);

    auto* product = control<QLabel>(window, "?PRODUCT");
    QVERIFY(product);
    QCOMPARE(product->text(), QStringLiteral("Quillary"));
    // QFontInfo reports the font actually matched, not the one requested, so this also fails if
    // the family is missing from the system.
    QCOMPARE(QFontInfo(product->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(product->font().pointSize(), 14);
    QVERIFY(product->font().bold());
    QVERIFY(product->font().italic());
    // Pure magenta as the label's text colour.
    QCOMPARE(product->palette().color(QPalette::WindowText), QColor(255, 0, 255));

    auto* version = control<QLabel>(window, "?VERSION");
    QVERIFY(version);
    QCOMPARE(version->text(), QStringLiteral("Version 4.01"));
    auto* statement = control<QPlainTextEdit>(window, "?STATEMENT");
    QVERIFY(statement);
    QVERIFY(statement->isReadOnly());
    QVERIFY(statement->toPlainText().contains(QStringLiteral("rights")));
    // A maximum of 0 means the whole statement fits without scrolling.
    QCOMPARE(statement->verticalScrollBar()->maximum(), 0); // shown whole, nothing to scroll

    auto* info = control<QPushButton>(window, "?INFO");
    QVERIFY(info);
    QVERIFY(info->text().isEmpty());
    QVERIFY(!info->icon().isNull());
    auto* close = control<QPushButton>(window, "?CLOSE");
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    // "Close" comes first in the tab order, then the icon button.
    QCOMPARE(close->nextInFocusChain(), info);
    // Every control lies inside the window, the icon button at the top left, "Close" at the
    // bottom right of centre.
    const QRect body = window->body()->rect();
    // The casts give the initializer list a single element type; the object name in the message
    // tells which control fell outside.
    for (QWidget* each : {static_cast<QWidget*>(product), static_cast<QWidget*>(version),
                          static_cast<QWidget*>(statement), static_cast<QWidget*>(info),
                          static_cast<QWidget*>(close)})
        QVERIFY2(body.contains(each->geometry()), qPrintable(each->objectName()));
    // The icon button ends left of where the product name starts.
    QVERIFY(info->geometry().right() < product->geometry().left());
    QVERIFY(close->geometry().left() > body.center().x());
    QVERIFY(close->geometry().top() > statement->geometry().top());
}

// Each row gives the default locale, the project name and the three expected lines of the box. The
// name is padded or cut to 8 characters: "QLY4" becomes "QLY4" and four blanks, "QUILLARY4"
// becomes "QUILLARY", and no name gives 8 blanks.
void AboutTest::iconButtonShowsTheBuildInformation_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("US short date, name padded to 8")
        << us << QStringLiteral("QLY4")
        << QStringList{QStringLiteral("App: QLY4    "), QStringLiteral("Date: 2/11/04"),
                       QStringLiteral("Build: 440")};
    // The German date is built with QLocale itself, so the row follows the locale data installed
    // instead of a fixed spelling.
    QTest::newRow("German short date")
        << german << QStringLiteral("QLY4")
        << QStringList{QStringLiteral("App: QLY4    "),
                       QStringLiteral("Date: ") +
                           german.toString(QDate(2004, 2, 11), QLocale::ShortFormat),
                       QStringLiteral("Build: 440")};
    QTest::newRow("British short date, day before month")
        << british << QStringLiteral("QUILLARY")
        << QStringList{QStringLiteral("App: QUILLARY"), QStringLiteral("Date: 11/02/2004"),
                       QStringLiteral("Build: 440")};
    QTest::newRow("a longer name is cut at 8")
        << us << QStringLiteral("QUILLARY4")
        << QStringList{QStringLiteral("App: QUILLARY"), QStringLiteral("Date: 2/11/04"),
                       QStringLiteral("Build: 440")};
    QTest::newRow("no name set shows 8 blanks")
        << us << QString()
        << QStringList{QStringLiteral("App:         "), QStringLiteral("Date: 2/11/04"),
                       QStringLiteral("Build: 440")};
}

void AboutTest::iconButtonShowsTheBuildInformation()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    // All rows assume this build day; if buildDay changes, this check fails first and says so,
    // instead of every date line failing.
    QCOMPARE(toQDate(buildDay), QDate(2004, 2, 11));
    // Set after init's US default; cleanup restores the runner's locale.
    QLocale::setDefault(locale);
    setProjectName(name);

    ProcedureWindow* window = openAbout();
    QVERIFY(window);
    auto* info = control<QPushButton>(window, "?INFO");
    QVERIFY(info);
    // Pressed twice, it shows the same box twice.
    QTest::mouseClick(info, Qt::LeftButton);
    // QTRY waits because the box is requested while the click is handled; a scripted presenter
    // returns at once, so the window is free for the second click.
    QTRY_COMPARE(m_presenter.shown().size(), std::size_t(1));
    QTest::mouseClick(info, Qt::LeftButton);
    QTRY_COMPARE(m_presenter.shown().size(), std::size_t(2));

    for (const MessageBoxSpec& box : m_presenter.shown()) {
        QCOMPARE(box.title, QStringLiteral("Info:"));
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, std::vector<MessageButton>{MessageButton::Ok});
        // The box text is split at newlines and must match the row's three lines exactly, trailing
        // blanks included.
        QCOMPARE(box.displayText().split(u'\n'), lines);
    }
    // The window is still running after both boxes.
    QVERIFY(window->isRunning()); // the box leaves the window open
}

void AboutTest::closingCancels_data()
{
    QTest::addColumn<Closing>("closing");

    QTest::newRow("Close cancels") << Closing::CloseButton;
    QTest::newRow("the close box cancels") << Closing::CloseBox;
    QTest::newRow("Esc cancels") << Closing::EscapeKey;
}

void AboutTest::closingCancels()
{
    QFETCH(Closing, closing);
    // QPointer becomes null when the window is deleted, which is what the check after the
    // procedure ends relies on.
    QPointer<ProcedureWindow> window = openAbout();
    QVERIFY(window);
    switch (closing) {
    case Closing::CloseButton:
        QTest::mouseClick(control<QPushButton>(window, "?CLOSE"), Qt::LeftButton);
        break;
    case Closing::CloseBox:
        // close() goes the same way as the close box of the title bar.
        window->close();
        break;
    case Closing::EscapeKey:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    }
    // The procedure ends on its own after any of the three ways; QTRY polls until it has.
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Cancelled);
    QVERIFY(!window); // the procedure deleted its window
    // Once the procedure has ended, m_thread names no procedure.
    QCOMPARE(m_thread->procedure(), QString());
    QVERIFY(m_presenter.shown().empty());
}

void AboutTest::placementIsKeptUnderAbout()
{
    QPointer<ProcedureWindow> window = openAbout();
    QVERIFY(window);
    // The laid-out size, compared after reopening to show the size is not taken from the settings.
    const QSize designed = window->size();
    window->move(150, 120);
    QTest::mouseClick(control<QPushButton>(window, "?CLOSE"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());

    // Reading the file again proves the position was written to disk, not just held in memory.
    m_settings->reopen(); // what was saved is on disk
    QStringList keys = m_settings->file().keys(QStringLiteral("about"));
    keys.sort();
    // Only these three keys are written under "about"; no size is stored, which is why the
    // reopened window keeps its designed size.
    QCOMPARE(keys, (QStringList{"Maximize", "XPos", "YPos"}));
    QCOMPARE(m_settings->file().value("about", "XPos"), QStringLiteral("150"));
    QCOMPARE(m_settings->file().value("about", "YPos"), QStringLiteral("120"));

    window = openAbout();
    QVERIFY(window);
    // QTRY because the saved position may be applied after the window is first exposed.
    QTRY_COMPARE(window->pos(), QPoint(150, 120));
    QCOMPARE(window->size(), designed);
}

void AboutTest::severalWindowsRunAtOnceEachOnItsOwnThread()
{
    // Counts are taken first because m_thread and anything else already alive add to the totals.
    const std::size_t threadsBefore = Thread::all().size();
    const int proceduresBefore = liveProcedures();
    // startAbout takes no Thread: each call makes one of its own, which the counts and address
    // checks below confirm.
    startAbout(m_services, &m_presenter);
    startAbout(m_services, &m_presenter);
    QList<ProcedureWindow*> windows = windowsOf(QStringLiteral("about"));
    // The windows exist as soon as startAbout returns.
    QCOMPARE(windows.size(), 2);
    QCOMPARE(Thread::all().size(), threadsBefore + 2);
    QCOMPARE(liveProcedures(), proceduresBefore + 2);
    QPointer<ProcedureWindow> first = windows[0];
    QPointer<ProcedureWindow> second = windows[1];
    QVERIFY(&first->thread() != &second->thread());
    // Neither window runs on the test's m_thread.
    QVERIFY(&first->thread() != &*m_thread);
    QVERIFY(&second->thread() != &*m_thread);
    QCOMPARE(first->thread().procedure(), QStringLiteral("about"));
    QCOMPARE(m_thread->procedure(), QString()); // the starter's own thread is untouched

    // Each one answers its own icon button.
    QTest::mouseClick(control<QPushButton>(second, "?INFO"), Qt::LeftButton);
    QTRY_COMPARE(m_presenter.shown().size(), std::size_t(1));
    // Its box belongs to its Thread, so it stands over this window and no other.
    QCOMPARE(m_presenter.shown().front().thread, &second->thread());

    // Each closes on its own, and its thread goes with it.
    QTest::mouseClick(control<QPushButton>(first, "?CLOSE"), Qt::LeftButton);
    QTRY_VERIFY(!first);
    // Thread::all() shrinks by one once the closed window's procedure has ended.
    QTRY_COMPARE(Thread::all().size(), threadsBefore + 1);
    QVERIFY(second && second->isRunning());
    QCOMPARE(liveProcedures(), proceduresBefore + 1);
    // The second window is closed through the close box instead of its button.
    second->close();
    QTRY_VERIFY(!second);
    QTRY_COMPARE(Thread::all().size(), threadsBefore);
    QCOMPARE(liveProcedures(), proceduresBefore);
}

// Runs every test function of AboutTest with the given arguments; QTest::qExec returns 0 when none
// failed.
int runAboutTests(int argc, char** argv)
{
    AboutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about.moc"
