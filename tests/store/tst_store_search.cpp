// The substring-search index: a new file has it, an older file gains it when first opened for
// writing (never through a read-only copy), every write keeps it in step within its transaction,
// a failed build leaves the table usable, and a change of upper-casing rules builds it again.
// An index changed or damaged by anything else is never read: the open's look (its stamp) or
// the read that meets the damage sends reads to the table itself, and it is built again; the
// check finds every such change, and changes nothing itself.

#include "store/data_file.h"
#include "store/faults.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "store_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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
    void aChangeMadeOutsideIsFoundAtOpenAndBuiltAgain_data();
    void aChangeMadeOutsideIsFoundAtOpenAndBuiltAgain();
    void aReadThatMeetsDamageGoesWithoutTheIndex_data();
    void aReadThatMeetsDamageGoesWithoutTheIndex();
    void aChangeMadeMeanwhileIsNotTakenForOurs();
    void aWriteTheIndexCannotTakeGoesAheadWithoutIt_data();
    void aWriteTheIndexCannotTakeGoesAheadWithoutIt();
    void theCheckFindsDamageAndChangesNothing_data();
    void theCheckFindsDamageAndChangesNothing();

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
    // count items, every tenth of them with "quokka" in its memo; closed again.
    void makeFile(int count)
    {
        QVERIFY(openCreating(items()));
        Transaction transaction(items());
        QVERIFY(transaction.started());
        for (int i = 0; i < count; ++i)
            add(QStringLiteral("item %1").arg(i),
                QStringLiteral("note %1 about %2 and more")
                    .arg(i)
                    .arg(i % 10 == 0 ? QStringLiteral("the quokka") : QStringLiteral("a wombat")));
        QVERIFY(transaction.commit());
        items().close();
    }
    // The records whose memo holds the text, read as a "Contains" query reads them: through
    // the index when it is usable, else through the table; the filter decides either way.
    qint64 holding(const QString& upperText)
    {
        const Read read{.order = ByName,
                        .filter = QStringLiteral("instr(upper(\"MEMO\"), ?) > 0"),
                        .filterValues = {upperText},
                        .search = memoHolds(upperText)};
        Position start;
        const Result<std::vector<Row>> page =
            items().readPage(read, start, Direction::Forward, 100000);
        return page ? qint64(page.value().size()) : -1;
    }
    QString stampOfFile()
    {
        RawConnection raw(dataFile());
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw.handle(),
                           "SELECT value FROM quillary_meta WHERE key = 'search-stamp:items'", -1,
                           &stmt, nullptr);
        QString stamp;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            stamp = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return stamp;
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
    DataFile::resumeSearchIndexes();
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
    const Read quokkas{.order = ByName, .search = memoHolds(QStringLiteral("QUOKKA"))};
    Position start;
    const Result<std::vector<Row>> read = items().readPage(quokkas, start, Direction::Forward, 10);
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
    start = {};
    const Result<std::vector<Row>> narrowed =
        items().readPage(quokkas, start, Direction::Forward, 10);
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

    // Each of those writes left its stamp: the next open trusts the index without building it.
    const QString stamp = stampOfFile();
    QVERIFY(!stamp.isEmpty());
    items().close();
    QVERIFY(items().open(Access::ReadOnly));
    QVERIFY(items().searchReady());
    items().close();
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(stampOfFile(), stamp); // not built again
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
    const Read quokkas{.order = ByName, .search = memoHolds(QStringLiteral("QUOKKA"))};
    Position at;
    const Result<std::vector<Row>> first = items().readPage(quokkas, at, Direction::Forward, 1);
    QVERIFY(first);
    QCOMPARE(first.value().size(), size_t{1});
    // From a place in the order: the rest of the group and beyond it, each by row id.
    const QStringList queries = items().readQueries(quokkas, at, Direction::Forward);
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
    const Result<std::vector<Row>> next = items().readPage(quokkas, at, Direction::Forward, 5);
    QVERIFY(next);
    QCOMPARE(next.value().size(), size_t{1});
    QCOMPARE(next.value().front().record.text(Name), QStringLiteral("item 20"));
}

