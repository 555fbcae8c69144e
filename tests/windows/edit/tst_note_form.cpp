// The note form over a real data file, driven by its controls: adding, changing, deleting and
// archiving notes and what the file holds afterwards, the Save Record check, failed saves,
// the recall key, dates that are not dates, the mail and link actions, and the whole path from
// the main window's buttons.

#include "core/clock.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "store/faults.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_fixture.h"
#include "support/window_support.h"
#include "ui/date_text.h"
#include "ui/list_model.h"
#include "ui/list_view.h"
#include "ui/procedure_window.h"
#include "ui/shutdown.h"
#include "windows/edit/mail_actions.h"
#include "windows/edit/open_document.h"
#include "windows/edit/update_snotes.h"
#include "windows/notes/main_window.h"

#include <memory>
#include <optional>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrlQuery>

using namespace qly;
using namespace qly::test;

namespace {

// The world's clock date. Notes added through the form are expected to carry fromQDate(kToday),
// and the calendar opens on December 2026 when no reminder date is set.
const QDate kToday(2026, 12, 11);

// A note as the file holds it, for comparing.
struct StoredNote
{
    // The member order matches the brace lists in stored() and in aNewNoteIsStoredAsTyped: topic,
    // reminder mark, done, memo, url, email, then the two dates.
    QString topic, reminder, done, memo, url, email;
    DayCount noteDate = 0, reminderDate = 0;
    // The defaulted comparison takes every member into account, which is what lets QCOMPARE
    // compare whole QList<StoredNote> values.
    bool operator==(const StoredNote&) const = default;
};

// QTest finds this overload when a StoredNote comparison fails and prints its result. The first
// arg() call fills %1 to %3 with topic, mark and done, the next two fill the dates, and the last
// fills memo, url and email. qstrdup gives a heap copy for QTest to delete.
char* toString(const StoredNote& note)
{
    return qstrdup(QStringLiteral("{%1 mark=%2 done=%3 note=%4 due=%5 memo=%6 url=%7 email=%8}")
                       .arg(note.topic, note.reminder, note.done)
                       .arg(note.noteDate)
                       .arg(note.reminderDate)
                       .arg(note.memo, note.url, note.email)
                       .toUtf8()
                       .constData());
}

// A click on the box itself, where a click toggles it.
void tick(QCheckBox* box)
{
    // Clicks 6 pixels in from the left, halfway down, so the press lands on the indicator and not
    // on the text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A note with the archive mark and done both "N", so it is neither archived nor done until a test
// ticks one of them.
NoteRecord noteOf(const QString& topic, DayCount noteDate, const QString& memo = {})
{
    NoteRecord note;
    note.setTopic(topic);
    note.setReminder(u"N");
    note.setDone(u"N");
    note.setNoteDate(noteDate);
    note.setMainMemo(memo);
    return note;
}

} // namespace

// The world, thread, run, presenter and opener used below come from WindowFixture. Every test
// starts from startWorld on kToday.
class NoteFormTest : public QObject, protected WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aNewNoteIsStoredAsTyped();
    void aChangedNoteIsWrittenBack();
    void okOnAnUneditedNoteIsCancelled();
    void theSaveRecordCheck_data();
    void theSaveRecordCheck();
    void aNoteMovesIntoTheArchive_data();
    void aNoteMovesIntoTheArchive();
    void tickingArchiveThenCancellingChangesNothing();
    void aRefusedArchiveCopyStops_data();
    void aRefusedArchiveCopyStops();
    void aFailedSaveKeepsTheFormOpen();
    void aDeleteRequestNeverShowsTheForm_data();
    void aDeleteRequestNeverShowsTheForm();
    void theRecallKeyBringsBackTheLastAcceptedNote();
    void aReminderDateThatIsNotADateIsRefused();
    void captionsControlsAndMenu();
    void theCalendarPicksTheReminderDate();
    void mailLinks_data();
    void mailLinks();
    void whatTheDesktopIsHanded_data();
    void whatTheDesktopIsHanded();
    void sendMailAndGoToUrl();
    void theHotAreasOpenTheirLinksAtOnce();
    void theMainWindowAddsChangesArchivesAndDeletesThroughTheForm();

    void farDatesKeepTheirCentury_data();
    void farDatesKeepTheirCentury();
    void anUntouchedDateKeepsItsExactValue_data();
    void anUntouchedDateKeepsItsExactValue();
    void theMemoStopsAtItsWidth_data();
    void theMemoStopsAtItsWidth();
    void closingTakesTheFieldStillBeingTyped_data();
    void closingTakesTheFieldStillBeingTyped();
    void aFailedUpdateAsksToTryAgain_data();
    void aFailedUpdateAsksToTryAgain();
    void theMarginCrossesNoLabel();
    void theHelpSaysWhatDeleteAndNotesOnlyDo();

private:
    // Returns the row id of the stored note, which openFormOn fetches. Tests treat 0 as failure.
    qint64 store(const NoteRecord& note);
    QList<StoredNote> stored(const QString& table) const;
    // Runs the form on m_thread with request over the buffer as it is; waits for its window.
    ProcedureWindow* openForm(Request request);
    // Fetches the stored note with this row id into the buffer and opens the form on it.
    ProcedureWindow* openFormOn(qint64 id, Request request = Request::Change);
    // The form on a new note (insert), or on a stored note "Old" of day 82001 (change).
    ProcedureWindow* openNewOrStored(Request request);
    // Hands the form the world's settings file, the scripted presenter and m_opener, so message
    // boxes are answered from the script and every link the form opens is recorded in
    // m_opener.opened.
    NoteFormServices services();
    // Clicks the calendar button and waits for the calendar.
    static ProcedureWindow* openCalendar(ProcedureWindow* form);
};

void NoteFormTest::init()
{
    startWorld(kToday);
    // The recall history outlives a single form. Clearing it here is what lets the recall test
    // expect a blank topic before any note has been accepted.
    noteFormHistory().clear();
}

void NoteFormTest::cleanup()
{
    // endWorld reports whether the world could be torn down; a false result fails the test that
    // has just run.
    QVERIFY(endWorld());
}

qint64 NoteFormTest::store(const NoteRecord& note)
{
    return m_world->store(note);
}

QList<StoredNote> NoteFormTest::stored(const QString& table) const
{
    // Reads through its own thread, so it opens, orders and closes a separate instance and leaves
    // the instance on m_thread, with the form's buffer, as it was. Any table name other than
    // "notes" reads Arcnotes.
    Thread reader(QStringLiteral("reader"));
    store::Table* which =
        table == QLatin1String("notes") ? noteManagers().notesTable : noteManagers().archiveTable;
    store::TableInstance& instance = which->on(reader);
    QList<StoredNote> notes;
    if (!instance.open(store::Access::ReadOnly).ok())
        return notes;
    instance.setOrder(-1);
    // Reads at most 1000 rows in one forward page; if the read fails, the list stays empty.
    auto rows = instance.readPage(store::Direction::Forward, 1000);
    if (rows.ok()) {
        for (const store::Row& row : rows.value()) {
            const Record& r = row.record;
            notes << StoredNote{r.text(NoteRecord::Topic),    r.text(NoteRecord::Reminder),
                                r.text(NoteRecord::Done),     r.text(NoteRecord::MainMemo),
                                r.text(NoteRecord::Url),      r.text(NoteRecord::EmailAddress),
                                r.date(NoteRecord::NoteDate), r.date(NoteRecord::ReminderDate)};
        }
    }
    instance.close();
    return notes;
}

