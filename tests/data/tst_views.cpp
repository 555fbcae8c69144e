// The main window's four lists as views over the notes table: what each tab's filter selects,
// the effective filter text, paging through a filtered order, and the query plans behind them.

#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_views.h"
#include "expr/view.h"
#include "store/table.h"
#include "support/temp_workdir.h"

#include <QDate>
#include <QTest>
#include <sqlite3.h>

using namespace qly;
using namespace qly::store;

namespace {
// A fixed today, passed to every view's open, so which reminders are due does not depend on the
// clock.
const QDate kToday(2026, 12, 11);
// Days relative to today, as a DayCount: days(-5) is five days before it, and days(0) is today
// itself.
DayCount days(int offset)
{
    return fromQDate(kToday.addDays(offset));
}
} // namespace

// Every test starts from init's nine notes in a fresh table. The tabs' keys, filters and appended
// orders come from mainTabOrders.
class ViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tabsSelectWhatTheirWordsSay_data();
    void tabsSelectWhatTheirWordsSay();
    void effectiveFilterJoinsTheTabsFilterAndTheQuery_data();
    void effectiveFilterJoinsTheTabsFilterAndTheQuery();
    void aQueryNarrowsTheTab();
    void aQueryTreeReadsAsItsTextWould_data();
    void aQueryTreeReadsAsItsTextWould();
    void onlyAFilterAskingForNotDoneRemindersReadsTheirIndex_data();
    void onlyAFilterAskingForNotDoneRemindersReadsTheirIndex();
    void pagesThroughAFilteredTabInBothDirections();
    void appendedOrdersMustBeKeptByTheKey_data();
    void appendedOrdersMustBeKeptByTheKey();
    void aBadFilterIsAnErrorValue();
    void twoViewsOverOneTableEachKeepTheirOwnOrder();
    void tabQueryPlansUseTheirKeys_data();
    void tabQueryPlansUseTheirKeys();

private:
    void add(const QString& topic, int noteDay, int reminderDay, const QString& done,
             const QString& memo = {});
    QStringList topics(expr::View& view, int pageSize = 100);

    std::unique_ptr<test::TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_notes;
    // Points at m_notes' instance on m_thread. Cleanup clears it first, before the objects it
    // points into are destroyed.
    TableInstance* m_table = nullptr;
};

void ViewsTest::init()
{
    m_dir = std::make_unique<test::TempWorkdir>();
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_notes = std::make_unique<Table>(notesTableDef());
    m_table = &m_notes->on(*m_thread);
    // The folder is new, so the first open must report FileNotFound before the table is created.
    QCOMPARE(m_table->open(Access::ReadWrite).code(), FileNotFound);
    QVERIFY(m_table->create());
    QVERIFY(m_table->open(Access::ReadWrite));
    QVERIFY(m_table->begin());
    // topic, note date (days from today), reminder date (days from today, 0 none), done
    add(QStringLiteral("plain note"), -10, 0, QStringLiteral("N"));
    // add reads a reminder offset of 0 as no reminder, so a reminder due today cannot be given
    // there. This note gets a day far off instead, and the loop after the commit moves it to
    // today.
    add(QStringLiteral("due today"), -9, 0 + 1000, QStringLiteral("N")); // fixed below
    add(QStringLiteral("overdue"), -8, -5, QStringLiteral("N"));
    add(QStringLiteral("due in three days"), -7, 3, QStringLiteral("N"));
    add(QStringLiteral("due in four days"), -6, 4, QStringLiteral("N"));
    add(QStringLiteral("done long ago"), -30, 0, QStringLiteral("Y"));
    add(QStringLiteral("done recently"), -2, 0, QStringLiteral("Y"));
    add(QStringLiteral("done reminder"), -1, -1, QStringLiteral("Y"));
    add(QStringLiteral("Another plain note"), -3, 0, QStringLiteral("N"),
        QStringLiteral("call the bank"));
    QVERIFY(m_table->commit());
    // "due today" is due exactly today.
    m_table->setOrder(-1);
    // Steps with next until it returns no more records or an error, updating only the note with
    // this topic.
    for (auto more = m_table->next(); more.ok() && more.value(); more = m_table->next()) {
        if (m_table->buffer().text(NoteRecord::Topic) == QLatin1String("due today")) {
            m_table->buffer().setDate(NoteRecord::ReminderDate, days(0));
            QVERIFY(m_table->update());
        }
    }
}

