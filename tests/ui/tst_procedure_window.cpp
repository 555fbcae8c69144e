// Procedure windows awaited by real procedures: responses, the procedure stack, placement in a
// real settings file, modality, the status line, help on F1, and shutdown.

#include "core/procedure.h"
#include "core/thread.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "ui/help_window.h"
#include "ui/procedure_window.h"
#include "ui/qt_message_presenter.h"
#include "ui/shutdown.h"
#include "ui_fixture.h"

#include <deque>
#include <memory>
#include <optional>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>

using namespace qly;
using namespace qly::test;

namespace {

// Tests procedure windows as real coroutine procedures await them: spawn starts a procedure that
// builds a NoteWindow and records the window and its eventual Response in an Outcome kept by the
// fixture. Other procedures raise a message through ErrorManager or ask through
// QtMessagePresenter, and shutDown awaits closeEveryProcedure. init gives each test a temporary
// settings file, one fixed 1920x1080 screen and a "main" Thread, bundled into m_services. cleanup
// first finishes every procedure and only then drops the outcomes, answers and threads that those
// procedures may still write to. The tests cover responses, the thread's procedure stack, saved
// placement, modality, the status line, F1 help, message box ownership and shutdown.
struct Outcome
{
    QPointer<NoteWindow> window;
    std::optional<Response> response;
};

// The window belongs to the coroutine frame, so it is deleted when the procedure ends. The test
// reads outcome->window straight after spawn, so the QPointer must be set before the first
// suspension.
QCoro::Task<> noteProcedure(WindowServices services, Thread* thread, QPointer<QWidget> caller,
                            QString procedure, Outcome* outcome)
{
    OwnedWindow<NoteWindow> window(new NoteWindow(services, *thread, caller, procedure));
    outcome->window = window.get();
    outcome->response = co_await runWindow(window.get());
}

// Asks a Yes/No question with Yes as the default button, and stores the button that ends the box.
QCoro::Task<> askProcedure(QtMessagePresenter* presenter, std::optional<MessageButton>* answer)
{
    MessageBoxSpec box;
    box.text = QStringLiteral("Keep the changes?");
    box.buttons = {MessageButton::Yes, MessageButton::No};
    box.defaultButton = MessageButton::Yes;
    *answer = co_await presenter->present(box);
}

// Raises message number on the given thread, and stores the Answer when the message is answered.
QCoro::Task<> raiseProcedure(ErrorManager* errors, const Thread* thread, int number,
                             std::optional<Answer>* answer)
{
    *answer = co_await errors->raise(*thread, number);
}

// Returns the first visible QMessageBox among the top-level widgets, or nullptr when none is
// shown.
QMessageBox* visibleBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The flag is shared with the test, which polls it to learn that closeEveryProcedure has finished.
QCoro::Task<> shutDown(std::shared_ptr<bool> finished)
{
    co_await closeEveryProcedure();
    *finished = true;
}

// The ways windowResolvesItsProcedure ends a window. CallerDeleted destroys the caller widget
// instead of touching the window.
enum class Closing
{
    OkButton,
    CancelButton,
    EscapeKey,
    CloseButton,
    CallerDeleted
};

} // namespace

class ProcedureWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowResolvesItsProcedure_data();
    void windowResolvesItsProcedure();
    void procedureNameIsOnTheStackWhileOpen();
    void placementIsSavedAndRestored_data();
    void placementIsSavedAndRestored();
    void maximizedWindowOpensMaximized();
    void aClosedWindowsPlaceIsOnDiskAtOnce();
    void callerTakesNoInputWhileOtherWindowsDo();
    void statusLineShowsTheFocusedControlsText();
    void helpOpensAtTheKeywordInForce_data();
    void helpOpensAtTheKeywordInForce();
    void aBoxBelongsToTheThreadThatRaisedIt_data();
    void aBoxBelongsToTheThreadThatRaisedIt();
    void shutdownClosesEveryWindowAndBox();

