// Reading in key order: the collation, keyset pages in both directions, positioning, exact
// fetches, records left out of a key, and the query plans behind them.

#include "store/collation.h"
#include "store_fixture.h"

#include <algorithm>
#include <QRandomGenerator>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::store;
using namespace qly::test;

// Each test slot runs against a fresh work directory, thread and items table, because QTest calls
// init before every slot and cleanup after it; a test therefore sees only the records it adds
// itself.
class StoreOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void collationOrder_data();
    void collationOrder();
    void collationFastPathAgreesWithTheFullRules();

    void pagesInBothDirectionsFollowTheKey_data();
    void pagesInBothDirectionsFollowTheKey();
    void recordsWithEveryKeyComponentEmptyAreLeftOut();
    void positioningAtATypedPrefix();
    void fetchFindsTheFirstExactMatchIgnoringCase();
    void readingMovesOnAfterTheCurrentRecordIsDeleted();
    void filterNarrowsEveryRead();
    void aRangeReadsOnlyItsRecordsFromAnyPosition();
    void queryPlansUseTheKeys_data();
    void queryPlansUseTheKeys();

private:
    // Owned here so cleanup can release them one by one in a chosen order.
    std::unique_ptr<TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_items;

    // The items table as seen from m_thread; reads and writes in these tests go through this
    // instance, with its single buffer and position.
    TableInstance& items() { return m_items->on(*m_thread); }
    // Clears the buffer first so no field of the previous record leaks into the new one, then
    // inserts; returns the new record's row id, or 0 when the insert fails, which callers check
    // with id > 0.
    qint64 add(const QString& name, DayCount day = 0, const QString& flag = {})
    {
        items().clearBuffer();
        items().buffer().setText(Name, name);
        items().buffer().setDate(Day, day);
        items().buffer().setText(Flag, flag);
        if (!items().insert())
            return 0;
        return items().currentRow();
    }
    // Pages from the instance's current position until an empty page comes back; an error replaces
    // the result with one "error: ..." line, so a comparison shows the cause rather than a short
    // list.
    QStringList readAll(Direction direction, int pageSize);
    // Every page of read from position on.
    QStringList readAll(const Read& read, Position position, Direction direction, int pageSize);
};

// Builds in dependency order: the work directory, a thread, the table, then opens it and creates
// the data file; a failed open stops the slot through QVERIFY.
void StoreOrderTest::init()
{
    m_dir = std::make_unique<TempWorkdir>();
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_items = std::make_unique<Table>(itemsDef());
    QVERIFY(openCreating(items()));
}

void StoreOrderTest::cleanup()
{
    // Releases in the reverse of init's order, table first and work directory last.
    m_items.reset();
    m_thread.reset();
    m_dir.reset();
}

// Each row gives the expected sign of collate(a, b): 0 for equal, -1 when a sorts first; the
// swapped pair must give the opposite sign.
void StoreOrderTest::collationOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("case is ignored") << QStringLiteral("Milk") << QStringLiteral("mILK") << 0;
    QTest::newRow("accented capitals equal accented small letters")
        << QStringLiteral("Émile") << QStringLiteral("émile") << 0;
    // Case folds but accents do not: "Emile" and "Émile" differ, and the unaccented form comes
    // first.
    QTest::newRow("accents are kept") << QStringLiteral("Emile") << QStringLiteral("Émile") << -1;
    // The base letters decide first (e before f at the end), and the accent only breaks a tie, so
    // "Émile" comes before "Emilf".
    QTest::newRow("accented letters sort beside their base letter")
        << QStringLiteral("Émile") << QStringLiteral("Emilf") << -1;
    QTest::newRow("accented E sorts among the E's, before F")
        << QStringLiteral("Élan") << QStringLiteral("Fable") << -1;
    QTest::newRow("a prefix sorts first") << QStringLiteral("abc") << QStringLiteral("ABCD") << -1;
    QTest::newRow("empty sorts first") << QString() << QStringLiteral("a") << -1;
    QTest::newRow("digits before letters")
        << QStringLiteral("9 lives") << QStringLiteral("a") << -1;
    QTest::newRow("German sharp s equals itself in either case")
        << QStringLiteral("Straße") << QStringLiteral("STRAßE") << 0;
    QTest::newRow("Greek case ignored") << QStringLiteral("ΣΟΦΙΑ") << QStringLiteral("σοφια") << 0;
}

