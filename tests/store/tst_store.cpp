// Opening, creating, locking, changing and transactions of the keyed store.

#include "store/faults.h"
#include "store_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace qly;
using namespace qly::store;
using namespace qly::test;

// Each test gets a fresh working folder, a thread and the two fixture tables, whose store names
// differ only in letter case; identities are not kept here.
class StoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstOpenCreatesOneFileForBothTables();
    void openingTwiceIsAlreadyOpen();
    void aFileThatIsNotADatabaseIsNeverOverwritten();
    void damagedKeysAreRebuilt_data();
    void damagedKeysAreRebuilt();
    void anotherProgramsWriteLockMeansReadOnly();
    void writesAreRefusedOnAReadOnlyInstance();
    void insertUpdateRemoveTheCurrentRecord();
    void eachThreadHasItsOwnBufferAndPosition();
    void savedStateRestoresBufferAndPosition();
    void rolledBackAndFailedCommitsLeaveNothing_data();
    void rolledBackAndFailedCommitsLeaveNothing();
    void aTransactionWaitsForAnotherWriterThenGivesUp();
    void injectedFaultsReachTheCaller_data();
    void injectedFaultsReachTheCaller();
    void aFileSystemErrorCarriesTheSystemsText();

private:
    std::unique_ptr<TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_items;
    std::unique_ptr<Table> m_others;

    TableInstance& items() { return m_items->on(*m_thread); }
    TableInstance& others() { return m_others->on(*m_thread); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("TDB.db")); }
    // QVERIFY here only returns from this helper, so a failed insert is reported but the calling
    // test carries on.
    void add(const QString& name, DayCount day = 0, const QString& flag = {})
    {
        items().clearBuffer();
        items().buffer().setText(Name, name);
        items().buffer().setDate(Day, day);
        items().buffer().setText(Flag, flag);
        QVERIFY(items().insert());
    }
};

void StoreTest::init()
{
    m_dir = std::make_unique<TempWorkdir>();
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_items = std::make_unique<Table>(itemsDef());
    m_others = std::make_unique<Table>(othersDef());
}

void StoreTest::cleanup()
{
    // Faults are disarmed first so that one left armed by a failing test cannot reach the next
    // test.
    Faults::disarmAll();
    m_others.reset();
    m_items.reset();
    m_thread.reset();
    m_dir.reset();
}

void StoreTest::firstOpenCreatesOneFileForBothTables()
{
    // Opening before creating reports FileNotFound and leaves no file behind.
    QCOMPARE(items().open(Access::ReadWrite).code(), FileNotFound);
    QVERIFY(!QFileInfo::exists(dataFile()));

    QVERIFY(items().create());
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(QFileInfo::exists(dataFile()));

    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(dataFile()).constData(), &info), 0);
    // Only the owner may read and write the new file, mode 0600.
    QCOMPARE(info.st_mode & 0777, 0600u);

    // "TDB" and "tdb" are one data file: the second table is added to it.
    QCOMPARE(others().open(Access::ReadWrite).code(), FileNotFound);
    QVERIFY(others().create());
    QVERIFY(others().open(Access::ReadWrite));
    QCOMPARE(others().path(), items().path());
    // Exactly one data file exists in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.db")}, QDir::Files).size(), 1);

    RawConnection raw(dataFile());
    sqlite3_stmt* stmt = nullptr;
    // The file's user_version records the store's schema version.
    sqlite3_prepare_v2(raw.handle(), "PRAGMA user_version", -1, &stmt, nullptr);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(stmt, 0), DataFile::kSchemaVersion);
    sqlite3_finalize(stmt);
    // Nothing is left beside the file after a save: no journal, no write-ahead log.
    add(QStringLiteral("saved"));
    QVERIFY(!QFileInfo::exists(dataFile() + QStringLiteral("-journal")));
    QVERIFY(!QFileInfo::exists(dataFile() + QStringLiteral("-wal")));
}

void StoreTest::openingTwiceIsAlreadyOpen()
{
    QVERIFY(openCreating(items()));
    // A second open of the same instance is refused until the instance is closed.
    QCOMPARE(items().open(Access::ReadWrite).code(), FileAlreadyOpen);
    items().close();
    QVERIFY(items().open(Access::ReadWrite));
}