void ViewsTest::cleanup()
{
    m_table = nullptr;
    m_notes.reset();
    m_thread.reset();
    m_dir.reset();
}

// Inserts one note, with its dates given as offsets from today. A reminderDay of 0 stores date 0,
// meaning no reminder; every other offset becomes a real date.
void ViewsTest::add(const QString& topic, int noteDay, int reminderDay, const QString& done,
                    const QString& memo)
{
    m_table->clearBuffer();
    Record& r = m_table->buffer();
    r.setText(NoteRecord::Topic, topic);
    r.setDate(NoteRecord::NoteDate, days(noteDay));
    r.setDate(NoteRecord::ReminderDate, reminderDay == 0 ? 0 : days(reminderDay));
    r.setText(NoteRecord::Done, done);
    r.setText(NoteRecord::MainMemo, memo);
    QVERIFY(m_table->insert());
}

// Reads the whole view page by page, first and then next, until a page comes back empty. An error
// is appended as a line of text, so a comparison shows it.
QStringList ViewsTest::topics(expr::View& view, int pageSize)
{
    QStringList seen;
    auto page = view.first(pageSize);
    while (page.ok() && !page.value().empty()) {
        for (const Row& row : page.value())
            seen << row.record.text(NoteRecord::Topic);
        page = view.next(pageSize);
    }
    if (!page.ok())
        seen << QStringLiteral("error: ") + page.error().describe();
    return seen;
}

void ViewsTest::tabsSelectWhatTheirWordsSay_data()
{
    // Each row names a tab and the topics it must show, in order.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Notes Only: not done, no reminder date")
        << int(NotesOnlyTab)
        << QStringList{QStringLiteral("Another plain note"), QStringLiteral("plain note")};
    // Due today (note day -9), overdue (-8) and due in three days (-7) are kept, in order of their
    // note dates. Due in four days and the done reminder are left out.
    QTest::newRow("Current Reminders: today+3 in, today+4 out, overdue kept, by note date")
        << int(CurrentRemindersTab)
        << QStringList{QStringLiteral("due today"), QStringLiteral("overdue"),
                       QStringLiteral("due in three days")};
    // Done long ago and done recently both have no reminder date, so the newer note (-2) comes
    // before the older one (-30). Done reminder, which has a reminder date, follows them.
    QTest::newRow("Done Items: newest note first among equal reminder dates")
        << int(DoneItemsTab)
        << QStringList{QStringLiteral("done recently"), QStringLiteral("done long ago"),
                       QStringLiteral("done reminder")};
    QTest::newRow("Everything: every note by topic")
        << int(EverythingTab)
        << QStringList{QStringLiteral("Another plain note"), QStringLiteral("done long ago"),
                       QStringLiteral("done recently"),      QStringLiteral("done reminder"),
                       QStringLiteral("due in four days"),   QStringLiteral("due in three days"),
                       QStringLiteral("due today"),          QStringLiteral("overdue"),
                       QStringLiteral("plain note")};
}

void ViewsTest::tabsSelectWhatTheirWordsSay()
{
    // Builds the view as the main window would, from the tab's key, appended order and filter.
    // setAppendedOrder and open return an error value that is empty on success.
    QFETCH(int, tab);
    QFETCH(QStringList, expected);
    const TabOrder& order = mainTabOrders()[size_t(tab)];
    expr::View view(*m_table, order.key);
    QVERIFY(!view.setAppendedOrder(QString::fromLatin1(order.appendedOrder)));
    view.setFilters({QString::fromLatin1(order.filter)});
    QVERIFY(!view.open(fromQDate(kToday)));
    QCOMPARE(topics(view), expected);
    // A page size of 1 must give the same list as one large page, so paging never skips or repeats
    // a row.
    QCOMPARE(topics(view, 1), expected);
}

