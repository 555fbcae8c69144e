// The form framework on a form the note form's tests do not show: an archived-note form over
// Arcnotes that refuses inserts, has both dates editable, recalls four fields from a history of
// its own, and lets a report read its table while it is open.

#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_support.h"
#include "ui/date_text.h"
#include "ui/form_procedure.h"
#include "windows/edit/update_snotes.h"

#include <optional>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// The clock date that init starts the world with. A note date cleared in this form is expected to
// be stored as fromQDate(kToday).
const QDate kToday(2026, 12, 11);

// The controls the constructor adds, each with a kind and a rectangle given as x, y, width, height
// inside the 320 by 259 design size set in archivedSetup. The prompt keeps the name
// ?SNO:TOPIC:PROMPT because archivedSetup names it as the first field. The three entries and the
// memo carry ?ARC: names, and kBound ties those names to Arcnotes fields.
const FormControlRow kLayout[] = {
    {FormControlKind::Prompt, {{8, 8, 30, 10}, {.name = "?SNO:TOPIC:PROMPT", .text = "Topic:"}}},
    {FormControlKind::Entry, {{40, 6, 226, 13}, {.name = "?ARC:TOPIC"}}},
    {FormControlKind::Button, {{130, 236, 62, 18}, {.name = "?OK", .text = "OK"}}},
    {FormControlKind::Button, {{196, 236, 62, 18}, {.name = "?CANCEL", .text = "Cancel"}}},
    {FormControlKind::Button, {{262, 236, 50, 18}, {.name = "?PRINT", .text = "&Print"}}},
    {FormControlKind::Entry, {{32, 24, 60, 13}, {.name = "?ARC:NOTEDATE"}}},
    {FormControlKind::Entry, {{166, 24, 64, 13}, {.name = "?ARC:REMINDERDATE"}}},
    {FormControlKind::Memo, {{8, 50, 304, 170}, {.name = "?ARC:MAINMEMO"}}},
};

// Ties each ?ARC: control to the field of the same name, with its kind. The two Date entries are
// what let both dates be typed. Recall::On on all four lets Ctrl+' restore any of them from
// archivedHistory, but only in the control where the key is pressed.
const BoundControl kBound[] = {
    {"?ARC:TOPIC", "ARC:TOPIC", BoundKind::Text, Recall::On},
    {"?ARC:NOTEDATE", "ARC:NOTEDATE", BoundKind::Date, Recall::On},
    {"?ARC:REMINDERDATE", "ARC:REMINDERDATE", BoundKind::Date, Recall::On},
    {"?ARC:MAINMEMO", "ARC:MAINMEMO", BoundKind::Text, Recall::On},
};

NoteRecord& archivedHistory()
{
    // A function-local static, so every ArchivedForm and every test use this one history. init
    // clears it. It is separate from noteFormHistory, which the recall test fills to show that
    // this form never reads it.
    static NoteRecord history(NoteRecord::archiveLayout());
    return history;
}

FormSetup archivedSetup()
{
    // Built anew for each use: updateArchived passes one copy to runFormProcedure and ArchivedForm
    // passes another to FormWindow, so both see the same procedure name, tables and rules.
    FormSetup setup;
    setup.procedure = QStringLiteral("UpdateSNotes1");
    setup.design = QSize(320, 259);
    setup.table = noteManagers().archive;
    setup.relation = noteManagers().archiveRelation;
    setup.history = &archivedHistory();
    // With inserts refused, an Insert request ends as Cancelled with an "Invalid Request" notice
    // and no window, as the first test checks.
    setup.inserts = Inserts::Refused;
    setup.changeCaption = QStringLiteral("Changing a Notes Record");
    setup.firstField = QStringLiteral("?SNO:TOPIC:PROMPT");
    // The field that is filled with today when it is left cleared: the second test clears the note
    // date and expects kToday to be stored.
    setup.todayField = QStringLiteral("ARC:NOTEDATE");
    return setup;
}

// Reads every archived note through the thread's Arcnotes instance, as a report would.
QCoro::Task<int> readWholeArchive(Thread& thread)
{
    TableManager& archive = *noteManagers().archive;
    // Reads through the thread's own Arcnotes instance, the same one the open form edits. This
    // lets the print test show that the form's buffer and current row survive a full read.
    archive.instance(thread).setOrder(-1);
    int read = 0;
    for (;;) {
        // Counts records until next() gives anything other than Record. With three stored notes
        // the print test expects 3; an empty archive gives 0.
        const ReadOutcome outcome = co_await archive.next(thread);
        if (outcome != ReadOutcome::Record)
            co_return read;
        ++read;
    }
}