void StoreTest::aFileThatIsNotADatabaseIsNeverOverwritten()
{
    // 200 copies of a 36-byte line make 7,200 bytes of text that are not a database file.
    const QByteArray letter = QByteArray("Dear diary, this is not a database.\n").repeated(200);
    {
        QFile file(dataFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(letter);
    }
    const Status opened = items().open(Access::ReadWrite);
    // SQLite's own message reaches the caller in osText.
    QCOMPARE(opened.code(), FileSystemError);
    QVERIFY2(opened.error().osText.contains(QStringLiteral("not a database")),
             qPrintable(opened.error().osText));
    // Create and key rebuilding both refuse, and the file's bytes are checked below to be
    // unchanged.
    QVERIFY(!items().create());
    QVERIFY(!items().rebuildKeys());

    QFile file(dataFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), letter);
}

void StoreTest::damagedKeysAreRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    // Three kinds of damage: a key index dropped, a key index redefined as descending, and the
    // table's stored collation marker changed.
    QTest::newRow("an index is missing") << QStringLiteral("DROP INDEX items_BYDAY");
    QTest::newRow("an index is defined differently")
        << QStringLiteral("DROP INDEX items_BYDAY; CREATE INDEX items_BYDAY ON items(day DESC)");
    QTest::newRow("keys were built under another text order") << QStringLiteral(
        "UPDATE quillary_meta SET value = 'old-order' WHERE key = 'collation:items'");
}

void StoreTest::damagedKeysAreRebuilt()
{
    QFETCH(QString, damage);
    QVERIFY(openCreating(items()));
    // Days 20 and 10 make the ByDay order differ from the order of insertion.
    add(QStringLiteral("b"), 20);
    add(QStringLiteral("a"), 10);
    items().close();
    {
        RawConnection raw(dataFile());
        QVERIFY2(raw.exec(damage), qPrintable(raw.lastError()));
    }
    // Each damage is caught at open, which then reports KeyFileMustBeRebuilt instead of opening.
    QCOMPARE(items().open(Access::ReadWrite).code(), KeyFileMustBeRebuilt);
    QVERIFY(items().rebuildKeys());
    QVERIFY(items().open(Access::ReadWrite));
    // "a" was added second but with day 10 against 20, so it comes first only if the rebuilt ByDay
    // key really orders by day.
    items().setOrder(ByDay);
    QVERIFY(items().next().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("a"));
}

void StoreTest::anotherProgramsWriteLockMeansReadOnly()
{
    QVERIFY(openCreating(items()));
    add(QStringLiteral("kept"));
    items().close();

    // With another program holding the write lock, a writing open is denied but a reading open
    // succeeds. Reads work, and every write, begin included, is refused.
    ForeignWriteLock other(dataFile());
    QVERIFY(other.held());
    QCOMPARE(items().open(Access::ReadWrite).code(), AccessDenied);
    QVERIFY(items().open(Access::ReadOnly));
    items().setOrder(ByName);
    QVERIFY(items().next().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("kept"));
    QCOMPARE(items().insert().code(), AccessDenied);
    QCOMPARE(items().update().code(), AccessDenied);
    QCOMPARE(items().remove().code(), AccessDenied);
    QCOMPARE(items().begin().code(), AccessDenied);
}

void StoreTest::writesAreRefusedOnAReadOnlyInstance()
{
    // Another thread has the file open for writing; this one asked for reading only.
    QVERIFY(openCreating(items()));
    Thread about(QStringLiteral("about"));
    TableInstance& readOnly = m_items->on(about);
    // This thread's instance opens for reading while the main thread's instance is open for
    // writing.
    QVERIFY(readOnly.open(Access::ReadOnly));
    readOnly.clearBuffer();
    readOnly.buffer().setText(Name, u"x");
    QCOMPARE(readOnly.insert().code(), AccessDenied);
    // The writing instance is not affected by the other instance's refusal.
    QVERIFY(items().insert());
}

void StoreTest::insertUpdateRemoveTheCurrentRecord()
{
    QVERIFY(openCreating(items()));
    // Right after opening there is no current record to update or remove.
    QCOMPARE(items().update().code(), RecordNotAvailable);
    QCOMPARE(items().remove().code(), RecordNotAvailable);

    add(QStringLiteral("first"), 5);
    add(QStringLiteral("second"), 6);
    // After an insert, the current row is the new one.
    const qint64 second = items().currentRow();
    QVERIFY(second > 0);

    items().buffer().setText(Memo, u"changed");
    QVERIFY(items().update());
    QVERIFY(items().fetchRow(second));
    QCOMPARE(items().buffer().text(Memo), QStringLiteral("changed"));

    QVERIFY(items().remove());
    // The removed row can no longer be fetched, and one row remains.
    QCOMPARE(items().fetchRow(second).code(), RecordNotAvailable);
    QCOMPARE(items().count().value(), qint64{1});
}

