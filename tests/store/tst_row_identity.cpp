// Lasting row identities: a row's UID never changes (not with its edits, not when the file is
// moved or copied, not when the row moves to another table), every real change counts its
// version up, a deletion leaves a tombstone only for a row already handed over, rows written
// before identities were kept get theirs at the first open for writing, and writes made by
// another program are counted like ours.
#include "store/data_file.h"
#include "store/row_identity.h"
#include "store/table.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::store;
using namespace qly::test;

namespace {

// Takes the definition by value and switches on identity keeping, so the shared fixture
// definitions stay unchanged.
TableDef keptDef(TableDef def)
{
    def.identity.kept = true;
    return def;
}

bool isUuid(const QString& text)
{
    // Accepts only the lowercase, hyphenated random form: the version digit must be 4 and the
    // variant digit one of 8, 9, a or b, so uppercase text fails.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return uuid.match(text).hasMatch();
}

// Every entry of the side table as "uid tbl row version handed", row "-" for a tombstone.
QStringList sideTable(const QString& path)
{
    RawConnection raw(path);
    sqlite3_stmt* stmt = nullptr;
    QStringList entries;
    // When the statement cannot be prepared, as when the side table has never been created, a
    // single marker entry is returned so tests can compare against it.
    if (sqlite3_prepare_v2(raw.handle(),
                           "SELECT uid, tbl, ifnull(row, '-'), version, handed FROM quillary_rows "
                           "ORDER BY tbl, row",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("no side table")};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList columns;
        // The five columns are read in the order they are selected. ifnull turns a tombstone's
        // null row into "-", and SQLite sorts such nulls first within a table.
        for (int i = 0; i < 5; ++i)
            columns << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        entries << columns.join(u' ');
    }
    sqlite3_finalize(stmt);
    return entries;
}

} // namespace

// Each test starts with a fresh working folder, a thread and two identity-keeping tables whose
// store names share one data file.
class RowIdentityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everyRowKeepsOneUidThroughItsChanges();
    void theUidLivesInTheFile_data();
    void theUidLivesInTheFile();
    void aDeletedRowLeavesATombstoneOnlyOnceHandedOver();
    void aRowMovedToAnotherTableTakesItsUidAlong();
    void rowsWrittenBeforeGetTheirUidsAtTheFirstOpenForWriting();
    void anotherProgramsWritesAreCounted();

private:
    std::unique_ptr<TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_items;
    std::unique_ptr<Table> m_others;

    TableInstance& items() { return m_items->on(*m_thread); }
    TableInstance& others() { return m_others->on(*m_thread); }
    // Resolved against the current directory, so after a test changes into another folder this
    // names the file there.
    QString dataFile() const { return QDir::current().absoluteFilePath(QStringLiteral("TDB.db")); }
    // Returns the new row number, or 0 when the insert fails; Day is left as clearBuffer leaves
    // it.
    qint64 add(TableInstance& table, const QString& name)
    {
        table.clearBuffer();
        table.buffer().setText(Name, name);
        table.buffer().setText(Flag, QStringLiteral("N"));
        if (!table.insert())
            return 0;
        return table.currentRow();
    }
    // A failed lookup yields a default Entry, so the comparisons that follow fail instead of
    // reading an error result.
    rows::Entry entry(TableInstance& table, qint64 row)
    {
        Result<rows::Entry> found = rows::entryOf(*table.file(), table.def(), row);
        return found ? found.value() : rows::Entry{};
    }
};

void RowIdentityTest::init()
{
    m_dir = std::make_unique<TempWorkdir>();
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_items = std::make_unique<Table>(keptDef(itemsDef()));
    m_others = std::make_unique<Table>(keptDef(othersDef()));
}

void RowIdentityTest::cleanup()
{
    // Released in reverse order of creation: the tables before the thread they were opened on, and
    // the folder last.
    m_others.reset();
    m_items.reset();
    m_thread.reset();
    m_dir.reset();
}