private:
    // Kept by the fixture: a procedure a failed test left running may still write to them.
    Outcome& newOutcome() { return m_outcomes.emplace_back(); }
    std::optional<MessageButton>& newAnswer() { return m_answers.emplace_back(); }

    // Deques keep references stable across emplace_back, unlike a vector, so the Outcome and
    // answer references handed to running procedures stay valid as more are added.
    std::deque<Outcome> m_outcomes;
    std::deque<std::optional<MessageButton>> m_answers;
    std::deque<std::optional<Answer>> m_raised;
    std::optional<TempSettings> m_settings;
    std::optional<FixedScreens> m_screens;
    std::optional<Thread> m_thread;
    std::optional<Thread> m_aboutThread;
    WindowServices m_services;
};

// The services point at this test's settings file and screens, with no help book. The help test
// sets help itself.
void ProcedureWindowTest::init()
{
    m_settings.emplace();
    m_screens.emplace(QList<QRect>{QRect(0, 0, 1920, 1080)});
    m_thread.emplace(QStringLiteral("main"));
    m_services = WindowServices{&m_settings->file(), &*m_screens, nullptr};
}

// Every procedure is finished before the outcomes and answers are cleared, because a procedure
// still running would write into them. The threads go before the settings.
void ProcedureWindowTest::cleanup()
{
    QVERIFY(finishEveryProcedure());
    m_outcomes.clear();
    m_answers.clear();
    m_raised.clear();
    m_aboutThread.reset();
    m_thread.reset();
    m_settings.reset();
}

void ProcedureWindowTest::windowResolvesItsProcedure_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::addColumn<Response>("expected");

    QTest::newRow("its OK button completes") << Closing::OkButton << Response::Completed;
    QTest::newRow("its Cancel button cancels") << Closing::CancelButton << Response::Cancelled;
    QTest::newRow("Esc cancels") << Closing::EscapeKey << Response::Cancelled;
    QTest::newRow("closing it otherwise cancels") << Closing::CloseButton << Response::Cancelled;
    QTest::newRow("its caller going away cancels") << Closing::CallerDeleted << Response::Cancelled;
}

// Every way of closing the window must resolve the procedure with the expected response, delete
// the window and leave the thread's procedure stack empty.
void ProcedureWindowTest::windowResolvesItsProcedure()
{
    QFETCH(Closing, closing);
    QFETCH(Response, expected);
    auto caller = std::make_unique<QWidget>();
    QVERIFY(showActive(caller.get()));
    Outcome& outcome = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, caller.get(), QStringLiteral("UpdateSNotes"),
                        &outcome));
    QVERIFY(outcome.window);
    QVERIFY(QTest::qWaitForWindowExposed(outcome.window));
    // A NoteWindow started with this procedure name reports Change as its request.
    QCOMPARE(outcome.window->request(), Request::Change);

    switch (closing) {
    case Closing::OkButton:
        clickAsUser(outcome.window->ok);
        break;
    case Closing::CancelButton:
        clickAsUser(outcome.window->cancel);
        break;
    case Closing::EscapeKey:
        QTest::keyClick(outcome.window->topic, Qt::Key_Escape);
        break;
    case Closing::CloseButton:
        outcome.window->close();
        break;
    case Closing::CallerDeleted:
        caller.reset();
        break;
    }
    QTRY_VERIFY(outcome.response.has_value());
    QCOMPARE(*outcome.response, expected);
    QVERIFY(!outcome.window); // the procedure's frame deleted it
    QCOMPARE(m_thread->procedure(), QString());
}

// The ProcedureScope puts "Main" on the stack for this test. Each open window puts its own name
// above it, and finishing a window returns the stack to the name below.
void ProcedureWindowTest::procedureNameIsOnTheStackWhileOpen()
{
    const ProcedureScope mainWindow(*m_thread, QStringLiteral("Main"));
    Outcome& first = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, nullptr, QStringLiteral("UpdateSNotes"), &first));
    QCOMPARE(m_thread->procedure(), QStringLiteral("UpdateSNotes"));
    Outcome& second = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, first.window.data(), QStringLiteral("printnote"),
                        &second));
    QCOMPARE(m_thread->procedure(), QStringLiteral("printnote"));

    second.window->finish(Response::Completed);
    QTRY_VERIFY(second.response);
    QCOMPARE(m_thread->procedure(), QStringLiteral("UpdateSNotes"));
    first.window->finish(Response::Cancelled);
    QTRY_VERIFY(first.response);
    QCOMPARE(m_thread->procedure(), QStringLiteral("Main"));
}