void StoreSearchTest::aChangeMadeOutsideIsFoundAtOpenAndBuiltAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the look-up table emptied: searches would find nothing")
        << QStringLiteral("DELETE FROM items_search_idx") << QStringLiteral("does not find");
    QTest::newRow("an entry swapped for other text")
        << QStringLiteral("INSERT INTO items_search(items_search, rowid, name, memo) SELECT "
                          "'delete', rowid, upper(name), upper(memo) FROM items WHERE rowid = 11; "
                          "INSERT INTO items_search(rowid, name, memo) VALUES (11, 'OTHER', "
                          "'SOMETHING ELSE')")
        << QStringLiteral("does not hold the text of the records");
    QTest::newRow("the totals lost: every write would fail")
        << QStringLiteral("DELETE FROM items_search_data WHERE id = 1")
        << QStringLiteral("is damaged");
    QTest::newRow("the configuration lost: the index cannot even be opened")
        << QStringLiteral("DELETE FROM items_search_config") << QStringLiteral("is damaged");
    QTest::newRow("the structure lost: the index cannot even be opened")
        << QStringLiteral("DELETE FROM items_search_data WHERE id = 10")
        << QStringLiteral("is damaged");
}

void StoreSearchTest::aChangeMadeOutsideIsFoundAtOpenAndBuiltAgain()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    makeFile(300);
    {
        RawConnection raw(dataFile());
        QVERIFY2(raw.exec(damage), qPrintable(raw.lastError()));
    }

    // A copy that only reads does not trust it, and reads the table: the whole answer.
    QVERIFY(items().open(Access::ReadOnly));
    QVERIFY(!items().searchReady());
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 30);
    const QStringList problems = items().file()->searchIndexProblems(searchedDef());
    QVERIFY2(problems.join(u'\n').contains(QStringLiteral("was changed since Quillary last "
                                                          "wrote it")),
             qPrintable(problems.join(u'\n')));
    QVERIFY2(problems.join(u'\n').contains(problem), qPrintable(problems.join(u'\n')));
    items().close();

    // The next open for writing builds it again, as for a missing one.
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 30);
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 30);
    add(QStringLiteral("new"), QStringLiteral("one more quokka"));
    QCOMPARE(found(QStringLiteral("QUOKKA")), 31);
    QVERIFY2(items().file()->searchIndexProblems(searchedDef()).isEmpty(),
             qPrintable(items().file()->searchIndexProblems(searchedDef()).join(u'\n')));
}

void StoreSearchTest::aReadThatMeetsDamageGoesWithoutTheIndex_data()
{
    QTest::addColumn<bool>("countFirst");
    QTest::newRow("a read through the index meets it") << false;
    QTest::newRow("counting the candidates meets it") << true;
}

void StoreSearchTest::aReadThatMeetsDamageGoesWithoutTheIndex()
{
    QFETCH(bool, countFirst);
    makeFile(2000);
    const QString stamp = stampOfFile();
    {
        // Every page of the index's entries lost, and nothing the open's look sees.
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM items_search_data WHERE id > 10")));
    }
    QCOMPARE(stampOfFile(), stamp);
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    if (countFirst)
        QCOMPARE(found(QStringLiteral("QUOKKA")), -1);
    // Never a short answer, nor an error: the table answers.
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 200);
    QVERIFY(!items().searchReady());
    QVERIFY(!items().file()->searchIndexUsable(searchedDef()));
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 200);
    QCOMPARE(found(QStringLiteral("QUOKKA")), -1);
    // The file forgets the stamp, so that the next start builds the index again; this process
    // does not (a minute for a million notes, in the middle of the work).
    QVERIFY(stampOfFile().isEmpty());
    items().close();
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(!items().searchReady());
    items().close();
    DataFile::resumeSearchIndexes(); // the next start
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 200);
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 200);
}

void StoreSearchTest::aChangeMadeMeanwhileIsNotTakenForOurs()
{
    makeFile(300);
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 30);
    {
        // Another program empties the look-up table while this one has the file open.
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM items_search_idx")));
    }
    // The next search sees the file changed, looks at the stamp again and goes without.
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 30);
    QVERIFY(!items().searchReady());
    // A write now must not stamp that change as ours.
    add(QStringLiteral("new"), QStringLiteral("one more quokka"));
    items().close();
    QVERIFY(items().open(Access::ReadOnly));
    QVERIFY(!items().searchReady());
    items().close();
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 31);
}

