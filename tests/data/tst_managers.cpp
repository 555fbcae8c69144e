// The notes and Arcnotes managers through the real store: the open sequence and its messages,
// priming, changes with their confirmations and failures, and the archive move (the note keeps
// its UID).

#include "data/note_managers.h"
#include "data/note_tables.h"
#include "errors/builtin_messages.h"
#include "store/data_file.h"
#include "store/faults.h"
#include "store/row_identity.h"
#include "support/foreign_lock.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/temp_workdir.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::store;
using namespace qly::test;

namespace {

// Returns the UID stored for the given row, or a fixed placeholder text when the lookup fails, so
// callers only ever compare plain strings and never handle a Result.
QString uidIn(TableInstance& table, qint64 row)
{
    Result<QString> uid = rows::uidOf(*table.file(), table.def(), row);
    return uid ? uid.value() : QStringLiteral("(no UID)");
}

} // namespace

// Each slot starts from the state init builds: a fresh work directory, an empty presenter, an
// error manager whose exits are only recorded, one thread, and the note managers with only the
// notes relation opened.
class ManagersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void referencesLiveOnlyBetweenSetUpAndTeardown();
    void firstStartCreatesTheFileWithoutAMessage();
    void aNewNoteIsPrimedNotDone();
    void aSecondInstanceWorksReadOnly();
    void aRefusedReadOnlyOpenEndsTheProgram();
    void openFailures_data();
    void openFailures();
    void aMissingKeyIsRebuiltAfterInvalidKey();
    void usingATableBeforeOpeningItIsAFault();
    void updateFailures_data();
    void updateFailures();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void aFailedDeleteCanBeRetried_data();
    void aFailedDeleteCanBeRetried();
    void aReadOnlyCopyNeverCreatesTheArchive();
    void aReadOnlyDataFileShowsAccessDeniedAndRunsReadOnly();
    void readingFailuresAreReportedButEndOfTableIsNot();
    void archiveMove_data();
    void archiveMove();

private:
    // Drives a manager coroutine to completion by spinning the Qt event loop through qWaitFor for
    // up to 5000 ms. qFatal stops the whole run on a timeout, so a hung operation cannot leave the
    // next slots working on half-finished manager state.
    template <class T> T run(QCoro::Task<T> task)
    {
        TaskRunner<T> runner(std::move(task));
        if (!QTest::qWaitFor([&] { return runner.done(); }, 5000))
            qFatal("a manager operation never finished");
        return runner.result();
    }
    // Dereferences the global manager reference. It is only valid between setUpNoteManagers and
    // tearDownNoteManagers.
    TableManager& notes() { return *noteManagers().notes; }
    // The notes record buffer for the test thread. Fields set here are what insert and update
    // write, and next reads into it, as the read-back of "kept" shows.
    NoteRecord& note() { return notesBuffer(*m_thread); }
    qint64 addNote(const QString& topic);
    qint64 rowsIn(const char* table);

    // Reset last in cleanup, after every manager and the error manager that could still touch the
    // data file inside it.
    std::unique_ptr<TempWorkdir> m_dir;
    // The scripted presenter records each shown message (title, text, buttons, default button). It
    // hands out queued answers in the order they were queued, as the two-answer delete retry
    // relies on.
    ScriptedPresenter m_presenter;
    std::unique_ptr<ErrorManager> m_errors;
    std::unique_ptr<Thread> m_thread;
    // Exit codes passed to the error manager's exit callback. Recording them instead of ending the
    // process lets "ends the program" cases be checked with m_exits.size() == 1.
    std::vector<int> m_exits;
};

// The order matters here. The presenter and exits are cleared before the error manager that uses
// them is built. The built-in messages are loaded so titles and texts resolve. The thread exists
// before the notes relation is opened on it. The archive is deliberately left unopened, which
// usingATableBeforeOpeningItIsAFault depends on.
void ManagersTest::init()
{
    m_dir = std::make_unique<TempWorkdir>();
    m_presenter.clear();
    m_exits.clear();
    m_errors =
        std::make_unique<ErrorManager>(m_presenter, [this](int code) { m_exits.push_back(code); });
    m_errors->addRows(builtinMessages());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    setUpNoteManagers(*m_errors);
    noteManagers().notesRelation->open(*m_thread);
}

