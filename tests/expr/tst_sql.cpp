// The SQL side of filters: literals stay bound values, the term fits the store's reads, and the
// deepest filter the parser takes is one SQLite takes too.

#include "expr_fixture.h"

#include <QRegularExpression>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::expr;
using namespace qly::test;

namespace {
// Appends `piece` to an empty string `times` times, so a count of zero or less gives an empty
// string; repeated(u"NOT ", 3) is "NOT NOT NOT ".
QString repeated(QStringView piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// "<head>( ... (<tail>) ... )" with `levels` heads, closed as often.
QString nested(QStringView head, QStringView tail, int levels)
{
    // The heads open every level and the closing parentheses are added afterwards:
    // nested(u"UPPER(", u"sno:topic", 2) gives "UPPER(UPPER(sno:topic))".
    return repeated(head, levels) + tail.toString() + repeated(u")", levels);
}

// sno:done = 'Y' AND (sno:done = 'N' OR (sno:done = 'Y' AND ( ... )))
QString andOrToTheRight(int levels)
{
    // The innermost comparison; each pass wraps the text built so far as the right operand, so the
    // nesting grows to the right and adds one tree level per pass above this comparison's two.
    QString text = QStringLiteral("sno:done = 'Y'");
    // Even passes add AND and odd passes add OR, so the outermost operator depends on the parity
    // of `levels`: two passes give "sno:done = 'N' OR (sno:done = 'Y' AND (sno:done = 'Y'))".
    for (int i = 0; i < levels; ++i)
        text = (i % 2 ? QStringLiteral("sno:done = 'N' OR (")
                      : QStringLiteral("sno:done = 'Y' AND (")) +
               text + u')';
    return text;
}

// Counts the nodes on the longest path from this node down to a leaf: a node with no children is 1
// and a comparison of two leaves is 2.
int depthOf(const Node& node)
{
    int deepest = 0;
    for (const Node& child : node.children)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}
} // namespace

// Registers ReadOrder with Qt's meta-type system so QTest::addColumn and QFETCH can carry it as a
// data column.
Q_DECLARE_METATYPE(qly::test::NoteTable::ReadOrder)

class SqlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole class before any test runs if the shared table could not be set up,
        // printing why.
        QVERIFY2(m_table.setupError().isEmpty(), qPrintable(m_table.setupError()));
    }
    // Empties the shared table before each test function so rows added by one test never reach
    // another test's select.
    void init() { m_table.clear(); }

    void anInjectionAttemptStaysAValue();
    void literalsAndTodayAreBoundInOrder();
    void keyOrderReadsKeepTheirIndex_data();
    void keyOrderReadsKeepTheirIndex();
    void theLargestFiltersRunInSqlite_data();
    void theLargestFiltersRunInSqlite();
    void upperInSqlAgreesWithUnicodeForEveryLetter();

private:
    NoteTable m_table;
};

void SqlTest::anInjectionAttemptStaysAValue()
{
    // The injection text is stored as an ordinary topic beside two others, so SQL that let the OR
    // 1=1 through would match all three rows instead of one.
    const QString attack = QStringLiteral("x' OR 1=1 --");
    for (const QString& topic : {attack, QStringLiteral("x"), QStringLiteral("other")})
        QVERIFY(m_table.add(recordOf(Note{.topic = topic})));

    // Inside the filter's literal the doubled quote stands for one quote, so the literal parses to
    // exactly `attack`.
    const Result<Filter> filter = parseFilter(u"sno:topic = 'x'' OR 1=1 --'", notesLayout());
    QVERIFY(filter.ok());
    const SqlFilter sql = filter.value().toSql(testToday());
    // Neither the injected tail nor any quote may reach the SQL text; the literal must travel only
    // as a bound value.
    QVERIFY2(!sql.sql.contains(u"1=1") && !sql.sql.contains(u'\''), qPrintable(sql.sql));
    QCOMPARE(sql.values, store::SqlValues{attack});
    QCOMPARE(m_table.select(sql), std::vector<int>{0});
}

