// The substring-search index: a new file has it, an older file gains it when first opened for
// writing (never through a read-only copy), every write keeps it in step within its transaction,
// a failed build leaves the table usable, and a change of upper-casing rules builds it again.

#include "store/data_file.h"
#include "store/faults.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "store_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::store;
using namespace qly::test;

namespace {

// The items table with its names and memos in the search index.
TableDef searchedDef()
{
    TableDef def = itemsDef();
    def.searchFields = {Name, Memo};
    return def;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// How the query form's "Contains" on the memo reaches the index: every three-character piece.
QString memoHolds(const QString& upperText)
{
    QStringList pieces;
    for (qsizetype at = 0; at + 3 <= upperText.size(); ++at)
        pieces << u'"' + upperText.mid(at, 3) + u'"';
    return QStringLiteral("{memo} : (%1)").arg(pieces.join(QStringLiteral(" AND ")));
}

int schemaVersion(const QString& path)
{
    RawConnection raw(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.handle(), "PRAGMA user_version", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

} // namespace

class StoreSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aNewFileHasTheSearchIndex();
    void anOlderFileGainsTheIndexWhenFirstOpenedForWriting();
    void everyWriteKeepsTheIndexInStep();
    void aFailedBuildLeavesTheTableUsable();
    void buildingTellsHowFarItHasComeAndCanBeStopped();
    void otherUpperCasingRulesBuildTheIndexAgain();
    void checkReportsAnIndexOutOfStep();
    void aNarrowedReadGoesByTheCandidatesRowIds();

private:
    std::unique_ptr<TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_items;

    TableInstance& items() { return m_items->on(*m_thread); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("TDB.db")); }
    void add(const QString& name, const QString& memo)
    {
        items().clearBuffer();
        items().buffer().setText(Name, name);
        items().buffer().setText(Memo, memo);
        QVERIFY(items().insert());
    }
    qint64 found(const QString& upperText)
    {
        const Result<qint64> count = items().countSearchCandidates(memoHolds(upperText), 1000);
        return count ? count.value() : -1;
    }
    // A data file as the program wrote it before the search index: no index, schema version 1.
    void makeOlderFile()
    {
        QVERIFY(openCreating(items()));
        add(QStringLiteral("first"), QStringLiteral("Lunch with Zoë"));
        add(QStringLiteral("second"), QStringLiteral("the quokka sanctuary"));
        items().close();
        RawConnection raw(dataFile());
        const std::vector<sql::IndexText> parts = sql::searchIndexOf(searchedDef());
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            QVERIFY(raw.exec(
                QStringLiteral("DROP %1 %2")
                    .arg(part + 1 == parts.rend() ? "TABLE" : "TRIGGER", sql::quoted(part->name))));
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM quillary_meta WHERE key LIKE 'search:%'")));
        QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version = 1")));
    }
};

void StoreSearchTest::init()
{
    m_dir = std::make_unique<TempWorkdir>();
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_items = std::make_unique<Table>(searchedDef());
}

void StoreSearchTest::cleanup()
{
    Faults::disarmAll();
    DataFile::setProgressObserver({});
    m_items.reset();
    m_thread.reset();
    m_dir.reset();
}

void StoreSearchTest::aNewFileHasTheSearchIndex()
{
    QVERIFY(openCreating(items()));
    QVERIFY(items().searchReady());
    add(QStringLiteral("Zoë"), QStringLiteral("Lunch with Zoë at the café"));
    QCOMPARE(found(QStringLiteral("ZOË AT")), 1);
    QCOMPARE(found(QStringLiteral("ZOE AT")), 0);
    QVERIFY(items().file()->searchIndexProblems(searchedDef()).isEmpty());
    QCOMPARE(schemaVersion(dataFile()), DataFile::kSchemaVersion);
}

void StoreSearchTest::anOlderFileGainsTheIndexWhenFirstOpenedForWriting()
{
    makeOlderFile();
    const QByteArray before = fileHash(dataFile());

    // A copy that may not write reads without the index and leaves the file as it was.
    QVERIFY(items().open(Access::ReadOnly));
    QVERIFY(!items().searchReady());
    QVERIFY(items().file()->searchIndexProblems(searchedDef()).isEmpty()); // not built yet
    items().setOrder(ByName);
    items().setSearch(memoHolds(QStringLiteral("QUOKKA")));
    const Result<std::vector<Row>> read = items().readPage(Direction::Forward, 10);
    QVERIFY(read);
    QCOMPARE(read.value().size(), size_t{2}); // the search cannot narrow without the index
    items().close();
    QCOMPARE(fileHash(dataFile()), before);
    QCOMPARE(schemaVersion(dataFile()), 1);

    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 1);
    QCOMPARE(found(QStringLiteral("ZOË")), 1);
    QCOMPARE(schemaVersion(dataFile()), DataFile::kSchemaVersion);
    items().setOrder(ByName);
    const Result<std::vector<Row>> narrowed = items().readPage(Direction::Forward, 10);
    QVERIFY(narrowed);
    QCOMPARE(narrowed.value().size(), size_t{1});
    QCOMPARE(narrowed.value().front().record.text(Name), QStringLiteral("second"));
}

