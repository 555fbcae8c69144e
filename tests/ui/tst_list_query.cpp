// The query form's conditions on a list window over a real data file: they reach the order's
// view as a tree and are bound as they are, so a value that would need quoting as filter text
// (quotes, backslashes, parentheses, AND, blanks at either end) picks exactly the notes it
// names, the list and the plain evaluator agreeing; and a day turn binds today() anew in the
// filter already bound, with the same SQL.

#include "core/clock.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "expr/view.h"
#include "support/window_fixture.h"
#include "ui/list_view.h"
#include "ui/list_window.h"
#include "ui/query_form.h"

#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

const QDate kToday(2026, 12, 11);

// clang-format off
const ListControlRow kLayout[] = {
    {ListControlKind::List, {{4, 4, 200, 100}, {.name = "?LIST"}}},
    {ListControlKind::Button, {{4, 108, 40, 14}, {.name = "?ASK", .text = "As&k"}}, ListRole::Query},
    {ListControlKind::Button, {{48, 108, 40, 14}, {.name = "?CLOSE", .text = "Close"}}, ListRole::Close},
};
// clang-format on

const QueryFieldRow kQueryFields[] = {
    {"1: Topic", "UPPER(sno:TOPIC)", "@s60"},
    {"2: Reminder Date", "UPPER(sno:REMINDERDATE)", "@D1B"},
};
enum Field
{
    TopicField,
    ReminderDateField,
};

enum Order
{
    AllNotes,
    DueSoon, // a filter on today(): reminders due within three days
};

ListSetup querySetup()
{
    ListSetup setup;
    setup.procedure = QStringLiteral("QueryList");
    setup.caption = QStringLiteral("Query list");
    setup.design = QSize(210, 126);
    setup.relation = noteManagers().notesRelation;
    setup.controls = kLayout;
    setup.columns = {{.header = QStringLiteral("TOPIC"),
                      .width = 100,
                      .alignment = Qt::AlignLeft | Qt::AlignVCenter,
                      .headerAlignment = Qt::AlignLeft | Qt::AlignVCenter,
                      .text = [](const Record& note) { return note.text(NoteRecord::Topic); }}};
    setup.orders = {
        {.key = SnoMainKey},
        {.key = SnoMainKey,
         .filter = QStringLiteral("sno:reminderdate > '' AND sno:reminderdate <= today()+3")},
    };
    setup.query = ListQuery{.family = QStringLiteral("QueryList"), .fields = kQueryFields};
    return setup;
}

DayCount day(int offset)
{
    return fromQDate(kToday) + offset;
}

QueryCondition text(Field field, expr::ConditionOp op, const QString& value)
{
    return {field, op, {.kind = expr::ConditionValue::Kind::Text, .text = value}};
}

QStringList sorted(QStringList topics)
{
    topics.sort(Qt::CaseInsensitive);
    return topics;
}

QStringList shownTopics(const ListWindow& window)
{
    QStringList topics;
    const ListModel* model = window.model();
    for (int row = 0; row < model->rowCount(); ++row)
        topics << model->entry(row)->record.text(NoteRecord::Topic);
    return topics;
}

// The topics of every note the view's bound filter picks on day, tested one by one in C++.
QStringList pickedOneByOne(const ListWindow& window, DayCount on)
{
    const expr::Filter* filter = window.model()->view().filter();
    expr::View every(window.table(), SnoMainKey);
    if (!filter || every.open(on))
        return {QStringLiteral("no filter to test with")};
    QStringList topics;
    for (auto page = every.first(50); page.ok() && !page.value().empty(); page = every.next(50)) {
        for (const store::Row& row : page.value()) {
            if (filter->matches(row.record, on))
                topics << row.record.text(NoteRecord::Topic);
        }
    }
    return topics;
}

using Conditions = std::vector<QueryCondition>;

} // namespace

Q_DECLARE_METATYPE(Conditions)

class ListQueryTest : public QObject, protected WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { startWorld(kToday); }
    void cleanup() { QVERIFY(endWorld()); } // also puts the system clock back

    void aValueThatNeedsQuotingPicksExactlyItsNotes_data();
    void aValueThatNeedsQuotingPicksExactlyItsNotes();
    void aDayTurnBindsTodayAgainInTheFilterAlreadyBound();

private:
    void storeNote(const QString& topic, int reminderIn = 0);
    // Runs the window and waits until it is up and active.
    ListWindow* open();

    FixedClock m_turning{kToday}; // a clock that moves, where a test installs it
};

void ListQueryTest::storeNote(const QString& topic, int reminderIn)
{
    NoteRecord note;
    note.setTopic(topic);
    note.setNoteDate(day(-10));
    note.setReminderDate(reminderIn == 0 ? 0 : day(reminderIn));
    note.setDone(u"N");
    QVERIFY(m_world->store(note));
}

