// The data tool and the search index, through the real quillary-data: check finds every damage
// to the index and says how to mend it, repair builds it again (refused while Quillary holds the
// file, whatever name the file is reached by), an import tells a build that failed, and a tool
// kept waiting by a busy file says who holds it and when to try again.

#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_transfer.h"
#include "store/connection_setup.h"
#include "store/data_file.h"
#include "store/faults.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "support/foreign_lock.h"
#include "support/temp_workdir.h"

#include <csignal>
#include <functional>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace qly;
using namespace qly::store;

namespace {

// What one run of quillary-data left behind: its exit status, and all it wrote to standard output
// and standard error, decoded as UTF-8.
struct ToolRun
{
    int status = -1; // -1: it did not end normally
    QString out;
    QString err;
};

// Runs quillary-data in folder; childSetup runs in the child before it starts.
ToolRun runTool(const QStringList& args, const QString& folder,
                std::function<void()> childSetup = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // The modifier runs in the forked child before the tool's program starts, so any limit or
    // signal setting made there binds only the tool and never this test process.
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(QStringLiteral(QUILLARY_DATA_TOOL), args);
    // Waits at most 60 seconds. The wait's result is not checked, so status and output are read as
    // the process stands afterwards.
    process.waitForFinished(60000);
    ToolRun run;
    // A tool ended by a signal gets -1 rather than an exit code. A test expecting 0, 1, 2 or 3
    // then fails on a crash instead of reading a stray value.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Hashes the whole file with SHA-256, so a test can show that a command changed no byte of the
// data file. A file that cannot be opened gives an empty array.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A raw connection to the data file, as the sqlite3 shell would have it (none of Quillary's
// functions, unless asked for).
class Shell
{
public:
    // Opens the existing file read-write with no busy timeout. A file that another connection has
    // locked answers SQLITE_BUSY at once instead of waiting, and the busy checks below depend on
    // that.
    explicit Shell(const QString& path, bool quillarys = false)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 0);
        // Only dropSearchIndex asks for this. Every other Shell is a bare connection, like a
        // user's sqlite3 shell.
        if (quillarys)
            store::setUpConnection(m_db);
    }
    ~Shell() { sqlite3_close_v2(m_db); }
    // The one handle is closed once, by the destructor, so copies are ruled out.
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    int exec(const QString& sql)
    {
        // Returns SQLite's result code. The text may hold several statements separated by
        // semicolons, which run in turn, as the swapped-entry damage needs.
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3* m_db = nullptr;
};

// The export filter behind the quokka counts. A note matches when its upper-cased memo contains
// QUOKKA, so both "the quokka" and "a quokka" count.
const QString kQuokkaFilter = QStringLiteral("CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA')");

} // namespace

// Each test gets a fresh work folder, thread and notes table from init. The tool is always started
// inside that folder, where it finds the same data file the test's own table uses.
class ToolIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void theUsageNamesRepair();
    void checkFindsEveryDamageAndRepairMendsIt_data();
    void checkFindsEveryDamageAndRepairMendsIt();
    void aLinkedDataFileCannotPassTheProgramsLock();
    void anImportWhoseIndexCannotBeBuiltSaysSo();
    void anImportOnADiskTooFullForTheIndexSaysSo();
    void aToolKeptWaitingSaysWhoHoldsTheFile_data();
    void aToolKeptWaitingSaysWhoHoldsTheFile();
    void aToolKeptWaitingByTheIndexBuildSaysSo();

