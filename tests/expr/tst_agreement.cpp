// The C++ test of a record and the compiled SQL must pick the same notes, for any filter. Random
// filters over the note fields (with awkward literals: blanks, quotes, accents, digits, emoji,
// empty text) run over random notes (case and accent variants, numeric topics, no dates, Y/N/
// blank flags) in a real notes table. The run is seeded; QLY_EXPR_SEED picks another seed.
//
// Where the search index can narrow a filter ("Contains" and "Begins" of three or more
// characters), reading through its candidates must pick the same notes again, and the candidates
// must hold every note the filter picks: the index only ever narrows what the exact test then
// confirms.

#include "expr_fixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace qly;
using namespace qly::expr;
using namespace qly::test;

namespace {

// Used unless QLY_EXPR_SEED holds a number.
constexpr quint32 kDefaultSeed = 20240315;
// With 1500 filters, the closing checks require more than 75 narrowed filters, more than 15 of
// them finding notes, and more than 500 telling filters.
constexpr int kNotes = 60;
constexpr int kFilters = 1500;
// From depth 6 on, rolls are capped below every recursive branch. condition then only builds
// comparisons, number only fields, literals or today, and textValue only fields or literals, so
// every tree ends.
constexpr int kGeneratedDepth = 7;

// Used both as note contents and as text literals in filters, so the same strings meet on both
// sides. "Y" and "N" also equal the flag values.
const QStringList kTexts = {
    "",
    " ",
    "   ",
    "Y",
    "N",
    "y",
    "n",
    "abc",
    "ABC",
    "Abc",
    "abc  ",
    " abc",
    "ab",
    "Émile",
    "émile",
    "ÉMILE",
    "EMILE",
    "straße",
    "STRASSE",
    "'",
    "it's",
    "x' OR 1=1 --",
    "74189",
    "74189.0",
    " 12",
    "12 ",
    "012",
    "12.0",
    "-3",
    "+3",
    "1.5",
    "0",
    "1e5",
    "z",
    "é",
    "ß",
    "日本",
    QStringLiteral("😀"),
    QStringLiteral("a😀b"),
    QStringLiteral("ｚ"),
    "%",
    "_",
    "\\",
    "Call Anna",
    "call",
    "O'Brien",
    "o'brien's",
    "50% off_sale",
    "a_b%c",
    "\"quoted\" text",
    "ﬁle ﬂow",
    "FILE",
    "dıstrict",
    "DISTRICT",
    "Straße",
    "ΣΑΣ ς",
    "İstanbul",
};
// Parts for "Contains" and "Begins" as the query form writes them: upper case, and of every
// length, with the characters that mean something in SQL patterns and full-text queries.
const QStringList kParts = {
    "",        "A",     "AB",      "ABC",     "abc",      "BC ",       "CALL", "ALL A",
    "ÉMILE",   "EMILE", "MIL",     "STRASSE", "TRASS",    "ASSE",      "O'B",  "'BRIEN",
    "BRIEN'S", "50%",   "% O",     "F_S",     "A_B%",     "_",         "%",    "\"QUOTED\"",
    "\"QU",    "FILE",  "FILE FL", "LE F",    "DISTRICT", "ISTR",      "ΣΑΣ",  "ΑΣ Σ",
    "İST",     "A😀B",   "😀B",      "741",     "12.",      "X' OR 1=1",
};
// The first four are the table's search fields. "done" is not, so substring() also makes filters
// the index cannot narrow. pick(5) covers all five.
const char* const kSearchedFields[] = {"topic", "mainmemo", "url", "emailaddress", "done"};
// The emoji takes two UTF-16 units, and text() keeps the pair together.
const QString kAlphabet = QStringLiteral("aAbéÉ 1.'😀ｚß-");
// pick(8) below covers all eight entries. The pick bounds for kTextFields (6), kDateFields (2) and
// kFlags (5) must stay equal to those arrays' sizes.
const double kNumbers[] = {0, 1, 3, 0.5, 1.25, 12, 74189, 100000};
const char* const kTextFields[] = {"topic", "reminder", "mainmemo", "done", "url", "emailaddress"};
const char* const kDateFields[] = {"notedate", "reminderdate"};
const char* const kFlags[] = {"Y", "N", "", "y", "n"};

// Every choice comes from one seeded generator, so the notes, filters and days depend only on the
// seed and the order of calls. The test calls note() 60 times, then condition() and today() for
// each filter, so changing that order changes every later case for a given seed.
class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    // Out of 100: 45 comparisons, 7 Contains or Begins of arbitrary values, 8 index-shaped
    // substrings, 10 bare values used as conditions, 15 And or Or of two or three conditions, 10
    // Not, and 5 known filters. Near the depth limit, pick(30) always gives a comparison.
    Node condition(int depth)
    {
        const int roll = depth >= kGeneratedDepth - 1 ? pick(30) : pick(100);
        if (roll < 45) {
            const auto op = static_cast<CompareOp>(pick(6));
            return compareNode(value(depth + 1), op, value(depth + 1));
        }
        if (roll < 52)
            return makeNode(pick(2) ? NodeKind::Contains : NodeKind::Begins,
                            {value(depth + 1), value(depth + 1)});
        if (roll < 60)
            return substring();
        if (roll < 70)
            return value(depth);
        if (roll < 85) {
            std::vector<Node> parts;
            const int count = 2 + pick(2);
            for (int i = 0; i < count; ++i)
                parts.push_back(condition(depth + 1));
            return makeNode(pick(2) ? NodeKind::And : NodeKind::Or, std::move(parts));
        }
        if (roll < 95)
            return makeNode(NodeKind::Not, {condition(depth + 1)});
        // Taken with value() unchecked, so each of these strings must parse.
        static const QString known[] = {
            "(sno:reminderdate <= today()+3 and sno:reminderdate > '' and sno:done='N')",
            "(sno:done ='N' and sno:reminderdate='')",
            "(sno:done='Y')",
        };
        return parse(known[pick(3)]).value();
    }