// A form window over Arcnotes whose Print button reads the whole table while the form stays open,
// and leaves the count in printed.
class ArchivedForm final : public FormWindow
{
public:
    ArchivedForm(Thread& thread, Request request)
        : FormWindow(WindowServices{}, archivedSetup(), thread, request, nullptr)
    {
        addControls(kLayout, nullptr);
        bind(kBound);
        // The button spawns print with a QPointer, not a raw this, so the coroutine can notice if
        // the form is deleted while it waits.
        connect(body()->findChild<QPushButton*>(QStringLiteral("?PRINT")), &QPushButton::clicked,
                this, [this] { spawn(print(QPointer<ArchivedForm>(this))); });
    }

    // Stays -1 until a print has finished. The test polls it for 3.
    int printed = -1;

private:
    // Checks form once before starting and again after the await, because the form can be closed
    // and deleted while the archive is read, and a QPointer is null after deletion. kept is a
    // local, so it lives across the whole co_await until the coroutine ends.
    static QCoro::Task<> print(QPointer<ArchivedForm> form)
    {
        if (!form)
            co_return;
        (void)form->take(Refusal::Quiet);
        Thread& thread = form->thread();
        const KeptRecord kept = form->keepRecord();
        const int read = co_await readWholeArchive(thread);
        if (form)
            form->printed = read;
    }
};

QCoro::Task<Response> updateArchived(Thread& thread, Request request)
{
    // The factory captures thread by reference and request by value. The Thread passed in must
    // therefore outlive the returned task, which cleanup ensures by resetting m_run before
    // m_thread.
    return runFormProcedure(archivedSetup(), thread, request,
                            [&thread, request] { return new ArchivedForm(thread, request); });
}

} // namespace

class FormWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aFormThatRefusesInsertsAddsNothing();
    void bothDatesEditableWithAHistoryOfTheirOwn();
    void aReportReadWhileTheFormIsOpenLeavesTheRecord();

private:
    qint64 archive(const QString& topic, const QString& memo = {});
    ProcedureWindow* openOn(qint64 id);

    ScriptedPresenter m_presenter;
    std::optional<NotesWorld> m_world;
    std::optional<Thread> m_thread;
    std::optional<TaskRunner<Response>> m_run;
};

// Gives each test a fresh world on kToday, a fresh thread and empty histories in both forms, so a
// recall in one test cannot bring back values accepted in another.
void FormWindowTest::init()
{
    m_presenter.clear();
    m_world.emplace(kToday, m_presenter);
    m_thread.emplace(QStringLiteral("archive"));
    archivedHistory().clear();
    noteFormHistory().clear();
}

void FormWindowTest::cleanup()
{
    // The order matters: open windows are closed first, then the run is allowed to finish. Only
    // then are the task, the thread it was started on and the world released, in that order.
    QVERIFY(closeEveryWindow());
    if (m_run)
        QTRY_VERIFY(m_run->done());
    m_run.reset();
    m_thread.reset();
    m_world.reset();
}

// Stores a note through a separate writer thread's instance and closes that instance again, so the
// test thread's own instance is left untouched. Returns the new row id, or 0 if the open or the
// insert fails.
qint64 FormWindowTest::archive(const QString& topic, const QString& memo)
{
    Thread writer(QStringLiteral("writer"));
    store::TableInstance& table = noteManagers().archiveTable->on(writer);
    if (!table.open(store::Access::ReadWrite).ok())
        return 0;
    table.buffer().clear();
    table.buffer().setText(NoteRecord::Topic, topic);
    table.buffer().setText(NoteRecord::MainMemo, memo);
    table.buffer().setDate(NoteRecord::NoteDate, 82001);
    const qint64 id = table.insert().ok() ? table.currentRow() : 0;
    table.close();
    return id;
}

// Opens the test thread's Arcnotes instance, fetches the row into its buffer, and starts a Change
// run on that buffer. Returns nullptr if the open or fetch fails, or whatever shownWindowOf finds
// for the procedure.
ProcedureWindow* FormWindowTest::openOn(qint64 id)
{
    store::TableInstance& table = noteManagers().archive->instance(*m_thread);
    if (!table.open(store::Access::ReadWrite).ok() || !table.fetchRow(id).ok())
        return nullptr;
    m_run.emplace(updateArchived(*m_thread, Request::Change));
    return shownWindowOf(QStringLiteral("UpdateSNotes1"));
}