void RowIdentityTest::everyRowKeepsOneUidThroughItsChanges()
{
    QVERIFY(openCreating(items()));
    const qint64 first = add(items(), QStringLiteral("first"));
    const qint64 second = add(items(), QStringLiteral("second"));
    const rows::Entry added = entry(items(), first);
    QVERIFY2(isUuid(added.uid), qPrintable(added.uid));
    QVERIFY(isUuid(entry(items(), second).uid));
    QVERIFY(added.uid != entry(items(), second).uid);
    // A new row starts at version 1 and has not been handed over.
    QCOMPARE(added.version, 1);
    QCOMPARE(added.handed, 0);

    QVERIFY(items().fetchRow(first));
    items().buffer().setText(Memo, QStringLiteral("a memo"));
    QVERIFY(items().update());
    QCOMPARE(entry(items(), first).uid, added.uid);
    QCOMPARE(entry(items(), first).version, 2);

    // Saved as it was: nothing to hand over. A change of letter case alone is a change.
    QVERIFY(items().update());
    QCOMPARE(entry(items(), first).version, 2);
    items().buffer().setText(Name, QStringLiteral("First"));
    QVERIFY(items().update());
    QCOMPARE(entry(items(), first).version, 3);
    QCOMPARE(entry(items(), first).uid, added.uid);
    // Changes to one row leave the other row's version at 1.
    QCOMPARE(entry(items(), second).version, 1);
}

void RowIdentityTest::theUidLivesInTheFile_data()
{
    // The same checks run once with the original file gone and once with it left in place.
    QTest::addColumn<bool>("keepOriginal");
    QTest::newRow("file moved to another folder") << false;
    QTest::newRow("file copied to another folder") << true;
}

void RowIdentityTest::theUidLivesInTheFile()
{
    QFETCH(bool, keepOriginal);
    QVERIFY(openCreating(items()));
    const qint64 row = add(items(), QStringLiteral("kept"));
    const QString uid = entry(items(), row).uid;
    items().close();

    QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
    const QString moved = QDir::current().absoluteFilePath(QStringLiteral("elsewhere/TDB.db"));
    QVERIFY(keepOriginal ? QFile::copy(dataFile(), moved) : QFile::rename(dataFile(), moved));
    // From here on, dataFile() names the moved or copied file.
    QVERIFY(QDir::setCurrent(QStringLiteral("elsewhere")));
    QVERIFY(items().open(Access::ReadWrite));
    QCOMPARE(entry(items(), row).uid, uid);
    // uidOf must give the same UID as the entry.
    Result<QString> named = rows::uidOf(*items().file(), items().def(), row);
    QVERIFY(named);
    QCOMPARE(named.value(), uid);
}

void RowIdentityTest::aDeletedRowLeavesATombstoneOnlyOnceHandedOver()
{
    QVERIFY(openCreating(items()));
    const qint64 handed = add(items(), QStringLiteral("handed over"));
    const qint64 kept = add(items(), QStringLiteral("never handed over"));
    const QString handedUid = entry(items(), handed).uid;
    // Marks only the first row as handed over by setting handed to its current version, 1, through
    // the store's own connection.
    QVERIFY(items().file()->exec(
        QStringLiteral("UPDATE quillary_rows SET handed = version WHERE row = %1").arg(handed)));
    for (qint64 row : {handed, kept}) {
        QVERIFY(items().fetchRow(row));
        QVERIFY(items().remove());
    }
    // Only the handed row leaves an entry. Its row becomes "-", the deletion counts its version up
    // from 1 to 2, and handed stays 1; the other row leaves nothing.
    QCOMPARE(sideTable(dataFile()), QStringList{handedUid + QStringLiteral(" items - 2 1")});
}

void RowIdentityTest::aRowMovedToAnotherTableTakesItsUidAlong()
{
    QVERIFY(openCreating(items()));
    QVERIFY(openCreating(others()));
    const qint64 row = add(items(), QStringLiteral("moving"));
    add(items(), QStringLiteral("staying"));
    const QString uid = entry(items(), row).uid;
    {
        // The insert, the UID carry and the removal run in one transaction begun on the items
        // instance, which also covers the other table in the same file.
        Transaction transaction(items());
        QVERIFY(transaction.started());
        QVERIFY(items().fetchRow(row));
        // Both tables share one layout, so copying by field name fills the whole buffer.
        others().buffer().copyFieldsByName(items().buffer());
        QVERIFY(others().insert());
        // The moving row's UID is given to the new row before the old one is removed, so the
        // removal leaves no tombstone.
        QVERIFY(rows::carry(*items().file(), items().def(), row, others().def(),
                            others().currentRow()));
        QVERIFY(items().remove());
        QVERIFY(transaction.commit());
    }
    const rows::Entry moved = entry(others(), others().currentRow());
    QCOMPARE(moved.uid, uid);
    // The move counts as one change, so version 1 becomes 2.
    QCOMPARE(moved.version, 2);
    QCOMPARE(sideTable(dataFile()).size(), 2); // the one staying and the one moved, no more
    QVERIFY(rows::problems(*items().file(), items().def()).isEmpty());
    QVERIFY(rows::problems(*others().file(), others().def()).isEmpty());
}