NoteFormServices NoteFormTest::services()
{
    return NoteFormServices{WindowServices{&m_world->settings().file(), nullptr, nullptr},
                            &m_presenter, &m_opener};
}

ProcedureWindow* NoteFormTest::openForm(Request request)
{
    // Starts the procedure on whatever the buffer of m_thread holds, then waits up to 2000 for its
    // window; nullptr if none appears.
    m_run.emplace(updateSNotes(services(), *m_thread, request, nullptr));
    return shownWindowOf(QStringLiteral("UpdateSNotes"), 2000);
}

ProcedureWindow* NoteFormTest::openFormOn(qint64 id, Request request)
{
    store::TableInstance& notes = noteManagers().notes->instance(*m_thread);
    // Opens the instance only if it is not open yet, because tests such as the recall test open
    // the form twice on the same thread.
    if (!notes.isOpen() && !notes.open(store::Access::ReadWrite).ok())
        return nullptr;
    if (!notes.fetchRow(id).ok())
        return nullptr;
    return openForm(request);
}

ProcedureWindow* NoteFormTest::openNewOrStored(Request request)
{
    // Change stores a fresh "Old" note and opens on it. Insert clears the buffer and sets done to
    // "N", as the insert tests do by hand.
    if (request != Request::Insert)
        return openFormOn(store(noteOf(QStringLiteral("Old"), 82001)));
    notesBuffer(*m_thread).clear();
    notesBuffer(*m_thread).setDone(u"N");
    return openForm(request);
}

// ---- adding and changing ----

void NoteFormTest::aNewNoteIsStoredAsTyped()
{
    notesBuffer(*m_thread).clear();
    notesBuffer(*m_thread).setDone(u"N");
    ProcedureWindow* form = openForm(Request::Insert);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Adding a Notes Record"));
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    QTRY_VERIFY(topic->hasFocus());
    // The note date is filled in as soon as the topic has the focus.
    QCOMPARE(control<QLabel>(form, "?SNO:NOTEDATE")->text(),
             QLocale().toString(kToday, QLocale::ShortFormat));

    QTest::keyClicks(topic, QStringLiteral("Buy milk"));
    // Ticking the done box is what makes the stored done field "Y". The archive box is left alone,
    // so the mark stays empty.
    tick(control<QCheckBox>(form, "?SNO:DONE"));
    auto* reminder = control<QLineEdit>(form, "?SNO:REMINDERDATE");
    // A two-digit year here is stored as 2026, matching the last date of the expected note.
    QTest::keyClicks(reminder, QStringLiteral("12/20/26"));
    auto* memo = control<QPlainTextEdit>(form, "?SNO:MAINMEMO");
    QTest::keyClicks(memo, QStringLiteral("Two litres"));
    // Return inside the memo inserts a line break, not the OK button's default action, so the memo
    // is stored as "Two litres\nand eggs".
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("and eggs"));
    QTest::keyClicks(control<QLineEdit>(form, "?SNO:EMAILADDRESS"),
                     QStringLiteral("me@example.com"));
    QTest::keyClicks(control<QLineEdit>(form, "?SNO:URL"),
                     QStringLiteral("https://example.com/milk"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);

    // The archive mark was never set.
    const StoredNote expected{QStringLiteral("Buy milk"),
                              QString(),
                              QStringLiteral("Y"),
                              QStringLiteral("Two litres\nand eggs"),
                              QStringLiteral("https://example.com/milk"),
                              QStringLiteral("me@example.com"),
                              fromQDate(kToday),
                              fromQDate(QDate(2026, 12, 20))};
    // Exactly one note is stored and it matches field by field, with the note date taken from
    // today.
    QCOMPARE(stored(QStringLiteral("notes")), QList<StoredNote>{expected});
    QVERIFY(stored(QStringLiteral("Arcnotes")).isEmpty());
    QVERIFY(m_presenter.shown().empty());
}

void NoteFormTest::aChangedNoteIsWrittenBack()
{
    // An unrelated note is stored first, so the check shows that the update lands on the fetched
    // row and not on the other one.
    const qint64 other = store(noteOf(QStringLiteral("Other"), 82000));
    const qint64 id = store(noteOf(QStringLiteral("Garden"), 82001, QStringLiteral("roses")));
    QVERIFY(other && id);
    ProcedureWindow* form = openFormOn(id);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Changing a Notes Record"));
    auto* memo = control<QPlainTextEdit>(form, "?SNO:MAINMEMO");
    QCOMPARE(memo->toPlainText(), QStringLiteral("roses"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" and tulips"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    const QList<StoredNote> notes = stored(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes[0].topic, QStringLiteral("Other"));
    QCOMPARE(notes[1].memo, QStringLiteral("roses and tulips"));
    QCOMPARE(notes[1].noteDate, DayCount(82001)); // a note's date never changes
}

void NoteFormTest::okOnAnUneditedNoteIsCancelled()
{
    const qint64 id = store(noteOf(QStringLiteral("Garden"), 82001));
    ProcedureWindow* form = openFormOn(id);
    QVERIFY(form);
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    // OK without any edit ends as Cancelled and shows no Save Record box.
    QCOMPARE(m_run->result(), Response::Cancelled);
    QVERIFY(m_presenter.shown().empty());
}

void NoteFormTest::theSaveRecordCheck_data()
{
    QTest::addColumn<bool>("typed");
    // The buttons the scripted presenter gives, one per box shown, in order.
    QTest::addColumn<QList<MessageButton>>("answers");
    QTest::addColumn<int>("stored");
    QTest::addColumn<Response>("response");
    // Even with nothing typed, Cancel on a new note asks the Save Record question.
    QTest::newRow("an untouched new note still asks; No adds nothing")
        << false << QList<MessageButton>{MessageButton::No} << 0 << Response::Cancelled;
    QTest::newRow("Yes saves the note")
        << true << QList<MessageButton>{MessageButton::Yes} << 1 << Response::Completed;
    // The first box is answered Cancel, which keeps the form. Escape then asks again and No ends
    // it, so two boxes are shown in all.
    QTest::newRow("Cancel stays in the form, then No")
        << true << QList<MessageButton>{MessageButton::Cancel, MessageButton::No} << 0
        << Response::Cancelled;
}

void NoteFormTest::theSaveRecordCheck()
{
    QFETCH(bool, typed);
    QFETCH(QList<MessageButton>, answers);
    QFETCH(int, stored);
    QFETCH(Response, response);
    notesBuffer(*m_thread).clear();
    notesBuffer(*m_thread).setDone(u"N");
    ProcedureWindow* form = openForm(Request::Insert);
    QVERIFY(form);
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    if (typed)
        QTest::keyClicks(topic, QStringLiteral("Unsaved"));
    // Answers are queued before Cancel is clicked, because the presenter answers each box from its
    // script in turn.
    for (const MessageButton answer : answers)
        m_presenter.answer(answer);

    QTest::mouseClick(control<QPushButton>(form, "?CANCEL"), Qt::LeftButton);
    if (answers.front() == MessageButton::Cancel) {
        QTRY_COMPARE(m_presenter.shown().size(), size_t(1));
        QTRY_VERIFY(topic->hasFocus());
        QVERIFY(form->isRunning());
        // The second close attempt must show the question again; its answer is the second one
        // queued.
        QTest::keyClick(form, Qt::Key_Escape); // the close box's way: asks again
    }
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), response);
    // One box per queued answer: 1 for Yes or No, 2 for the Cancel row.
    QCOMPARE(m_presenter.shown().size(), size_t(answers.size()));
    // Only the first box's wording and buttons are checked, with Cancel as the default.
    const MessageBoxSpec& asked = m_presenter.shown().front();
    QCOMPARE(asked.title, QStringLiteral("Save Record"));
    QCOMPARE(asked.text, QStringLiteral("Do you want to save the changes to this record?"));
    QCOMPARE(asked.buttons, (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No,
                                                        MessageButton::Cancel}));
    QCOMPARE(asked.defaultButton, MessageButton::Cancel);
    // this-> is needed because the fetched int stored hides the member function of the same name.
    QCOMPARE(this->stored(QStringLiteral("notes")).size(), stored);
}

