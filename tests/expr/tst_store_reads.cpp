// Filters on the store's real reads: a data file on disk, its notes read in key order page by
// page, with the compiled filter added to every read after the store's own terms.

#include "core/thread.h"
#include "expr/view.h"
#include "expr_fixture.h"
#include "store/collation.h"
#include "store/connection_setup.h"
#include "store/table.h"
#include "support/temp_workdir.h"

#include <algorithm>
#include <QTest>

using namespace qly;
using namespace qly::expr;
using namespace qly::test;

// Each test with a _data twin runs once per row that twin adds.
class StoreReadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFilterNarrowsKeyOrderPages_data();
    void aFilterNarrowsKeyOrderPages();
    void aFilterThatDoesNotOpenReadsNothing_data();
    void aFilterThatDoesNotOpenReadsNothing();
    void queriesReadWhatTheFilterPicks_data();
    void queriesReadWhatTheFilterPicks();
    void twoViewsOverOneInstanceReadTheirOwnRows_data();
    void twoViewsOverOneInstanceReadTheirOwnRows();
    void aDayTurnReadsWhatAFreshOpenReads_data();
    void aDayTurnReadsWhatAFreshOpenReads();
};

namespace {

// Enumerators match positions in NotesFile::def's key list (MAINKEY 0, DONE 1, SNOR 2), which is
// the number View takes as its key.
enum Key
{
    ByTopic,
    ByDone,
    ByReminder
};

// Notes in a data file of their own, with three keys and the search index; the working folder
// and the thread last as long as the fixture.
struct NotesFile
{
    // Members are built in declaration order and destroyed in reverse, so the working folder
    // exists before the table and outlives it.
    TempWorkdir dir;
    store::Table table;
    Thread thread{QStringLiteral("main")};

    NotesFile() : table(def()) {}
    // The table's instance for this fixture's thread; every test through the fixture reads and
    // writes this one instance.
    store::TableInstance& notes() { return table.on(thread); }

    // Three keys: MAINKEY on topic then note date, DONE on the done flag then topic, SNOR on the
    // reminder date; topic and memo also feed the search index.
    static store::TableDef def()
    {
        store::TableDef def;
        def.storeName = QStringLiteral("QLY\\!notes");
        def.layout = &notesLayout();
        def.keys = {{QStringLiteral("MAINKEY"), QStringLiteral("sno:mainkey"), {Topic, NoteDate}},
                    {QStringLiteral("DONE"), QStringLiteral("sno:done"), {Done, Topic}},
                    {QStringLiteral("SNOR"), QStringLiteral("sno:snor"), {ReminderDate}}};
        def.searchFields = {Topic, MainMemo};
        return def;
    }

    bool fill()
    {
        // Registered before the file is created or opened, so the connection has the SQL functions
        // that compiled filters call.
        store::addConnectionSetup(installSqlFunctions);
        if (!dir.isValid() || !notes().create() || !notes().open(store::Access::ReadWrite))
            return false;
        const DayCount today = testToday();
        // Fifteen topics; with i counting from 0, done is "Y" at 0, 3, 6, 9, 12, there is no
        // reminder at 0, 4, 8, 12, and the others fall due from today - 4 (i = 1) to today + 9 (i
        // = 14).
        const char* topics[] = {"Call Anna", "Cake",   "Dentist", "Bread",  "Call the bank",
                                "Taxes",     "Apple",  "Gym",     "Quince", "Car wash",
                                "Milk",      "Zither", "Eggs",    "Hat",    "Ink"};
        int i = 0;
        for (const char* topic : topics) {
            Note note{.topic = QString::fromUtf8(topic), .done = i % 3 == 0 ? "Y" : "N"};
            note.reminderDate = i % 4 == 0 ? 0 : today - 5 + i;
            // The quokka memo goes to i = 1, 6, 11: Cake, Apple and Zither.
            note.memo = i % 5 == 1 ? QStringLiteral("fed the quokka") : QStringLiteral("plain");
            notes().buffer() = recordOf(note);
            if (!notes().insert())
                return false;
            ++i;
        }
        return true;
    }
};

// A failed page becomes a single "failed: ..." entry, so a comparison prints the error instead of
// matching an empty list.
QStringList topicsOf(const store::Result<std::vector<store::Row>>& page)
{
    QStringList read;
    if (!page.ok())
        return {QStringLiteral("failed: ") + page.error().describe()};
    for (const store::Row& row : page.value())
        read << row.record.text(Topic);
    return read;
}

} // namespace