void StoreOrderTest::collationOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // collate may return any magnitude, so results are reduced to -1, 0 or 1 before comparing; for
    // example -7 becomes -1.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(sign(collate(a, b)), order);
    // Swapping the arguments must flip the sign, as a consistent sort order needs.
    QCOMPARE(sign(collate(b, a)), -order);
    // The UTF-8 entry point takes byte lengths, not character counts, and must agree with the
    // QString one on every row.
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    QCOMPARE(sign(collateUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))),
             order);
}

void StoreOrderTest::collationFastPathAgreesWithTheFullRules()
{
    // Plain ASCII takes a shortcut; mixed with accented text it must order the same way, or an
    // index would hold its entries in an order the planner does not expect.
    QRandomGenerator random(42);
    // The fixed seed above makes the 400 words the same on every run; the alphabet mixes plain
    // letters, accented ones, a space and digits, so words switch between the shortcut and the
    // full rules.
    const QString letters = QStringLiteral("aAbBeEéÉzZ 09");
    QStringList words;
    for (int i = 0; i < 400; ++i) {
        QString word;
        // bounded(6) yields 0 to 5 and the loop runs from n down to 0 inclusive, so each word has
        // 1 to 6 characters.
        for (int n = int(random.bounded(6)); n >= 0; --n)
            word += letters.at(int(random.bounded(int(letters.size()))));
        words << word;
    }
    const auto less = [](const QString& x, const QString& y) { return collate(x, y) < 0; };
    // Sorted with the QString comparison; each neighbouring pair is then checked with the UTF-8
    // comparison, which may return 0 because equal words such as "é" and "É", or repeats, occur.
    std::sort(words.begin(), words.end(), less);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QByteArray a = words[i - 1].toUtf8();
        const QByteArray b = words[i].toUtf8();
        // The failure message names the offending pair.
        QVERIFY2(collateUtf8(a.constData(), int(a.size()), b.constData(), int(b.size())) <= 0,
                 qPrintable(words[i - 1] + QStringLiteral(" / ") + words[i]));
    }
}

namespace {

// Renders a row as name|day|id, the same shape the expected lists are built in, so order and
// content are compared together and the id tells apart records with equal names and days.
QString rowText(const Row& row)
{
    return QStringLiteral("%1|%2|%3")
        .arg(row.record.text(Name))
        .arg(row.record.date(Day))
        .arg(row.id);
}

} // namespace

QStringList StoreOrderTest::readAll(Direction direction, int pageSize)
{
    QStringList seen;
    for (;;) {
        // Without a position argument each call continues from where the previous page stopped,
        // which lets the loop walk the whole key.
        auto page = items().readPage(direction, pageSize);
        if (!page)
            return {QStringLiteral("error: ") + page.error().describe()};
        if (page.value().empty())
            return seen;
        for (const Row& row : page.value())
            seen << rowText(row);
    }
}

// The Read and Position variant of the loop above; it ends on the same empty page or error.
QStringList StoreOrderTest::readAll(const Read& read, Position position, Direction direction,
                                    int pageSize)
{
    QStringList seen;
    for (;;) {
        auto page = items().readPage(read, position, direction, pageSize);
        if (!page)
            return {QStringLiteral("error: ") + page.error().describe()};
        if (page.value().empty())
            return seen;
        for (const Row& row : page.value())
            seen << rowText(row);
    }
}

// Three keys, each read at one record a page so every record sits on a page edge, at seven a page
// so edges fall at uneven places, and at a thousand a page, more than the 150 records, so one page
// holds everything.
void StoreOrderTest::pagesInBothDirectionsFollowTheKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pageSize");
    for (int key : {int(ByName), int(ByDay), int(ByFlag)}) {
        const char* name = key == ByName  ? "by name"
                           : key == ByDay ? "by day"
                                          : "by flag, names descending";
        QTest::addRow("%s, one record a page", name) << key << 1;
        QTest::addRow("%s, pages of 7", name) << key << 7;
        QTest::addRow("%s, one page for everything", name) << key << 1000;
    }
}