// ---- the archive ----

void NoteFormTest::aNoteMovesIntoTheArchive_data()
{
    QTest::addColumn<Request>("request");
    QTest::newRow("a new note ends only in Arcnotes") << Request::Insert;
    QTest::newRow("a changed note leaves notes for Arcnotes") << Request::Change;
}

void NoteFormTest::aNoteMovesIntoTheArchive()
{
    QFETCH(Request, request);
    // A note that must stay in notes whatever happens to the one being archived.
    const qint64 kept = store(noteOf(QStringLiteral("Kept"), 82000));
    QVERIFY(kept);
    ProcedureWindow* form = openNewOrStored(request);
    QVERIFY(form);
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    // Selecting all first makes the typing replace "Old" in the Change case; in the Insert case
    // the topic is empty anyway.
    topic->selectAll();
    QTest::keyClicks(topic, QStringLiteral("Filed away"));
    // Ticking the archive mark makes OK move the note to Arcnotes instead of keeping it in notes.
    tick(control<QCheckBox>(form, "?SNO:REMINDER"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);

    const QList<StoredNote> notes = stored(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.front().topic, QStringLiteral("Kept"));
    const QList<StoredNote> archived = stored(QStringLiteral("Arcnotes"));
    QCOMPARE(archived.size(), 1);
    QCOMPARE(archived.front().topic, QStringLiteral("Filed away"));
    QCOMPARE(archived.front().reminder, QStringLiteral("Y"));
    // A new note takes today's date; a changed note keeps the date it was stored with.
    QCOMPARE(archived.front().noteDate,
             request == Request::Insert ? fromQDate(kToday) : DayCount(82001));
    QVERIFY(m_presenter.shown().empty());
}

void NoteFormTest::tickingArchiveThenCancellingChangesNothing()
{
    const qint64 id = store(noteOf(QStringLiteral("Old"), 82001));
    ProcedureWindow* form = openFormOn(id);
    QVERIFY(form);
    tick(control<QCheckBox>(form, "?SNO:REMINDER"));
    // No to the Save Record question that Cancel raises, since the tick counts as a change.
    m_presenter.answer(MessageButton::No);
    QTest::mouseClick(control<QPushButton>(form, "?CANCEL"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Cancelled);
    QCOMPARE(stored(QStringLiteral("notes")).size(), 1);
    // The tick was not written: the stored mark is still "N" and Arcnotes stays empty.
    QCOMPARE(stored(QStringLiteral("notes")).front().reminder, QStringLiteral("N"));
    QVERIFY(stored(QStringLiteral("Arcnotes")).isEmpty());
}

void NoteFormTest::aRefusedArchiveCopyStops_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<MessageButton>("answer");
    // Ignore on the Stop box keeps the note, mark ticked, in notes; Abort ends the program and
    // leaves notes as it was.
    QTest::newRow("new note, Ignore: saved with its mark, nothing archived")
        << Request::Insert << MessageButton::Ignore;
    QTest::newRow("changed note, Ignore: saved with its mark, nothing archived")
        << Request::Change << MessageButton::Ignore;
    QTest::newRow("changed note, Abort: the program ends, nothing changed")
        << Request::Change << MessageButton::Abort;
}

void NoteFormTest::aRefusedArchiveCopyStops()
{
    QFETCH(Request, request);
    QFETCH(MessageButton, answer);
    ProcedureWindow* form = openNewOrStored(request);
    QVERIFY(form);
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    topic->selectAll();
    QTest::keyClicks(topic, QStringLiteral("Full disk"));
    tick(control<QCheckBox>(form, "?SNO:REMINDER"));
    m_presenter.answer(answer);
    {
        // The store fails every insert only within this block. The block covers the click and
        // waits until the Stop box has been shown.
        const store::ScopedFault full(
            store::Operation::Insert,
            store::StoreError::fileSystem(28, QStringLiteral("No space left on device")));
        QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
        QTRY_COMPARE(m_presenter.shown().size(), size_t(1));
    }
    const MessageBoxSpec& stop = m_presenter.shown().front();
    QCOMPARE(stop.title, QStringLiteral("Stop"));
    // The store's own error text is passed through into the Stop box.
    QVERIFY2(stop.text.contains(QStringLiteral("No space left on device")), qPrintable(stop.text));
    QCOMPARE(stop.buttons,
             (std::vector<MessageButton>{MessageButton::Abort, MessageButton::Ignore}));
    QCOMPARE(stop.defaultButton, MessageButton::Abort);
    QVERIFY(stored(QStringLiteral("Arcnotes")).isEmpty());

    if (answer == MessageButton::Abort) {
        // The world records the termination code in place of ending the process. notes still holds
        // the untouched "Old".
        QTRY_COMPARE(m_world->terminated(), QList<int>{3});
        QCOMPARE(stored(QStringLiteral("notes")).size(), 1);
        QCOMPARE(stored(QStringLiteral("notes")).front().topic, QStringLiteral("Old"));
        return; // the program would have ended here
    }
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    const QList<StoredNote> notes = stored(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 1);
    // After Ignore the note is saved in notes under its new topic, with the mark "Y", while
    // Arcnotes stays empty.
    QCOMPARE(notes.front().topic, QStringLiteral("Full disk"));
    QCOMPARE(notes.front().reminder, QStringLiteral("Y"));
}

void NoteFormTest::aFailedSaveKeepsTheFormOpen()
{
    notesBuffer(*m_thread).clear();
    notesBuffer(*m_thread).setDone(u"N");
    ProcedureWindow* form = openForm(Request::Insert);
    QVERIFY(form);
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    QTest::keyClicks(topic, QStringLiteral("Will not fit"));
    {
        // Only this first save meets the failing insert. The fault ends with the block, so the
        // second OK can succeed.
        const store::ScopedFault full(
            store::Operation::Insert,
            store::StoreError::fileSystem(28, QStringLiteral("No space left on device")));
        QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
        QTRY_COMPARE(m_presenter.shown().size(), size_t(1));
    }
    QCOMPARE(m_presenter.shown().front().title, QStringLiteral("Record Insert Error"));
    // A failed save puts the focus back on the topic and keeps the form running with the typed
    // values.
    QTRY_VERIFY(topic->hasFocus());
    QVERIFY(form->isRunning());
    QCOMPARE(topic->text(), QStringLiteral("Will not fit")); // the values stay

    // Now it fits.
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    QCOMPARE(stored(QStringLiteral("notes")).size(), 1);
}

void NoteFormTest::aDeleteRequestNeverShowsTheForm_data()
{
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<int>("left");
    QTest::addColumn<Response>("response");
    QTest::newRow("Yes deletes") << MessageButton::Yes << 1 << Response::Completed;
    // No leaves both notes. In either row "Kept" is first, since it was stored first.
    QTest::newRow("No keeps the note") << MessageButton::No << 2 << Response::Cancelled;
}

void NoteFormTest::aDeleteRequestNeverShowsTheForm()
{
    QFETCH(MessageButton, answer);
    QFETCH(int, left);
    QFETCH(Response, response);
    store(noteOf(QStringLiteral("Kept"), 82000));
    const qint64 id = store(noteOf(QStringLiteral("Doomed"), 82001));
    // The buffer is filled by hand and the procedure started directly, because a Delete request
    // never shows a window for openForm to wait for.
    store::TableInstance& notes = noteManagers().notes->instance(*m_thread);
    QVERIFY(notes.open(store::Access::ReadWrite).ok());
    QVERIFY(notes.fetchRow(id).ok());
    m_presenter.answer(answer);
    m_run.emplace(updateSNotes(services(), *m_thread, Request::Delete, nullptr));
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), response);
    // Only the Confirm Delete box appears; no form window is ever made.
    QVERIFY(windowsOf(QStringLiteral("UpdateSNotes")).isEmpty());
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Confirm Delete")});
    const QList<StoredNote> rest = stored(QStringLiteral("notes"));
    QCOMPARE(rest.size(), left);
    QCOMPARE(rest.front().topic, QStringLiteral("Kept"));
}