private:
    // The folder is released last in cleanup, after the table and thread that use it.
    std::unique_ptr<test::TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_notes;

    // The notes table as bound to the test's one thread; every read and write the test makes
    // itself goes through this instance.
    TableInstance& notes() { return m_notes->on(*m_thread); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("QLY.db")); }
    // Starts the tool in the test's folder, so it works on the same QLY.db.
    ToolRun tool(const QStringList& args, std::function<void()> childSetup = {})
    {
        return runTool(args, m_dir->path(), std::move(childSetup));
    }
    // count notes, quokkas of them spread among them ("the quokka" in the memo); closed again.
    void makeNotes(int count, int quokkas, int memoLength = 60)
    {
        Status opened = notes().open(Access::ReadWrite);
        if (opened.code() == FileNotFound) {
            QVERIFY(notes().create());
            opened = notes().open(Access::ReadWrite);
        }
        QVERIFY(opened);
        {
            Transaction transaction(notes());
            QVERIFY(transaction.started());
            const int every = count / quokkas;
            for (int i = 0; i < count; ++i) {
                // Cleared each time so that no field of the previous note carries into the next.
                notes().clearBuffer();
                auto& note = static_cast<NoteRecord&>(notes().buffer());
                note.setTopic(QStringLiteral("Topic %1").arg(i));
                QString memo =
                    QStringLiteral("memo %1 about %2; ")
                        .arg(i)
                        .arg(i % every == 0 && i / every < quokkas ? QStringLiteral("the quokka")
                                                                   : QStringLiteral("a wombat"));
                // Pads the memo with "and so on N, " pieces until it is long enough, then cuts it
                // to exactly memoLength characters. Long memos make the search index span many
                // pages.
                while (memo.size() < memoLength)
                    memo += QStringLiteral("and so on %1, ").arg(memo.size());
                note.setMainMemo(memo.left(memoLength));
                QVERIFY(notes().insert());
            }
            QVERIFY(transaction.commit());
        }
        // Closed, so the tool and raw Shell connections find the file free.
        notes().close();
    }
    // The data file as an older Quillary left it: no search index.
    void dropSearchIndex()
    {
        Shell shell(dataFile(), true);
        const std::vector<sql::IndexText> parts = sql::searchIndexOf(notesTableDef());
        // Walks the parts in reverse. Every part is dropped as a trigger except the first in the
        // list, which is dropped as a table, so the triggers go first and the table last.
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            QCOMPARE(shell.exec(QStringLiteral("DROP %1 %2")
                                    .arg(part + 1 == parts.rend() ? "TABLE" : "TRIGGER",
                                         sql::quoted(part->name))),
                     SQLITE_OK);
        // Also removes what the meta table records about the search index, so the program sees a
        // file that never had one.
        QCOMPARE(shell.exec(QStringLiteral("DELETE FROM quillary_meta WHERE key LIKE 'search%'")),
                 SQLITE_OK);
        // VACUUM shrinks the file to its content. The disk-full test sizes its file limit from
        // this size, leaving room for a note but not for an index.
        QCOMPARE(shell.exec(QStringLiteral("VACUUM")), SQLITE_OK); // no room left inside
    }
    // Runs the tool's export with the quokka filter and counts "quokka" in its output. Returns -1
    // when the tool fails, which never equals an expected count.
    qint64 quokkasExported()
    {
        const ToolRun run =
            tool({QStringLiteral("export"), QStringLiteral("--filter"), kQuokkaFilter});
        if (run.status != 0)
            return -1;
        return run.out.count(QStringLiteral("quokka"));
    }
};

void ToolIndexTest::init()
{
    // A new folder for each test, so no data file survives from one test to the next.
    m_dir = std::make_unique<test::TempWorkdir>();
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_notes = std::make_unique<Table>(notesTableDef());
}

void ToolIndexTest::cleanup()
{
    // DataFile's settings and the fault hooks are not per-test objects, so what a test set on them
    // is undone here. The table, its thread and the folder then go in the reverse order of init.
    Faults::disarmAll();
    DataFile::setProgressObserver({});
    DataFile::setSearchBuildSlice(0);
    DataFile::resumeSearchIndexes();
    m_notes.reset();
    m_thread.reset();
    m_dir.reset();
}

void ToolIndexTest::theUsageNamesRepair()
{
    // With no arguments the tool exits 2 and prints its usage on standard error. The usage must
    // name repair and explain exit status 3, an import whose index failed.
    const ToolRun run = tool({});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(QStringLiteral("quillary-data repair\n")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("3 the notes were\nimported but the search index")),
             qPrintable(run.err));
}