void StoreOrderTest::pagesInBothDirectionsFollowTheKey()
{
    QFETCH(int, key);
    QFETCH(int, pageSize);
    struct Entry
    {
        QString name;
        DayCount day;
        QString flag;
        qint64 id;
    };
    std::vector<Entry> expected;
    // Fixed seed: the same 150 records on every run.
    QRandomGenerator random(7);
    // Some names collate equal ("Milk", "milk", "MILK"), some differ only by an accent and some
    // only by a space, so ties and near-ties are common.
    const QStringList names = {QStringLiteral("Milk"),  QStringLiteral("milk"),
                               QStringLiteral("MILK"),  QStringLiteral("Émile"),
                               QStringLiteral("émile"), QStringLiteral("Emile"),
                               QStringLiteral("eggs"),  QStringLiteral("Zebra"),
                               QStringLiteral("a b"),   QStringLiteral("ab")};
    const QStringList flags = {QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("y")};
    // One transaction wraps the 150 inserts, and the commit is checked before any reading.
    QVERIFY(items().begin());
    for (int i = 0; i < 150; ++i) {
        const QString name = names.at(int(random.bounded(int(names.size()))));
        // Only three distinct days, 1000, 2000 and 3000, so many records share a name and a day
        // and the id tie-break decides.
        const DayCount day = DayCount(random.bounded(3) + 1) * 1000; // duplicates on purpose
        const QString flag = flags.at(int(random.bounded(int(flags.size()))));
        const qint64 id = add(name, day, flag);
        QVERIFY(id > 0);
        expected.push_back({name, day, flag, id});
    }
    QVERIFY(items().commit());
    // Rebuilds each key's order by hand: ByName is name then day, ByDay is day alone, and ByFlag
    // is flag, then day, then name reversed; any remaining tie goes by ascending id. For example
    // "Milk" and "MILK" on day 2000 collate as 0, so the one inserted first comes first.
    std::sort(expected.begin(), expected.end(), [key](const Entry& x, const Entry& y) {
        int c = 0;
        if (key == ByName) {
            c = collate(x.name, y.name);
            if (c == 0)
                c = x.day - y.day;
        } else if (key == ByDay) {
            c = x.day - y.day;
        } else {
            c = collate(x.flag, y.flag);
            if (c == 0)
                c = x.day - y.day;
            if (c == 0)
                c = -collate(x.name, y.name);
        }
        return c != 0 ? c < 0 : x.id < y.id;
    });
    QStringList forward;
    for (const Entry& e : expected)
        forward << QStringLiteral("%1|%2|%3").arg(e.name).arg(e.day).arg(e.id);
    // Backward reading must be the exact reverse, equal-key groups included, so ids run in
    // descending order within a tie.
    QStringList backward = forward;
    std::reverse(backward.begin(), backward.end());

    // setOrder is called before each read so each walk starts afresh from the end of the key it
    // reads from.
    items().setOrder(key);
    QCOMPARE(readAll(Direction::Forward, pageSize), forward);
    items().setOrder(key);
    QCOMPARE(readAll(Direction::Backward, pageSize), backward);

    // Turning round in the middle continues from the last record read.
    items().setOrder(key);
    // After ten records forward, the last one read is expected[9]; turning back returns the three
    // before it, expected[8], [7] and [6], without repeating expected[9].
    QVERIFY(items().readPage(Direction::Forward, 10).ok());
    auto back = items().readPage(Direction::Backward, 3);
    QVERIFY(back.ok());
    QCOMPARE(back.value().size(), size_t{3});
    QCOMPARE(back.value().front().id, expected[8].id);
    QCOMPARE(back.value().back().id, expected[6].id);
}

void StoreOrderTest::recordsWithEveryKeyComponentEmptyAreLeftOut()
{
    add(QString(), 0);               // nothing in any key
    add(QString(), 500);             // no name: still in ByName by its day
    add(QStringLiteral("named"), 0); // no day: not in ByDay
    add(QStringLiteral("both"), 300, QStringLiteral("Y"));

    // Sets the order and walks it with next until the end or an error, collecting name/day from
    // the buffer each record leaves behind.
    const auto names = [this](int key) {
        items().setOrder(key);
        QStringList seen;
        for (auto r = items().next(); r.ok() && r.value(); r = items().next())
            seen << items().buffer().text(Name) + u'/' +
                        QString::number(items().buffer().date(Day));
        return seen;
    };
    // ByName includes the nameless record by its day and sorts it first, because an empty name
    // sorts before any text.
    QCOMPARE(names(ByName), (QStringList{QStringLiteral("/500"), QStringLiteral("both/300"),
                                         QStringLiteral("named/0")}));
    // ByDay leaves out "named", whose day is 0.
    QCOMPARE(names(ByDay), (QStringList{QStringLiteral("both/300"), QStringLiteral("/500")}));
    // The record with no flag still comes first, because an empty flag sorts before "Y".
    QCOMPARE(names(ByFlag), (QStringList{QStringLiteral("/500"), QStringLiteral("both/300")}));
    // Order -1 reads without a key and sees all four records, and count agrees, so the record that
    // no key holds is still stored.
    QCOMPARE(names(-1).size(), 4);
    QCOMPARE(items().count().value(), qint64{4});
}