void StoreReadTest::aFilterNarrowsKeyOrderPages_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::newRow("one note a page") << 1;
    QTest::newRow("pages of three") << 3;
    QTest::newRow("everything in one page") << 50;
}

// Pages of one, three and fifty must all yield the same matches, so no page boundary may drop or
// repeat a row.
void StoreReadTest::aFilterNarrowsKeyOrderPages()
{
    QFETCH(int, pageSize);
    TempWorkdir dir;
    QVERIFY(dir.isValid());
    store::addConnectionSetup(installSqlFunctions);

    store::TableDef def;
    def.storeName = QStringLiteral("QLY\\!notes");
    def.layout = &notesLayout();
    def.keys = {{QStringLiteral("SNOR"), QStringLiteral("sno:snor"), {ReminderDate}}};
    store::Table table(def);
    Thread thread(QStringLiteral("main"));
    store::TableInstance& notes = table.on(thread);
    QVERIFY(notes.create());
    QVERIFY(notes.open(store::Access::ReadWrite));

    const DayCount today = testToday();
    // Due soon are only Taxes (today - 10), Call Anna (+1), Milk and Dentist (+3): Bread falls due
    // too late, Paid is done, Someday has no reminder, and Gym's lowercase "n" fails the exact 'N'
    // test.
    const Note written[] = {
        {.topic = "Call Anna", .done = "N", .reminderDate = today + 1},
        {.topic = "Milk", .done = "N", .reminderDate = today + 3},
        {.topic = "Bread", .done = "N", .reminderDate = today + 4},
        {.topic = "Taxes", .done = "N", .reminderDate = today - 10},
        {.topic = "Paid", .done = "Y", .reminderDate = today},
        {.topic = "Someday", .done = "N"},
        {.topic = "Dentist", .done = "N", .reminderDate = today + 3},
        {.topic = "Gym", .done = "n", .reminderDate = today},
    };
    for (const Note& note : written) {
        notes.buffer() = recordOf(note);
        QVERIFY(notes.insert());
    }

    const Result<Filter> dueSoon =
        parseFilter(u"(sno:reminderdate <= today()+3 and sno:reminderdate > '' and sno:done='N')",
                    notesLayout());
    QVERIFY(dueSoon.ok());
    const SqlFilter sql = dueSoon.value().toSql(today);
    // Order 0 is SNOR, the only key this table has, so pages come in reminder-date order.
    const store::Read dueSoonRead{.order = 0, .filter = sql.sql, .filterValues = sql.values};
    // readPage is handed `at` on every call; the loop ends only on an empty page, so each read
    // must carry on past the rows already returned.
    store::Position at;

    QStringList topics;
    for (;;) {
        auto page = notes.readPage(dueSoonRead, at, store::Direction::Forward, pageSize);
        QVERIFY2(page.ok(), qPrintable(page.ok() ? QString() : page.error().describe()));
        if (page.value().empty())
            break;
        for (const store::Row& row : page.value()) {
            QVERIFY(dueSoon.value().matches(row.record, today));
            topics << row.record.text(Topic);
        }
    }
    QCOMPARE(topics, QStringList({"Taxes", "Call Anna", "Milk", "Dentist"}));
}

void StoreReadTest::aFilterThatDoesNotOpenReadsNothing_data()
{
    QTest::addColumn<QString>("filter");
    // Each row fails to open: an unknown word, an unclosed quote, a field from another prefix, a
    // comparison with no right side.
    QTest::newRow("a word that is no field") << "sno:done = 'N' and colour";
    QTest::newRow("a quote never closed") << "sno:topic = 'Milk";
    QTest::newRow("a field of the archive") << "arc:done = 'Y'";
    QTest::newRow("a condition cut short") << "sno:done =";
}