void ToolIndexTest::checkFindsEveryDamageAndRepairMendsIt_data()
{
    // Each row pairs raw SQL that damages the search index, or the rows it relies on, with the
    // phrase check must print about it.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem");
    // As in the report: rows of the index's tables deleted with the sqlite3 shell.
    QTest::newRow("rows of notes_search_idx deleted")
        << QStringLiteral("DELETE FROM notes_search_idx WHERE term > '' AND pgno % 3 <> 1")
        << QStringLiteral("does not find");
    QTest::newRow("notes_search_idx emptied")
        << QStringLiteral("DELETE FROM notes_search_idx") << QStringLiteral("does not find");
    QTest::newRow("pages of notes_search_data deleted")
        << QStringLiteral("DELETE FROM notes_search_data WHERE id > 10 AND id % 3 = 0")
        << QStringLiteral("is damaged");
    QTest::newRow("the totals of notes_search_data deleted")
        << QStringLiteral("DELETE FROM notes_search_data WHERE id = 1")
        << QStringLiteral("is damaged");
    QTest::newRow("notes_search_config emptied")
        << QStringLiteral("DELETE FROM notes_search_config") << QStringLiteral("is damaged");
    // The 'delete' command removes note 126's entry by giving its indexed text, here the note's
    // fields upper-cased. The next insert puts other text under the same rowid, so the index still
    // holds an entry for the note but with the wrong words.
    QTest::newRow("one note's entry swapped for other text of as many entries")
        << QStringLiteral(
               "INSERT INTO notes_search(notes_search, rowid, topic, mainmemo, url, emailaddress) "
               "SELECT 'delete', rowid, upper(topic), upper(mainmemo), '', '' FROM notes WHERE "
               "rowid = 126; INSERT INTO notes_search(rowid, topic, mainmemo, url, emailaddress) "
               "VALUES (126, 'ANOTHER TOPIC', 'SOMETHING ELSE ALTOGETHER', '', '')")
        << QStringLiteral("does not hold the text of the records");
    // Deletes the UID rows whose row number is a multiple of seven, leaving those notes without a
    // UID.
    QTest::newRow("notes' UIDs deleted")
        << QStringLiteral("DELETE FROM quillary_rows WHERE row % 7 = 0")
        << QStringLiteral("records of notes have no UID");
}

void ToolIndexTest::checkFindsEveryDamageAndRepairMendsIt()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    // 3000 notes with 200-character memos fill enough pages that deleting data pages above id 10
    // hits real index content; 24 of the notes mention the quokka.
    makeNotes(3000, 24, 200);
    QCOMPARE(quokkasExported(), 24);
    QCOMPARE(tool({QStringLiteral("check")}).status, 0);
    {
        // A bare connection, as with a user's sqlite3 shell. It closes at the end of the block,
        // before any tool runs.
        Shell shell(dataFile());
        QVERIFY2(shell.exec(damage) == SQLITE_OK, qPrintable(shell.error()));
    }

    // check finds it, says what to do, and changes nothing.
    const QByteArray before = fileHash(dataFile());
    const ToolRun check = tool({QStringLiteral("check")});
    // On damage, check exits 1 and names the problem and the repair command on standard error. It
    // writes nothing to standard output and leaves the file's hash as it was.
    QCOMPARE(check.status, 1);
    QVERIFY2(check.err.contains(problem), qPrintable(check.err));
    QVERIFY2(check.err.contains(QStringLiteral("\"quillary-data repair\" (with Quillary closed)")),
             qPrintable(check.err));
    QVERIFY(check.out.isEmpty());
    QCOMPARE(fileHash(dataFile()), before);

    // A search never gives a short answer meanwhile.
    QCOMPARE(quokkasExported(), 24);

    // repair is refused while Quillary holds the file, and then mends it.
    {
        // While this lock is held, as a running Quillary holds it, repair must refuse with exit 1
        // and leave the file unchanged. The lock is released at the end of the block.
        test::ForeignWriteLock program(dataFile());
        QVERIFY(program.held());
        const ToolRun refused = tool({QStringLiteral("repair")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("close Quillary first, then repair again")),
                 qPrintable(refused.err));
        QCOMPARE(fileHash(dataFile()), before);
    }
    const ToolRun repair = tool({QStringLiteral("repair")});
    QVERIFY2(repair.status == 0, qPrintable(repair.err));
    // The plain result goes to standard output; the account of what was rebuilt goes to standard
    // error.
    QCOMPARE(repair.out, QStringLiteral("ok\n"));
    QVERIFY2(repair.err.contains(QStringLiteral("built the search index of notes again")),
             qPrintable(repair.err));
    const ToolRun again = tool({QStringLiteral("check")});
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QCOMPARE(again.out, QStringLiteral("ok\n"));
    QCOMPARE(quokkasExported(), 24);
    // "check --repair" is the same command.
    QCOMPARE(tool({QStringLiteral("check"), QStringLiteral("--repair")}).status, 0);

    // The program trusts the mended index at once.
    QVERIFY(notes().open(Access::ReadOnly));
    QVERIFY(notes().searchReady());
}