void RowIdentityTest::rowsWrittenBeforeGetTheirUidsAtTheFirstOpenForWriting()
{
    {
        // These rows are written under a definition without identity keeping, and the table is
        // closed when this scope ends.
        Table before(itemsDef());
        QVERIFY(openCreating(before.on(*m_thread)));
        add(before.on(*m_thread), QStringLiteral("one"));
        add(before.on(*m_thread), QStringLiteral("two"));
    }
    TableDef named = keptDef(itemsDef());
    named.identity.earlierUid = [](const QString& path) {
        return QStringLiteral("item-%1@") + QFileInfo(path).fileName();
    };
    m_items = std::make_unique<Table>(named);

    // A copy that may not write names the rows as they will be named, and changes nothing.
    QVERIFY(items().open(Access::ReadOnly));
    Result<QString> early = rows::uidOf(*items().file(), items().def(), 2);
    QVERIFY(early);
    QCOMPARE(early.value(), QStringLiteral("item-2@TDB.db"));
    QVERIFY(rows::problems(*items().file(), items().def()).isEmpty()); // made at the next open
    items().close();
    // After a read-only open and close, the side table still does not exist.
    QCOMPARE(sideTable(dataFile()), QStringList{QStringLiteral("no side table")});

    // The first writing open builds the identity data. Rows 1 and 2 get names from earlierUid,
    // while the row added afterwards gets a random UUID.
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(rows::problems(*items().file(), items().def()).isEmpty());
    const qint64 third = add(items(), QStringLiteral("three"));
    QCOMPARE(entry(items(), 1).uid, QStringLiteral("item-1@TDB.db"));
    QCOMPARE(entry(items(), 2).uid, QStringLiteral("item-2@TDB.db"));
    QVERIFY(isUuid(entry(items(), third).uid));
    items().close();

    // A trigger taken out by another program is missed by the check and put back at the next
    // open; a row written meanwhile gets its UID then.
    {
        RawConnection raw(dataFile());
        // With the trigger gone, the raw insert below writes row 4 without a UID.
        QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER items_rows_insert")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO items (name, flag, day, memo) VALUES "
                                        "('four', 'N', 0, '')")));
    }
    QVERIFY(items().open(Access::ReadOnly));
    // A read-only open reports the missing trigger by name but repairs nothing.
    QCOMPARE(rows::problems(*items().file(), items().def()),
             QStringList{QStringLiteral("items_rows_insert is missing")});
    items().close();
    QVERIFY(items().open(Access::ReadWrite));
    // The writing open puts the trigger back and gives row 4 an earlier-style UID, like the rows
    // written before identities were kept.
    QVERIFY(rows::problems(*items().file(), items().def()).isEmpty());
    QCOMPARE(entry(items(), 4).uid, QStringLiteral("item-4@TDB.db"));
}

void RowIdentityTest::anotherProgramsWritesAreCounted()
{
    QVERIFY(openCreating(items()));
    const qint64 row = add(items(), QStringLiteral("ours"));
    items().close();
    {
        RawConnection raw(dataFile());
        // Changes the memo of every row, which here is only the one row added above, from outside
        // the store.
        QVERIFY2(raw.exec(QStringLiteral("UPDATE items SET memo = 'changed elsewhere'")),
                 qPrintable(raw.lastError()));
        QVERIFY(raw.exec(QStringLiteral(
            "INSERT INTO items (name, flag, day, memo) VALUES ('theirs', 'N', 0, '')")));
    }
    QVERIFY(items().open(Access::ReadOnly));
    // The outside update counted once, from version 1 to 2, and the outside insert got a random
    // UUID as the next row.
    QCOMPARE(entry(items(), row).version, 2);
    QVERIFY(isUuid(entry(items(), row + 1).uid));
}

int runRowIdentityTests(int argc, char** argv)
{
    // Returns QTest's result for main to add up.
    RowIdentityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_row_identity.moc"