void ViewsTest::effectiveFilterJoinsTheTabsFilterAndTheQuery_data()
{
    // Each row gives the filters set on a view and the combined text expected from them.
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("effective");
    // Each non-empty filter is wrapped in parentheses and the parts are joined with AND. Empty
    // filters are dropped, and no filter at all gives an empty text.
    QTest::newRow("Done Items without a query")
        << QStringList{QStringLiteral("(sno:done='Y')")} << "((sno:done='Y'))";
    QTest::newRow("Done Items with a query")
        << QStringList{QStringLiteral("(sno:done='Y')"),
                       QStringLiteral("CONTAINS(UPPER(sno:TOPIC),'BANK')")}
        << "((sno:done='Y')) AND (CONTAINS(UPPER(sno:TOPIC),'BANK'))";
    QTest::newRow("Everything with a query")
        << QStringList{QString(), QStringLiteral("UPPER(sno:TOPIC) = 'X'")}
        << "(UPPER(sno:TOPIC) = 'X')";
    QTest::newRow("Everything without a query") << QStringList{QString()} << "";
}

void ViewsTest::effectiveFilterJoinsTheTabsFilterAndTheQuery()
{
    QFETCH(QStringList, filters);
    QFETCH(QString, effective);
    expr::View view(*m_table, SnoDonYet);
    view.setFilters(filters);
    QCOMPARE(view.effectiveFilter(), effective);
}

void ViewsTest::aQueryNarrowsTheTab()
{
    // The Notes Only filter plus a memo query leaves only the note whose memo reads "call the
    // bank".
    const TabOrder& order = mainTabOrders()[NotesOnlyTab];
    expr::View view(*m_table, order.key);
    view.setFilters({QString::fromLatin1(order.filter),
                     QStringLiteral("CONTAINS(UPPER(sno:MAINMEMO),'BANK')")});
    QVERIFY(!view.open(fromQDate(kToday)));
    QCOMPARE(topics(view), QStringList{QStringLiteral("Another plain note")});
}

void ViewsTest::aQueryTreeReadsAsItsTextWould_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("query"); // as the query form writes its tree
    QTest::newRow("Done Items, Contains on the topic")
        << int(DoneItemsTab) << "CONTAINS(UPPER(sno:TOPIC), 'DONE')";
    QTest::newRow("Everything, Begins: the key is sought to the start")
        << int(EverythingTab) << "BEGINS(UPPER(sno:TOPIC), 'DUE')";
    QTest::newRow("Current Reminders, a date and the memo")
        << int(CurrentRemindersTab)
        << QStringLiteral("UPPER(sno:REMINDERDATE) <= %1 AND CONTAINS(UPPER(sno:MAINMEMO), 'BANK')")
               .arg(days(3));
    QTest::newRow("Notes Only, a quote in the value")
        << int(NotesOnlyTab) << "UPPER(sno:TOPIC) >= 'A''S'";
    QTest::newRow("Everything, not-done reminders: their index")
        << int(EverythingTab) << "sno:reminderdate > '' AND sno:done = 'N'";
}