// ---- editing ----

void NoteFormTest::theRecallKeyBringsBackTheLastAcceptedNote()
{
    const qint64 first =
        store(noteOf(QStringLiteral("First note"), 82000, QStringLiteral("first memo")));
    const qint64 second =
        store(noteOf(QStringLiteral("Second note"), 82001, QStringLiteral("second memo")));
    const QKeySequence recall(Qt::CTRL | Qt::Key_Apostrophe);

    // Before any note was accepted the history is blank.
    ProcedureWindow* form = openFormOn(first);
    QVERIFY(form);
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    QTRY_VERIFY(topic->hasFocus());
    QTest::keySequence(topic, recall);
    QCOMPARE(topic->text(), QString());
    topic->setText(QStringLiteral("First note, edited"));
    // setText alone does not emit textEdited, which Qt emits only for user edits. The signal is
    // raised by hand so the form counts the topic as edited, and OK completes instead of
    // cancelling.
    Q_EMIT topic->textEdited(topic->text());
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);

    // On another note it brings back the accepted one's values, control by control.
    form = openFormOn(second);
    QVERIFY(form);
    topic = control<QLineEdit>(form, "?SNO:TOPIC");
    auto* memo = control<QPlainTextEdit>(form, "?SNO:MAINMEMO");
    QTRY_VERIFY(topic->hasFocus());
    QTest::keySequence(topic, recall);
    // Recall in the topic brings back the topic accepted on the first note.
    QCOMPARE(topic->text(), QStringLiteral("First note, edited"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("second memo")); // only the field the key was in
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QTest::keySequence(memo, recall);
    // Recall in the memo brings back the first note's memo as it was accepted, since only the
    // topic was edited then.
    QCOMPARE(memo->toPlainText(), QStringLiteral("first memo"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    // Index 1 is the second note: its recalled topic was saved.
    QCOMPARE(stored(QStringLiteral("notes"))[1].topic, QStringLiteral("First note, edited"));
}

void NoteFormTest::aReminderDateThatIsNotADateIsRefused()
{
    const qint64 id = store(noteOf(QStringLiteral("Dated"), 82001));
    ProcedureWindow* form = openFormOn(id);
    QVERIFY(form);
    auto* reminder = control<QLineEdit>(form, "?SNO:REMINDERDATE");
    reminder->setFocus();
    QTRY_VERIFY(reminder->hasFocus());
    // A month of 13 cannot be a date, so leaving the field with Tab is refused.
    QTest::keyClicks(reminder, QStringLiteral("13/45/26"));
    QTest::keyClick(reminder, Qt::Key_Tab);
    QTRY_VERIFY(reminder->hasFocus()); // refused: the field keeps the focus
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    // Gives the OK click time to be handled before checking that the form is still running.
    QTest::qWait(50);
    QVERIFY(form->isRunning());
    QTRY_VERIFY(reminder->hasFocus()); // not the topic's, as after a failed save
    // Nothing was written: the stored reminder date is still 0.
    QCOMPARE(stored(QStringLiteral("notes")).front().reminderDate, DayCount(0));

    reminder->selectAll();
    // Selecting all makes the valid date replace the refused text, not follow it.
    QTest::keyClicks(reminder, QStringLiteral("1/2/27"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(stored(QStringLiteral("notes")).front().reminderDate, fromQDate(QDate(2027, 1, 2)));
}

void NoteFormTest::captionsControlsAndMenu()
{
    const qint64 id = store(noteOf(QStringLiteral("Looks"), 82001));
    ProcedureWindow* form = openFormOn(id);
    QVERIFY(form);
    QStringList bar;
    // Collects each menu bar action as objectName=text, so both the names and the mnemonics are
    // compared in order.
    for (QAction* action : control<QMenuBar>(form, "?MenuBar")->actions())
        bar << action->objectName() + u'=' + action->text();
    QCOMPARE(bar, (QStringList{QStringLiteral("?COPY=&Copy"), QStringLiteral("?PASTE=&Paste"),
                               QStringLiteral("?CUT=C&ut")}));
    QCOMPARE(control<QLineEdit>(form, "?SNO:TOPIC")->toolTip(),
             QStringLiteral("Topic max length is 60 characters"));
    QCOMPARE(control<QLineEdit>(form, "?SNO:TOPIC")->maxLength(), 60);
    QCOMPARE(control<QLineEdit>(form, "?SNO:EMAILADDRESS")->maxLength(), 50);
    QCOMPARE(control<QPushButton>(form, "?POPCALENDAR")->toolTip(),
             QStringLiteral("Pop-up calendar"));
    QCOMPARE(control<QPushButton>(form, "?BUTTON5")->text(), QStringLiteral("Send Mail"));
    QCOMPARE(control<QPushButton>(form, "?BUTTON6")->toolTip(),
             QStringLiteral("Starts default browser with this URL"));
    QCOMPARE(control<QCheckBox>(form, "?SNO:REMINDER")->text(),
             QStringLiteral("Archive This Record?"));
    QVERIFY(control<QPushButton>(form, "?OK")->isDefault());
    QVERIFY(!control<QPushButton>(form, "?HELP")->isVisible());
    QCOMPARE(control<QLabel>(form, "?SNO:NOTEDATE")->focusPolicy(), Qt::NoFocus);
    // Every prompt label must exist and be visible.
    for (const char* prompt :
         {"?SNO:TOPIC:PROMPT", "?STRING4", "?SNO:REMINDERDATE:PROMPT", "?SNO:MAINMEMO:PROMPT",
          "?SNO:EMAILADDRESS:PROMPT", "?SNO:URL:PROMPT"})
        QVERIFY2(control<QLabel>(form, prompt) && control<QLabel>(form, prompt)->isVisible(),
                 prompt);
    // Copy and Paste act on the focused control.
    auto* topic = control<QLineEdit>(form, "?SNO:TOPIC");
    topic->setFocus();
    QTRY_VERIFY(topic->hasFocus());
    topic->selectAll();
    // Triggers the menu's Copy action with the topic focused and selected; the clipboard must then
    // hold the topic.
    form->findChild<QAction*>(QStringLiteral("?COPY"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Looks"));
}

void NoteFormTest::theCalendarPicksTheReminderDate()
{
    const qint64 id = store(noteOf(QStringLiteral("No reminder yet"), 82001));
    ProcedureWindow* form = openFormOn(id);
    QVERIFY(form);
    auto* reminder = control<QLineEdit>(form, "?SNO:REMINDERDATE");
    // Clicks the calendar button and waits first for the PopupCalendar window to exist, then for
    // it to be exposed; nullptr if either wait times out.
    const auto openCalendar = [form]() -> ProcedureWindow* {
        QTest::mouseClick(control<QPushButton>(form, "?POPCALENDAR"), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return !windowsOf(QStringLiteral("PopupCalendar")).isEmpty(); }))
            return nullptr;
        ProcedureWindow* calendar = windowsOf(QStringLiteral("PopupCalendar")).front();
        return QTest::qWaitForWindowExposed(calendar) ? calendar : nullptr;
    };

    // Without a reminder date the calendar shows today's month; leaving it picks nothing, and
    // the note stays without a reminder date.
    ProcedureWindow* calendar = openCalendar();
    QVERIFY(calendar);
    // No reminder date, so the calendar opens on the month of kToday.
    QCOMPARE(calendar->windowTitle(), QStringLiteral("December 2026"));
    QTest::keyClick(calendar, Qt::Key_Escape);
    QTRY_VERIFY(windowsOf(QStringLiteral("PopupCalendar")).isEmpty());
    // A short wait so that any late write into the field would show before it is checked as still
    // empty.
    QTest::qWait(20);
    QCOMPARE(reminder->text(), QString());

    // A click on a day picks it, replacing what was typed.
    reminder->setText(QStringLiteral("12/24/26"));
    // With "12/24/26" typed, the calendar opens on December 2026.
    calendar = openCalendar();
    QVERIFY(calendar);
    QCOMPARE(calendar->windowTitle(), QStringLiteral("December 2026"));
    QTest::keyClick(calendar, Qt::Key_Right); // January 2027 starts on a Friday: the 8th is cell 13
    QCOMPARE(calendar->windowTitle(), QStringLiteral("January 2027"));
    QTest::mouseClick(calendar->findChild<QWidget*>(QStringLiteral("?REGION13")), Qt::LeftButton);
    QTRY_VERIFY(windowsOf(QStringLiteral("PopupCalendar")).isEmpty());
    // The picked day replaces the typed text and is shown with its year in full.
    QTRY_COMPARE(reminder->text(), dateEntryText(fromQDate(QDate(2027, 1, 8)))); // the year in full
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(stored(QStringLiteral("notes")).front().reminderDate, fromQDate(QDate(2027, 1, 8)));
}

// ---- mail and links ----

void NoteFormTest::mailLinks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("link");
    // clang-format off
    QTest::newRow("blank address and topic")
        << "" << "" << "mailto:?subject=";
    QTest::newRow("blanks inside the topic stay, encoded")
        << "ann@example.com" << "Lunch on Friday" << "mailto:ann@example.com?subject=Lunch%20on%20Friday";
    // Each of + & ? # = % and the blanks is percent-encoded, so none of them can end the address
    // or the subject early.
    QTest::newRow("characters that would change the link")
        << "a+b@example.com" << "Q&A? #3 = 50% off"
        << "mailto:a%2Bb@example.com?subject=Q%26A%3F%20%233%20%3D%2050%25%20off";
    // É is encoded as its two UTF-8 bytes.
    QTest::newRow("accented letters as UTF-8")
        << "e@example.com" << "Émile" << "mailto:e@example.com?subject=%C3%89mile";
    // clang-format on
}

void NoteFormTest::mailLinks()
{
    QFETCH(QString, address);
    QFETCH(QString, topic);
    QFETCH(QString, link);
    NoteRecord note;
    note.setEmailAddress(address);
    note.setTopic(topic);
    QCOMPARE(mailLink(note), link);
    // What the desktop is handed means the same: the subject reads as the topic.
    const QUrl url = documentUrl(mailLink(note));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), topic);
}

void NoteFormTest::whatTheDesktopIsHanded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("url");
    // Blank text opens an empty URL.
    QTest::newRow("nothing: an empty target") << "   " << QUrl();
    // Trailing blanks are dropped; the rest is taken as it stands.
    QTest::newRow("a web address as it stands")
        << "https://example.com/a?b=c  " << QUrl(QStringLiteral("https://example.com/a?b=c"));
    // An absolute path becomes a file URL, blank and all.
    QTest::newRow("a file path as that file")
        << "/tmp/notes folder/list.txt"
        << QUrl::fromLocalFile(QStringLiteral("/tmp/notes folder/list.txt"));
    // Text with no scheme is given http.
    QTest::newRow("an address without a scheme")
        << "example.com/page" << QUrl(QStringLiteral("http://example.com/page"));
    // 20 characters of prefix plus 280 letters make 300; the expected URL keeps only the first
    // documentTextLimit characters.
    const QString longText = QStringLiteral("https://example.com/") + QString(280, u'a');
    QTest::newRow("300 characters: the first 255")
        << longText << QUrl(longText.left(documentTextLimit));
}