void StoreReadTest::aFilterThatDoesNotOpenReadsNothing()
{
    QFETCH(QString, filter);
    TempWorkdir dir;
    QVERIFY(dir.isValid());
    store::TableDef def;
    def.storeName = QStringLiteral("QLY\\!notes");
    def.layout = &notesLayout();
    def.keys = {{QStringLiteral("SNOR"), QStringLiteral("sno:snor"), {ReminderDate}}};
    store::Table table(def);
    Thread thread(QStringLiteral("main"));
    store::TableInstance& notes = table.on(thread);
    QVERIFY(notes.create());
    QVERIFY(notes.open(store::Access::ReadWrite));
    const DayCount today = testToday();
    for (const Note& note : {Note{.topic = "Milk", .done = "N", .reminderDate = today + 1},
                             Note{.topic = "Paid", .done = "Y", .reminderDate = today + 2}}) {
        notes.buffer() = recordOf(note);
        QVERIFY(notes.insert());
    }
    const auto topics = [](store::Result<std::vector<store::Row>> page) {
        QStringList read;
        if (page.ok()) {
            for (const store::Row& row : page.value())
                read << row.record.text(Topic);
        }
        return read;
    };

    // View on key 0; open returns nothing on success and a value when the filters fail.
    View view(notes, 0);
    // A good filter first, to show this view reads before a bad one is added.
    view.setFilters({QStringLiteral("sno:done = 'Y'")});
    QVERIFY(!view.open(today));
    QCOMPARE(topics(view.first(10)), QStringList{QStringLiteral("Paid")});

    // A query typed wrong lists nothing, by any read; it never lists every note.
    view.setFilters({QStringLiteral("sno:done = 'Y'"), filter});
    QVERIFY(view.open(today).has_value());
    QVERIFY(view.readsNothing());
    QCOMPARE(topics(view.first(10)), QStringList());
    QCOMPARE(topics(view.last(10)), QStringList());
    QCOMPARE(topics(view.locate(recordOf(Note{.topic = "A"}), 1, 10)), QStringList());
    QCOMPARE(topics(view.next(10)), QStringList());
    // passes is false even for a note the first filter alone would take.
    QVERIFY(!view.passes(recordOf(Note{.topic = "Paid", .done = "Y"}), today));

    // Opened again with a filter that reads, it reads.
    view.setFilters({QStringLiteral("sno:done = 'N'")});
    // Opening again with a good filter clears the reads-nothing state the failed open left.
    QVERIFY(!view.open(today));
    QVERIFY(!view.readsNothing());
    QCOMPARE(topics(view.first(10)), QStringList{QStringLiteral("Milk")});
}

void StoreReadTest::queriesReadWhatTheFilterPicks_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("topics");
    QTest::newRow("begins, any case")
        << "BEGINS(UPPER(sno:TOPIC),'CALL')" << QStringList{"Call Anna", "cALL back", "CALL me"};
    QTest::newRow("begins, case kept") << "BEGINS(sno:TOPIC,'Call')" << QStringList{"Call Anna"};
    // Upper-casing turns the one-letter ligature into F and I, so "ﬁle taxes" starts with FILE.
    QTest::newRow("a ligature begins with FI")
        << "BEGINS(UPPER(sno:TOPIC),'FILE')" << QStringList{"File cabinet", "ﬁle taxes"};
    QTest::newRow("ß begins with SS")
        << "BEGINS(UPPER(sno:TOPIC),'STRASSE')" << QStringList{"Straße 5"};
    QTest::newRow("dotless ı begins with I")
        << "BEGINS(UPPER(sno:TOPIC),'INFO')" << QStringList{"Info", "ıNFO desk"};
    QTest::newRow("j with caron begins with J")
        << "BEGINS(UPPER(sno:TOPIC),'J')" << QStringList{"ǰack", "Jam"};
    QTest::newRow("a with ring begins with A, then its mark")
        << "BEGINS(UPPER(sno:TOPIC),'A')" << QStringList{"Apple", "ẚside"};
    // EMILE picks nothing: "Émile" upper-cases to a start of É, and "Emil" is one letter short.
    QTest::newRow("accents are kept") << "BEGINS(UPPER(sno:TOPIC),'EMILE')" << QStringList{};
    QTest::newRow("accented start") << "BEGINS(UPPER(sno:TOPIC),'ÉMI')" << QStringList{"Émile"};
    QTest::newRow("digits") << "BEGINS(UPPER(sno:TOPIC),'12')" << QStringList{"123 Main"};
    // cALL back is the one done note, so the done term drops it from the case-blind CALL matches.
    QTest::newRow("begins with the done flag")
        << "(sno:done='N') AND BEGINS(UPPER(sno:TOPIC),'CALL')"
        << QStringList{"Call Anna", "CALL me"};
    // Either side suffices: Zoë starts with ZO once upper-cased, and cALL back is done; the list
    // follows the topic key, not the order of the terms.
    QTest::newRow("begins or anything else")
        << "BEGINS(UPPER(sno:TOPIC),'ZO') OR sno:done='Y'" << QStringList{"cALL back", "Zoë"};
    QTest::newRow("rare word in the memo, through the search index")
        << "CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA')" << QStringList{"Apple", "Jam"};
    QTest::newRow("memo word and topic start")
        << "CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA') AND BEGINS(UPPER(sno:TOPIC),'J')"
        << QStringList{"Jam"};
}