// Positioning takes the buffer's name as the target: next returns the first record not before it,
// previous the last record before it.
void StoreOrderTest::positioningAtATypedPrefix()
{
    for (const char* name : {"apple", "Banana", "bandana", "BANJO", "cherry"})
        add(QString::fromLatin1(name), 1);
    items().setOrder(ByName);
    items().clearBuffer();
    items().buffer().setText(Name, u"ban");
    items().setPosition(1);
    // Case is ignored and "ban" sorts before "banana", so the first record at or after it is
    // "Banana", ahead of "bandana".
    QVERIFY(items().next().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("Banana"));

    items().clearBuffer();
    items().buffer().setText(Name, u"BANJ");
    items().setPosition(1);
    // "bandana" sorts before "banj" at its fourth letter and "BANJO" after it, so previous lands
    // on "bandana".
    QVERIFY(items().previous().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("bandana"));

    items().clearBuffer();
    items().buffer().setText(Name, u"zzz");
    items().setPosition(1);
    QCOMPARE(items().next().value(), false); // end of the table is not an error
}

// Three names that match when case is ignored, with "émile" and "ÉMILE" sharing day 20; the key is
// name then day.
void StoreOrderTest::fetchFindsTheFirstExactMatchIgnoringCase()
{
    add(QStringLiteral("Émile"), 10);
    const qint64 first = add(QStringLiteral("émile"), 20);
    add(QStringLiteral("ÉMILE"), 20);
    items().clearBuffer();
    items().buffer().setText(Name, u"EMILE");
    items().buffer().setDate(Day, 20);
    // "EMILE" lacks the accent, so it matches none of them.
    QCOMPARE(items().fetch(ByName).code(), RecordNotAvailable); // accents count
    items().buffer().setText(Name, u"ÉMile");
    // "ÉMile" on day 20 matches "émile" and "ÉMILE"; the one with the lower id, inserted first,
    // wins, and the day leaves out "Émile" on day 10.
    QVERIFY(items().fetch(ByName));
    QCOMPARE(items().currentRow(), first);
    QCOMPARE(items().buffer().text(Name), QStringLiteral("émile"));
    // Reading on continues after the fetched record.
    QVERIFY(items().next().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("ÉMILE"));
}

void StoreOrderTest::readingMovesOnAfterTheCurrentRecordIsDeleted()
{
    for (const char* name : {"a", "b", "c"})
        add(QString::fromLatin1(name), 1);
    items().setOrder(ByName);
    // Reads up to "b", deletes it, then checks that next still finds "c" and that previous skips
    // the gap back to "a".
    QVERIFY(items().next().value());
    QVERIFY(items().next().value());
    QVERIFY(items().remove());
    QVERIFY(items().next().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("c"));
    QVERIFY(items().previous().value());
    QCOMPARE(items().buffer().text(Name), QStringLiteral("a"));
}

void StoreOrderTest::filterNarrowsEveryRead()
{
    // Only "a" and "c" carry "Y"; the filter is checked forward at one record a page and backward
    // in a single page.
    add(QStringLiteral("a"), 1, QStringLiteral("Y"));
    add(QStringLiteral("b"), 2, QStringLiteral("N"));
    add(QStringLiteral("c"), 3, QStringLiteral("Y"));
    // The filter is an SQL fragment whose ? is bound from filterValues; COLLATE BINARY makes the
    // match exact, so a lower-case y would not count. The unary plus on the column keeps SQLite
    // from using an index for this term, which leaves the key's index to drive the order.
    const Read flagged{.order = ByName,
                       .filter = QStringLiteral("+\"flag\" = ? COLLATE BINARY"),
                       .filterValues = {QStringLiteral("Y")}};
    QCOMPARE(readAll(flagged, {}, Direction::Forward, 1).size(), 2);
    QCOMPARE(readAll(flagged, {}, Direction::Backward, 5).size(), 2);
}

