// What a bad day does to the data file: a file from a newer version, a table of another shape, a
// write cut off by a crash, a file the user made read-only, a second copy that may not write
// (whatever name it reaches the file by), and transactions that must end before anything awaits.

#ifndef Q_MOC_RUN // moc cannot read the coroutine headers these bring in
#include "core/procedure.h"
#include "store/faults.h"
#include "store/table.h"
#include "store_fixture.h"
#include "support/task_runner.h"
#endif

#include <csignal>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qly;
using namespace qly::store;
using namespace qly::test;

namespace {

// SHA-256 of the whole file, or an empty array when the file cannot be opened; tests compare it
// before and after to show that a refused open changed no byte.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Waits until the next turn of the event loop: a real suspension of the awaiting procedure.
QCoro::Task<bool> awaitInside(TableInstance& table)
{
    // The Transaction lives across the co_await, so the procedure suspends while the transaction
    // is open; the result says whether the transaction began.
    Transaction transaction(table);
    co_await nextTurn();
    co_return transaction.started();
}

// The same with the transaction ended before the wait.
QCoro::Task<bool> awaitAfter(TableInstance& table)
{
    // The inner block's closing brace ends the transaction before the wait, so the suspension
    // happens with no transaction open.
    bool started = false;
    {
        Transaction transaction(table);
        started = transaction.started();
    }
    co_await nextTurn();
    co_return started;
}

} // namespace

// Each slot builds a fresh work directory, a thread and two table definitions, items and others,
// both used on the one thread.
class StoreSafetyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aFileFromANewerVersionIsRefusedUntouched_data();
    void aFileFromANewerVersionIsRefusedUntouched();
    void aTableOfAnotherShapeIsRefusedUntouched_data();
    void aTableOfAnotherShapeIsRefusedUntouched();
    void unknownDoubleQuotedNamesAreErrors();
    void aWriteCutOffByACrashIsRolledBackByAReader();
    void aReaderSaysWhenTheRunningProgramHoldsAnInterruptedWrite();
    void aReadOnlyDataFileIsOpenedOnlyForReading();
    void aReadOnlyCopyNeverCreatesATable();
    void aLinkToTheDataFileMeetsTheSameLock_data();
    void aLinkToTheDataFileMeetsTheSameLock();
    void aTransactionRollsBackWhenItGoesWithoutCommit();
    void aFailedCommitKeepsTheRecordCurrent();
    void suspendingInsideATransactionIsCaught();

private:
    std::unique_ptr<TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_items;
    std::unique_ptr<Table> m_others;

    TableInstance& items() { return m_items->on(*m_thread); }
    TableInstance& others() { return m_others->on(*m_thread); }
    // Path of the data file inside the work directory; the lock file is expected beside it as
    // TDB.db.lock.
    QString dataFile() const { return m_dir->filePath(QStringLiteral("TDB.db")); }
    // Inserts one record by name; a failing QVERIFY here returns only from add, not from the test
    // that called it.
    void add(const QString& name)
    {
        items().clearBuffer();
        items().buffer().setText(Name, name);
        QVERIFY(items().insert());
    }
    // A data file with some items, closed again.
    void makeFile(int count)
    {
        QVERIFY(openCreating(items()));
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("item %1").arg(i));
        // Closed so each test opens the file afresh with the access it needs.
        items().close();
    }
};

void StoreSafetyTest::init()
{
    m_dir = std::make_unique<TempWorkdir>();
    // A work directory that could not be made stops the test early.
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_items = std::make_unique<Table>(itemsDef());
    m_others = std::make_unique<Table>(othersDef());
}

void StoreSafetyTest::cleanup()
{
    // A fault or suspend handler left armed by a failed test is cleared so it cannot reach the
    // next test; everything is then released in the reverse of init's order.
    Faults::disarmAll();
    setSuspendViolationHandler({});
    m_others.reset();
    m_items.reset();
    m_thread.reset();
    m_dir.reset();
}