void StoreReadTest::queriesReadWhatTheFilterPicks()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, topics);
    TempWorkdir dir;
    QVERIFY(dir.isValid());
    store::addConnectionSetup(installSqlFunctions);
    store::TableDef def;
    def.storeName = QStringLiteral("QLY\\!notes");
    def.layout = &notesLayout();
    def.keys = {{QStringLiteral("MAINKEY"), QStringLiteral("sno:mainkey"), {Topic, NoteDate}}};
    def.searchFields = {Topic, MainMemo};
    store::Table table(def);
    Thread thread(QStringLiteral("main"));
    store::TableInstance& notes = table.on(thread);
    QVERIFY(notes.create());
    QVERIFY(notes.open(store::Access::ReadWrite));
    // The search index must be ready before notes go in, since a CONTAINS on the memo may read
    // through it.
    QVERIFY(notes.searchReady());
    const QStringList written = {"Call Anna", "cALL back", "CALL me", "Calm",  "File cabinet",
                                 "ﬁle taxes", "Straße 5",  "Strand",  "Info",  "ıNFO desk",
                                 "Jam",       "ǰack",      "Apple",   "ẚside", "Émile",
                                 "Emil",      "123 Main",  "Zoë",     "Zebra", "Bread"};
    for (const QString& topic : written) {
        // Only "cALL back" is done and only Apple and Jam mention the quokka, which the data rows'
        // lists rely on.
        Note note{.topic = topic, .done = topic == "cALL back" ? "Y" : "N"};
        note.memo = topic == "Apple" || topic == "Jam" ? QStringLiteral("the quokka sanctuary")
                                                       : QStringLiteral("plain");
        notes.buffer() = recordOf(note);
        QVERIFY(notes.insert());
    }

    View view(notes, 0);
    view.setFilters({filter});
    QVERIFY(!view.open(testToday()));
    // Forward a page of two at a time, then backward from the end: both in key order.
    QStringList forward;
    std::vector<store::Row> rows;
    // Forward pages of two, then backward pages of two prepended one row at a time, so both lists
    // end up in key order.
    for (auto page = view.first(2); page.ok() && !page.value().empty(); page = view.next(2)) {
        for (const store::Row& row : page.value()) {
            forward << row.record.text(Topic);
            rows.push_back(row);
        }
    }
    QStringList backward;
    for (auto page = view.last(2); page.ok() && !page.value().empty(); page = view.previous(2)) {
        for (const store::Row& row : page.value())
            backward.prepend(row.record.text(Topic));
    }
    // What the filter picks of every note read in key order.
    View everything(notes, 0);
    QVERIFY(!everything.open(testToday()));
    const Result<Filter> bound = parseFilter(filter, notesLayout());
    QVERIFY(bound.ok());
    QStringList expected;
    const store::Result<std::vector<store::Row>> all = everything.first(100);
    QVERIFY(all.ok());
    for (const store::Row& row : all.value()) {
        if (bound.value().matches(row.record, testToday()))
            expected << row.record.text(Topic);
    }
    QCOMPARE(expected, topics);
    QCOMPARE(forward, expected);
    QCOMPARE(backward, expected);

    // From each row found, both ways (as a list scrolls); and from a typed topic.
    const auto topicsOf = [](const store::Result<std::vector<store::Row>>& page) {
        QStringList read;
        for (const store::Row& row : page.value())
            read << row.record.text(Topic);
        return read;
    };
    // From the row at index i, a backward read returns the earlier matches last-first, reversed
    // here into key order, and a forward read the later ones; the row itself is in neither, so i =
    // 0 gives an empty backward list.
    for (qsizetype i = 0; i < forward.size(); ++i) {
        QStringList before = topicsOf(view.after(rows[size_t(i)], store::Direction::Backward, 50));
        std::reverse(before.begin(), before.end());
        QCOMPARE(before, expected.mid(0, i));
        QCOMPARE(topicsOf(view.after(rows[size_t(i)], store::Direction::Forward, 50)),
                 expected.mid(i + 1));
    }
    // Locating a typed topic must return every match that collates at or after it under the
    // store's collation, in key order.
    for (const char* typed : {"A", "Call B", "D", "Zz"}) {
        QStringList atOrAfter;
        for (const QString& topic : expected) {
            if (store::collate(topic, QString::fromUtf8(typed)) >= 0)
                atOrAfter << topic;
        }
        QCOMPARE(topicsOf(view.locate(recordOf(Note{.topic = typed}), 1, 50)), atOrAfter);
    }

    // In slices that walk a record or a few at a time, each going on where the last stopped (as
    // a list reads a rare match without freezing): the same notes, both ways, and from a typed
    // topic.
    for (const qint64 walk : {1, 3}) {
        const store::WalkLimit limit{.records = walk};
        const auto readAll = [&](store::Direction direction, const Record* typed) {
            QStringList read;
            std::optional<store::Row> from;
            int stops = 0;
            // At most 200 slices, so a slice that never moves fails the comparison instead of
            // hanging.
            for (int reads = 0; reads < 200; ++reads) {
                // Only the first slice of a typed read starts by locating the typed record; every
                // other slice goes on from `from`, which is null on the first untyped slice.
                store::Result<store::Slice> slice =
                    typed && reads == 0 ? view.locateSlice(*typed, 1, 2, limit)
                                        : view.slice(from ? &*from : nullptr, direction, 2, limit);
                if (!slice.ok())
                    return QStringList{QStringLiteral("failed")};
                for (const store::Row& row : slice.value().rows)
                    direction == store::Direction::Forward ? read.append(row.record.text(Topic))
                                                           : read.prepend(row.record.text(Topic));
                // A stop carries on from where the walk halted; otherwise from the last row
                // returned; a slice with neither has reached the end.
                if (slice.value().stoppedAt) {
                    from = slice.value().stoppedAt;
                    ++stops;
                } else if (!slice.value().rows.empty()) {
                    from = slice.value().rows.back();
                } else {
                    break;
                }
            }
            // Read in key order, testing each note (not through the search index's few
            // candidates), a walk of one stops at every note the filter leaves out.
            if (walk == 1 && !typed && view.read().search.isEmpty() &&
                expected.size() < written.size() && stops == 0)
                return QStringList{QStringLiteral("never stopped")};
            return read;
        };
        QCOMPARE(readAll(store::Direction::Forward, nullptr), expected);
        QCOMPARE(readAll(store::Direction::Backward, nullptr), expected);
        // Matches collating at or after "D" are what a forward read starting from a typed "D" must
        // give.
        QStringList fromD;
        for (const QString& topic : expected) {
            if (store::collate(topic, QStringLiteral("D")) >= 0)
                fromD << topic;
        }
        const Record typed = recordOf(Note{.topic = "D"});
        QCOMPARE(readAll(store::Direction::Forward, &typed), fromD);
    }
}