ListWindow* ListQueryTest::open()
{
    auto run = [](Thread& thread) -> QCoro::Task<Response> {
        OwnedWindow<ListWindow> window(
            new ListWindow(WindowServices{}, querySetup(), thread, Request::None, nullptr));
        const Response response = co_await ListWindow::run(window.get());
        co_return response;
    };
    m_run.emplace(run(*m_thread));
    if (!QTest::qWaitFor([] { return !windowsOf(QStringLiteral("QueryList")).isEmpty(); }))
        return nullptr;
    auto* window = qobject_cast<ListWindow*>(windowsOf(QStringLiteral("QueryList")).front());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

void ListQueryTest::aValueThatNeedsQuotingPicksExactlyItsNotes_data()
{
    using Op = expr::ConditionOp;
    QTest::addColumn<Conditions>("conditions");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a quote, in any case") << Conditions{text(TopicField, Op::Contains, "o'brien")}
                                          << QStringList{"O'Brien", "o'brien's dog"};
    QTest::newRow("two quotes stay two quotes")
        << Conditions{text(TopicField, Op::Contains, "''")} << QStringList{"Two '' quotes"};
    QTest::newRow("a backslash is a letter")
        << Conditions{text(TopicField, Op::Equal, "c:\\temp\\")} << QStringList{"C:\\Temp\\"};
    QTest::newRow("a backslash before a quote escapes nothing")
        << Conditions{text(TopicField, Op::Contains, "\\'")} << QStringList{"it\\'s"};
    QTest::newRow("parentheses are letters")
        << Conditions{text(TopicField, Op::Contains, "(and)")} << QStringList{"Fish (and) chips"};
    QTest::newRow("AND is a word")
        << Conditions{text(TopicField, Op::Contains, "salt and")} << QStringList{"Salt AND pepper"};
    QTest::newRow("a leading blank is sought too")
        << Conditions{text(TopicField, Op::Contains, " pepper")} << QStringList{"Salt AND pepper"};
    QTest::newRow("a trailing blank is no part of the value")
        << Conditions{text(TopicField, Op::Equal, "pepper pot  ")} << QStringList{"Pepper pot"};
    QTest::newRow("Begins with a quote")
        << Conditions{text(TopicField, Op::Begins, "'quoted")} << QStringList{"'Quoted' title"};
    QTest::newRow("a value that closes its quote and adds a condition finds nothing")
        << Conditions{text(TopicField, Op::Equal, "x' OR sno:topic > '")} << QStringList{};
    QTest::newRow("two awkward conditions together")
        << Conditions{text(TopicField, Op::Contains, "'"), text(TopicField, Op::Contains, ")")}
        << QStringList{"x') OR ('1'='1"};
}

void ListQueryTest::aValueThatNeedsQuotingPicksExactlyItsNotes()
{
    QFETCH(Conditions, conditions);
    QFETCH(QStringList, expected);
    for (const char* topic :
         {"O'Brien", "o'brien's dog", "Two '' quotes", "Two ' quote", "C:\\Temp\\", "C:\\Temp",
          "it\\'s", "it's", "Fish (and) chips", "Salt AND pepper", "Pepper pot", "'Quoted' title",
          "x') OR ('1'='1", "Plain"})
        storeNote(QString::fromUtf8(topic));
    ListWindow* window = open();
    QVERIFY(window);

    QueryForm* form = window->queryForm();
    QVERIFY(form);
    form->apply(*window, conditions);
    // The view holds the form's tree as it is, and no query text to read.
    const expr::View& view = window->model()->view();
    QVERIFY(view.filterTree() == form->treeOf(conditions));
    QCOMPARE(view.filters().join(QString()), QString());
    // What is shown as the query is the tree written out.
    QCOMPARE(window->effectiveFilter(), u'(' + form->filterOf(conditions) + u')');

    const QStringList shown = shownTopics(*window);
    QCOMPARE(sorted(shown), expected);
    QCOMPARE(pickedOneByOne(*window, day(0)), shown);
}

void ListQueryTest::aDayTurnBindsTodayAgainInTheFilterAlreadyBound()
{
    setClock(&m_turning); // the world's own clock stands still
    storeNote(QStringLiteral("Call in two days"), 2);
    storeNote(QStringLiteral("Call in four days"), 4);
    storeNote(QStringLiteral("Write in three days"), 3);
    storeNote(QStringLiteral("Call yesterday"), -1);
    ListWindow* window = open();
    QVERIFY(window);
    window->showOrder(DueSoon);
    const Conditions calls{text(TopicField, expr::ConditionOp::Begins, "call"),
                           text(TopicField, expr::ConditionOp::Contains, "days")};
    window->queryForm()->apply(*window, calls);
    QCOMPARE(shownTopics(*window), (QStringList{"Call in two days"}));

    const expr::View& view = window->model()->view();
    QVERIFY(view.filter());
    const expr::Node* boundTree = &view.filter()->tree();
    const QString sql = view.read().filter;
    const store::SqlValues valuesBefore = view.read().filterValues;

    m_turning.set(kToday.addDays(1));
    window->refillForToday();
    QCOMPARE(sorted(shownTopics(*window)), (QStringList{"Call in four days", "Call in two days"}));
    QCOMPARE(pickedOneByOne(*window, day(1)), shownTopics(*window));
    // The filter bound before, not a tree built and bound again; the same SQL, today changed.
    QVERIFY(view.filter());
    QCOMPARE(&view.filter()->tree(), boundTree);
    QCOMPARE(view.read().filter, sql);
    QVERIFY(view.read().filterValues != valuesBefore);
    QCOMPARE(view.read().filterValues.size(), valuesBefore.size());
}

QTEST_MAIN(ListQueryTest)
#include "tst_list_query.moc"
