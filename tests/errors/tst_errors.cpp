// The error manager: tokens, levels and their boxes, asks, and the built-in rows; the program's
// own boxes by key, their placeholders, through the same presenter.

#include "core/thread.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "errors/program_messages.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"

#include <algorithm>
#include <QTest>
#include <set>

using namespace qly;
using namespace qly::test;

// Registering these types lets QTest::addColumn and QFETCH carry them in data rows; the vector of
// buttons is registered so whole button sets can be compared per row.
Q_DECLARE_METATYPE(qly::MessageButton)
Q_DECLARE_METATYPE(qly::Answer)
Q_DECLARE_METATYPE(qly::MessageIcon)
Q_DECLARE_METATYPE(qly::ProgramMessage)
Q_DECLARE_METATYPE(std::vector<qly::MessageButton>)

class ErrorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before each test function, so every test starts with a fresh manager and
    // empty records, and rows added by one test (500, 600, 700) never reach another.
    void init();

    void tokens_data();
    void tokens();
    void procedureIsTheRaisingThreads();
    void everyBoxNamesTheRaisingThread();
    void aLaterRowReplacesAnEarlierOne();

    void levels_data();
    void levels();
    void fatalRowsEndTheProgramAfterTheHaltBox_data();
    void fatalRowsEndTheProgramAfterTheHaltBox();
    void askShowsTheGivenButtons();

    void insertErrorShowsThreeLines();
    void readOnlyRefusalReadsAsTheUserSeesIt();
    void unknownRowsAreNotRaised();

    void programMessagesShowTheirBox_data();
    void programMessagesShowTheirBox();
    void everyProgramMessageIsOneWholeRow();

private:
    // Runs one raise to completion and returns its answer, so a test can compare the outcome in
    // one line.
    Answer raise(int number, const QString& message = {});

    ScriptedPresenter m_presenter;
    std::unique_ptr<ErrorManager> m_errors;
    // Exit codes the manager asked for; the callback only records them, so the test process keeps
    // running after a fatal row and the manager can still raise further rows.
    std::vector<int> m_exits;
    // Default raising thread; tests that need a second window make their own Thread named "about".
    Thread m_thread{QStringLiteral("main")};
};

void ErrorsTest::init()
{
    // Both records are cleared here as well, because they outlive the manager that init replaces.
    m_presenter.clear();
    m_exits.clear();
    // Fatal rows call this callback instead of ending the process;
    // fatalRowsEndTheProgramAfterTheHaltBox expects exactly one non-zero code in it.
    m_errors =
        std::make_unique<ErrorManager>(m_presenter, [this](int code) { m_exits.push_back(code); });
    m_errors->addRows(builtinMessages());
    // The %Category token is expected to read "Quillary" from this category.
    m_errors->setCategory(builtinCategory());
    // These five values feed the file tokens: %File gives the name, %ErrorCode 5, %Error "Access
    // Denied", %ErrorText "Access Denied (5)", %FileErrorCode 13 and %FileError "Permission
    // denied".
    m_errors->setTableError({QStringLiteral("QLY\\!notes"), 5, QStringLiteral("Access Denied"), 13,
                             QStringLiteral("Permission denied")});
    // Source of the %Field token.
    m_errors->setField(QStringLiteral("SNO:TOPIC"));
}

Answer ErrorsTest::raise(int number, const QString& message)
{
    // The runner holds the task raise returns; done() and result() report whether it finished and
    // with what answer.
    TaskRunner<Answer> run(m_errors->raise(m_thread, number, message));
    // qWaitFor keeps processing events until the task finishes or 5000 ms pass; a raise still
    // unfinished by then is reported as Answer::Ended.
    if (!QTest::qWaitFor([&] { return run.done(); }, 5000))
        return Answer::Ended;
    return run.result();
}