void StoreSearchTest::aWriteTheIndexCannotTakeGoesAheadWithoutIt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("structure lost, a single write")
        << QStringLiteral("DELETE FROM items_search_data WHERE id = 10") << false;
    QTest::newRow("totals lost, a single write")
        << QStringLiteral("DELETE FROM items_search_data WHERE id = 1") << false;
    QTest::newRow("structure lost, inside the caller's transaction")
        << QStringLiteral("DELETE FROM items_search_data WHERE id = 10") << true;
}

void StoreSearchTest::aWriteTheIndexCannotTakeGoesAheadWithoutIt()
{
    QFETCH(QString, damage);
    QFETCH(bool, inTransaction);
    makeFile(300);
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    {
        // Another program breaks the index while this one has the file open.
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(damage));
    }
    items().clearBuffer();
    items().buffer().setText(Name, QStringLiteral("new"));
    items().buffer().setText(Memo, QStringLiteral("one more quokka"));
    if (inTransaction) {
        // The caller's transaction cannot go on without the index: the write fails, and the
        // index is built again at the next open for writing.
        {
            Transaction transaction(items());
            QVERIFY(transaction.started());
            const Status added = items().insert();
            QVERIFY(!added);
            QVERIFY2(DataFile::isSearchIndexDamage(added.error()),
                     qPrintable(added.error().describe()));
        }
        QVERIFY(!items().searchReady());
        QVERIFY(stampOfFile().isEmpty());
        items().close();
        DataFile::resumeSearchIndexes();
        QVERIFY(items().open(Access::ReadWrite));
        QVERIFY(items().searchReady());
        QCOMPARE(found(QStringLiteral("QUOKKA")), 30);
        return;
    }
    // A single write takes the index out of the file and goes ahead.
    const Status added = items().insert();
    QVERIFY2(added, qPrintable(added.ok() ? QString() : added.error().describe()));
    QVERIFY(!items().searchReady());
    QCOMPARE(items().count().value(), qint64{301});
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 31);
    add(QStringLiteral("newer"), QStringLiteral("and another quokka"));
    QCOMPARE(holding(QStringLiteral("QUOKKA")), 32);
    QVERIFY(items().file()->searchIndexProblems(searchedDef()).isEmpty()); // not built yet
    items().close();
    // The next start builds it again.
    DataFile::resumeSearchIndexes();
    QVERIFY(items().open(Access::ReadWrite));
    QVERIFY(items().searchReady());
    QCOMPARE(found(QStringLiteral("QUOKKA")), 32);
}

void StoreSearchTest::theCheckFindsDamageAndChangesNothing_data()
{
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("a file that may be written") << false;
    QTest::newRow("a file the user made read-only (checked in a copy)") << true;
}

void StoreSearchTest::theCheckFindsDamageAndChangesNothing()
{
    QFETCH(bool, readOnlyFile);
    makeFile(300);
    {
        RawConnection raw(dataFile());
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM items_search_data WHERE id > 10")));
    }
    if (readOnlyFile)
        QVERIFY(QFile::setPermissions(dataFile(), QFile::ReadOwner));
    const QByteArray before = fileHash(dataFile());
    const QDateTime modified = QFileInfo(dataFile()).lastModified();
    QVERIFY(items().open(Access::ReadOnly));
    const QStringList problems = items().file()->searchIndexProblems(searchedDef());
    QVERIFY2(problems.join(u'\n').contains(QStringLiteral("the search index of items is damaged")),
             qPrintable(problems.join(u'\n')));
    // The quick look of just after a build does not read the index.
    QVERIFY(items().file()->searchIndexProblems(searchedDef(), DataFile::Depth::Quick).isEmpty());
    items().close();
    QCOMPARE(fileHash(dataFile()), before);
    QCOMPARE(QFileInfo(dataFile()).lastModified(), modified);
    QVERIFY(!QFileInfo::exists(dataFile() + QStringLiteral("-journal")));
    if (readOnlyFile)
        QVERIFY(QFile::setPermissions(dataFile(), QFile::ReadOwner | QFile::WriteOwner));
}

int runStoreSearchTests(int argc, char** argv)
{
    StoreSearchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store_search.moc"