void StoreSafetyTest::aFileFromANewerVersionIsRefusedUntouched_data()
{
    QTest::addColumn<int>("access");
    QTest::newRow("opened for writing") << int(Access::ReadWrite);
    QTest::newRow("opened for reading") << int(Access::ReadOnly);
}

void StoreSafetyTest::aFileFromANewerVersionIsRefusedUntouched()
{
    QFETCH(int, access);
    makeFile(3);
    {
        // The raw connection is scoped so it closes before the hash is taken.
        RawConnection raw(dataFile());
        // Marks the file as one schema version past the one this build knows.
        QVERIFY(
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(DataFile::kSchemaVersion + 1)));
    }
    const QByteArray before = fileHash(dataFile());
    // Either access mode must fail with a file-system error that names the newer version, leave
    // the table closed and leave every byte unchanged.
    const Status opened = items().open(static_cast<Access>(access));
    QCOMPARE(opened.code(), FileSystemError);
    QVERIFY2(opened.error().osText.contains(QStringLiteral("newer version of Quillary")),
             qPrintable(opened.error().osText));
    QVERIFY(!items().isOpen());
    QCOMPARE(fileHash(dataFile()), before);
}

void StoreSafetyTest::aTableOfAnotherShapeIsRefusedUntouched_data()
{
    // Each row gives a replacement definition for the items table and a fragment that the refusal
    // must quote.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("reason");
    QTest::newRow("other columns") << QStringLiteral("CREATE TABLE items(topic TEXT, colour TEXT)")
                                   << QStringLiteral("has the columns (topic, colour)");
    QTest::newRow("an extra column")
        << QStringLiteral("CREATE TABLE items(NAME TEXT COLLATE QNOCASE, FLAG TEXT COLLATE "
                          "QNOCASE, DAY INTEGER, MEMO TEXT COLLATE QNOCASE, extra TEXT)")
        << QStringLiteral("has the columns");
    QTest::newRow("a date column holding text")
        << QStringLiteral("CREATE TABLE items(NAME TEXT COLLATE QNOCASE, FLAG TEXT COLLATE "
                          "QNOCASE, DAY TEXT, MEMO TEXT COLLATE QNOCASE)")
        << QStringLiteral("day of table items holds TEXT, not INTEGER");
    QTest::newRow("text compared in another order")
        << QStringLiteral("CREATE TABLE items(NAME TEXT, FLAG TEXT COLLATE QNOCASE, DAY INTEGER, "
                          "MEMO TEXT COLLATE QNOCASE)")
        << QStringLiteral("name of table items does not compare text");
}

void StoreSafetyTest::aTableOfAnotherShapeIsRefusedUntouched()
{
    QFETCH(QString, table);
    QFETCH(QString, reason);
    // An empty file is enough: the items table is dropped and recreated in the other shape.
    makeFile(0);
    {
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(QStringLiteral("DROP TABLE items")));
        QVERIFY2(raw.exec(table), qPrintable(raw.lastError()));
        // One row goes in so the replaced table holds data when it is judged.
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO items DEFAULT VALUES")));
    }
    const QByteArray before = fileHash(dataFile());
    // Both access modes are tried in turn, and the hash is compared only after both.
    for (Access access : {Access::ReadWrite, Access::ReadOnly}) {
        const Status opened = items().open(access);
        QCOMPARE(opened.code(), FileSystemError); // not "keys must be rebuilt", not "missing"
        QVERIFY2(opened.error().osText.contains(reason), qPrintable(opened.error().osText));
        QVERIFY(!items().isOpen());
    }
    QCOMPARE(fileHash(dataFile()), before);
}