void StoreReadTest::twoViewsOverOneInstanceReadTheirOwnRows_data()
{
    QTest::addColumn<int>("keyA");
    QTest::addColumn<QString>("filterA");
    QTest::addColumn<int>("keyB");
    QTest::addColumn<QString>("filterB");
    // Each row pairs two key-and-filter choices; an empty filter reads every note.
    QTest::newRow("one key, different filters")
        << int(ByTopic) << "sno:done='N'" << int(ByTopic) << "sno:done='Y'";
    QTest::newRow("topic order beside reminder order")
        << int(ByTopic) << "sno:done='N'" << int(ByReminder) << "sno:done='Y'";
    QTest::newRow("a pinned range beside a topic start")
        << int(ByDone) << "sno:done='N'" << int(ByTopic) << "BEGINS(UPPER(sno:TOPIC),'CA')";
    QTest::newRow("the search index beside every note")
        << int(ByTopic) << "CONTAINS(UPPER(sno:MAINMEMO),'QUOKKA')" << int(ByDone) << "";
}

// Two lists of one thread read one table instance: whatever one reads, the other goes on where
// it left off, with its own order and filter.
void StoreReadTest::twoViewsOverOneInstanceReadTheirOwnRows()
{
    QFETCH(int, keyA);
    QFETCH(QString, filterA);
    QFETCH(int, keyB);
    QFETCH(QString, filterB);
    NotesFile file;
    QVERIFY(file.fill());
    View a(file.notes(), keyA);
    View b(file.notes(), keyB);
    a.setFilters({filterA});
    b.setFilters({filterB});
    QVERIFY(!a.open(testToday()));
    QVERIFY(!b.open(testToday()));
    // Each view read alone in one page of 100 is the reference for the interleaved reads below.
    const QStringList aAlone = topicsOf(a.first(100));
    const QStringList bAlone = topicsOf(b.first(100));
    // Over two rows each and different lists, so pages of two make the views switch mid-list with
    // different rows.
    QVERIFY(aAlone.size() > 2);
    QVERIFY(bAlone.size() > 2);
    QVERIFY(aAlone != bAlone);

    // Pages alternate between the views on the same instance; a view whose place the other moved
    // would skip or repeat rows.
    for (const store::Direction direction :
         {store::Direction::Forward, store::Direction::Backward}) {
        const bool forward = direction == store::Direction::Forward;
        QStringList aRead = topicsOf(forward ? a.first(2) : a.last(2));
        QStringList bRead = topicsOf(forward ? b.first(2) : b.last(2));
        // At most twenty rounds; a round where both views read nothing ends it.
        for (int pages = 0; pages < 20; ++pages) {
            const QStringList aPage = topicsOf(forward ? a.next(2) : a.previous(2));
            const QStringList bPage = topicsOf(forward ? b.next(2) : b.previous(2));
            if (aPage.isEmpty() && bPage.isEmpty())
                break;
            aRead << aPage;
            bRead << bPage;
        }
        // Backward pages list rows from the end first, so reversing the whole list restores key
        // order.
        if (!forward) {
            std::reverse(aRead.begin(), aRead.end());
            std::reverse(bRead.begin(), bRead.end());
        }
        QCOMPARE(aRead, aAlone);
        QCOMPARE(bRead, bAlone);
    }
}