    // Each field is drawn independently. The memo is one text two times in three, otherwise two
    // texts joined by a space.
    Note note()
    {
        Note note;
        note.topic = text();
        note.done = QString::fromUtf8(kFlags[pick(5)]);
        note.reminder = QString::fromUtf8(kFlags[pick(5)]);
        note.reminderDate = date();
        note.noteDate = date();
        note.memo = pick(3) ? text() : text() + u' ' + text();
        note.url = text();
        note.email = text();
        return note;
    }

    // "Contains" or "Begins" on a text field, mostly inside UPPER() as the query form writes it.
    Node substring()
    {
        // The field is UPPER-wrapped three times in four.
        Node field = fieldNode(fieldName(kSearchedFields[pick(5)]));
        if (pick(4))
            field = makeNode(NodeKind::Upper, {field});
        QString part = kParts[pick(static_cast<int>(kParts.size()))];
        // One part in four is lowered. Inside UPPER() such a part can only match text with no
        // letters that change case, as the 'bank' row shows with 0 notes.
        if (!pick(4))
            part = part.toLower();
        return makeNode(pick(2) ? NodeKind::Contains : NodeKind::Begins, {field, textNode(part)});
    }

    // The same day goes to both evaluators. testToday()+2 shifts every comparison with today.
    DayCount today()
    {
        const DayCount days[] = {testToday(), testToday() + 2, 74189};
        return days[pick(3)];
    }

private:
    // Returns 0 to n - 1.
    int pick(int n) { return static_cast<int>(m_random.bounded(n)); }

    // Three times in four this takes a listed text; otherwise it builds 0 to 4 characters from
    // kAlphabet.
    QString text()
    {
        if (pick(4))
            return kTexts[pick(static_cast<int>(kTexts.size()))];
        QString composed;
        for (int n = pick(5); n > 0; --n) {
            const int at = pick(static_cast<int>(kAlphabet.size()));
            // Landing on the low half steps back one place, so both of the emoji's positions yield
            // the whole pair. That also makes the emoji twice as likely as any other character.
            if (kAlphabet[at].isSurrogate()) // 😀 is two units; take both
                composed += kAlphabet.mid(kAlphabet[at].isHighSurrogate() ? at : at - 1, 2);
            else
                composed += kAlphabet[at];
        }
        return composed;
    }