void ToolIndexTest::aLinkedDataFileCannotPassTheProgramsLock()
{
    // 30 notes, 3 of them with the quokka. The input file adds 200 one-line JSON notes.
    makeNotes(30, 3);
    QFile input(m_dir->filePath(QStringLiteral("in.jsonl")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    for (int i = 0; i < 200; ++i)
        input.write("{\"topic\":\"slipped in\"}\n");
    input.close();
    QTemporaryDir other;
    QVERIFY(other.isValid());
    // A symbolic link with the same file name in another folder, so a tool started there reaches
    // the data file by a different path.
    QVERIFY(QFile::link(dataFile(), other.filePath(QStringLiteral("QLY.db"))));

    // The program runs in this folder; the tool is started in the other one.
    QVERIFY(notes().open(Access::ReadWrite));
    const ToolRun imported = runTool({QStringLiteral("import"), input.fileName()}, other.path());
    QCOMPARE(imported.status, 1);
    QVERIFY2(imported.err.contains(QStringLiteral("close Quillary first, then import again")),
             qPrintable(imported.err));
    const ToolRun repaired = runTool({QStringLiteral("repair")}, other.path());
    QCOMPARE(repaired.status, 1);
    QVERIFY2(repaired.err.contains(QStringLiteral("close Quillary first, then repair again")),
             qPrintable(repaired.err));
    QCOMPARE(notes().count().value(), qint64{30});
    // Reading is still allowed.
    QCOMPARE(runTool({QStringLiteral("export")}, other.path()).status, 0);
    // No lock file appears beside the link, so the tool looked for the lock beside the file the
    // link points to, not beside the name it was given.
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("QLY.db.lock"))));
    notes().close();

    // Closed, the import through the link goes ahead.
    QCOMPARE(runTool({QStringLiteral("import"), input.fileName()}, other.path()).status, 0);
    QVERIFY(notes().open(Access::ReadOnly));
    QCOMPARE(notes().count().value(), qint64{230});
}

void ToolIndexTest::anImportWhoseIndexCannotBeBuiltSaysSo()
{
    // Runs the import in this process, with a fault armed on the index build. The import must
    // still count as a success while it reports the index error.
    makeNotes(40, 4);
    // Without an index the import has to build one, and that build is where the armed fault
    // strikes.
    dropSearchIndex();
    QBuffer in;
    in.setData("{\"topic\":\"the newest quokka\"}\n");
    QVERIFY(in.open(QIODevice::ReadOnly));
    TransferOutcome outcome;
    {
        // The fault, an error with code 28 and that message, is armed only inside this block. It
        // is disarmed before the table opens for writing, so that open can build the index.
        ScopedFault full(Operation::BuildSearchIndex,
                         StoreError::fileSystem(28, QStringLiteral("No space left on device")));
        outcome = importTable(notesTableDef(), in);
    }
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    QCOMPARE(outcome.count, qint64{1});
    // The error is reported as its message followed by its code in parentheses.
    QVERIFY2(outcome.searchIndexError.contains(QStringLiteral("No space left on device (28)")),
             qPrintable(outcome.searchIndexError));
    // The notes are there, and the next open for writing builds the index.
    QVERIFY(notes().open(Access::ReadWrite));
    // The 40 notes plus the imported one make 41, and opening for writing has built the index.
    QCOMPARE(notes().count().value(), qint64{41});
    QVERIFY(notes().searchReady());
    notes().close();

    // Closed before the data is swapped, so the second import reads the new line from its start.
    in.close();
    in.setData("{\"topic\":\"one more\"}\n");
    QVERIFY(in.open(QIODevice::ReadOnly));
    const TransferOutcome fine = importTable(notesTableDef(), in);
    QVERIFY(fine.ok());
    // With the index now in place, an ordinary import reports no index error.
    QVERIFY(fine.searchIndexError.isEmpty());
}