void StoreReadTest::aDayTurnReadsWhatAFreshOpenReads_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("days");
    QTest::newRow("due within three days, a day later")
        << "sno:reminderdate <= today()+3 and sno:reminderdate > ''" << 1;
    QTest::newRow("a window around today, a week later")
        << "sno:reminderdate >= today()-1 and sno:reminderdate <= today()+1" << 7;
    QTest::newRow("today beside a pinned flag, the day before")
        << "sno:done='N' and sno:reminderdate > today()" << -1;
}

// A list kept open over midnight opens its view for the new day without parsing its filter
// again: it must read just what a view opened on that day reads.
void StoreReadTest::aDayTurnReadsWhatAFreshOpenReads()
{
    QFETCH(QString, filter);
    QFETCH(int, days);
    NotesFile file;
    QVERIFY(file.fill());
    // `later` lies before today when `days` is negative, as in the last row.
    const DayCount later = testToday() + days;
    View kept(file.notes(), ByDone);
    kept.setFilters({filter});
    QVERIFY(!kept.open(testToday()));
    const QStringList before = topicsOf(kept.first(100));
    // Only the day changes; the filter text set on `kept` is not set again.
    QVERIFY(!kept.open(later));
    View fresh(file.notes(), ByDone);
    fresh.setFilters({filter});
    QVERIFY(!fresh.open(later));
    const QStringList expected = topicsOf(fresh.first(100));
    // The day shift must change what is read, or the test proves nothing: in the first row, Car
    // wash (due today + 4) joins only a day later.
    QVERIFY(expected != before);
    const store::Result<std::vector<store::Row>> read = kept.first(100);
    QCOMPARE(topicsOf(read), expected);
    // The kept view's in-memory check with the new day must also accept every row it read.
    for (const store::Row& row : read.value())
        QVERIFY(kept.passes(row.record, later));
}

// Runs every StoreReadTest slot under QTest's command-line handling; the result is non-zero when
// any test failed.
int runStoreReadTests(int argc, char** argv)
{
    StoreReadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store_reads.moc"