    // A quarter of dates are 0. The others are testToday() - 5 to + 5 (pick(11) - 5), the fixed
    // 74189, or 70000 to 79999.
    DayCount date()
    {
        switch (pick(4)) {
        case 0:
            return 0;
        case 1:
            return testToday() + pick(11) - 5;
        case 2:
            return 74189;
        default:
            return 70000 + pick(10000);
        }
    }

    // Three spellings test that field names are read in any case: sno:mainmemo, SNO:MAINMEMO, and
    // Sno:Mainmemo, which upper-cases mid(4,1) and keeps mid(5).
    QString fieldName(const char* name)
    {
        const QString field = QStringLiteral("sno:") + QString::fromLatin1(name);
        switch (pick(3)) {
        case 0:
            return field;
        case 1:
            return field.toUpper();
        default:
            return QStringLiteral("Sno:") + field.mid(4, 1).toUpper() + field.mid(5);
        }
    }

    Node value(int depth) { return pick(2) ? number(depth) : textValue(depth); }

    Node number(int depth)
    {
        const int roll = depth >= kGeneratedDepth - 1 ? pick(60) : pick(100);
        if (roll < 30)
            return fieldNode(fieldName(kDateFields[pick(2)]));
        if (roll < 45)
            return numberNode(kNumbers[pick(8)]);
        if (roll < 60)
            return makeNode(NodeKind::Today);
        if (roll < 85)
            return makeNode(pick(2) ? NodeKind::Add : NodeKind::Subtract,
                            {number(depth + 1), number(depth + 1)});
        return makeNode(NodeKind::Negate, {number(depth + 1)});
    }

    // value(depth + 1) may yield a number, so UPPER of a number is generated too.
    Node textValue(int depth)
    {
        const int roll = depth >= kGeneratedDepth - 1 ? pick(80) : pick(100);
        if (roll < 40)
            return fieldNode(fieldName(kTextFields[pick(6)]));
        if (roll < 80)
            return textNode(text());
        return makeNode(NodeKind::Upper, {value(depth + 1)});
    }

    QRandomGenerator m_random;
};

// An unset or non-numeric variable makes toUInt fail, giving the default. 0 is accepted as a seed.
quint32 seedToUse()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("QLY_EXPR_SEED").toUInt(&ok);
    return ok ? seed : kDefaultSeed;
}

// Row numbers index notes directly because the table's rowids equal vector positions.
QString rowsText(const std::vector<int>& rows, const std::vector<Record>& notes)
{
    QStringList lines;
    for (int row : rows)
        lines << QStringLiteral("  #%1 %2").arg(row).arg(describe(notes[static_cast<size_t>(row)]));
    return lines.join(u'\n');
}

} // namespace

class AgreementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothEvaluatorsPickTheSameNotes();
    void substringQueriesThroughTheIndex_data();
    void substringQueriesThroughTheIndex();
};