// Rows cover how tokens are matched: a longer token wins over a shorter one it starts with, so
// "%FileErrorCode" gives 13 rather than the file name followed by "ErrorCode"; letters may be in
// any case; and text that names no token, or a percent sign with nothing after it, passes through
// unchanged.
void ErrorsTest::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("%File alone") << "[%File]"
                                 << "[QLY\\!notes]";
    QTest::newRow("%FileError is not %File followed by Error") << "[%FileError]"
                                                               << "[Permission denied]";
    QTest::newRow("%FileErrorCode is not %FileError followed by Code") << "[%FileErrorCode]"
                                                                       << "[13]";
    QTest::newRow("%ErrorText is not %Error followed by Text") << "[%ErrorText]"
                                                               << "[Access Denied (5)]";
    QTest::newRow("%ErrorCode") << "[%ErrorCode]"
                                << "[5]";
    QTest::newRow("%Error alone") << "[%Error]"
                                  << "[Access Denied]";
    QTest::newRow("letters in any case") << "%FILE %errortext %eRRor"
                                         << "QLY\\!notes Access Denied (5) Access Denied";
    QTest::newRow("%Field, %Message, %Category") << "%Field %Message %Category"
                                                 << "SNO:TOPIC extra Quillary";
    // Matching takes a token at the start of the following letters and keeps the rest, so
    // "%Filename" becomes the file name followed by "name".
    QTest::newRow("a token followed by letters") << "%Filename"
                                                 << "QLY\\!notesname";
    QTest::newRow("not a token") << "100% sure, %Foo"
                                 << "100% sure, %Foo";
    QTest::newRow("a lone percent at the end") << "half%"
                                               << "half%";
    QTest::newRow("values are not read as tokens again") << "%Message"
                                                         << "extra";
}

// A throwaway row 999 is filled directly, without showing a box; the third argument "extra" is
// what %Message expands to.
void ErrorsTest::tokens()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const MessageRow row{999, Notice, QStringLiteral("t"), text};
    QCOMPARE(m_errors->fillTokens(m_thread, row, QStringLiteral("extra")), shown);
}

// %Procedure comes from the innermost ProcedureScope of the thread passed in, so the same row
// reads "in Main" on the main thread and "in about" on the other.
void ErrorsTest::procedureIsTheRaisingThreads()
{
    Thread about(QStringLiteral("about"));
    // Both scopes stay open until the function returns, so both fills below see them.
    const ProcedureScope mainWindow(m_thread, QStringLiteral("Main"));
    const ProcedureScope aboutWindow(about, QStringLiteral("about"));
    const MessageRow row{999, Notice, QStringLiteral("t"), QStringLiteral("in %Procedure")};
    QCOMPARE(m_errors->fillTokens(m_thread, row, {}), QStringLiteral("in Main"));
    QCOMPARE(m_errors->fillTokens(about, row, {}), QStringLiteral("in about"));
}

// Five boxes are expected from four calls: the notice, the question, the ask, and the fatal row's
// box followed by its Halt box. The threads are compared in exactly that order.
void ErrorsTest::everyBoxNamesTheRaisingThread()
{
    // The presenter shows each box over a window of this Thread, so each box must name it.
    Thread about(QStringLiteral("about"));
    TaskRunner<Answer> notice(m_errors->raise(about, 4));
    QVERIFY(QTest::qWaitFor([&] { return notice.done(); }, 5000));
    TaskRunner<Answer> question(m_errors->raise(m_thread, 9));
    QVERIFY(QTest::qWaitFor([&] { return question.done(); }, 5000));
    TaskRunner<MessageButton> ask(
        m_errors->ask(about, 35, {MessageButton::Yes, MessageButton::No}, MessageButton::Yes));
    QVERIFY(QTest::qWaitFor([&] { return ask.done(); }, 5000));
    // Both boxes of the fatal row are shown on the thread that raised it.
    QCOMPARE(raise(23), Answer::Ended); // the fatal box and "Halt" after it
    std::vector<const Thread*> threads;
    for (const MessageBoxSpec& box : m_presenter.shown())
        threads.push_back(box.thread);
    QCOMPARE(threads,
             (std::vector<const Thread*>{&about, &m_thread, &about, &m_thread, &m_thread}));
}

// Two rows with the same number: the second replaces the first, and %Previous in the new text
// expands to the replaced row's text, so "two after %Previous" reads "two after one".
void ErrorsTest::aLaterRowReplacesAnEarlierOne()
{
    m_errors->addRows(
        {{500, Notice, QStringLiteral("First"), QStringLiteral("one")},
         {500, Notice, QStringLiteral("Second"), QStringLiteral("two after %Previous")}});
    QCOMPARE(raise(500), Answer::NoticeGiven);
    QCOMPARE(m_presenter.shown().back().title, QStringLiteral("Second"));
    QCOMPARE(m_presenter.shown().back().text, QStringLiteral("two after one"));
}