void SqlTest::literalsAndTodayAreBoundInOrder()
{
    const Result<Filter> filter = parseFilter(
        u"sno:reminderdate <= today()+3 and UPPER(sno:topic) = 'ZQ' and sno:notedate > 74000.5",
        notesLayout());
    QVERIFY(filter.ok());
    const SqlFilter sql = filter.value().toSql(testToday());
    // Values come in the order the terms appear: today() as an integer day count, then its offset
    // 3 as a double, the 'ZQ' literal, and the date literal; UPPER itself binds nothing.
    const store::SqlValues expected{std::int64_t{testToday()}, 3.0, QStringLiteral("ZQ"), 74000.5};
    QCOMPARE(sql.values, expected);
    // No digit, quote or Z in the SQL text proves that none of the four values was written into
    // it.
    QVERIFY2(!sql.sql.contains(QRegularExpression(QStringLiteral("[0-9'Z]"))), qPrintable(sql.sql));
}

void SqlTest::keyOrderReadsKeepTheirIndex_data()
{
    QTest::addColumn<NoteTable::ReadOrder>("order");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("seek");

    // The filter also bounds the reminder date, the column the seek uses, yet the plan must still
    // end on the key's own seek.
    QTest::newRow("reminder date order, filter on the reminder date")
        << NoteTable::ReadOrder::ByReminderDate
        << "(sno:reminderdate <= today()+3 and sno:reminderdate > '' and sno:done='N')"
        << "USING INDEX notes_SNOR (reminderdate>?)";
    QTest::newRow("topic order, filter on the topic and the reminder date")
        << NoteTable::ReadOrder::ByTopic << "sno:topic >= 'M' and sno:reminderdate = 0"
        << "USING INDEX notes_SNOT (topic>?)";
}

void SqlTest::keyOrderReadsKeepTheirIndex()
{
    // The store pages through a key's order by seeking that key's index from its position; a
    // filter's terms on the same columns must not join (or replace) that seek.
    QFETCH(NoteTable::ReadOrder, order);
    QFETCH(QString, filter);
    QFETCH(QString, seek);
    const Result<Filter> bound = parseFilter(filter, notesLayout());
    QVERIFY(bound.ok());
    // The plan must end with the seek on the read order's index, and with no temporary B-tree
    // SQLite has no separate sort step, so rows come straight from that index in key order.
    const QString plan = m_table.queryPlan(bound.value().toSql(testToday()), order);
    QVERIFY2(plan.endsWith(seek), qPrintable(plan));
    QVERIFY2(!plan.contains(u"TEMP B-TREE"), qPrintable(plan));
}

void SqlTest::theLargestFiltersRunInSqlite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("depth");
    // As deep as a tree may be, nesting to the right, where SQLite's parser needs the most room;
    // or with as many terms as a filter may have, which SQLite chains as deep as they are many.
    const int d = kMaxDepth;
    // Holds kMaxTerms / 2 - 1 comparisons; each row below that uses it adds one more.
    const QString longOr = "sno:done = 'x'" + repeated(u" OR sno:done = 'x'", kMaxTerms / 2 - 2);
    QTest::newRow("AND and OR alternating") << andOrToTheRight(d - 2) << d;
    QTest::newRow("NOT chain") << repeated(u"NOT ", d - 2) + "sno:done = 'Y'" << d;
    QTest::newRow("NOT of values") << repeated(u"NOT ", d - 1) + "sno:done" << d;
    QTest::newRow("UPPER nested") << nested(u"UPPER(", u"sno:topic", d - 2) + " = 'A'" << d;
    QTest::newRow("UPPER nested against a number")
        << nested(u"UPPER(", u"sno:notedate", d - 2) + " = 74189" << d;
    QTest::newRow("CONTAINS of nested UPPER")
        << "CONTAINS(sno:topic, " + nested(u"UPPER(", u"sno:topic", d - 2) + ")" << d;
    QTest::newRow("BEGINS of nested UPPER first")
        << "BEGINS(" + nested(u"UPPER(", u"sno:notedate", d - 2) + ", '7')" << d;
    QTest::newRow("subtraction nested on the right")
        << nested(u"sno:notedate - (", u"sno:notedate", d - 2) + " > 0" << d;
    QTest::newRow("minus chain") << repeated(u"-", d - 2) + "sno:notedate < 0" << d;
    // The expected depth of 3 shows the parser keeps all these ORs as one node over its
    // comparisons rather than a chain as deep as it is long.
    QTest::newRow("the longest OR") << longOr + " OR sno:done = 'x'" << 3;
    QTest::newRow("the longest OR with the deepest nesting")
        << longOr + " OR " + nested(u"UPPER(", u"sno:topic", d - 3) + " = 'A'" << d;
    QTest::newRow("everything at once") << "NOT (sno:done = 'Y' OR CONTAINS(sno:topic, " +
                                               nested(u"UPPER(", u"sno:notedate", d - 4) + "))"
                                        << d;
}