void StoreSearchTest::everyWriteKeepsTheIndexInStep()
{
    QVERIFY(openCreating(items()));
    add(QStringLiteral("one"), QStringLiteral("Buy stamps"));
    add(QStringLiteral("two"), QStringLiteral("Ring the plumber"));
    QCOMPARE(found(QStringLiteral("STAMPS")), 1);

    // Changed text: found under the new text only.
    QVERIFY(items().fetchRow(1));
    items().buffer().setText(Memo, QStringLiteral("Buy envelopes"));
    QVERIFY(items().update());
    QCOMPARE(found(QStringLiteral("STAMPS")), 0);
    QCOMPARE(found(QStringLiteral("ENVELOPES")), 1);

    // A change that leaves the text alone, and one that only changes its letter case.
    items().buffer().setText(Flag, QStringLiteral("Y"));
    QVERIFY(items().update());
    items().buffer().setText(Memo, QStringLiteral("buy ENVELOPES"));
    QVERIFY(items().update());
    QCOMPARE(found(QStringLiteral("ENVELOPES")), 1);

    // Deleted: found no more.
    QVERIFY(items().fetchRow(2));
    QVERIFY(items().remove());
    QCOMPARE(found(QStringLiteral("PLUMBER")), 0);

    // A write rolled back leaves nothing in the index either.
    {
        Transaction transaction(items());
        QVERIFY(transaction.started());
        add(QStringLiteral("three"), QStringLiteral("Feed the cat"));
        QCOMPARE(found(QStringLiteral("FEED THE CAT")), 1);
    }
    QCOMPARE(found(QStringLiteral("FEED THE CAT")), 0);
    QVERIFY2(items().file()->searchIndexProblems(searchedDef()).isEmpty(),
             qPrintable(items().file()->searchIndexProblems(searchedDef()).join(u'\n')));
}

void StoreSearchTest::aFailedBuildLeavesTheTableUsable()
{
    makeOlderFile();
    {
        ScopedFault full(Operation::BuildSearchIndex,
                         StoreError::fileSystem(28, QStringLiteral("No space left on device")));
        QVERIFY(items().open(Access::ReadWrite));
        QVERIFY(!items().searchReady());
        add(QStringLiteral("third"), QStringLiteral("quokka again"));
        items().close();
    }
    QCOMPARE(schemaVersion(dataFile()), 1);
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 2);
}

void StoreSearchTest::buildingTellsHowFarItHasComeAndCanBeStopped()
{
    makeOlderFile();
    QList<qint64> reports;
    QString work;
    DataFile::setProgressObserver([&](const QString& what, qint64 done, qint64 total) {
        work = what;
        reports << done << total;
        return false; // stopped
    });
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(!items().searchReady());
    QCOMPARE(reports, (QList<qint64>{2, 2}));
    QVERIFY2(work.contains(QStringLiteral("search index of items")), qPrintable(work));
    items().close();
    QCOMPARE(schemaVersion(dataFile()), 1); // rolled back

    DataFile::setProgressObserver({});
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 1);
}