// Each filter is formatted to text and parsed back, and its shape is compared to check the round
// trip. It is then bound and run through both evaluators with the same day. Where the index can
// narrow it, the filter is also checked through the index.
void AgreementTest::bothEvaluatorsPickTheSameNotes()
{
    const quint32 seed = seedToUse();
    Generator generate(seed);
    NoteTable table;
    QVERIFY2(table.setupError().isEmpty(), qPrintable(table.setupError()));
    std::vector<Record> notes;
    for (int i = 0; i < kNotes; ++i) {
        notes.push_back(recordOf(generate.note()));
        QVERIFY(table.add(notes.back()));
    }

    int telling = 0;    // filters that pick some notes but not all
    int narrowed = 0;   // filters the search index narrows
    int searchHits = 0; // of those, filters that pick some notes
    for (int n = 0; n < kFilters; ++n) {
        const Node tree = generate.condition(0);
        const QString text = formatExpression(tree);
        const QString context = QStringLiteral("seed %1, filter %2: %3").arg(seed).arg(n).arg(text);

        const Result<Node> read = parse(text);
        QVERIFY2(read.ok(),
                 qPrintable(context + u'\n' + (read.ok() ? QString() : read.error().message)));
        QVERIFY2(shape(read.value()) == shape(tree),
                 qPrintable(context + u'\n' + shape(read.value())));
        const Result<Filter> filter = bind(read.value(), notesLayout());
        QVERIFY2(filter.ok(),
                 qPrintable(context + u'\n' + (filter.ok() ? QString() : filter.error().message)));

        const DayCount today = generate.today();
        std::vector<int> inCpp;
        // Scanning rows in ascending order keeps inCpp sorted, as select() returns rows by rowid.
        // Vector equality and std::set_difference both need that.
        for (int row = 0; row < kNotes; ++row) {
            if (filter.value().matches(notes[static_cast<size_t>(row)], today))
                inCpp.push_back(row);
        }
        const SqlFilter sql = filter.value().toSql(today);
        const std::optional<std::vector<int>> inSql = table.select(sql);
        QVERIFY2(inSql, qPrintable(context + u'\n' + sql.sql + u'\n' + table.lastError()));
        if (*inSql != inCpp) {
            std::vector<int> onlyCpp, onlySql;
            std::set_difference(inCpp.begin(), inCpp.end(), inSql->begin(), inSql->end(),
                                std::back_inserter(onlyCpp));
            std::set_difference(inSql->begin(), inSql->end(), inCpp.begin(), inCpp.end(),
                                std::back_inserter(onlySql));
            QFAIL(
                qPrintable(QStringLiteral("%1\ntoday %2\nSQL %3\npicked only in C++:\n%4\n"
                                          "picked only in SQL:\n%5")
                               .arg(context)
                               .arg(today)
                               .arg(sql.sql, rowsText(onlyCpp, notes), rowsText(onlySql, notes))));
        }
        // Filters that pick no notes or every note would agree without testing much, so only the
        // others count.
        if (!inCpp.empty() && inCpp.size() < notes.size())
            ++telling;

        // An empty match means the index cannot narrow this filter, so the index checks are
        // skipped.
        const QString match = filter.value().searchMatch(table.def());
        if (match.isEmpty())
            continue;
        ++narrowed;
        if (!inCpp.empty())
            ++searchHits;
        // Every note the exact test picks must be among the candidates; set_difference leaves the
        // ones the index missed.
        const std::optional<std::vector<int>> candidates = table.candidates(match);
        QVERIFY2(candidates, qPrintable(context + u'\n' + match + u'\n' + table.lastError()));
        std::vector<int> missed;
        std::set_difference(inCpp.begin(), inCpp.end(), candidates->begin(), candidates->end(),
                            std::back_inserter(missed));
        QVERIFY2(missed.empty(),
                 qPrintable(QStringLiteral("%1\nsearch %2\nnotes the index does not find:\n%3")
                                .arg(context, match, rowsText(missed, notes))));
        // Reading through the candidates must give exactly the C++ result, with the exact test
        // removing any extra candidates.
        const std::optional<std::vector<int>> throughIndex = table.select(sql, match);
        QVERIFY2(throughIndex, qPrintable(context + u'\n' + match + u'\n' + table.lastError()));
        QVERIFY2(*throughIndex == inCpp,
                 qPrintable(QStringLiteral("%1\nsearch %2: %3 notes through the index, %4 in C++")
                                .arg(context, match)
                                .arg(throughIndex->size())
                                .arg(inCpp.size())));
    }
    QVERIFY2(narrowed > kFilters / 20 && searchHits > kFilters / 100,
             qPrintable(QStringLiteral("only %1 filters narrowed by the index, %2 of them finding "
                                       "notes")
                            .arg(narrowed)
                            .arg(searchHits)));
    // Guards the generator: mostly-trivial filters would agree without proving anything.
    QVERIFY2(telling > kFilters / 3,
             qPrintable(QStringLiteral("only %1 telling filters").arg(telling)));
}