// The icon is carried as an int so that the level-0 row, which shows no box, can give 0 in that
// column.
void ErrorsTest::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<MessageButton>("pressed");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("icon");
    QTest::addColumn<Answer>("answer");

    // Level 0 shows nothing and continues; levels 1 and 4 ask Yes/No, where Yes continues and No
    // cancels; level 5 is a notice answered with OK.
    QTest::newRow("harmless shows nothing")
        << 0 << MessageButton::None << 0 << 0 << Answer::Continue;
    QTest::newRow("question answered Yes continues")
        << 1 << MessageButton::Yes << 1 << int(MessageIcon::Question) << Answer::Continue;
    QTest::newRow("question answered No cancels")
        << 1 << MessageButton::No << 1 << int(MessageIcon::Question) << Answer::Cancel;
    QTest::newRow("level 4 is a question too")
        << 4 << MessageButton::No << 1 << int(MessageIcon::Question) << Answer::Cancel;
    QTest::newRow("notice with OK")
        << 5 << MessageButton::Ok << 1 << int(MessageIcon::Exclamation) << Answer::NoticeGiven;
}

void ErrorsTest::levels()
{
    QFETCH(int, level);
    QFETCH(MessageButton, pressed);
    QFETCH(int, boxes);
    QFETCH(int, icon);
    QFETCH(Answer, answer);
    // Row 600 is added fresh for each data row, so only its level changes between runs.
    m_errors->addRows({{600, quint8(level), QStringLiteral("Title"), QStringLiteral("Text")}});
    // An answer is queued only when a box is expected; level 0 raises without consulting the
    // presenter.
    if (pressed != MessageButton::None)
        m_presenter.answer(pressed);
    QCOMPARE(raise(600), answer);
    QCOMPARE(int(m_presenter.shown().size()), boxes);
    // None of these levels may end the program.
    QVERIFY(m_exits.empty());
    if (boxes == 0)
        return;
    const MessageBoxSpec& box = m_presenter.shown().front();
    QCOMPARE(int(box.icon), icon);
    // Question boxes offer Yes and No with Yes as default; any other box here offers OK alone.
    if (box.icon == MessageIcon::Question) {
        QCOMPARE(box.buttons, (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No}));
        QCOMPARE(box.defaultButton, MessageButton::Yes);
    } else {
        QCOMPARE(box.buttons, std::vector<MessageButton>{MessageButton::Ok});
    }
}

// Levels 3 and 2, and any level outside the known ones such as 9, all take the fatal path.
void ErrorsTest::fatalRowsEndTheProgramAfterTheHaltBox_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("fatal") << 3;
    QTest::newRow("program fault is handled as fatal") << 2;
    QTest::newRow("unknown levels are program faults") << 9;
}

// A fatal row shows two boxes: its own, with "  Press OK to end this application" appended after
// two spaces, then a "Halt" box whose text is the first box's title, after which the exit callback
// runs once with a non-zero code.
void ErrorsTest::fatalRowsEndTheProgramAfterTheHaltBox()
{
    QFETCH(int, level);
    m_errors->addRows(
        {{700, quint8(level), QStringLiteral("Broken"), QStringLiteral("It broke.")}});
    QCOMPARE(raise(700), Answer::Ended);
    QCOMPARE(m_presenter.titles(), (QStringList{QStringLiteral("Broken"), QStringLiteral("Halt")}));
    const MessageBoxSpec& first = m_presenter.shown()[0];
    QCOMPARE(first.text, QStringLiteral("It broke.  Press OK to end this application"));
    QCOMPARE(first.icon, MessageIcon::Exclamation);
    QCOMPARE(first.buttons, std::vector<MessageButton>{MessageButton::Ok});
    QCOMPARE(m_presenter.shown()[1].text, QStringLiteral("Broken"));
    QCOMPARE(m_exits.size(), size_t{1});
    QVERIFY(m_exits.front() != 0);
}

// ask shows the row's title and text with the caller's buttons and default rather than ones fixed
// by the row's level; the queued No is what comes back.
void ErrorsTest::askShowsTheGivenButtons()
{
    m_presenter.answer(MessageButton::No);
    TaskRunner<MessageButton> run(m_errors->ask(
        m_thread, msg::SaveRecord, {MessageButton::Yes, MessageButton::No, MessageButton::Cancel},
        MessageButton::Cancel));
    QTRY_VERIFY(run.done());
    QCOMPARE(run.result(), MessageButton::No);
    const MessageBoxSpec& box = m_presenter.shown().front();
    QCOMPARE(box.title, QStringLiteral("Save Record"));
    QCOMPARE(box.text, QStringLiteral("Do you want to save the changes to this record?"));
    QCOMPARE(box.icon, MessageIcon::Question);
    QCOMPARE(box.buttons, (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No,
                                                      MessageButton::Cancel}));
    QCOMPARE(box.defaultButton, MessageButton::Cancel);
}