void ProcedureWindowTest::placementIsSavedAndRestored_data()
{
    QTest::addColumn<Sizing>("sizing");
    QTest::addColumn<QString>("savedKeys");

    QTest::newRow("a resizable window keeps its place and size")
        << Sizing::Resizable << QStringLiteral("Height,Maximize,Width,XPos,YPos");
    QTest::newRow("a fixed window keeps its place only")
        << Sizing::Fixed << QStringLiteral("Maximize,XPos,YPos");
}

// The first window closes at (140, 90) enlarged by 120x80, and a second window with the same name
// must reopen there. Only a resizable window also saves and restores Width and Height; a fixed one
// comes back at its designed size.
void ProcedureWindowTest::placementIsSavedAndRestored()
{
    QFETCH(Sizing, sizing);
    QFETCH(QString, savedKeys);
    QSize designed;
    QSize enlarged;
    {
        NoteWindow window(m_services, *m_thread, nullptr, QStringLiteral("MultiNote"), sizing);
        window.start();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        designed = window.size();
        enlarged = designed + QSize(120, 80);
        window.move(140, 90);
        window.resize(enlarged);
        window.finish(Response::Completed);
    }
    // Reopening reads the file back from disk, so these checks see what was written rather than
    // anything held in memory.
    m_settings->reopen(); // what was saved is on disk
    QStringList keys = m_settings->file().keys(QStringLiteral("MultiNote"));
    keys.sort();
    QCOMPARE(keys.join(u','), savedKeys);
    QCOMPARE(m_settings->file().value("MultiNote", "XPos"), QStringLiteral("140"));
    QCOMPARE(m_settings->file().value("MultiNote", "Maximize"), QStringLiteral("No"));

    NoteWindow again(m_services, *m_thread, nullptr, QStringLiteral("MultiNote"), sizing);
    again.start();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.pos(), QPoint(140, 90));
    QCOMPARE(again.size(), sizing == Sizing::Resizable ? enlarged : designed);
    again.finish(Response::Cancelled);
}

// The first run saves the normal place (60, 70). The second run closes maximized, which saves
// Maximize=Yes but keeps XPos at 60. The reopened window starts maximized and returns to (60, 70)
// when it is shown normal.
void ProcedureWindowTest::maximizedWindowOpensMaximized()
{
    {
        NoteWindow window(m_services, *m_thread, nullptr, QStringLiteral("BrowseARC"));
        window.start();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.move(60, 70);
        window.finish(Response::Completed); // closes in its normal place first
    }
    {
        NoteWindow window(m_services, *m_thread, nullptr, QStringLiteral("BrowseARC"));
        window.start();
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        window.finish(Response::Completed);
    }
    m_settings->reopen();
    QCOMPARE(m_settings->file().value("BrowseARC", "Maximize"), QStringLiteral("Yes"));
    QCOMPARE(m_settings->file().value("BrowseARC", "XPos"), QStringLiteral("60"));

    NoteWindow again(m_services, *m_thread, nullptr, QStringLiteral("BrowseARC"));
    again.start();
    QTRY_VERIFY(again.isMaximized());
    again.showNormal();
    QTRY_COMPARE(again.pos(), QPoint(60, 70));
    again.finish(Response::Cancelled);
}

void ProcedureWindowTest::aClosedWindowsPlaceIsOnDiskAtOnce()
{
    // A fatal message ends the program without closing the settings file: the place of every
    // window closed before it must already be on disk.
    NoteWindow window(m_services, *m_thread, nullptr, QStringLiteral("printnote"));
    window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.move(33, 44);
    window.finish(Response::Completed);
    // The file is read directly, without the settings object, to prove the section is already
    // written to disk.
    QFile file(m_settings->file().path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("[printnote]") && text.contains("XPos=33"), text.constData());
}