// Counts follow from the 300 notes built below. Topics "Call the bank" occur for i % 3 == 0,
// giving 100. Every memo holds "receipt", giving 300. Quokka is in notes 100 and 201, giving 2;
// only 100 is even and so done = Y, giving 1. Quokka plus Straße gives 3. Quokka or done = Y gives
// 150 + 201 = 151. Not quokka gives 298. Every tenth note has an e-mail address, giving 30.
void AgreementTest::substringQueriesThroughTheIndex_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("narrowed");
    QTest::addColumn<int>("found");

    QTest::newRow("rare word in the memo") << "CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA')" << true << 2;
    QTest::newRow("common word in the memo")
        << "CONTAINS(UPPER(sno:MAINMEMO),'RECEIPT')" << true << 300;
    QTest::newRow("common word in the topic, typed in lower case")
        << "CONTAINS(UPPER(sno:TOPIC),'bank')" << true << 0;
    QTest::newRow("common word in the topic") << "CONTAINS(UPPER(sno:TOPIC),'BANK')" << true << 100;
    QTest::newRow("topic begins") << "BEGINS(UPPER(sno:TOPIC),'CALL THE')" << true << 100;
    // Every bank topic starts with "Call the", so "THE BANK" is contained but never begins one.
    QTest::newRow("begins is not contains") << "BEGINS(UPPER(sno:TOPIC),'THE BANK')" << true << 0;
    QTest::newRow("two letters are read without the index")
        << "CONTAINS(UPPER(sno:TOPIC),'BA')" << false << 100;
    QTest::newRow("quote in the part") << "CONTAINS(UPPER(sno:MAINMEMO),'O''BRIEN')" << true << 1;
    QTest::newRow("percent is a plain character")
        << "CONTAINS(UPPER(sno:MAINMEMO),'50%')" << true << 1;
    QTest::newRow("percent alone is read without the index")
        << "CONTAINS(UPPER(sno:MAINMEMO),'%')" << false << 1;
    QTest::newRow("underscore is a plain character")
        << "CONTAINS(UPPER(sno:MAINMEMO),'OFF_SALE')" << true << 1;
    QTest::newRow("underscore does not stand for any character")
        << "CONTAINS(UPPER(sno:MAINMEMO),'OFF_SAL_')" << true << 0;
    QTest::newRow("double quote in the part")
        << "CONTAINS(UPPER(sno:MAINMEMO),'\"QUOTED\"')" << true << 1;
    QTest::newRow("ß in a note is found as SS")
        << "CONTAINS(UPPER(sno:TOPIC),'STRASSE')" << true << 1;
    QTest::newRow("ligature in a note is found as FI")
        << "CONTAINS(UPPER(sno:MAINMEMO),'FILE')" << true << 1;
    QTest::newRow("dotless i in a note is found as I")
        << "CONTAINS(UPPER(sno:MAINMEMO),'DISTRICT')" << true << 1;
    // Only note 8 has Émile, whose upper case keeps the É, so EMILE finds nothing.
    QTest::newRow("accents are kept") << "CONTAINS(UPPER(sno:TOPIC),'EMILE')" << true << 0;
    QTest::newRow("accented part") << "CONTAINS(UPPER(sno:TOPIC),'ÉMILE')" << true << 1;
    QTest::newRow("case-sensitive contains, narrowed by its upper case")
        << "CONTAINS(sno:TOPIC,'Émile')" << true << 1;
    QTest::newRow("rare word with the done tab's filter")
        << "(sno:done='Y') AND (CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA'))" << true << 1;
    QTest::newRow("either of two words") << "CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA') OR "
                                            "CONTAINS(UPPER(sno:TOPIC),'STRASSE')"
                                         << true << 3;
    QTest::newRow("a word or anything else is read without the index")
        << "CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA') OR sno:done='Y'" << false << 151;
    QTest::newRow("not containing is read without the index")
        << "NOT CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA')" << false << 298;
    QTest::newRow("e-mail address")
        << "CONTAINS(UPPER(sno:EMAILADDRESS),'@EXAMPLE.ORG')" << true << 30;
    QTest::newRow("the done flag is not indexed")
        << "CONTAINS(UPPER(sno:DONE),'YYY')" << false << 0;
}