// displayText is the text as the user sees it; splitting it on newlines shows the inserted record
// error spread over three lines with the file name and the error text filled in.
void ErrorsTest::insertErrorShowsThreeLines()
{
    QCOMPARE(raise(msg::RecordInsertError), Answer::NoticeGiven);
    const MessageBoxSpec& box = m_presenter.shown().front();
    QCOMPARE(
        box.displayText().split(u'\n'),
        (QStringList{QStringLiteral("An error was experienced during the creation of a record."),
                     QStringLiteral("File: QLY\\!notes"),
                     QStringLiteral("Error: Access Denied (5).")}));
}

// The notice only continues, while the file access error takes the fatal path, so three titles are
// recorded with "Halt" last; the exit code recorded by that fatal row is not checked here.
void ErrorsTest::readOnlyRefusalReadsAsTheUserSeesIt()
{
    QCOMPARE(raise(msg::AccessDenied), Answer::NoticeGiven);
    QCOMPARE(raise(msg::FileAccessError), Answer::Ended);
    QCOMPARE(m_presenter.titles(),
             (QStringList{QStringLiteral("Access Denied"), QStringLiteral("File Access Error"),
                          QStringLiteral("Halt")}));
    QCOMPARE(m_presenter.shown()[0].text,
             QStringLiteral("Could not get write access to QLY\\!notes so trying read-only."));
    QCOMPARE(m_presenter.shown()[1].text,
             QStringLiteral("File QLY\\!notes could not be opened.  Error: Access Denied (5)."
                            "  Press OK to end this application"));
    // A file-system error shows the system's own text and code instead.
    m_errors->setTableError({QStringLiteral("QLY\\!notes"), 90, QStringLiteral("File System Error"),
                             28, QStringLiteral("No space left on device")});
    // Under error code 90 the error is shown as "No space left on device (28)", where code 5 gave
    // "Access Denied (5)".
    QCOMPARE(raise(msg::RecordWasNotUpdated), Answer::NoticeGiven);
    QCOMPARE(m_presenter.shown().back().text,
             QStringLiteral("An error (No space left on device (28)) was experienced when making "
                            "changes to the QLY\\!notes file."));
}

// A number with no row returns Continue and shows no box.
void ErrorsTest::unknownRowsAreNotRaised()
{
    QCOMPARE(raise(12345), Answer::Continue);
    QVERIFY(m_presenter.shown().empty());
    // row returns a pointer to the stored row, null when there is none; the stored text keeps its
    // tokens, such as %ErrorText and %File, unfilled.
    QVERIFY(m_errors->row(msg::InvalidRequest));
    QCOMPARE(m_errors->row(msg::InvalidRequest)->text,
             QStringLiteral("This form cannot be used to insert a record"));
    QCOMPARE(m_errors->row(msg::RecordRetrievalError)->text,
             QStringLiteral("Error: (%ErrorText) attempting to access a record from the %File "
                            "file.  Returning to previous window."));
}