// While the procedure's window is open, it is window-modal over its caller's window: the caller's
// button gets no click, while the bystander's does. After OK, the caller takes clicks again.
void ProcedureWindowTest::callerTakesNoInputWhileOtherWindowsDo()
{
    QWidget caller;
    auto* callerButton = new QPushButton(QStringLiteral("New note"), &caller);
    QWidget bystander;
    auto* bystanderButton = new QPushButton(QStringLiteral("Browse"), &bystander);
    bystander.move(400, 0);
    bystander.show();
    QVERIFY(showActive(&caller));
    QVERIFY(QTest::qWaitForWindowExposed(&bystander));
    QSignalSpy callerClicks(callerButton, &QPushButton::clicked);
    QSignalSpy bystanderClicks(bystanderButton, &QPushButton::clicked);

    Outcome& outcome = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, callerButton, QStringLiteral("UpdateSNotes"),
                        &outcome));
    QVERIFY(QTest::qWaitForWindowExposed(outcome.window));
    QCOMPARE(outcome.window->parentWidget(), &caller);
    QCOMPARE(outcome.window->windowModality(), Qt::WindowModal);

    clickAsUser(callerButton);
    clickAsUser(bystanderButton);
    QCOMPARE(callerClicks.count(), 0);
    QCOMPARE(bystanderClicks.count(), 1);

    clickAsUser(outcome.window->ok);
    QTRY_VERIFY(outcome.response);
    clickAsUser(callerButton);
    QCOMPARE(callerClicks.count(), 1);
}

// Focusing the topic shows its status text, which is separate from its tooltip. Focusing details,
// which has no text of its own, clears the status line.
void ProcedureWindowTest::statusLineShowsTheFocusedControlsText()
{
    NoteWindow window(m_services, *m_thread, nullptr);
    window.start();
    QVERIFY(showActive(&window));
    window.topic->setFocus();
    QTRY_COMPARE(window.statusLine()->currentMessage(), QStringLiteral("The topic of the note"));
    QCOMPARE(window.topic->toolTip(), QStringLiteral("What the note is about"));
    window.details->setFocus();
    QTRY_COMPARE(window.statusLine()->currentMessage(), QString());
    window.finish(Response::Cancelled);
}

void ProcedureWindowTest::helpOpensAtTheKeywordInForce_data()
{
    QTest::addColumn<bool>("focusTopic");
    QTest::addColumn<bool>("useHelpButton");
    QTest::addColumn<QString>("expected");

    QTest::newRow("F1 on a control with a keyword opens its topic") << true << false << "topic";
    QTest::newRow("F1 on a control without one opens the window's")
        << false << false << "note-window";
    QTest::newRow("the Help button opens the topic of the control focused before it")
        << true << true << "topic";
}