void StoreOrderTest::aRangeReadsOnlyItsRecordsFromAnyPosition()
{
    // Thirty records in one transaction; flags cycle N, Y, y, Z and days cycle from 100 to 102.
    QVERIFY(items().begin());
    for (int i = 0; i < 30; ++i) {
        const QString flag = QStringList{QStringLiteral("N"), QStringLiteral("Y"),
                                         QStringLiteral("y"), QStringLiteral("Z")}
                                 .at(i % 4);
        // The names are zero-padded, n00 to n29, so they also sort in insertion order.
        add(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), 100 + i % 3, flag);
    }
    QVERIFY(items().commit());
    const Read flagY{.order = ByFlag, .range = {QStringLiteral("Y")}};
    // Y and y come from i % 4 equal to 1 (eight values in 0..29) and 2 (seven values), 15 records
    // in all.
    const QStringList inRange = readAll(flagY, {}, Direction::Forward, 4);
    QCOMPARE(inRange.size(), 15); // "Y" and "y": the range compares as the key does
    // Backward must read the same records, so once reversed it equals the forward list.
    QStringList backward = readAll(flagY, {}, Direction::Backward, 4);
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, inRange);

    // Builds a Position just after a made-up row with the given flag, day 101 and row id 0; "N"
    // sorts before the range and "Z" after it.
    const auto afterFlag = [this](const char* flag) {
        Row row{0, Record(itemLayout())};
        row.record.setText(Flag, QString::fromLatin1(flag));
        row.record.setDate(Day, 101);
        return Position::after(items().def(), ByFlag, row);
    };
    // From before the range: forward starts at its beginning, backward finds nothing.
    QCOMPARE(readAll(flagY, afterFlag("N"), Direction::Forward, 4), inRange);
    QCOMPARE(readAll(flagY, afterFlag("N"), Direction::Backward, 4), QStringList());
    // From beyond it: forward finds nothing, backward reads it from its end.
    QCOMPARE(readAll(flagY, afterFlag("Z"), Direction::Forward, 4), QStringList());
    QStringList fromEnd = readAll(flagY, afterFlag("Z"), Direction::Backward, 4);
    std::reverse(fromEnd.begin(), fromEnd.end());
    QCOMPARE(fromEnd, inRange);
}

// 3 keys × 3 positions × 2 directions gives 18 rows.
void StoreOrderTest::queryPlansUseTheKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position"); // 0 start, 1 seek, 2 after a record
    QTest::addColumn<int>("direction");
    const char* keys[] = {"by name", "by day", "by flag"};
    const char* positions[] = {"from the start", "from a seek", "after a record"};
    for (int key = 0; key < 3; ++key)
        for (int position = 0; position < 3; ++position)
            for (int direction = 0; direction < 2; ++direction)
                QTest::addRow("%s %s %s", keys[key], positions[position],
                              direction ? "backward" : "forward")
                    << key << position << direction;
}

void StoreOrderTest::queryPlansUseTheKeys()
{
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(int, direction);
    // One record, so the after-a-record case has a row to read first.
    add(QStringLiteral("x"), 1);
    // The number of components in the key's order.
    const auto parts = int(itemsDef().keys[size_t(key)].orderParts().size());
    items().setOrder(key);
    // Case 1 seeks with setPosition; case 2 reads one record first so the next read continues
    // after it.
    if (position == 1) {
        items().setPosition(1);
    } else if (position == 2) {
        auto page = items().readPage(Direction::Forward, 1);
        QVERIFY(page.ok() && !page.value().empty());
    }
    // The SQL statements the instance would run for the next read in that direction.
    const QStringList queries =
        items().readQueries(direction ? Direction::Backward : Direction::Forward);
    // After a record, the read takes one statement more than the key has components, for example 4
    // for a 3-part key; otherwise it takes one.
    QCOMPARE(queries.size(), position == 2 ? 1 + parts : 1);
    // Each key's index is named items_ followed by the key's name.
    const QString index = QStringLiteral("items_") + itemsDef().keys[size_t(key)].name;
    for (const QString& query : queries) {
        sqlite3_stmt* stmt = nullptr;
        // EXPLAIN QUERY PLAN returns one row per plan step, and column 3 holds that step's text.
        const QByteArray explain = ("EXPLAIN QUERY PLAN " + query).toUtf8();
        QCOMPARE(
            sqlite3_prepare_v2(items().file()->handle(), explain.constData(), -1, &stmt, nullptr),
            SQLITE_OK);
        QStringList plan;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        const QString text = plan.join(QStringLiteral("; "));
        const QString shown = query + QStringLiteral(" => ") + text;
        // The plan must walk the key's index and must not build a temporary B-tree, which SQLite
        // does when it has to sort the rows itself.
        QVERIFY2(text.contains(QStringLiteral("INDEX ") + index), qPrintable(shown));
        QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(shown));
        // From a position: a seek into the index (after a record, on the row id within the
        // group of equal keys), never a scan from its start.
        if (position != 0)
            QVERIFY2(text.startsWith(QStringLiteral("SEARCH")), qPrintable(shown));
        if (position == 2 && query == queries.front())
            QVERIFY2(text.contains(QStringLiteral("rowid")), qPrintable(shown));
    }
}

#include "tst_store_order.moc"

// Entry point called with the program's arguments; QTest::qExec runs the test slots and returns 0
// when no test failed.
int runStoreOrderTests(int argc, char** argv)
{
    StoreOrderTest test;
    return QTest::qExec(&test, argc, argv);
}