void StoreSearchTest::otherUpperCasingRulesBuildTheIndexAgain()
{
    QVERIFY(openCreating(items()));
    add(QStringLiteral("one"), QStringLiteral("Straße"));
    items().close();
    {
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(QStringLiteral(
            "UPDATE quillary_meta SET value = 'upper-0' WHERE key = 'search:items'")));
        // What the older rules left: an entry for a text that is not there.
        QVERIFY(raw.exec(QStringLiteral(
            "INSERT INTO items_search(rowid, name, memo) VALUES (99, '', 'STALE')")));
    }
    QVERIFY(items().open(Access::ReadOnly));
    QVERIFY(!items().searchReady()); // not trusted, and not rebuilt by a reader
    QVERIFY(!items().file()->searchIndexProblems(searchedDef()).isEmpty());
    items().close();
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("STALE")), 0);
    QCOMPARE(found(QStringLiteral("STRASSE")), 1);
}

void StoreSearchTest::checkReportsAnIndexOutOfStep()
{
    QVERIFY(openCreating(items()));
    add(QStringLiteral("one"), QStringLiteral("Buy stamps"));
    items().close();
    {
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER items_search_insert")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO items(name, memo) VALUES ('two', 'x')")));
    }
    QVERIFY(items().open(Access::ReadOnly));
    const QStringList problems = items().file()->searchIndexProblems(searchedDef());
    QVERIFY2(problems.join(u'\n').contains(QStringLiteral("missing items_search_insert")),
             qPrintable(problems.join(u'\n')));
    // The table itself is still ours: its columns are checked, not the index's own tables.
    QVERIFY(items().file()->columnProblems(searchedDef()).isEmpty());
    items().close();
    {
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(sql::searchIndexOf(searchedDef())[1].create));
    }
    QVERIFY(items().open(Access::ReadOnly));
    QVERIFY2(items()
                 .file()
                 ->searchIndexProblems(searchedDef())
                 .join(u'\n')
                 .contains(QStringLiteral("out of step")),
             qPrintable(items().file()->searchIndexProblems(searchedDef()).join(u'\n')));
}

void StoreSearchTest::aNarrowedReadGoesByTheCandidatesRowIds()
{
    QVERIFY(openCreating(items()));
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("item %1").arg(i),
            i % 20 ? QStringLiteral("plain") : QStringLiteral("quokka"));
    QVERIFY(items().begin());
    QVERIFY(items().commit());
    items().setOrder(ByName);
    items().setSearch(memoHolds(QStringLiteral("QUOKKA")));
    const Result<std::vector<Row>> first = items().readPage(Direction::Forward, 1);
    QVERIFY(first);
    QCOMPARE(first.value().size(), size_t{1});
    // From a place in the order: the rest of the group and beyond it, each by row id.
    const QStringList queries = items().readQueries(Direction::Forward);
    QCOMPARE(queries.size(), 3);
    RawConnection raw(dataFile());
    for (const QString& query : queries) {
        sqlite3_stmt* stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw.handle(),
                                    ("EXPLAIN QUERY PLAN " + query).toUtf8().constData(), -1, &stmt,
                                    nullptr),
                 SQLITE_OK);
        QStringList plan;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        const QString steps = plan.join(u'\n');
        QVERIFY2(
            steps.contains(QStringLiteral("SEARCH items USING INTEGER PRIMARY KEY (rowid=?)")) &&
                steps.contains(QStringLiteral("VIRTUAL TABLE INDEX")) &&
                !steps.contains(QStringLiteral("items_BYNAME")),
            qPrintable(query + u'\n' + steps));
    }
    const Result<std::vector<Row>> next = items().readPage(Direction::Forward, 5);
    QVERIFY(next);
    QCOMPARE(next.value().size(), size_t{1});
    QCOMPARE(next.value().front().record.text(Name), QStringLiteral("item 20"));
}

int runStoreSearchTests(int argc, char** argv)
{
    StoreSearchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store_search.moc"