void NoteFormTest::whatTheDesktopIsHanded()
{
    QFETCH(QString, text);
    QFETCH(QUrl, url);
    // openDocument must hand m_opener exactly one URL per call.
    openDocument(m_opener, text);
    QCOMPARE(m_opener.opened, QList<QUrl>{url});
}

void NoteFormTest::sendMailAndGoToUrl()
{
    NoteRecord note = noteOf(QStringLiteral("Trip"), 82001, QStringLiteral("Pack the tent"));
    note.setEmailAddress(u"friend@example.com");
    note.setUrl(u"/home/me/trip plan.txt");
    ProcedureWindow* form = openFormOn(store(note));
    QVERIFY(form);
    // Cleared first, so the check below sees only what Send Mail puts on the clipboard.
    QApplication::clipboard()->clear();
    QTest::mouseClick(control<QPushButton>(form, "?BUTTON5"), Qt::LeftButton);
    // Send Mail opens the mail link and shows one untitled notice with only an OK button.
    QTRY_COMPARE(m_opener.opened.size(), 1);
    QCOMPARE(m_presenter.shown().size(), size_t(1));
    QCOMPARE(m_presenter.shown().front().title, QString());
    QCOMPARE(m_presenter.shown().front().text,
             QStringLiteral("The clipboard will contain the body of the memo if you wish to "
                            "paste it into the email."));
    QCOMPARE(m_presenter.shown().front().buttons, std::vector<MessageButton>{MessageButton::Ok});
    QCOMPARE(m_opener.opened.front(),
             QUrl(QStringLiteral("mailto:friend@example.com?subject=Trip")));
    // The memo goes onto the clipboard as stored, with no trailing blanks.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Pack the tent")); // no padding blanks

    QTest::mouseClick(control<QPushButton>(form, "?BUTTON6"), Qt::LeftButton);
    // The URL button opens its link at once; it is checked right after the click, with no wait.
    QCOMPARE(m_opener.opened.size(), 2);
    QCOMPARE(m_opener.opened.back(), QUrl::fromLocalFile(QStringLiteral("/home/me/trip plan.txt")));
    QVERIFY(form->isRunning()); // nothing else happens
}