// SQLite can read a double-quoted name that matches no column as a string literal; the data file's
// connection must reject it instead, both in a query and in an index definition.
void StoreSafetyTest::unknownDoubleQuotedNamesAreErrors()
{
    QVERIFY(openCreating(items()));
    DataFile* file = items().file();
    QVERIFY(file);
    const Result<Statement> invented =
        file->prepare(QStringLiteral("SELECT \"no such column\" FROM items"));
    QVERIFY(!invented);
    QVERIFY(!file->exec(QStringLiteral("CREATE INDEX odd ON items(\"no such column\")")));
}

void StoreSafetyTest::aWriteCutOffByACrashIsRolledBackByAReader()
{
    // Two items, then the hash of the committed state.
    makeFile(2);
    const QByteArray before = fileHash(dataFile());
    // A child writes far more than its cache holds, so the file itself changes, and dies in the
    // middle of the transaction, leaving its journal behind.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    // The child uses SQLite directly: cache_size=1 forces changed pages out to the file during the
    // transaction, and 3000 rows of 500 random bytes, about 1.5 MB, make sure that happens;
    // SIGKILL then ends it with no rollback and no close, and _exit runs only if the signal does
    // not.
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2("TDB.db", &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; CREATE TABLE filler(x); WITH RECURSIVE "
                     "n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) INSERT INTO "
                     "filler SELECT randomblob(500) FROM n;",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    // The parent waits for the child, then checks that a journal was left behind and that the file
    // differs from before.
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(QFileInfo(dataFile() + QStringLiteral("-journal")).size() > 0);
    QVERIFY(fileHash(dataFile()) != before);

    // A read-only open must still roll the crashed write back: two items, no integrity problems,
    // the original bytes and no journal.
    const Status opened = items().open(Access::ReadOnly);
    QVERIFY2(opened, opened.ok() ? "" : qPrintable(opened.error().describe()));
    QCOMPARE(items().count().value(), qint64{2});
    QVERIFY(items().file()->integrityProblems().isEmpty());
    QCOMPARE(fileHash(dataFile()), before);
    QVERIFY(!QFileInfo::exists(dataFile() + QStringLiteral("-journal")));
    // The recovery let the write lock go again: a program can start beside the reader.
    ForeignWriteLock program(dataFile());
    QVERIFY(program.held());
}

void StoreSafetyTest::aReaderSaysWhenTheRunningProgramHoldsAnInterruptedWrite()
{
    // The same crash, but here a foreign write lock stands for the running program, which owns the
    // recovery.
    makeFile(1);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2("TDB.db", &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN; CREATE TABLE filler(x); WITH RECURSIVE "
                     "n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) INSERT INTO "
                     "filler SELECT randomblob(500) FROM n;",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ForeignWriteLock program(dataFile());
    QVERIFY(program.held());
    // The reader may not recover a write while another process holds the lock, so it is denied
    // with a message that names the running program.
    const Status opened = items().open(Access::ReadOnly);
    QCOMPARE(opened.code(), AccessDenied);
    QVERIFY2(
        opened.error().detail.contains(QStringLiteral("being recovered by the running program")),
        qPrintable(opened.error().detail));
    QVERIFY(QFileInfo(dataFile() + QStringLiteral("-journal")).size() > 0); // left to its owner
}

void StoreSafetyTest::aReadOnlyDataFileIsOpenedOnlyForReading()
{
    makeFile(2);
    // Owner and group may read; nobody may write.
    QVERIFY(QFile::setPermissions(dataFile(), QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray before = fileHash(dataFile());
    // Even for a user who could write it anyway (root), a read-only file is not written.
    const Status refused = items().open(Access::ReadWrite);
    QCOMPARE(refused.code(), AccessDenied);
    // The read-only open succeeds and reports read-only access; an insert is then denied.
    QVERIFY(items().open(Access::ReadOnly));
    QCOMPARE(items().access(), Access::ReadOnly);
    QCOMPARE(items().count().value(), qint64{2});
    items().clearBuffer();
    QCOMPARE(items().insert().code(), AccessDenied);
    items().close();
    QCOMPARE(fileHash(dataFile()), before);
    // Owner write permission is restored at the end.
    QVERIFY(QFile::setPermissions(dataFile(), QFile::ReadOwner | QFile::WriteOwner));
}

void StoreSafetyTest::aReadOnlyCopyNeverCreatesATable()
{
    makeFile(1); // items only: no "others" table yet
    // Another copy holds the write lock, so this one may only read.
    ForeignWriteLock program(dataFile());
    QVERIFY(program.held());
    const QByteArray before = fileHash(dataFile());
    // Opening others for writing would create its table, so it is denied; opened read-only it
    // behaves as an empty table.
    QCOMPARE(others().open(Access::ReadWrite).code(), AccessDenied);
    QVERIFY(others().open(Access::ReadOnly));
    QCOMPARE(others().access(), Access::ReadOnly);
    // Count 0, no next record, an empty backward page, no fetch match, and insert and begin
    // denied, all without creating the table, as the unchanged hash shows.
    QCOMPARE(others().count().value(), qint64{0});
    others().setOrder(ByName);
    QCOMPARE(others().next().value(), false);
    QCOMPARE(others().readPage(Direction::Backward, 10).value().size(), size_t{0});
    QCOMPARE(others().fetch(ByName).code(), RecordNotAvailable);
    others().clearBuffer();
    QCOMPARE(others().insert().code(), AccessDenied);
    QCOMPARE(others().begin().code(), AccessDenied);
    others().close();
    QCOMPARE(fileHash(dataFile()), before);
}

void StoreSafetyTest::aLinkToTheDataFileMeetsTheSameLock_data()
{
    // Two layouts: a link to the file itself in another folder, or a link named folder that points
    // to the whole work directory.
    QTest::addColumn<bool>("linkTheFolder");
    QTest::newRow("a link to the file in another folder") << false;
    QTest::newRow("a link to the folder") << true;
}

void StoreSafetyTest::aLinkToTheDataFileMeetsTheSameLock()
{
    QFETCH(bool, linkTheFolder);
    makeFile(2);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // With the folder linked, the file is reached as folder/TDB.db inside it.
    const QString link = linkTheFolder ? elsewhere.filePath(QStringLiteral("folder/TDB.db"))
                                       : elsewhere.filePath(QStringLiteral("TDB.db"));
    // Links the work directory or the data file, to match the path chosen above.
    QVERIFY(QFile::link(linkTheFolder ? m_dir->path() : dataFile(),
                        linkTheFolder ? elsewhere.filePath(QStringLiteral("folder")) : link));
    // Both names must resolve to the same real path.
    QCOMPARE(realDataFilePath(link), realDataFilePath(dataFile()));
    {
        // Another copy of the program holds the file: its name in another folder does not
        // pass the lock, for writing; reading still works.
        ForeignWriteLock program(dataFile());
        QVERIFY(program.held());
        const Result<std::shared_ptr<DataFile>> byLink = DataFile::open(link, Access::ReadWrite);
        QVERIFY(!byLink);
        QCOMPARE(byLink.error().code, AccessDenied);
        QVERIFY2(byLink.error().detail.contains(QStringLiteral("in use by another program")),
                 qPrintable(byLink.error().detail));
        // Reading by the link still succeeds while the other program holds the file.
        QVERIFY(DataFile::open(link, Access::ReadOnly));
    }
    {
        // Opened by the link, the file is held for every other name of it.
        const Result<std::shared_ptr<DataFile>> byLink = DataFile::open(link, Access::ReadWrite);
        QVERIFY(byLink);
        // A second lock holder using the file's own name is refused.
        ForeignWriteLock second(dataFile());
        QVERIFY(!second.held());
        // In one process both names share the one connection.
        const Result<std::shared_ptr<DataFile>> byName =
            DataFile::open(dataFile(), Access::ReadWrite);
        QVERIFY(byName);
        QCOMPARE(byName.value().get(), byLink.value().get());
    }
    // The lock file sits beside the real file and not beside the link.
    QVERIFY(QFileInfo::exists(dataFile() + QStringLiteral(".lock")));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("TDB.db.lock"))));
}

void StoreSafetyTest::aTransactionRollsBackWhenItGoesWithoutCommit()
{
    QVERIFY(openCreating(items()));
    // This insert happens outside any transaction and stays.
    add(QStringLiteral("kept"));
    {
        Transaction transaction(items());
        QVERIFY(transaction.started());
        add(QStringLiteral("dropped"));
        // While the transaction is open, suspending is not allowed.
        QVERIFY(!maySuspend());
    }
    // Destroyed without a commit, the transaction rolled back "dropped" and lifted the ban on
    // suspending.
    QVERIFY(maySuspend());
    QCOMPARE(items().count().value(), qint64{1});
    {
        Transaction transaction(items());
        add(QStringLiteral("committed"));
        // Commit ends the transaction, so suspending is allowed again even before the scope
        // closes.
        QVERIFY(transaction.commit());
        QVERIFY(maySuspend());
    }
    QCOMPARE(items().count().value(), qint64{2});

    // The fault makes the next begin fail with this error.
    ScopedFault busy(Operation::Begin, StoreError::fileSystem(5, QStringLiteral("database is "
                                                                                "locked")));
    Transaction refused(items());
    // A refused begin leaves no transaction open: it reports the fault's text, does not forbid
    // suspending and cannot commit.
    QVERIFY(!refused.started());
    QCOMPARE(refused.status().error().osText, QStringLiteral("database is locked"));
    QVERIFY(maySuspend());
    QVERIFY(!refused.commit());
}

void StoreSafetyTest::aFailedCommitKeepsTheRecordCurrent()
{
    QVERIFY(openCreating(items()));
    add(QStringLiteral("stubborn"));
    // The row id of "stubborn".
    const qint64 row = items().currentRow();
    {
        Transaction transaction(items());
        QVERIFY(items().remove());
        // The fault makes the commit fail as if the disk were full; the count of 1 afterwards
        // shows the removal did not last.
        ScopedFault full(Operation::Commit,
                         StoreError::fileSystem(28, QStringLiteral("No space left on device")));
        QVERIFY(!transaction.commit());
    }
    QCOMPARE(items().currentRow(), row); // still names it: a retry can delete it
    QCOMPARE(items().count().value(), qint64{1});
    {
        Transaction transaction(items());
        QVERIFY(items().remove());
        QVERIFY(transaction.commit());
    }
    // After a committed delete no record is current and the table is empty.
    QCOMPARE(items().currentRow(), qint64{0});
    QCOMPARE(items().count().value(), qint64{0});
}

void StoreSafetyTest::suspendingInsideATransactionIsCaught()
{
    QVERIFY(openCreating(items()));
    QStringList caught;
    // The handler collects where each violation was seen instead of the default reaction.
    setSuspendViolationHandler(
        [&caught](const char* where) { caught << QString::fromLatin1(where); });
    TaskRunner<bool> runner(awaitInside(items()));
    // QTRY_VERIFY keeps processing events until the task finishes, which lets the awaited next
    // turn arrive.
    QTRY_VERIFY(runner.done());
    // The transaction had started, and exactly one violation, at the await, was reported.
    QVERIFY(runner.result());
    QCOMPARE(caught, QStringList{QStringLiteral("await")});

    caught.clear();
    // Ending the transaction before the wait reports nothing.
    TaskRunner<bool> outside(awaitAfter(items()));
    QTRY_VERIFY(outside.done());
    QVERIFY(caught.isEmpty());
}

#include "tst_store_safety.moc"

// Entry point for the safety tests; returns 0 when no test failed.
int runStoreSafetyTests(int argc, char** argv)
{
    StoreSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}