// The help file has three anchored topics of 80 paragraphs each, so every topic lies far enough
// down that the browser must scroll to it, and topicInView can tell which one is shown.
void ProcedureWindowTest::helpOpensAtTheKeywordInForce()
{
    QFETCH(bool, focusTopic);
    QFETCH(bool, useHelpButton);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QFile file(folder.filePath(HelpBook::fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QString html = QStringLiteral("<html><body>");
    for (const char* topic : {"contents", "note-window", "topic"}) {
        html += QStringLiteral("<h2><a name=\"%1\"></a>%1</h2>").arg(QLatin1String(topic));
        for (int line = 0; line < 80; ++line)
            html += QStringLiteral("<p>About %1, line %2.</p>").arg(QLatin1String(topic)).arg(line);
    }
    file.write((html + QStringLiteral("</body></html>")).toUtf8());
    file.close();
    HelpBook book(folder.path());
    m_services.help = &book;

    NoteWindow window(m_services, *m_thread, nullptr);
    window.start();
    QVERIFY(showActive(&window));
    // The topic control has its own keyword, while details falls back to the window's keyword.
    QWidget* focus = focusTopic ? static_cast<QWidget*>(window.topic) : window.details;
    focus->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focus);
    if (useHelpButton)
        clickAsUser(window.help);
    else
        QTest::keyClick(focus, Qt::Key_F1);

    QTRY_VERIFY(book.window() && book.window()->isVisible());
    QTRY_COMPARE(topicInView(book.window()->browser()), expected);
    QVERIFY(!book.window()->notice()->isVisible());
    window.finish(Response::Cancelled);
}

void ProcedureWindowTest::aBoxBelongsToTheThreadThatRaisedIt_data()
{
    QTest::addColumn<bool>("raisedOnAbout");
    QTest::newRow("raised on the main Thread while an About window is active") << false;
    QTest::newRow("raised on an About window's Thread while the main window is active") << true;
}

// Two Threads each run a window. The box raised on one Thread gets that Thread's window as its
// window-modal parent, even when the other Thread's window is the active one.
void ProcedureWindowTest::aBoxBelongsToTheThreadThatRaisedIt()
{
    QFETCH(bool, raisedOnAbout);
    m_aboutThread.emplace(QStringLiteral("about"));
    Outcome& main = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, nullptr, QStringLiteral("Main"), &main));
    Outcome& about = newOutcome();
    spawn(noteProcedure(m_services, &*m_aboutThread, nullptr, QStringLiteral("about"), &about));
    QVERIFY(main.window && about.window);
    main.window->move(0, 0);
    about.window->move(700, 0);
    NoteWindow* raiser = raisedOnAbout ? about.window.data() : main.window.data();
    NoteWindow* other = raisedOnAbout ? main.window.data() : about.window.data();
    Outcome& otherOutcome = raisedOnAbout ? main : about;
    QVERIFY(showActive(raiser));
    QVERIFY(showActive(other)); // the other Thread's window is the active one

    QtMessagePresenter presenter;
    ErrorManager errors(presenter, [](int) {});
    errors.addRows(builtinMessages());
    std::optional<Answer>& answer = m_raised.emplace_back();
    spawn(raiseProcedure(&errors, &raiser->thread(), msg::ConfirmDelete, &answer));
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = visibleBox()));
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->parentWidget(), raiser);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    const QPoint place = box->pos();

    // The raiser's window waits for the box; the other Thread's window does not, and closing it
    // leaves the box alone.
    clickAsUser(raiser->ok);
    QVERIFY(raiser->isRunning());
    clickAsUser(other->ok);
    QTRY_VERIFY(otherOutcome.response);
    QTRY_VERIFY(!otherOutcome.window); // deleted, with whatever stood over it
    QCoreApplication::processEvents(); // a box that went with it has answered by now
    QVERIFY(!answer);
    QCOMPARE(visibleBox(), box);
    QCOMPARE(box->pos(), place);

    // Answering Yes to the confirmation gives Answer::Continue, and the raiser is still running
    // afterward.
    clickAsUser(box->defaultButton()); // Yes
    QTRY_VERIFY(answer);
    QCOMPARE(*answer, Answer::Continue);
    QVERIFY(raiser->isRunning());
}

// Three live procedures: two windows, one over the other, and a box over a window of no procedure.
// The shutdown must cancel both windows, answer the box with No, delete them all and leave the
// procedure stack empty.
void ProcedureWindowTest::shutdownClosesEveryWindowAndBox()
{
    Outcome& first = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, nullptr, QStringLiteral("Main"), &first));
    QVERIFY(showActive(first.window));
    Outcome& second = newOutcome();
    spawn(noteProcedure(m_services, &*m_thread, first.window.data(), QStringLiteral("UpdateSNotes"),
                        &second));
    QVERIFY(showActive(second.window));
    // The box stands over a window of no procedure, so only the shutdown can close it.
    QWidget desk;
    QVERIFY(showActive(&desk));
    QtMessagePresenter presenter;
    std::optional<MessageButton>& answer = newAnswer();
    spawn(askProcedure(&presenter, &answer));
    QCOMPARE(liveProcedures(), 3);

    auto finished = std::make_shared<bool>(false);
    shutDown(finished);
    QTRY_VERIFY(*finished);
    QCOMPARE(liveProcedures(), 0);
    QCOMPARE(first.response, std::optional<Response>(Response::Cancelled));
    QCOMPARE(second.response, std::optional<Response>(Response::Cancelled));
    QCOMPARE(answer, std::optional<MessageButton>(MessageButton::No));
    QVERIFY(!first.window && !second.window);
    QCOMPARE(m_thread->procedure(), QString());
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMessageBox*>(widget), "a message box outlived the shutdown");
}

// Runs this test class with the given command line and returns QTest's exit code.
int runProcedureWindowTests(int argc, char** argv)
{
    ProcedureWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_procedure_window.moc"