// Each row names a program message key, the values for its placeholders, the button the presenter
// will press, and the box expected: title, text, icon, buttons and default.
void ErrorsTest::programMessagesShowTheirBox_data()
{
    using Buttons = std::vector<MessageButton>;
    QTest::addColumn<ProgramMessage>("key");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<MessageButton>("defaultButton");

    const Buttons ok{MessageButton::Ok};
    QTest::newRow("Send Mail: the memo goes on the clipboard")
        << ProgramMessage::SendMailNotice << QStringList() << MessageButton::Ok << QString()
        << "The clipboard will contain the body of the memo if you wish to paste it into the "
           "email."
        << MessageIcon::None << ok << MessageButton::Ok;
    // The single value becomes the whole text; the buttons are Abort and Ignore with Abort as
    // default, and Ignore is the one pressed.
    QTest::newRow("an archive copy refused: the store's text, Abort or Ignore")
        << ProgramMessage::ArchiveCopyRefused << QStringList{"Disk full (90)"}
        << MessageButton::Ignore << "Stop"
        << "Disk full (90)" << MessageIcon::Stop
        << Buttons{MessageButton::Abort, MessageButton::Ignore} << MessageButton::Abort;
    // The '|' in these texts is kept as it is in the box's text.
    QTest::newRow("the calendar before 1801")
        << ProgramMessage::CalendarBefore1801 << QStringList() << MessageButton::Ok
        << "Date Out Of Range"
        << "You cannot use the calendar for|dates before the year 1801" << MessageIcon::Information
        << ok << MessageButton::Ok;
    QTest::newRow("the calendar after 2099")
        << ProgramMessage::CalendarAfter2099 << QStringList() << MessageButton::Ok
        << "Date Out Of Range"
        << "You cannot use the calendar for|dates after the year 2099" << MessageIcon::Information
        << ok << MessageButton::Ok;
    // The query's name is quoted into the text, and No is the default even though Yes is offered
    // first.
    QTest::newRow("deleting a saved query names it, No first")
        << ProgramMessage::DeleteSavedQuery << QStringList{"Banks"} << MessageButton::Yes
        << "Saved Selections"
        << "Delete the saved query \"Banks\"?" << MessageIcon::Question
        << Buttons{MessageButton::Yes, MessageButton::No} << MessageButton::No;
    // Values are put in once and not scanned again, so placeholders, tokens and percent signs
    // inside a value appear exactly as typed.
    QTest::newRow("a name holding placeholders and tokens stays as typed")
        << ProgramMessage::DeleteSavedQuery << QStringList{"%1 %2 %File 100%"} << MessageButton::No
        << "Saved Selections"
        << "Delete the saved query \"%1 %2 %File 100%\"?" << MessageIcon::Question
        << Buttons{MessageButton::Yes, MessageButton::No} << MessageButton::No;
    QTest::newRow("Print Find By's before any query")
        << ProgramMessage::NoQueryStringToPrint << QStringList() << MessageButton::Ok << QString()
        << "No query string to print, Please run query First." << MessageIcon::None << ok
        << MessageButton::Ok;
}

// Each key is shown twice, once through the manager and once straight through the presenter, and
// both must give the same box on the raising thread.
void ErrorsTest::programMessagesShowTheirBox()
{
    QFETCH(ProgramMessage, key);
    QFETCH(QStringList, values);
    QFETCH(MessageButton, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(MessageIcon, icon);
    QFETCH(std::vector<MessageButton>, buttons);
    QFETCH(MessageButton, defaultButton);

    // Through the error manager to its presenter, whose answer comes back.
    Thread about(QStringLiteral("about"));
    // The one queued answer is used by the first box; the direct call below finds none left.
    m_presenter.answer(answer);
    TaskRunner<MessageButton> run(m_errors->show(about, key, values));
    QTRY_VERIFY(run.done());
    QCOMPARE(run.result(), answer);
    QCOMPARE(m_presenter.shown().size(), size_t(1));
    const MessageBoxSpec& box = m_presenter.shown().front();
    QCOMPARE(box.thread, &about);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(box.defaultButton, defaultButton);

    // A window that holds only the presenter shows the same box.
    TaskRunner<MessageButton> direct(showProgramMessage(m_presenter, about, key, values));
    QTRY_VERIFY(direct.done());
    QCOMPARE(m_presenter.shown().size(), size_t(2));
    QCOMPARE(m_presenter.shown().back().text, text);
    QCOMPARE(direct.result(), defaultButton); // no answer left: the default
}

// Checks the whole program message table: each key appears once, programMessage(key) returns that
// very row by address, every text is non-empty, and each default button is one of the row's
// buttons.
void ErrorsTest::everyProgramMessageIsOneWholeRow()
{
    std::set<ProgramMessage> keys;
    for (const ProgramMessageRow& row : programMessages()) {
        const QByteArray tag = QByteArray::number(static_cast<int>(row.key));
        // insert reports false for a key already seen; the key's number is printed as the failure
        // message.
        QVERIFY2(keys.insert(row.key).second, tag.constData()); // one row a key
        QCOMPARE(&programMessage(row.key), &row);
        QVERIFY2(!row.text.isEmpty(), tag.constData());
        QVERIFY2(std::find(row.buttons.begin(), row.buttons.end(), row.defaultButton) !=
                     row.buttons.end(),
                 tag.constData()); // the default is one of its buttons
    }
    // The keys run from the first to the last without a gap: none between lacks its row.
    QVERIFY(!keys.empty());
    // With unique keys, the largest plus one equals the count only when every key from zero up has
    // a row, for example keys 0 to 4 give 4 + 1 = 5 rows.
    QCOMPARE(static_cast<int>(*keys.rbegin()) + 1, static_cast<int>(keys.size()));
}

// Builds main with a non-GUI application object; the scripted presenter stands in for every
// dialog.
QTEST_GUILESS_MAIN(ErrorsTest)
#include "tst_errors.moc"