void FormWindowTest::aFormThatRefusesInsertsAddsNothing()
{
    archive(QStringLiteral("Kept"));
    // Empties the buffer so the Insert request starts from nothing; "Kept" is the one record that
    // must still be there afterwards.
    noteManagers().archive->instance(*m_thread).clearBuffer();
    m_run.emplace(updateArchived(*m_thread, Request::Insert));
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Cancelled);
    QVERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Invalid Request")});
    QCOMPARE(m_presenter.shown().front().text,
             QStringLiteral("This form cannot be used to insert a record"));
    QCOMPARE(archived().size(), 1);
}

void FormWindowTest::bothDatesEditableWithAHistoryOfTheirOwn()
{
    const qint64 first = archive(QStringLiteral("First"));
    const qint64 second = archive(QStringLiteral("Second"));
    // Puts a topic into the note form's history; recall on this form must bring back "First"
    // instead.
    noteFormHistory().setTopic(u"the note form's, not ours");

    // The note date, cleared, becomes today; a reminder date typed in full keeps its century.
    ProcedureWindow* form = openOn(first);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Changing a Notes Record"));
    auto* topic = control<QLineEdit>(form, "?ARC:TOPIC");
    QTRY_VERIFY(topic->hasFocus()); // the first field is the topic's prompt
    auto* noteDate = control<QLineEdit>(form, "?ARC:NOTEDATE");
    auto* reminder = control<QLineEdit>(form, "?ARC:REMINDERDATE");
    QCOMPARE(noteDate->text(), dateEntryText(82001));
    // Leaves the note date empty so that todayField fills it. The reminder date is typed with a
    // four-digit year.
    noteDate->clear();
    reminder->setFocus();
    QTest::keyClicks(reminder, QStringLiteral("3/4/2071"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    QCOMPARE(archived()[0].noteDate(), fromQDate(kToday));
    QCOMPARE(toQDate(archived()[0].reminderDate()), QDate(2071, 3, 4));

    // Ctrl+' brings back this form's last note, date by date.
    form = openOn(second);
    QVERIFY(form);
    topic = control<QLineEdit>(form, "?ARC:TOPIC");
    QTRY_VERIFY(topic->hasFocus());
    const QKeySequence recall(Qt::CTRL | Qt::Key_Apostrophe);
    // With the first form accepted, recall in the topic restores "First" from this form's history.
    QTest::keySequence(topic, recall);
    QCOMPARE(topic->text(), QStringLiteral("First"));
    reminder = control<QLineEdit>(form, "?ARC:REMINDERDATE");
    reminder->setFocus();
    QTRY_VERIFY(reminder->hasFocus());
    QTest::keySequence(reminder, recall);
    // The recalled reminder is shown as the entry text of the date accepted in the first form,
    // with its year in full.
    QCOMPARE(reminder->text(), dateEntryText(fromQDate(QDate(2071, 3, 4))));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(archived()[1].topic(), QStringLiteral("First"));
    QCOMPARE(toQDate(archived()[1].reminderDate()), QDate(2071, 3, 4));
    QCOMPARE(archived()[1].noteDate(), DayCount(82001)); // not recalled: unchanged
}

void FormWindowTest::aReportReadWhileTheFormIsOpenLeavesTheRecord()
{
    archive(QStringLiteral("One"), QStringLiteral("one"));
    const qint64 id = archive(QStringLiteral("Two"), QStringLiteral("two"));
    archive(QStringLiteral("Three"), QStringLiteral("three"));
    ProcedureWindow* form = openOn(id);
    QVERIFY(form);
    auto* memo = control<QPlainTextEdit>(form, "?ARC:MAINMEMO");
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" edited"));
    QTest::mouseClick(control<QPushButton>(form, "?PRINT"), Qt::LeftButton);
    // Waits until the spawned print has read all three stored notes and set printed.
    QTRY_COMPARE(static_cast<ArchivedForm*>(form)->printed, 3);

    // The form, its buffer and the stored record it edits are as they were.
    QVERIFY(form->isRunning());
    QCOMPARE(memo->toPlainText(), QStringLiteral("two edited"));
    // The unsaved " edited" is still in the thread's buffer after the read, and the instance is
    // still on the edited row.
    QCOMPARE(qly::archiveBuffer(*m_thread).mainMemo(), QStringLiteral("two edited"));
    QCOMPARE(noteManagers().archive->instance(*m_thread).currentRow(), id);
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    const QList<NoteRecord> notes = archived();
    QCOMPARE(notes.size(), 3);
    QCOMPARE(notes[0].mainMemo(), QStringLiteral("one"));
    QCOMPARE(notes[1].mainMemo(), QStringLiteral("two edited"));
    QCOMPARE(notes[2].mainMemo(), QStringLiteral("three"));
}

// qExec returns the number of failed test functions, which main adds to the other suites' counts.
int runFormWindowTests(int argc, char** argv)
{
    FormWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form_window.moc"