void ViewsTest::aQueryTreeReadsAsItsTextWould()
{
    QFETCH(int, tab);
    QFETCH(QString, query);
    const TabOrder& order = mainTabOrders()[size_t(tab)];
    // The query is parsed once into a tree. One view gets the query as text after the tab's
    // filter; the other gets only the tab's filter plus the tree.
    const expr::Result<expr::Node> tree = expr::parse(query);
    QVERIFY(tree.ok());
    expr::View asText(*m_table, order.key);
    expr::View asTree(*m_table, order.key);
    QVERIFY(!asText.setAppendedOrder(QString::fromLatin1(order.appendedOrder)));
    QVERIFY(!asTree.setAppendedOrder(QString::fromLatin1(order.appendedOrder)));
    asText.setFilters({QString::fromLatin1(order.filter), query});
    asTree.setFilters({QString::fromLatin1(order.filter)});
    asTree.setFilterTree(tree.value());
    QVERIFY(!asText.open(fromQDate(kToday)));
    QVERIFY(!asTree.open(fromQDate(kToday)));

    // The same read: SQL, values, the index sought and the subset read through.
    const Read& text = asText.read();
    const Read& built = asTree.read();
    QCOMPARE(built.filter, text.filter);
    QVERIFY(built.filterValues == text.filterValues);
    QVERIFY(built.range == text.range);
    QCOMPARE(built.boundFrom, text.boundFrom);
    QCOMPARE(built.boundBefore, text.boundBefore);
    QCOMPARE(built.subset, text.subset);
    QCOMPARE(built.search, text.search);
    // The combined filter text and the topics read must match as well.
    QCOMPARE(asTree.effectiveFilter(), asText.effectiveFilter());
    QCOMPARE(topics(asTree), topics(asText));
}

void ViewsTest::onlyAFilterAskingForNotDoneRemindersReadsTheirIndex_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The four not-done notes that have a reminder.
    const QStringList notDone = {QStringLiteral("due today"), QStringLiteral("overdue"),
                                 QStringLiteral("due in three days"),
                                 QStringLiteral("due in four days")};
    QTest::newRow("not-done reminders") << "sno:reminderdate > '' and sno:done = 'N'" << notDone;
    // The same condition, with each comparison turned round, must select the same notes.
    QTest::newRow("written the other way round")
        << "'N' = sno:done and 0 < sno:reminderdate" << notDone;
    // Filters that do not ask for both a reminder and not done. Every reminder adds the done one,
    // not done adds the two plain notes, and either condition gives seven.
    QTest::newRow("every reminder, done ones too")
        << "sno:reminderdate > ''"
        << QStringList{QStringLiteral("due today"), QStringLiteral("overdue"),
                       QStringLiteral("due in three days"), QStringLiteral("due in four days"),
                       QStringLiteral("done reminder")};
    QTest::newRow("not done, reminders or not")
        << "sno:done = 'N'"
        << QStringList{QStringLiteral("plain note"),       QStringLiteral("due today"),
                       QStringLiteral("overdue"),          QStringLiteral("due in three days"),
                       QStringLiteral("due in four days"), QStringLiteral("Another plain note")};
    QTest::newRow("either condition")
        << "sno:reminderdate > '' or sno:done = 'N'"
        << QStringList{QStringLiteral("plain note"),       QStringLiteral("due today"),
                       QStringLiteral("overdue"),          QStringLiteral("due in three days"),
                       QStringLiteral("due in four days"), QStringLiteral("Another plain note"),
                       QStringLiteral("done reminder")};
}

void ViewsTest::onlyAFilterAskingForNotDoneRemindersReadsTheirIndex()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    // Read through the all-notes key whatever the filter, once in one large page and once in pages
    // of one.
    expr::View view(*m_table, SnoAllNotes);
    view.setFilters({filter});
    QVERIFY(!view.open(fromQDate(kToday)));
    QCOMPARE(topics(view), expected);
    QCOMPARE(topics(view, 1), expected);
}