void NoteFormTest::theHotAreasOpenTheirLinksAtOnce()
{
    NoteRecord note = noteOf(QStringLiteral("Hot"), 82001);
    note.setEmailAddress(u"hot@example.com");
    note.setUrl(u"https://example.com/");
    ProcedureWindow* form = openFormOn(store(note));
    QVERIFY(form);
    QWidget* mailArea = form->findChild<QWidget*>(QStringLiteral("?HOTAREA1"));
    QWidget* urlArea = form->findChild<QWidget*>(QStringLiteral("?HOTAREA2"));
    QVERIFY(mailArea && urlArea);
    // Each hot area lies exactly over its button.
    QCOMPARE(mailArea->geometry(), control<QPushButton>(form, "?BUTTON5")->geometry());
    QCOMPARE(urlArea->geometry(), control<QPushButton>(form, "?BUTTON6")->geometry());
    QCOMPARE(mailArea->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(control<QPushButton>(form, "?BUTTON5")->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(mailArea, Qt::LeftButton);
    QTest::mouseClick(urlArea, Qt::LeftButton);
    // A click on a hot area opens the link directly. The mail link then carries no subject.
    QCOMPARE(m_opener.opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:hot@example.com")),
                                           QUrl(QStringLiteral("https://example.com/"))}));
    // Unlike Send Mail, the hot area shows no notice.
    QVERIFY(m_presenter.shown().empty()); // no notice, no clipboard
}

// ---- from the main window ----

void NoteFormTest::theMainWindowAddsChangesArchivesAndDeletesThroughTheForm()
{
    store(noteOf(QStringLiteral("Apple"), 82000));
    store(noteOf(QStringLiteral("Cherry"), 82000));
    // Wires the main window's note procedure to the same updateSNotes and services the other tests
    // use, so its Insert, Change and Delete buttons drive the real form.
    MainServices main;
    main.windows = services().windows;
    main.presenter = &m_presenter;
    const NoteFormServices form = services();
    main.procedures.updateNote = [form](Thread& thread, Request request, QPointer<QWidget> caller) {
        return updateSNotes(form, thread, request, caller);
    };
    TaskRunner<Response> mainRun(mainNotes(main, *m_thread, Request::None, nullptr));
    QTRY_VERIFY(!windowsOf(QStringLiteral("Main")).isEmpty());
    ProcedureWindow* window = windowsOf(QStringLiteral("Main")).front();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* list = window->findChild<ListView*>(QStringLiteral("?BROWSE:1"));
    // The topic of the list's current entry, or an empty string when there is none.
    const auto current = [list] {
        const store::Row* row = list->model()->currentEntry();
        return row ? row->record.text(NoteRecord::Topic) : QString();
    };
    const auto formWindow = []() -> ProcedureWindow* {
        const QList<ProcedureWindow*> forms = windowsOf(QStringLiteral("UpdateSNotes"));
        return forms.isEmpty() ? nullptr : forms.front();
    };

    // Add: the list lands on the new note.
    QTest::mouseClick(control<QPushButton>(window, "?INSERT"), Qt::LeftButton);
    QTRY_VERIFY(formWindow());
    // The form opened from the main window is modal to it.
    QCOMPARE(formWindow()->windowModality(), Qt::WindowModal);
    QTest::keyClicks(control<QLineEdit>(formWindow(), "?SNO:TOPIC"), QStringLiteral("Banana"));
    QTest::mouseClick(control<QPushButton>(formWindow(), "?OK"), Qt::LeftButton);
    QTRY_VERIFY(!formWindow());
    QTRY_COMPARE(current(), QStringLiteral("Banana"));

    // Change it.
    QTest::mouseClick(control<QPushButton>(window, "?CHANGE"), Qt::LeftButton);
    QTRY_VERIFY(formWindow());
    QTest::keyClicks(control<QPlainTextEdit>(formWindow(), "?SNO:MAINMEMO"),
                     QStringLiteral("yellow"));
    QTest::mouseClick(control<QPushButton>(formWindow(), "?OK"), Qt::LeftButton);
    QTRY_VERIFY(!formWindow());
    QTRY_COMPARE(current(), QStringLiteral("Banana"));

    // Archive Cherry.
    QTest::keyClick(list->rows(), Qt::Key_End);
    QCOMPARE(current(), QStringLiteral("Cherry"));
    QTest::mouseClick(control<QPushButton>(window, "?CHANGE"), Qt::LeftButton);
    QTRY_VERIFY(formWindow());
    tick(control<QCheckBox>(formWindow(), "?SNO:REMINDER"));
    QTest::mouseClick(control<QPushButton>(formWindow(), "?OK"), Qt::LeftButton);
    QTRY_VERIFY(!formWindow());
    // With Cherry gone to Arcnotes, Banana is the last row and becomes current.
    QTRY_COMPARE(current(), QStringLiteral("Banana")); // the last note now

    // Delete Apple: its neighbour takes its place.
    QTest::keyClick(list->rows(), Qt::Key_Home);
    m_presenter.answer(MessageButton::Yes);
    // Yes is queued before the key, because Delete on the list asks Confirm Delete and deletes
    // without showing the form.
    QTest::keyClick(list->rows(), Qt::Key_Delete);
    QTRY_COMPARE(current(), QStringLiteral("Banana"));
    QVERIFY(!formWindow());

    QList<StoredNote> notes = stored(QStringLiteral("notes"));
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.front().topic, QStringLiteral("Banana"));
    QCOMPARE(notes.front().memo, QStringLiteral("yellow"));
    QCOMPARE(notes.front().noteDate, fromQDate(kToday));
    QCOMPARE(notes.front().done, QStringLiteral("N"));
    const QList<StoredNote> archived = stored(QStringLiteral("Arcnotes"));
    QCOMPARE(archived.size(), 1);
    QCOMPARE(archived.front().topic, QStringLiteral("Cherry"));
    QCOMPARE(archived.front().reminder, QStringLiteral("Y"));
    // Ends the main window's procedure so its run can finish before the world is torn down.
    window->finish(Response::Cancelled);
    QTRY_VERIFY(mainRun.done());
}