void StoreTest::eachThreadHasItsOwnBufferAndPosition()
{
    QVERIFY(openCreating(items()));
    for (const char* name : {"a", "b", "c"})
        add(QString::fromLatin1(name));

    Thread archive(QStringLiteral("archive"));
    TableInstance& mine = items();
    TableInstance& theirs = m_items->on(archive);
    // The same table gives each thread its own instance with an empty buffer, opened separately.
    QVERIFY(&mine != &theirs);
    QVERIFY(theirs.buffer().isClear());
    QCOMPARE(theirs.open(Access::ReadWrite).code(), NoError); // the other thread opens on its own

    mine.setOrder(ByName);
    theirs.setOrder(ByName);
    // Two steps here and one step there leave this thread on "b" and the other on "a".
    QVERIFY(mine.next().value());
    QVERIFY(mine.next().value());
    QVERIFY(theirs.next().value());
    QCOMPARE(mine.buffer().text(Name), QStringLiteral("b"));
    QCOMPARE(theirs.buffer().text(Name), QStringLiteral("a"));
    QVERIFY(mine.next().value());
    QCOMPARE(mine.buffer().text(Name), QStringLiteral("c"));
    QVERIFY(theirs.next().value());
    QCOMPARE(theirs.buffer().text(Name), QStringLiteral("b"));

    // Closing on one thread leaves the other's table open.
    theirs.close();
    // Stepping back from "c" still works after the other instance has closed.
    QVERIFY(mine.previous().value());
    QCOMPARE(mine.buffer().text(Name), QStringLiteral("b"));
}

void StoreTest::savedStateRestoresBufferAndPosition()
{
    QVERIFY(openCreating(items()));
    for (const char* name : {"a", "b", "c", "d"})
        add(QString::fromLatin1(name));
    items().setOrder(ByName);
    QVERIFY(items().next().value());
    QVERIFY(items().next().value());
    // Saved while positioned on "b" in ByName order.
    const SavedState saved = items().saveState();

    items().clearBuffer();
    items().buffer().setText(Name, u"d");
    // A keyed fetch of "d" changes both the buffer and the position.
    QVERIFY(items().fetch(ByName));
    QCOMPARE(items().buffer().text(Name), QStringLiteral("d"));

    items().restoreState(saved);
    QCOMPARE(items().buffer().text(Name), QStringLiteral("b"));
    // The position was restored too, because the next record after "b" is "c".
    QVERIFY(items().next().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("c"));
}

void StoreTest::rolledBackAndFailedCommitsLeaveNothing_data()
{
    // The transaction ends either by rolling back or by a commit made to fail.
    QTest::addColumn<bool>("failCommit");
    QTest::newRow("rolled back") << false;
    QTest::newRow("commit fails as on a full disk") << true;
}

void StoreTest::rolledBackAndFailedCommitsLeaveNothing()
{
    QFETCH(bool, failCommit);
    QVERIFY(openCreating(items()));
    // Both tables are open on one thread and share the data file.
    QVERIFY(openCreating(others()));
    add(QStringLiteral("before"));

    QVERIFY(items().begin());
    add(QStringLiteral("inside"));
    others().clearBuffer();
    others().buffer().setText(Name, u"copy");
    QVERIFY(others().insert());
    if (failCommit) {
        // Arms the next commit to fail with error 28 and the system's text; describe() shows that
        // text followed by the code in parentheses.
        ScopedFault full(Operation::Commit,
                         StoreError::fileSystem(28, QStringLiteral("No space left on device")));
        const Status committed = items().commit();
        QCOMPARE(committed.code(), FileSystemError);
        QCOMPARE(committed.error().describe(), QStringLiteral("No space left on device (28)"));
    } else {
        items().rollback();
    }
    // Both the items insert and the others insert are undone, so a transaction begun on one table
    // covers the other table in the same file.
    QCOMPARE(items().count().value(), qint64{1});
    QCOMPARE(others().count().value(), qint64{0});
    // The file is usable afterwards.
    QVERIFY(items().begin());
    add(QStringLiteral("after"));
    QVERIFY(items().commit());
    QCOMPARE(items().count().value(), qint64{2});
}