void ViewsTest::pagesThroughAFilteredTabInBothDirections()
{
    const TabOrder& order = mainTabOrders()[EverythingTab];
    expr::View view(*m_table, order.key);
    // With only not-done notes, the Everything key gives six: Another plain note, due in four
    // days, due in three days, due today, overdue, plain note.
    view.setFilters({QStringLiteral("sno:done='N'")});
    QVERIFY(!view.open(fromQDate(kToday)));
    // first(2) reads Another plain note and due in four days; next(2) then reads due in three days
    // and due today.
    auto first = view.first(2);
    QVERIFY(first.ok());
    QCOMPARE(first.value().size(), size_t{2});
    auto second = view.next(2);
    QVERIFY(second.ok());
    QCOMPARE(second.value().front().record.text(NoteRecord::Topic),
             QStringLiteral("due in three days"));
    // Backward from the last row read.
    auto back = view.previous(2);
    QVERIFY(back.ok());
    // Reading back from due today, previous gives its rows in backward order: due in three days,
    // then due in four days.
    QCOMPARE(back.value().front().record.text(NoteRecord::Topic),
             QStringLiteral("due in three days"));
    QCOMPARE(back.value().back().record.text(NoteRecord::Topic),
             QStringLiteral("due in four days"));
    auto last = view.last(1);
    QVERIFY(last.ok());
    // last(1) gives the final row of the order.
    QCOMPARE(last.value().front().record.text(NoteRecord::Topic), QStringLiteral("plain note"));

    // A record with only the topic set, typed in upper case, is located at the first matching row,
    // due in three days.
    NoteRecord typed;
    typed.setTopic(u"DUE IN T");
    auto located = view.locate(typed, 1, 1);
    QVERIFY(located.ok());
    QCOMPARE(located.value().front().record.text(NoteRecord::Topic),
             QStringLiteral("due in three days"));
}

void ViewsTest::appendedOrdersMustBeKeptByTheKey_data()
{
    // Each row pairs a key and an appended order with whether the view accepts that order.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("kept");
    // Kept means the key's own order already gives this order, so appending it asks nothing more
    // of the read.
    QTest::newRow("done items newest first") << int(SnoDonYet) << "-sno:notedate" << true;
    QTest::newRow("everything by note date, already a key component")
        << int(SnoMainKey) << "sno:NOTEDATE" << true;
    QTest::newRow("oldest first is not kept by the done key")
        << int(SnoDonYet) << "sno:notedate" << false;
    QTest::newRow("topic is not kept by the done key") << int(SnoDonYet) << "sno:topic" << false;
    // Unknown fields, and fields of another table, are refused as well.
    QTest::newRow("an unknown field") << int(SnoMainKey) << "sno:colour" << false;
    QTest::newRow("a field of the archive") << int(SnoMainKey) << "arc:notedate" << false;
}

void ViewsTest::appendedOrdersMustBeKeptByTheKey()
{
    QFETCH(int, key);
    QFETCH(QString, order);
    QFETCH(bool, kept);
    expr::View view(*m_table, key);
    // setAppendedOrder returns an error value; no value means the order was accepted.
    QCOMPARE(!view.setAppendedOrder(order).has_value(), kept);
}

void ViewsTest::aBadFilterIsAnErrorValue()
{
    expr::View view(*m_table, SnoMainKey);
    // The filter names a field of arc, not of this table, so open must fail with
    // FieldOfOtherTable.
    view.setFilters({QStringLiteral("(arc:done='Y')")});
    const auto error = view.open(fromQDate(kToday));
    QVERIFY(error);
    QCOMPARE(error->code, expr::ErrorCode::FieldOfOtherTable);
    // A filter that does not bind reads nothing, never every note.
    QCOMPARE(topics(view).size(), 0);
}

void ViewsTest::twoViewsOverOneTableEachKeepTheirOwnOrder()
{
    // A pick list on the same thread reads the one table instance in another order and filter
    // between the first list's reads.
    const TabOrder& doneTab = mainTabOrders()[DoneItemsTab];
    // Set up like the Done Items tab.
    expr::View done(*m_table, doneTab.key);
    QVERIFY(!done.setAppendedOrder(QString::fromLatin1(doneTab.appendedOrder)));
    done.setFilters({QString::fromLatin1(doneTab.filter)});
    QVERIFY(!done.open(fromQDate(kToday)));
    // A second view over the same table instance, with no filter and the Everything key.
    expr::View everything(*m_table, mainTabOrders()[EverythingTab].key);
    QVERIFY(!everything.open(fromQDate(kToday)));

    auto firstDone = done.first(1);
    QVERIFY(firstDone.ok() && firstDone.value().size() == 1);
    // Reads every note through the other view in between the done view's reads.
    QCOMPARE(topics(everything).size(), 9);
    // Continues forward from the row the done view read first, up to 10 rows. It must give the
    // rest of the done list, not rows from the other view's order.
    auto nextDone = done.after(firstDone.value().front(), Direction::Forward, 10);
    QVERIFY(nextDone.ok());
    QStringList rest;
    for (const Row& row : nextDone.value())
        rest << row.record.text(NoteRecord::Topic);
    // The full done list, read afresh, less its first row.
    QStringList expected = topics(done);
    expected.removeFirst();
    QCOMPARE(rest, expected);
    // The everything view still reads all nine notes.
    QCOMPARE(topics(everything).size(), 9);
}