// ---- dates, the memo's width, closing and failed updates ----

ProcedureWindow* NoteFormTest::openCalendar(ProcedureWindow* form)
{
    // The same steps as the calendar test's lambda, for the tests below.
    QTest::mouseClick(control<QPushButton>(form, "?POPCALENDAR"), Qt::LeftButton);
    if (!QTest::qWaitFor([] { return !windowsOf(QStringLiteral("PopupCalendar")).isEmpty(); }))
        return nullptr;
    ProcedureWindow* calendar = windowsOf(QStringLiteral("PopupCalendar")).front();
    return QTest::qWaitForWindowExposed(calendar) ? calendar : nullptr;
}

void NoteFormTest::farDatesKeepTheirCentury_data()
{
    QTest::addColumn<QDate>("had");       // the stored reminder date, none for none
    QTest::addColumn<QString>("typed");   // typed into the reminder date, nothing for nothing
    QTest::addColumn<QString>("caption"); // the calendar's, when it is opened
    QTest::addColumn<int>("pick");        // the day clicked in it
    QTest::addColumn<QDate>("expected");
    // A four-digit year typed without opening the calendar is stored as typed.
    QTest::newRow("typed 1/1/2050 is stored as typed") << QDate() << "1/1/2050"
                                                       << "" << 0 << QDate(2050, 1, 1);
    // The calendar opens on the typed month. Escape leaves the typed date in place.
    QTest::newRow("typed 12/15/2099 opens the calendar on December 2099")
        << QDate() << "12/15/2099"
        << "December 2099" << 0 << QDate(2099, 12, 15);
    // The calendar opens on the stored date's month, and a click on day 20 replaces it.
    QTest::newRow("2070 picked in the calendar is stored as picked")
        << QDate(2070, 3, 10) << ""
        << "March 2070" << 20 << QDate(2070, 3, 20);
}

void NoteFormTest::farDatesKeepTheirCentury()
{
    QFETCH(QDate, had);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    QFETCH(int, pick);
    QFETCH(QDate, expected);
    NoteRecord note = noteOf(QStringLiteral("Far ahead"), 82001);
    note.setReminderDate(fromQDate(had));
    ProcedureWindow* form = openFormOn(store(note));
    QVERIFY(form);
    auto* reminder = control<QLineEdit>(form, "?SNO:REMINDERDATE");
    if (!typed.isEmpty()) {
        reminder->setFocus();
        QTRY_VERIFY(reminder->hasFocus());
        QTest::keyClicks(reminder, typed);
    }
    if (!caption.isEmpty()) {
        ProcedureWindow* calendar = openCalendar(form);
        QVERIFY(calendar);
        QCOMPARE(calendar->windowTitle(), caption);
        if (pick == 0) {
            QTest::keyClick(calendar, Qt::Key_Escape);
        } else {
            const QDate first(expected.year(), expected.month(), 1);
            // Qt numbers Monday 1 to Sunday 7, so % 7 puts Sunday at 0. For January 2027, which
            // starts on a Friday, that gives 5 % 7 + 8 = 13 for the 8th.
            const int cell = first.dayOfWeek() % 7 + pick; // Sunday first
            QTest::mouseClick(calendar->findChild<QWidget*>(QStringLiteral("?REGION%1").arg(cell)),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(windowsOf(QStringLiteral("PopupCalendar")).isEmpty());
    }
    QTRY_COMPARE(reminder->text(), dateEntryText(fromQDate(expected))); // the year in full
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    QCOMPARE(toQDate(stored(QStringLiteral("notes")).front().reminderDate), expected);
}

void NoteFormTest::anUntouchedDateKeepsItsExactValue_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("memoEdited");
    // OK with nothing edited cancels, so the stored 2070 date is left alone.
    QTest::newRow("an imported 2070 note, OK untouched") << QDate(2070, 6, 1) << false;
    QTest::newRow("an imported 2070 note, only the memo edited") << QDate(2070, 6, 1) << true;
    // With only the memo edited, the note is written back, yet a date far from today, even 1850,
    // must come back unchanged.
    QTest::newRow("an imported 1850 note, only the memo edited") << QDate(1850, 3, 15) << true;
}

void NoteFormTest::anUntouchedDateKeepsItsExactValue()
{
    QFETCH(QDate, date);
    QFETCH(bool, memoEdited);
    NoteRecord note = noteOf(QStringLiteral("Imported"), 82001);
    note.setReminderDate(fromQDate(date));
    ProcedureWindow* form = openFormOn(store(note));
    QVERIFY(form);
    auto* reminder = control<QLineEdit>(form, "?SNO:REMINDERDATE");
    // The stored date is shown with its year in full before the field is touched.
    QCOMPARE(reminder->text(), dateEntryText(fromQDate(date)));
    // Through the field and out of it again, without typing.
    reminder->setFocus();
    QTRY_VERIFY(reminder->hasFocus());
    auto* memo = control<QPlainTextEdit>(form, "?SNO:MAINMEMO");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    if (memoEdited)
        QTest::keyClicks(memo, QStringLiteral("edited"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    // Without the memo edit the run is Cancelled; with it, it is Completed. Either way the
    // reminder date is stored as it was.
    QCOMPARE(m_run->result(), memoEdited ? Response::Completed : Response::Cancelled);
    QCOMPARE(toQDate(stored(QStringLiteral("notes")).front().reminderDate), date);
}

void NoteFormTest::theMemoStopsAtItsWidth_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");  // typed key by key
    QTest::addColumn<QString>("pasted"); // pasted in one go
    QTest::addColumn<QString>("after");
    const QString nearlyFull(5045, u'a');
    // 5045 letters leave room for 5 more, so only "bcdef" of the 9 typed keys go in: 5045 + 5 =
    // 5050.
    QTest::newRow("typing stops at 5050 characters") << nearlyFull << 5045 << "bcdefghij"
                                                     << "" << nearlyFull + QStringLiteral("bcdef");
    // A and B already take 2 characters, so 5048 of the 6000 pasted fit. B stays after them.
    QTest::newRow("a paste is cut where it goes in; the text after it stays")
        << "AB" << 1 << "" << QString(6000, u'x')
        << QStringLiteral("A") + QString(5048, u'x') + "B";
    // 5049 letters leave room for one character. Each emoji is a surrogate pair but counts as one,
    // so the first goes in whole and the second is dropped whole.
    QTest::newRow("a paste never splits a character")
        << QString(5049, u'a') << 5049 << "" << QStringLiteral("\U0001F600\U0001F600")
        << QString(5049, u'a') + QStringLiteral("\U0001F600");
}

void NoteFormTest::theMemoStopsAtItsWidth()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    ProcedureWindow* form = openFormOn(store(noteOf(QStringLiteral("Long"), 82001, before)));
    QVERIFY(form);
    auto* memo = control<QPlainTextEdit>(form, "?SNO:MAINMEMO");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QTextCursor at = memo->textCursor();
    // Puts the cursor where the row's paste or typing should start, counted in text positions.
    at.setPosition(cursor);
    memo->setTextCursor(at);
    if (!typed.isEmpty())
        QTest::keyClicks(memo, typed);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(memo, QKeySequence::Paste);
    }
    // Cut where the user sees it, and said so.
    QCOMPARE(memo->toPlainText(), after);
    // The status line must mention the 5050 limit when the text is cut.
    QVERIFY2(form->statusLine()->currentMessage().contains(QStringLiteral("5050")),
             qPrintable(form->statusLine()->currentMessage()));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(stored(QStringLiteral("notes")).front().memo, after);
}