// Faults are disarmed first so teardown cannot hit a fault a test left armed. The thread goes
// before the managers, and the error manager only after the managers that were set up with it.
void ManagersTest::cleanup()
{
    Faults::disarmAll();
    m_thread.reset();
    tearDownNoteManagers();
    m_errors.reset();
    m_dir.reset();
}

// Primes first so the buffer starts from fresh defaults rather than a previous note. Any failure
// returns 0; tests treat a result above 0 as success, and that value is the row the notes instance
// is positioned on after the insert.
qint64 ManagersTest::addNote(const QString& topic)
{
    if (!run(notes().primeRecord(*m_thread)))
        return 0;
    note().setTopic(topic);
    if (!run(notes().insert(*m_thread)))
        return 0;
    return notes().instance(*m_thread).currentRow();
}

// Counts rows straight through SQLite, bypassing the managers and any armed fault, and opens the
// file read-only. The result stays -1 when prepare or step fails, as for a table that does not
// exist; aReadOnlyCopyNeverCreatesTheArchive uses that to prove Arcnotes was never created.
qint64 ManagersTest::rowsIn(const char* table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2("QLY.db", &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    qint64 count = -1;
    if (sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM ") + table).constData(), -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// Teardown mirrors cleanup (thread first) and must null all four references. Setting up again
// afterwards gives cleanup's own tearDownNoteManagers live managers to remove.
void ManagersTest::referencesLiveOnlyBetweenSetUpAndTeardown()
{
    QVERIFY(noteManagers().notes && noteManagers().archive && noteManagers().notesRelation &&
            noteManagers().archiveRelation);
    QCOMPARE(noteManagers().notes->name(), QStringLiteral("QLY\\!notes"));
    QCOMPARE(noteManagers().archive->name(), QStringLiteral("qly\\!Arcnotes"));
    QCOMPARE(&noteManagers().notesRelation->table(), noteManagers().notes);
    m_thread.reset();
    tearDownNoteManagers();
    QVERIFY(!noteManagers().notes && !noteManagers().archive && !noteManagers().notesRelation &&
            !noteManagers().archiveRelation);
    setUpNoteManagers(*m_errors); // for cleanup
}

// Creating the data file on first use is silent. Using the archive then yields an Arcnotes table
// with 0 rows, not a missing table, which would count -1.
void ManagersTest::firstStartCreatesTheFileWithoutAMessage()
{
    QVERIFY(!QFileInfo::exists(QStringLiteral("QLY.db")));
    QVERIFY(addNote(QStringLiteral("first")) > 0);
    QVERIFY(QFileInfo::exists(QStringLiteral("QLY.db")));
    noteManagers().archiveRelation->open(*m_thread);
    QVERIFY(run(noteManagers().archive->use(*m_thread)));
    QCOMPARE(rowsIn("Arcnotes"), qint64{0});
    QVERIFY(m_presenter.shown().empty());
}

// Fills the buffer with leftovers first so the checks prove primeRecord overwrites every field:
// done becomes "N", texts become empty, and dates become 0.
void ManagersTest::aNewNoteIsPrimedNotDone()
{
    QVERIFY(run(notes().use(*m_thread)));
    note().setTopic(u"left over");
    note().setReminder(u"Y");
    note().setReminderDate(100);
    note().setNoteDate(100);
    QVERIFY(run(notes().primeRecord(*m_thread)));
    QCOMPARE(note().done(), QStringLiteral("N"));
    QCOMPARE(note().reminder(), QString());
    QCOMPARE(note().topic(), QString());
    QCOMPARE(note().noteDate(), 0);
    QCOMPARE(note().reminderDate(), 0);
}

// ForeignWriteLock plays a second instance holding the write lock. Opening then falls back to
// read-only with one "Access Denied" message, yet use succeeds and existing notes can be read.
// Saving is refused with error 5 in the text, the program keeps running, and the table still holds
// its 1 row.
void ManagersTest::aSecondInstanceWorksReadOnly()
{
    QVERIFY(addNote(QStringLiteral("kept")) > 0);
    notes().close(*m_thread);
    ForeignWriteLock first(m_dir->filePath(QStringLiteral("QLY.db")));
    QVERIFY(first.held());

    notes().open(*m_thread);
    QVERIFY(run(notes().use(*m_thread)));
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Access Denied")});
    QCOMPARE(m_presenter.shown()[0].text,
             QStringLiteral("Could not get write access to QLY\\!notes so trying read-only."));
    notes().instance(*m_thread).setOrder(SnoMainKey);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::Record);
    QCOMPARE(note().topic(), QStringLiteral("kept"));

    // A save there is refused with the reason, and nothing is lost.
    QCOMPARE(addNote(QStringLiteral("new")), qint64{0});
    QCOMPARE(m_presenter.titles().back(), QStringLiteral("Record Insert Error"));
    QVERIFY2(m_presenter.shown().back().text.contains(QStringLiteral("Error: Access Denied (5).")),
             qPrintable(m_presenter.shown().back().text));
    QVERIFY(m_exits.empty());
    QCOMPARE(rowsIn("notes"), qint64{1});
}

void ManagersTest::aRefusedReadOnlyOpenEndsTheProgram()
{
    // With Open itself failing with AccessDenied, the read-only fallback also fails. Three
    // messages follow in order: the fallback notice, the open failure, then Halt, with exactly one
    // recorded exit.
    ScopedFault refused(Operation::Open, StoreError::of(AccessDenied), 0);
    QVERIFY(!run(notes().use(*m_thread)));
    QCOMPARE(m_presenter.titles(),
             (QStringList{QStringLiteral("Access Denied"), QStringLiteral("File Access Error"),
                          QStringLiteral("Halt")}));
    QCOMPARE(m_presenter.shown()[1].text,
             QStringLiteral("File QLY\\!notes could not be opened.  Error: Access Denied (5).  "
                            "Press OK to end this application"));
    QCOMPARE(m_exits.size(), size_t{1});
}

// Each situation must end in its own title followed by Halt. The title column is compared against
// the second-to-last message shown.
void ManagersTest::openFailures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("title");
    QTest::newRow("creating the missing file fails") << "create"
                                                     << "File Creation Error";
    QTest::newRow("the data file is not a database") << "garbage"
                                                     << "File Access Error";
    QTest::newRow("rebuilding a missing key fails") << "rebuild"
                                                    << "Key was not built";
}

void ManagersTest::openFailures()
{
    QFETCH(QString, situation);
    QFETCH(QString, title);
    // The file's exact bytes are checked again after the failed open to prove the manager never
    // overwrote or recreated a file that is not a database.
    const QByteArray garbage("not a database, just a letter\n");
    std::optional<ScopedFault> fault;
    if (situation == QLatin1String("create")) {
        fault.emplace(Operation::Create,
                      StoreError::fileSystem(30, QStringLiteral("Read-only file system")));
    } else if (situation == QLatin1String("garbage")) {
        QFile file(QStringLiteral("QLY.db"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    } else {
        QVERIFY(addNote(QStringLiteral("x")) > 0);
        notes().close(*m_thread);
        sqlite3* db = nullptr;
        sqlite3_open("QLY.db", &db);
        QCOMPARE(sqlite3_exec(db, "DROP INDEX notes_SNOT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        notes().open(*m_thread);
        fault.emplace(Operation::RebuildKeys,
                      StoreError::fileSystem(28, QStringLiteral("No space left on device")));
    }
    QVERIFY(!run(notes().use(*m_thread)));
    // Only the last two messages are checked, because earlier notices such as a missing-key
    // message may come first. The failure message must end with the halt prompt, and exactly one
    // exit is recorded.
    QCOMPARE(m_presenter.titles().mid(m_presenter.titles().size() - 2),
             (QStringList{title, QStringLiteral("Halt")}));
    QVERIFY(m_presenter.shown()[m_presenter.shown().size() - 2].text.endsWith(
        QStringLiteral("  Press OK to end this application")));
    QCOMPARE(m_exits.size(), size_t{1});
    if (situation == QLatin1String("garbage")) {
        QFile file(QStringLiteral("QLY.db"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }
}

// Dropping notes_MAINKEY is not fatal. use shows a single "Invalid Key" notice, rebuilds the key,
// and reading in SnoMainKey order finds the stored note again.
void ManagersTest::aMissingKeyIsRebuiltAfterInvalidKey()
{
    QVERIFY(addNote(QStringLiteral("x")) > 0);
    notes().close(*m_thread);
    sqlite3* db = nullptr;
    sqlite3_open("QLY.db", &db);
    QCOMPARE(sqlite3_exec(db, "DROP INDEX notes_MAINKEY", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    notes().open(*m_thread);
    QVERIFY(run(notes().use(*m_thread)));
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Invalid Key")});
    QCOMPARE(m_presenter.shown()[0].text,
             QStringLiteral("QLY\\!notes key file is invalid. Key must be rebuilt."));
    notes().instance(*m_thread).setOrder(SnoMainKey);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::Record);
}

// The archive relation is never opened in init, so use on it is a usage fault: "File Usage Error"
// then Halt, with one exit.
void ManagersTest::usingATableBeforeOpeningItIsAFault()
{
    QVERIFY(!run(noteManagers().archive->use(*m_thread)));
    QCOMPARE(m_presenter.titles(),
             (QStringList{QStringLiteral("File Usage Error"), QStringLiteral("Halt")}));
    QCOMPARE(m_exits.size(), size_t{1});
}

// Begin, Update and Commit failures are each reported once. A failed Begin reads "Transaction
// cancelled"; the other two read "Record was not updated".
void ManagersTest::updateFailures_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("title");
    QTest::newRow("the transaction cannot start")
        << int(Operation::Begin) << "Transaction cancelled";
    QTest::newRow("writing fails") << int(Operation::Update) << "Record was not updated";
    QTest::newRow("the commit fails") << int(Operation::Commit) << "Record was not updated";
}

void ManagersTest::updateFailures()
{
    QFETCH(int, operation);
    QFETCH(QString, title);
    QVERIFY(addNote(QStringLiteral("before")) > 0);
    note().setTopic(u"after");
    {
        // The fault lives only inside this block, so it is disarmed before the retry below.
        ScopedFault fault(static_cast<Operation>(operation), StoreError::of(RecordIsAlreadyHeld));
        // The message must name error 43 and the table, and must not end the program.
        QVERIFY(!run(noteManagers().notesRelation->update(*m_thread)));
    }
    QCOMPARE(m_presenter.titles(), QStringList{title});
    QVERIFY(m_presenter.shown()[0].text.contains(QStringLiteral("Record Is Already Held (43)")));
    QVERIFY(m_presenter.shown()[0].text.contains(QStringLiteral("QLY\\!notes")));
    QVERIFY(m_exits.empty());
    // Nothing was written, and the next try works.
    notes().instance(*m_thread).setOrder(SnoMainKey);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::Record);
    QCOMPARE(note().topic(), QStringLiteral("before"));
    note().setTopic(u"after");
    QVERIFY(run(noteManagers().notesRelation->update(*m_thread)));
}

// Confirm::Yes shows "Confirm Delete" with Yes as the default button. Answering No keeps the 1
// row; answering Yes removes it.
void ManagersTest::deleteAsksFirst_data()
{
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<qint64>("left");
    QTest::newRow("No keeps the note") << MessageButton::No << qint64{1};
    QTest::newRow("Yes deletes it") << MessageButton::Yes << qint64{0};
}

void ManagersTest::deleteAsksFirst()
{
    QFETCH(MessageButton, answer);
    QFETCH(qint64, left);
    QVERIFY(addNote(QStringLiteral("doomed")) > 0);
    // The archive is opened and checked for 0 rows so the test also proves a plain delete never
    // copies the note into Arcnotes.
    noteManagers().archiveRelation->open(*m_thread);
    QVERIFY(run(noteManagers().archive->use(*m_thread)));
    m_presenter.answer(answer);
    QCOMPARE(run(noteManagers().notesRelation->remove(*m_thread, Confirm::Yes)), left == 0);
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Confirm Delete")});
    QCOMPARE(m_presenter.shown()[0].defaultButton, MessageButton::Yes);
    QCOMPARE(rowsIn("notes"), left);
    QCOMPARE(rowsIn("Arcnotes"), qint64{0});
}

// Confirm::No skips the confirmation, so the messages come only from the failing Delete or Commit.
void ManagersTest::aFailedDeleteCanBeRetried_data()
{
    QTest::addColumn<MessageButton>("retry");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<int>("failing");
    QTest::newRow("Yes tries again and deletes")
        << MessageButton::Yes << qint64{0} << int(Operation::Delete);
    QTest::newRow("No keeps the note") << MessageButton::No << qint64{1} << int(Operation::Delete);
    QTest::newRow("after a failed commit Yes tries again and deletes")
        << MessageButton::Yes << qint64{0} << int(Operation::Commit);
}

void ManagersTest::aFailedDeleteCanBeRetried()
{
    QFETCH(MessageButton, retry);
    QFETCH(qint64, left);
    QFETCH(int, failing);
    QVERIFY(addNote(QStringLiteral("stubborn")) > 0);
    // The fault fires on the first attempt. That a Yes retry then deletes the row shows it does
    // not fire again on that retry.
    ScopedFault fault(static_cast<Operation>(failing), StoreError::of(RecordIsAlreadyHeld), 1);
    // Two answers are queued in order: Ok for "Record was not deleted", then the retry choice for
    // "Record Delete Error", which must offer exactly Yes and No.
    m_presenter.answer(MessageButton::Ok);
    m_presenter.answer(retry);
    QCOMPARE(run(noteManagers().notesRelation->remove(*m_thread, Confirm::No)), left == 0);
    QCOMPARE(m_presenter.titles(), (QStringList{QStringLiteral("Record was not deleted"),
                                                QStringLiteral("Record Delete Error")}));
    QCOMPARE(m_presenter.shown()[1].buttons,
             (std::vector<MessageButton>{MessageButton::Yes, MessageButton::No}));
    QCOMPARE(rowsIn("notes"), left);
}

// Stored notes exist but Arcnotes does not yet. Under the foreign write lock the notes table opens
// read-only.
void ManagersTest::aReadOnlyCopyNeverCreatesTheArchive()
{
    QVERIFY(addNote(QStringLiteral("kept")) > 0); // a data file without Arcnotes yet
    notes().close(*m_thread);
    ForeignWriteLock first(m_dir->filePath(QStringLiteral("QLY.db")));
    QVERIFY(first.held());
    notes().open(*m_thread);
    QVERIFY(run(notes().use(*m_thread)));
    QCOMPARE(notes().instance(*m_thread).access(), Access::ReadOnly);

    // Ticking "Archive This Record?" on a new note: refused, not fatal, nothing created.
    QVERIFY(run(notes().primeRecord(*m_thread)));
    note().setTopic(u"typed in the second copy");
    // Moving a new note here fails with AccessDenied. It is not fatal, never tries to create the
    // archive file, and leaves the typed topic in the buffer.
    const ArchiveMoveOutcome outcome = run(moveToArchive(*m_thread, NoteOrigin::New));
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.error.code, int(AccessDenied));
    QVERIFY(m_exits.empty());
    QVERIFY2(!m_presenter.titles().contains(QStringLiteral("File Creation Error")),
             qPrintable(m_presenter.titles().join(u',')));
    QCOMPARE(note().topic(), QStringLiteral("typed in the second copy")); // still in the form
    // -1 means the Arcnotes table still does not exist.
    QCOMPARE(rowsIn("Arcnotes"), qint64{-1});

    // The missing archive reads as empty there.
    TableManager& archive = *noteManagers().archive;
    // Opening and using the missing archive from the read-only copy succeeds. It reads as an empty
    // table, stays read-only, and still creates nothing.
    archive.open(*m_thread);
    QVERIFY(run(archive.use(*m_thread)));
    archive.instance(*m_thread).setOrder(ArcSnot);
    QCOMPARE(run(archive.next(*m_thread)), ReadOutcome::EndOfTable);
    QCOMPARE(archive.instance(*m_thread).access(), Access::ReadOnly);
    QVERIFY(m_exits.empty());
    QCOMPARE(rowsIn("Arcnotes"), qint64{-1});
}

void ManagersTest::aReadOnlyDataFileShowsAccessDeniedAndRunsReadOnly()
{
    QVERIFY(addNote(QStringLiteral("kept")) > 0);
    notes().close(*m_thread);
    const QString path = m_dir->filePath(QStringLiteral("QLY.db"));
    // Making the file owner-read-only gives the same "Access Denied" fallback as a foreign lock.
    // The note can be read but not updated, nothing exits, and the instance keeps its current row.
    // Write permission is restored at the end.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    m_presenter.clear();
    notes().open(*m_thread);
    QVERIFY(run(notes().use(*m_thread)));
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Access Denied")});
    QCOMPARE(notes().instance(*m_thread).access(), Access::ReadOnly);
    notes().instance(*m_thread).setOrder(SnoMainKey);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::Record);
    note().setMainMemo(u"changed");
    QVERIFY(!run(noteManagers().notesRelation->update(*m_thread)));
    QVERIFY(m_exits.empty());
    QCOMPARE(notes().instance(*m_thread).currentRow() > 0, true);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

// Reading past the last note returns EndOfTable without any message. Only a real read failure is
// reported.
void ManagersTest::readingFailuresAreReportedButEndOfTableIsNot()
{
    QVERIFY(addNote(QStringLiteral("only")) > 0);
    store::TableInstance& table = notes().instance(*m_thread);
    table.setOrder(SnoMainKey);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::Record);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::EndOfTable);
    QVERIFY(m_presenter.shown().empty());
    ScopedFault fault(Operation::Read,
                      StoreError::fileSystem(5, QStringLiteral("Input/output error")));
    // The order is set again before the faulted read so the read starts from the beginning rather
    // than past the end. The failure returns Failed and shows one "Record Retrieval Error"
    // carrying the system text and code.
    table.setOrder(SnoMainKey);
    QCOMPARE(run(notes().next(*m_thread)), ReadOutcome::Failed);
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Record Retrieval Error")});
    QCOMPARE(m_presenter.shown()[0].text,
             QStringLiteral("Error: (Input/output error (5)) attempting to access a record from "
                            "the QLY\\!notes file.  Returning to previous window."));
}

// origin picks a stored or a new note; failing is the Operation to break, or -1 for none. Two
// notes are stored first, so a stored move leaves 1 in notes and a new-note move leaves 2.
void ManagersTest::archiveMove_data()
{
    QTest::addColumn<int>("origin");
    QTest::addColumn<int>("failing"); // -1 none
    QTest::addColumn<qint64>("notesLeft");
    QTest::addColumn<qint64>("archived");
    QTest::newRow("a stored note moves") << int(NoteOrigin::Stored) << -1 << qint64{1} << qint64{1};
    QTest::newRow("a new note goes to the archive only")
        << int(NoteOrigin::New) << -1 << qint64{2} << qint64{1};
    QTest::newRow("a failed archive add changes neither table")
        << int(NoteOrigin::Stored) << int(Operation::Insert) << qint64{2} << qint64{0};
    QTest::newRow("a failed removal changes neither table")
        << int(NoteOrigin::Stored) << int(Operation::Delete) << qint64{2} << qint64{0};
    QTest::newRow("a failed commit changes neither table")
        << int(NoteOrigin::Stored) << int(Operation::Commit) << qint64{2} << qint64{0};
}

void ManagersTest::archiveMove()
{
    QFETCH(int, origin);
    QFETCH(int, failing);
    QFETCH(qint64, notesLeft);
    QFETCH(qint64, archived);
    // The second note is stored and then edited in the buffer without an update. moved snapshots
    // those edits, and the archived copy must match them field for field.
    QVERIFY(addNote(QStringLiteral("stays")) > 0);
    QVERIFY(addNote(QStringLiteral("Dentist")) > 0);
    note().setReminder(u"Y");
    note().setNoteDate(fromQDate(QDate(2026, 12, 1)));
    note().setReminderDate(fromQDate(QDate(2026, 12, 14)));
    note().setMainMemo(u"Tuesday 9:30, bring the form");
    note().setUrl(u"https://example.org");
    note().setEmailAddress(u"desk@example.org");
    const NoteRecord moved = note();
    store::TableInstance& notesTable = noteManagers().notes->instance(*m_thread);
    const qint64 row = notesTable.currentRow();
    const QString uid = uidIn(notesTable, row);
    QVERIFY(!uid.isEmpty());
    TableManager& archive = *noteManagers().archive;
    archive.open(*m_thread);
    // The archive is created before any fault is armed, so an Insert or Commit fault hits the move
    // itself and not the table creation.
    QVERIFY(run(archive.use(*m_thread))); // created before any fault is armed

    std::optional<ScopedFault> fault;
    if (failing >= 0)
        fault.emplace(static_cast<Operation>(failing),
                      StoreError::fileSystem(28, QStringLiteral("No space left on device")));
    const ArchiveMoveOutcome outcome =
        run(moveToArchive(*m_thread, static_cast<NoteOrigin>(origin)));
    // A move reports success only when nothing failed, and it never shows messages itself. Each
    // failure leaves both tables exactly as before (2 and 0), so the move is all or nothing.
    QCOMPARE(outcome.ok(), failing < 0);
    QVERIFY(m_presenter.shown().empty()); // the note form reports, not the move
    // The fault is disarmed before counting and before the update below, which must succeed.
    fault.reset();
    QCOMPARE(rowsIn("notes"), notesLeft);
    QCOMPARE(rowsIn("Arcnotes"), archived);
    // After a failed move the notes instance still points at the same row. Updating it succeeds
    // silently and the row keeps its UID.
    if (archived == 0) {
        // The form may still save the note where it is (Ignore): the instance still names it.
        note().setMainMemo(u"kept after all");
        QVERIFY(run(noteManagers().notesRelation->update(*m_thread)));
        QVERIFY(m_presenter.shown().empty());
        QCOMPARE(rowsIn("notes"), notesLeft);
        QCOMPARE(uidIn(notesTable, row), uid);
        return;
    }
    archive.instance(*m_thread).setOrder(ArcSnot);
    QCOMPARE(run(archive.next(*m_thread)), ReadOutcome::Record);
    // A stored note is the same note in the archive; a new one is a note of its own.
    const QString archivedUid =
        uidIn(archive.instance(*m_thread), archive.instance(*m_thread).currentRow());
    // A stored note keeps its UID in the archive. A new note gets a different one, and the stored
    // note at row keeps its own.
    QCOMPARE(archivedUid == uid, origin == int(NoteOrigin::Stored));
    if (origin == int(NoteOrigin::New))
        QCOMPARE(uidIn(notesTable, row), uid);
    // The archive buffer is copied into a notes-layout record by field name, so the comparison
    // with the snapshot covers every field the two layouts share.
    NoteRecord copy(NoteRecord::notesLayout());
    copy.copyFieldsByName(archiveBuffer(*m_thread));
    QVERIFY(copy.sameValues(moved));
}

#include "tst_managers.moc"

// Runs every slot of ManagersTest through QTest::qExec and returns its result, which is 0 when all
// tests pass.
int runManagersTests(int argc, char** argv)
{
    ManagersTest test;
    return QTest::qExec(&test, argc, argv);
}