void ViewsTest::tabQueryPlansUseTheirKeys_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("afterARow");
    // Four tabs, each with its filter on or off and for a first or a next page: sixteen rows.
    for (int tab = 0; tab < 4; ++tab) {
        const char* caption = mainTabOrders()[size_t(tab)].caption;
        QTest::addRow("%s with its filter, first page", caption) << tab << true << false;
        QTest::addRow("%s with its filter, next page", caption) << tab << true << true;
        QTest::addRow("%s without a filter, first page", caption) << tab << false << false;
        QTest::addRow("%s without a filter, next page", caption) << tab << false << true;
    }
}

void ViewsTest::tabQueryPlansUseTheirKeys()
{
    QFETCH(int, tab);
    QFETCH(bool, filtered);
    QFETCH(bool, afterARow);
    const TabOrder& order = mainTabOrders()[size_t(tab)];
    // Checks SQLite's plan for every query a tab's read would run, in both directions.
    expr::View view(*m_table, order.key);
    QVERIFY(!view.setAppendedOrder(QString::fromLatin1(order.appendedOrder)));
    if (filtered)
        view.setFilters({QString::fromLatin1(order.filter)});
    QVERIFY(!view.open(fromQDate(kToday)));
    QVERIFY(view.first(1).ok());
    // After one row, position() gives the place that row left, so the queries for a next page are
    // checked. Otherwise an empty position gives the first page's queries.
    const store::Position from = afterARow ? view.position() : store::Position{};
    // The key's index is named notes_ followed by the key's name.
    const QString index = QStringLiteral("notes_") + notesTableDef().keys[size_t(order.key)].name;
    for (Direction direction : {Direction::Forward, Direction::Backward}) {
        // readQueries gives the SQL for the view's read from that position in that direction. Each
        // query is planned with EXPLAIN QUERY PLAN on the table's own connection.
        for (const QString& query : m_table->readQueries(view.read(), from, direction)) {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray explain = ("EXPLAIN QUERY PLAN " + query).toUtf8();
            QCOMPARE(sqlite3_prepare_v2(m_table->file()->handle(), explain.constData(), -1, &stmt,
                                        nullptr),
                     SQLITE_OK);
            QStringList plan;
            // Column 3 of each plan row holds the detail text of that step of the plan.
            while (sqlite3_step(stmt) == SQLITE_ROW)
                plan << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
            sqlite3_finalize(stmt);
            const QString text = plan.join(QStringLiteral("; "));
            const QString shown = query + QStringLiteral("\n => ") + text;
            // Each plan must use the tab key's index and never a temporary B-tree, which SQLite
            // adds to sort rows the index does not already order.
            QVERIFY2(text.contains(QStringLiteral("USING INDEX ") + index), qPrintable(shown));
            QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(shown));
            // The done items are found by seeking the done flag, not by stepping past the rest;
            // the reminders list reads the index of not-done reminders only.
            if (tab == DoneItemsTab && filtered)
                QVERIFY2(text.startsWith(QStringLiteral("SEARCH")), qPrintable(shown));
            // The index notes_ALLNOTES_DUE appears only in the plans of the filtered Current
            // Reminders tab.
            QCOMPARE(text.contains(QStringLiteral("notes_ALLNOTES_DUE")),
                     tab == CurrentRemindersTab && filtered);
        }
    }
}

#include "tst_views.moc"

int runViewsTests(int argc, char** argv)
{
    ViewsTest test;
    return QTest::qExec(&test, argc, argv);
}