void NoteFormTest::closingTakesTheFieldStillBeingTyped_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Esc in the reminder date") << false;
    QTest::newRow("the close box while in the reminder date") << true;
}

void NoteFormTest::closingTakesTheFieldStillBeingTyped()
{
    QFETCH(bool, closeBox);
    ProcedureWindow* form = openFormOn(store(noteOf(QStringLiteral("Dentist"), 82001)));
    QVERIFY(form);
    auto* reminder = control<QLineEdit>(form, "?SNO:REMINDERDATE");
    reminder->setFocus();
    QTRY_VERIFY(reminder->hasFocus());
    QTest::keyClicks(reminder, QStringLiteral("12/20/26"));
    // Yes answers the Save Record question that either way of closing raises.
    m_presenter.answer(MessageButton::Yes);
    if (closeBox)
        form->close();
    else
        QTest::keyClick(reminder, Qt::Key_Escape);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Save Record")});
    QCOMPARE(m_run->result(), Response::Completed);
    // The date still being typed in the focused field is saved, whether the form closes by Esc or
    // by the close box.
    QCOMPARE(toQDate(stored(QStringLiteral("notes")).front().reminderDate), QDate(2026, 12, 20));
}

void NoteFormTest::aFailedUpdateAsksToTryAgain_data()
{
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<QString>("memo"); // stored in the end
    QTest::addColumn<Response>("response");
    QTest::newRow("Yes tries again, and saves")
        << MessageButton::Yes << "edited" << Response::Completed;
    QTest::newRow("No closes without saving") << MessageButton::No << "" << Response::Cancelled;
    QTest::newRow("Cancel stays in the form; OK then saves")
        << MessageButton::Cancel << "edited" << Response::Completed;
}

void NoteFormTest::aFailedUpdateAsksToTryAgain()
{
    QFETCH(MessageButton, answer);
    QFETCH(QString, memo);
    QFETCH(Response, response);
    ProcedureWindow* form = openFormOn(store(noteOf(QStringLiteral("Busy disk"), 82001)));
    QVERIFY(form);
    QTest::keyClicks(control<QPlainTextEdit>(form, "?SNO:MAINMEMO"), QStringLiteral("edited"));
    // Two answers are queued: Ok for the "Record was not updated" box, then the row's answer to
    // the retry question.
    m_presenter.answer(MessageButton::Ok);
    m_presenter.answer(answer);
    {
        // Every update fails only within this block, until both boxes have been shown.
        const store::ScopedFault busy(
            store::Operation::Update,
            store::StoreError::fileSystem(5, QStringLiteral("I/O error")));
        QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
        QTRY_COMPARE(m_presenter.shown().size(), size_t(2));
    }
    QCOMPARE(m_presenter.titles(), (QStringList{QStringLiteral("Record was not updated"),
                                                QStringLiteral("Record Update Error")}));
    const MessageBoxSpec& asked = m_presenter.shown().back();
    QCOMPARE(asked.text, QStringLiteral("An error was experienced changing this record. Do you "
                                        "want to try to save again?"));
    QCOMPARE(asked.buttons, (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No,
                                                        MessageButton::Cancel}));
    QCOMPARE(asked.defaultButton, MessageButton::Cancel);
    if (answer == MessageButton::Cancel) {
        // Cancel returns the focus to the topic and keeps the form. A second OK, after the fault
        // has ended, saves the edit.
        QTRY_VERIFY(control<QLineEdit>(form, "?SNO:TOPIC")->hasFocus());
        QVERIFY(form->isRunning());
        QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    }
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), response);
    // With No, the memo is still the empty one the note was stored with.
    QCOMPARE(stored(QStringLiteral("notes")).front().memo, memo);
}

// The ruled paper's margin runs left of every prompt and check box, never through one.
void NoteFormTest::theMarginCrossesNoLabel()
{
    ProcedureWindow* form = openFormOn(store(noteOf(QStringLiteral("Paper"), 82001)));
    QVERIFY(form);
    const QImage paper = form->body()->grab().toImage();
    // The grab is in device pixels, so widget rectangles are scaled by the image-to-widget width
    // ratio, which is 2 on a display at double density.
    const qreal scale = paper.width() / qreal(form->body()->width());
    // Only direct children that are visible labels or check boxes are checked.
    for (QWidget* child : form->body()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() ||
            !(qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child)))
            continue;
        const QRect area(child->geometry().topLeft() * scale, child->geometry().size() * scale);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = paper.pixelColor(x, y);
                // Any pixel whose red exceeds its green by 25 or more fails the test and names the
                // control and the pixel.
                QVERIFY2(
                    pixel.red() - pixel.green() < 25,
                    qPrintable(child->objectName() + QStringLiteral(" at %1,%2").arg(x).arg(y)));
            }
        }
    }
}

void NoteFormTest::theHelpSaysWhatDeleteAndNotesOnlyDo()
{
    QFile help(QStringLiteral(QLY_HELP_FOLDER "/notes.hlp"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(help.readAll());
    const auto topic = [&text](const QString& keyword) {
        // Finds the anchor name="keyword" in the help file. A missing anchor gives an empty
        // string, so the contains checks below fail.
        const qsizetype start = text.indexOf(QStringLiteral("name=\"%1\"").arg(keyword));
        // A topic runs from its anchor to the next "<h2>". If there is none, indexOf returns -1,
        // the length goes negative, and mid returns the rest of the file.
        return start < 0 ? QString() : text.mid(start, text.indexOf(u"<h2>", start) - start);
    };
    // Delete asks and deletes; the form never shows.
    const QString remove = topic(QStringLiteral("Delete"));
    QVERIFY(remove.contains(QStringLiteral("Confirm Delete")));
    QVERIFY(!remove.contains(QStringLiteral("note form")));
    // Notes Only is ordered by the archive mark before the topic, and typing moves within it.
    const QString notesOnly = topic(QStringLiteral("Notes Only"));
    QVERIFY(notesOnly.contains(QStringLiteral("Archive This Record?")));
}

int runNoteFormTests(int argc, char** argv)
{
    // qExec returns the number of failed test functions, which main adds to the other suites'
    // counts.
    NoteFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_note_form.moc"