void SqlTest::theLargestFiltersRunInSqlite()
{
    QFETCH(QString, text);
    QFETCH(int, depth);
    // Parsing and binding run as separate steps so a failure message names the step that failed,
    // and the depth check confirms each row reaches the depth it claims.
    const Result<Node> tree = parse(text);
    QVERIFY2(tree.ok(), qPrintable(tree.ok() ? QString() : tree.error().message));
    const Result<Filter> filter = bind(tree.value(), notesLayout());
    QVERIFY2(filter.ok(), qPrintable(filter.ok() ? QString() : filter.error().message));
    QCOMPARE(depthOf(tree.value()), depth);

    const SqlFilter sql = filter.value().toSql(testToday());
    // Preparing must succeed; on failure the message shows SQLite's error above the SQL text.
    QVERIFY2(m_table.preparesInTopicOrder(sql), qPrintable(m_table.lastError() + u'\n' + sql.sql));
    // With one note stored, a non-empty select must agree with the in-memory evaluator's verdict
    // on the same note, so SQL and C++ judge this record alike.
    const Record record = recordOf(Note{.topic = "a", .done = "N", .noteDate = 74189});
    QVERIFY(m_table.add(record));
    const std::optional<std::vector<int>> rows = m_table.select(sql);
    QVERIFY2(rows, qPrintable(m_table.lastError()));
    QCOMPARE(!rows->empty(), filter.value().matches(record, testToday()));
}

void SqlTest::upperInSqlAgreesWithUnicodeForEveryLetter()
{
    // SQL upper-cases Latin text on its bytes and everything else by the full rules; both must
    // give what QString gives, letter by letter and inside longer text.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    QCOMPARE(expr::installSqlFunctions(db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT qly_upper(?)", -1, &stmt, nullptr), SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the bytes before `utf8` is freed; the reset after reading
    // lets the same prepared statement run for the next letter.
    const auto upperInSql = [stmt](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        const QString result =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                              sqlite3_column_bytes(stmt, 0));
        sqlite3_reset(stmt);
        return result;
    };
    // Surrogate code points are skipped because they cannot stand alone; every other letter is
    // checked between "caf" and " x", so it meets Latin bytes on both sides.
    for (char32_t c = 1; c < 0x2000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString letter = QString::fromUcs4(&c, 1);
        const QString text = QStringLiteral("caf") + letter + QStringLiteral(" x");
        if (upperInSql(text) != text.toUpper())
            QFAIL(qPrintable(QStringLiteral("U+%1: %2 instead of %3")
                                 .arg(uint(c), 4, 16, QLatin1Char('0'))
                                 .arg(upperInSql(text), text.toUpper())));
    }
    // ß becomes SS and the trailing spaces are gone in the expected result, so qly_upper must drop
    // them too.
    QCOMPARE(upperInSql(QStringLiteral("Straße  ")), QStringLiteral("STRASSE"));
    QCOMPARE(upperInSql(QStringLiteral("émile ÉMILE zoë")), QStringLiteral("ÉMILE ÉMILE ZOË"));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Runs every SqlTest slot under QTest's command-line handling; the result is non-zero when any
// test failed.
int runSqlTests(int argc, char** argv)
{
    SqlTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sql.moc"