// Notes are built, an extra note is added, the table is cleared and the same notes are re-added.
// The filter is then run through both evaluators, with and without the index's candidates.
void AgreementTest::substringQueriesThroughTheIndex()
{
    QFETCH(QString, filter);
    QFETCH(bool, narrowed);
    QFETCH(int, found);

    NoteTable table;
    QVERIFY2(table.setupError().isEmpty(), qPrintable(table.setupError()));
    std::vector<Record> notes;
    const QStringList specials = {"Sent O'Brien the receipt", "50% off_sale receipt",
                                  "\"quoted\" receipt", "ﬁle receipt", "dıstrict receipt"};
    // Notes 0 to 4 get the special memos, notes 100 and 201 the quokka, and notes 7 and 8 the
    // special topics. Done is Y for even i.
    for (int i = 0; i < 300; ++i) {
        Note note;
        note.topic = i % 3 == 0 ? QStringLiteral("Call the bank %1").arg(i)
                                : QStringLiteral("Pay the dentist %1").arg(i);
        note.memo = QStringLiteral("remember the receipt and the address");
        if (i < specials.size())
            note.memo = specials[i];
        if (i == 100 || i == 201)
            note.memo += QStringLiteral(" at the quokka sanctuary");
        if (i == 7)
            note.topic = QStringLiteral("Hauptstraße 5");
        if (i == 8)
            note.topic = QStringLiteral("Émile");
        note.done = i % 2 ? QStringLiteral("N") : QStringLiteral("Y");
        if (i % 10 == 0)
            note.email = QStringLiteral("someone@example.org");
        notes.push_back(recordOf(note));
        QVERIFY(table.add(notes.back()));
    }
    // A changed and a deleted note leave nothing behind in the index.
    QVERIFY(table.add(recordOf(
        Note{QStringLiteral("Quokka"), QStringLiteral("N"), 0, 0, QStringLiteral("quokka")})));
    table.clear();
    for (const Record& note : notes)
        QVERIFY(table.add(note));

    const Result<Filter> bound = parseFilter(filter, notesLayout());
    QVERIFY2(bound.ok(), qPrintable(bound.ok() ? QString() : bound.error().message));
    std::vector<int> inCpp;
    for (int row = 0; row < static_cast<int>(notes.size()); ++row) {
        if (bound.value().matches(notes[static_cast<size_t>(row)], testToday()))
            inCpp.push_back(row);
    }
    // The expected count is checked against the C++ evaluator first, so a wrong data row fails
    // before the SQL comparison.
    QCOMPARE(static_cast<int>(inCpp.size()), found);
    const QString match = bound.value().searchMatch(table.def());
    QCOMPARE(!match.isEmpty(), narrowed);
    const std::optional<std::vector<int>> read =
        table.select(bound.value().toSql(testToday()), match);
    QVERIFY2(read, qPrintable(table.lastError()));
    QCOMPARE(*read, inCpp);
    if (narrowed) {
        const std::optional<std::vector<int>> candidates = table.candidates(match);
        QVERIFY2(candidates, qPrintable(table.lastError()));
        // std::includes needs both ranges sorted: the candidates are ordered by rowid and inCpp is
        // built ascending.
        QVERIFY(std::includes(candidates->begin(), candidates->end(), inCpp.begin(), inCpp.end()));
    }
}

// Runs every slot, including each data row, and returns QTest's result, which is nonzero when any
// test fails.
int runAgreementTests(int argc, char** argv)
{
    AgreementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_agreement.moc"