void ToolIndexTest::anImportOnADiskTooFullForTheIndexSaysSo()
{
    // 3000 notes with 400-character memos, 30 of them mentioning the quokka, so the index needs
    // far more room than one new note.
    makeNotes(3000, 30, 400);
    dropSearchIndex();
    QFile input(m_dir->filePath(QStringLiteral("in.jsonl")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("{\"topic\":\"the newest\",\"mainmemo\":\"a quokka\"}\n");
    input.close();
    // Room for a note, not for the index: no file may grow much past the data file.
    const auto limit = static_cast<rlim_t>(QFileInfo(dataFile()).size() + 64 * 1024);
    const ToolRun run = tool({QStringLiteral("import"), input.fileName()}, [limit] {
        // Writing past the file size limit raises SIGXFSZ, which would kill the tool. With the
        // signal ignored, the write fails with an error the tool can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit full;
        ::getrlimit(RLIMIT_FSIZE, &full);
        // Only the soft limit is lowered; the hard limit read by getrlimit is kept.
        full.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &full);
    });
    // Exit status 3: the note was imported, but its index could not be built.
    QVERIFY2(run.status == 3, qPrintable(QString::number(run.status) + u'\n' + run.err));
    QVERIFY2(run.err.contains(QStringLiteral("building the search index of notes: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("imported 1 note into notes\n")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("the search index of notes could not be built (")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("The 1 note imported is in all the same")),
             qPrintable(run.err));
    // No rollback journal is left beside the file, so the failed build did not leave the file
    // halfway through a transaction.
    QVERIFY(!QFileInfo::exists(dataFile() + QStringLiteral("-journal")));

    // The note is there, the file is sound, and the next import (or start) builds the index.
    QVERIFY(notes().open(Access::ReadOnly));
    QCOMPARE(notes().count().value(), qint64{3001});
    // A read-only open does not build the missing index.
    QVERIFY(!notes().searchReady());
    notes().close();
    // Check counts a file with no search index as sound.
    QCOMPARE(tool({QStringLiteral("check")}).status, 0);
    const ToolRun again = tool({QStringLiteral("import"), input.fileName()});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.err.contains(QStringLiteral("building the search index of notes: 100%")),
             qPrintable(again.err));
    // The 30 quokka notes from makeNotes, plus the "a quokka" note imported twice, make 32.
    QCOMPARE(quokkasExported(), 32);
}

void ToolIndexTest::aToolKeptWaitingSaysWhoHoldsTheFile_data()
{
    // quillaryRuns decides whether Quillary's lock is held alongside the raw writer, which changes
    // the message naming who holds the file.
    QTest::addColumn<bool>("quillaryRuns");
    QTest::addColumn<QString>("message");
    QTest::newRow("another program writes the file")
        << false << QStringLiteral("is busy: another program is using it; try again in a moment");
    QTest::newRow("a running Quillary writes it")
        << true
        << QStringLiteral("is busy: a running Quillary is writing it; try again in a moment");
}

void ToolIndexTest::aToolKeptWaitingSaysWhoHoldsTheFile()
{
    QFETCH(bool, quillaryRuns);
    QFETCH(QString, message);
    makeNotes(30, 3);
    std::optional<test::ForeignWriteLock> program;
    if (quillaryRuns)
        program.emplace(dataFile());
    // A raw writer holds an exclusive transaction, so every tool below finds the file busy at
    // once.
    Shell writer(dataFile());
    QCOMPARE(writer.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
    // Check, export and a PDF report must each exit 1 with the data file's path and the row's
    // message, never with SQLite's own "database is locked".
    for (const QStringList& args :
         {QStringList{QStringLiteral("check")}, QStringList{QStringLiteral("export")},
          QStringList{QStringLiteral("report"), QStringLiteral("printnote"),
                      QStringLiteral("--pdf"), m_dir->filePath(QStringLiteral("out.pdf"))}}) {
        const ToolRun run = tool(args);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(dataFile() + u' ' + message),
                 qPrintable(args.front() + QStringLiteral(": ") + run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("database is locked")), qPrintable(run.err));
    }
    // Once the writer rolls back, check succeeds again.
    QCOMPARE(writer.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    QCOMPARE(tool({QStringLiteral("check")}).status, 0);
}

void ToolIndexTest::aToolKeptWaitingByTheIndexBuildSaysSo()
{
    // 4000 notes, 40 quokkas and 200-character memos. The index is dropped so the build below has
    // work to do.
    makeNotes(4000, 40, 200);
    dropSearchIndex();
    std::vector<ToolRun> runs;
    {
        Result<std::shared_ptr<DataFile>> opened = DataFile::open(dataFile(), Access::ReadWrite);
        QVERIFY(opened);
        DataFile& file = *opened.value();
        // A small cache: the build soon writes to the file itself and holds it exclusively until it
        // commits, as a million notes do with the usual cache.
        QVERIFY(file.exec(QStringLiteral("PRAGMA cache_size = 8")));
        // Build slice of 200; cleanup sets it back to 0.
        DataFile::setSearchBuildSlice(200);
        // True when a bare reader gets SQLITE_BUSY on a read of the schema. Masking with 0xff
        // reduces an extended result code to its primary code before the comparison.
        const auto heldExclusively = [this] {
            Shell reader(dataFile());
            return (reader.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema")) & 0xff) ==
                   SQLITE_BUSY;
        };
        // Called as the build progresses. At the first call where the file is held exclusively, it
        // runs check and a report once, both while the build holds the file. Returning true lets
        // the build go on.
        DataFile::setProgressObserver([&](const QString&, qint64, qint64) {
            if (runs.empty() && heldExclusively()) {
                runs.push_back(tool({QStringLiteral("check")}));
                runs.push_back(
                    tool({QStringLiteral("report"), QStringLiteral("printnote"),
                          QStringLiteral("--pdf"), m_dir->filePath(QStringLiteral("o.pdf"))}));
            }
            return true;
        });
        QVERIFY(file.buildSearchIndex(notesTableDef()));
        // Cleared here so the observer, which captures runs by reference, is not called after this
        // block.
        DataFile::setProgressObserver({});
    } // the file closed again
    // Exactly two runs prove the observer saw the file held exclusively at some point during the
    // build.
    QCOMPARE(runs.size(), size_t{2});
    for (const ToolRun& run : runs) {
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(dataFile() +
                                  QStringLiteral(" is busy: Quillary is building the search "
                                                 "index of notes, which takes about a minute for "
                                                 "a million notes; try again when it has "
                                                 "finished")),
                 qPrintable(run.err));
    }
    // Built, the note is gone from the lock file.
    QFile lock(dataFile() + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QVERIFY(lock.readAll().isEmpty());
    // The index built under observation passes check.
    const ToolRun check = tool({QStringLiteral("check")});
    QVERIFY2(check.status == 0, qPrintable(check.err));
}

#include "tst_tool_index.moc"

// Runs every test of this class with the given command-line arguments; qExec returns 0 when all of
// them pass.
int runToolIndexTests(int argc, char** argv)
{
    ToolIndexTest test;
    return QTest::qExec(&test, argc, argv);
}