void StoreTest::aTransactionWaitsForAnotherWriterThenGivesUp()
{
    QVERIFY(openCreating(items()));
    RawConnection writer(dataFile());
    // The raw connection takes the write lock, so begin waits up to 200 ms and then fails.
    QVERIFY(writer.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const Status started = items().begin(std::chrono::milliseconds(200));
    QVERIFY(!started);
    QCOMPARE(started.code(), FileSystemError);
    // Not "database is locked": who holds the file, and when to try again.
    QCOMPARE(started.error().describe(),
             dataFile() + QStringLiteral(" is busy: another program is using it; try again in a "
                                         "moment"));
    QVERIFY(writer.exec(QStringLiteral("ROLLBACK")));
    // Once the lock is released, the same wait is enough to begin.
    QVERIFY(items().begin(std::chrono::milliseconds(200)));
    items().rollback();
}

void StoreTest::injectedFaultsReachTheCaller_data()
{
    // The operation is carried as an int in the data column and cast back in the test.
    QTest::addColumn<int>("operation");
    QTest::newRow("insert") << int(Operation::Insert);
    QTest::newRow("update") << int(Operation::Update);
    QTest::newRow("delete") << int(Operation::Delete);
    QTest::newRow("read") << int(Operation::Read);
    QTest::newRow("begin") << int(Operation::Begin);
    QTest::newRow("open") << int(Operation::Open);
}

void StoreTest::injectedFaultsReachTheCaller()
{
    QFETCH(int, operation);
    const auto op = static_cast<Operation>(operation);
    QVERIFY(openCreating(items()));
    add(QStringLiteral("x"));
    const qint64 row = items().currentRow();
    items().close();

    if (op == Operation::Open) {
        // Open is tested with the table closed: the fault fails one open, and the next open
        // succeeds.
        ScopedFault fault(op, StoreError::of(RecordIsAlreadyHeld));
        QCOMPARE(items().open(Access::ReadWrite).code(), RecordIsAlreadyHeld);
        QVERIFY(items().open(Access::ReadWrite)); // armed once only
        return;
    }
    // The other operations need an open table positioned on the row, set up before the fault is
    // armed so the setup itself is not hit.
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().fetchRow(row));
    ScopedFault fault(op, StoreError::of(RecordIsAlreadyHeld));
    Status outcome;
    // Each case runs the one call that the armed fault targets.
    switch (op) {
    case Operation::Insert:
        outcome = items().insert();
        break;
    case Operation::Update:
        outcome = items().update();
        break;
    case Operation::Delete:
        outcome = items().remove();
        break;
    case Operation::Read:
        outcome = items().fetchRow(row);
        break;
    case Operation::Begin:
        outcome = items().begin();
        break;
    default:
        break;
    }
    QCOMPARE(outcome.code(), RecordIsAlreadyHeld);
    // The failed call left the single row in place and added none.
    QCOMPARE(items().count().value(), qint64{1});
}

void StoreTest::aFileSystemErrorCarriesTheSystemsText()
{
    // A file-system error keeps the generic text and puts the system's text and number into
    // describe().
    const StoreError error = StoreError::fileSystem(13, QStringLiteral("Permission denied"));
    QCOMPARE(error.text, QStringLiteral("File System Error"));
    QCOMPARE(error.describe(), QStringLiteral("Permission denied (13)"));
    // Store codes describe as their text followed by the number, so AccessDenied becomes "Access
    // Denied (5)".
    QCOMPARE(StoreError::of(AccessDenied).describe(), QStringLiteral("Access Denied (5)"));
    // Each store error code is paired with the text that errorCodeText must give for it.
    const QList<QPair<int, QString>> texts = {
        {2, QStringLiteral("File Not Found")},
        {5, QStringLiteral("Access Denied")},
        {33, QStringLiteral("Record Not Available")},
        {40, QStringLiteral("Creates Duplicate Key")},
        {43, QStringLiteral("Record Is Already Held")},
        {46, QStringLiteral("Key File Must Be Rebuilt")},
        {52, QStringLiteral("File Already Open")},
        {54, QStringLiteral("No Create Attribute")},
        {89, QStringLiteral("Record Changed By Another Station")},
        {90, QStringLiteral("File System Error")}};
    for (const auto& [code, text] : texts)
        QCOMPARE(errorCodeText(code), text);
}

#include "tst_store.moc"

int runStoreTests(int argc, char** argv)
{
    // Returns QTest's result for main to add up.
    StoreTest test;
    return QTest::qExec(&test, argc, argv);
}
