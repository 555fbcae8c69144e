// The query form over the note fields: how values are read in their pictures, how conditions
// become one filter (checked against the plain evaluator and the store's reading on a real data
// file, with values that hold quotes, parentheses, AND and OR), and the form itself driven by
// its controls: its texts, adding, changing and deleting conditions, a date that is not one
// refused, Cancel, C&lear, saved queries through a real settings file across a restart, the
// reserved most recent query, "Unsupported QBE Column", and its place under "QBE-" + family.

#include "core/clock.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "errors/builtin_messages.h"
#include "expr/view.h"
#include "settings/saved_queries.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_support.h"
#include "ui/controls.h"
#include "ui/query_form.h"
#include "ui/query_form_window.h"

#include <optional>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace qly;
using namespace qly::test;

namespace {

// Exercises the query form on two levels: its plain functions (reading pictures, turning
// conditions into filter text, and running that text over a seeded notes table), and the live
// window driven through its named controls. Each test gets a fresh NotesWorld fixed to kToday and
// a "main" thread. makeForm registers the main window's fields and keeps the form alive in
// m_forms. ask starts the form's ask on that thread and finds the window by the form's procedure
// name. Helpers set the combos, type into the value editor, press buttons by their "?" names and
// read the condition list back as field|operator|value rows; cleanup closes windows and waits for
// the pending ask before dropping the forms, thread and world they point into.
const QDate kToday(2026, 12, 11);

// The main window's fields, as it offers them.
struct FieldRow
{
    const char* title;
    // The column expression, used verbatim as the left-hand side of each condition in the filter,
    // as the expected filters below show.
    const char* expression;
    // The picture decides how a value is read: @s with a width for text, @D for dates.
    const char* picture;
};
// Order matters: the form offers fields in this order, so a field's combo index is its position
// here, not the number at the front of its title.
const FieldRow kFields[] = {
    {"4: Reminder Date", "UPPER(sno:REMINDERDATE)", "@D1B"},
    {"3: Memo Body", "UPPER(sno:MAINMEMO)", "@s60"},
    {"2: Note Date", "UPPER(sno:NOTEDATE)", "@D1B"},
    {"1: Topic", "UPPER(sno:TOPIC)", "@s60"},
    {"5: Email Address", "UPPER(sno:EmailAddress)", "@s60"},
    {"6: Web Address", "UPPER(sno:URL)", "@s60"},
};
// Positions in kFields, and so combo indexes and QueryCondition field numbers; Email Address at
// position 4 has no name here and appears as a bare 4.
enum Field
{
    ReminderDateField,
    MemoField,
    NoteDateField,
    TopicField,
};

// Day number offset days from kToday, so day(0) is the reference today passed to date reading and
// filter evaluation.
DayCount day(int offset)
{
    return fromQDate(kToday) + offset;
}

// A text condition; only the text member of the value is set.
QueryCondition text(int field, expr::ConditionOp op, const QString& value)
{
    return {field, op, {.kind = expr::ConditionValue::Kind::Text, .text = value}};
}

// A date condition holding a day number; 0 stands for a blank date, as the filter rows below show.
QueryCondition date(int field, expr::ConditionOp op, DayCount value)
{
    return {field, op, {.kind = expr::ConditionValue::Kind::Date, .day = value}};
}

using Conditions = std::vector<QueryCondition>;

// A condition as it is typed into the editor: field, operator and value.
struct Typed
{
    int field;
    // Operator as its combo text, such as "Contains" or "NOT =", found with findText.
    const char* op;
    // Typed key by key, so the editor's width limit and character rules apply to it.
    const char* value;
};

} // namespace

// Lets addColumn and QFETCH carry a condition list in the data-driven tests.
Q_DECLARE_METATYPE(Conditions)

class QueryFormTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void datesAreReadInTheirPicture_data();
    void datesAreReadInTheirPicture();
    void onlyKnownPicturesAndColumnsAreTaken();
    void conditionsBecomeOneFilter_data();
    void conditionsBecomeOneFilter();
    void valuesAreOnlyEverLiterals_data();
    void valuesAreOnlyEverLiterals();

    void theFormReadsAsItShould();
    void theKeyboardReachesEverything();
    void aConditionTypedIsListedAndTaken_data();
    void aConditionTypedIsListedAndTaken();
    void conditionsAreAddedChangedAndDeleted();
    void whatIsTypedAndNotAddedIsTakenOnOk();
    void aDateThatIsNotADateIsRefused_data();
    void aDateThatIsNotADateIsRefused();
    void aDateFieldSaysHowADateIsTyped_data();
    void aDateFieldSaysHowADateIsTyped();
    void cancelChangesNothingAndClearEmpties();
    void theFormOpensOnItsLastConditions();
    void savedQueriesSurviveARestart();
    void theMostRecentQueryIsKeptButNeverListed();
    void namesAreCheckedBeforeSaving();
    void deletingASavedQueryAsksFirst();
    void anUnsupportedColumnIsDroppedAndSaidSo();
    void thePlaceIsKeptUnderQbeAndTheFamily();

private:
    // Returns nullptr if any field is refused; otherwise the form lives in m_forms until cleanup
    // or a simulated restart clears it.
    QueryForm* makeForm(const QString& family = QStringLiteral("Main"));
    // Starts asking and waits for the form's window.
    QueryFormWindow* ask(QueryForm* form);
    // Chooses the field, then the operator, then replaces the value by typing, emitting activated
    // as a user pick would.
    static void setEditor(QWidget* window, int field, const QString& op, const QString& value);
    // Fails the test if the button is missing or disabled, otherwise clicks it.
    static void click(QWidget* window, const char* name);
    // Types each condition into the editor and presses "Add".
    static void add(QWidget* window, std::initializer_list<Typed> conditions);
    // Each listed condition as "title|operator|value", the form the tests compare against.
    static QStringList rowsOf(QWidget* window);
    // reminder is a day offset from today; 0 means the note has none.
    void addNote(const QString& topic, int reminder = 0, const QString& memo = {});
    // The topics the filter picks, read through a view as the list reads them (SQL), and
    // tested one record at a time (C++).
    QStringList read(const QString& filter, bool throughSql);

    // Records every message box shown and replies with the button set by answer(), so tests check
    // texts without a real dialog.
    ScriptedPresenter m_presenter;
    // Optional so each test starts from a fresh world built in init and torn down in cleanup.
    std::optional<NotesWorld> m_world;
    // The thread the form's ask runs on.
    std::optional<Thread> m_thread;
    // The ask in progress; each ask replaces it, so tests wait for done() before asking again.
    std::optional<TaskRunner<bool>> m_asked;
    // Owns every form, so the raw pointers makeForm returns stay valid until cleanup.
    std::vector<std::unique_ptr<QueryForm>> m_forms;
};

void QueryFormTest::init()
{
    // Clearing first keeps shown() limited to the boxes of this test.
    m_presenter.clear();
    m_world.emplace(kToday, m_presenter);
    m_thread.emplace(QStringLiteral("main"));
}

void QueryFormTest::cleanup()
{
    // Windows close first so a pending ask can finish; its task must end before the forms and the
    // thread it uses are destroyed.
    QVERIFY(closeEveryWindow());
    if (m_asked)
        QTRY_VERIFY(m_asked->done());
    m_asked.reset();
    // Forms hold the world's settings file and error list, so they go before the thread and the
    // world.
    m_forms.clear();
    m_thread.reset();
    m_world.reset();
}

QueryForm* QueryFormTest::makeForm(const QString& family)
{
    // Only the settings file is supplied; the other two services stay null.
    const WindowServices services{&m_world->settings().file(), nullptr, nullptr};
    auto form = std::make_unique<QueryForm>(services, family, &m_world->errors());
    // Stops at the first refused field; the half-built form is then destroyed with its unique_ptr
    // and nothing is kept.
    for (const FieldRow& field : kFields) {
        if (!form->addField(QLatin1String(field.expression), QLatin1String(field.title),
                            QLatin1String(field.picture)))
            return nullptr;
    }
    form->setHelpKeyword(QStringLiteral("Find By"));
    m_forms.push_back(std::move(form));
    return m_forms.back().get();
}

QueryFormWindow* QueryFormTest::ask(QueryForm* form)
{
    // emplace destroys any earlier runner, which every test lets finish first.
    m_asked.emplace(form->ask(*m_thread, nullptr));
    const QString name = form->procedureName();
    // ask hands back no window, so it is found by the procedure name, "QBE-" plus the family.
    if (!QTest::qWaitFor([&name] { return !windowsOf(name).isEmpty(); }))
        return nullptr;
    auto* window = qobject_cast<QueryFormWindow*>(windowsOf(name).front());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    // Activated so key clicks and focus checks land in this window.
    window->activateWindow();
    return window;
}

void QueryFormTest::setEditor(QWidget* window, int field, const QString& op, const QString& value)
{
    auto* fields = control<QComboBox>(window, "?QBEFIELD");
    // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice;
    // emitting it by hand makes the form react as to a real pick.
    fields->setCurrentIndex(field);
    Q_EMIT fields->activated(field);
    auto* ops = control<QComboBox>(window, "?QBEOPERATOR");
    // An operator text not in the combo gives index -1, leaving no operator chosen.
    ops->setCurrentIndex(ops->findText(op));
    Q_EMIT ops->activated(ops->currentIndex());
    auto* edit = control<QLineEdit>(window, "?QBEVALUE");
    edit->setFocus();
    // Selecting all and deleting, then typing, empties the editor through key events, so the line
    // edit's limits apply to the new value; the sixty-character and letters-refused checks rely on
    // this.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, value);
}

void QueryFormTest::click(QWidget* window, const char* name)
{
    auto* button = control<QPushButton>(window, name);
    // QVERIFY2 here returns only from click; the test is marked failed with the button's name, but
    // the caller carries on.
    QVERIFY2(button, name);
    // A disabled button fails the test rather than taking a click that does nothing.
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

void QueryFormTest::add(QWidget* window, std::initializer_list<Typed> conditions)
{
    for (const Typed& typed : conditions) {
        setEditor(window, typed.field, QString::fromUtf8(typed.op), QString::fromUtf8(typed.value));
        click(window, "?QBEADD");
    }
}

QStringList QueryFormTest::rowsOf(QWidget* window)
{
    QStringList rows;
    auto* list = control<QTreeWidget>(window, "?QBECONDITIONS");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // Columns 0 to 2 hold field title, operator and value as shown, giving rows such as "1:
        // Topic|Contains|bank".
        rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
    }
    return rows;
}

void QueryFormTest::addNote(const QString& topic, int reminder, const QString& memo)
{
    NoteRecord note;
    note.setTopic(topic);
    // Every note dates ten days back; only topic, reminder and memo differ between the seeded
    // notes.
    note.setNoteDate(day(-10));
    // 0 leaves the reminder blank, while day(2) puts it two days ahead of today.
    note.setReminderDate(reminder == 0 ? 0 : day(reminder));
    note.setMainMemo(memo);
    note.setDone(u"N");
    QVERIFY(m_world->store(note));
}

QStringList QueryFormTest::read(const QString& filter, bool throughSql)
{
    // The read runs on its own thread with a read-only instance of the notes table, apart from the
    // form.
    Thread reader(QStringLiteral("reader"));
    store::TableInstance& notes = noteManagers().notesTable->on(reader);
    if (!notes.open(store::Access::ReadOnly).ok())
        return {QStringLiteral("the notes do not open")};
    QStringList topics;
    expr::View view(notes, SnoMainKey);
    // In SQL mode the view applies the filter itself; otherwise it applies none, returns every
    // note, and each row is tested below.
    view.setFilters({throughSql ? filter : QString()});
    if (view.open(day(0))) {
        notes.close();
        return {QStringLiteral("the filter does not open")};
    }
    // Parsed against the notes layout for the C++ path; if parsing fails, that path picks nothing.
    const expr::Result<expr::Filter> test = expr::parseFilter(filter, *notesTableDef().layout);
    // Pages of 50 rows until a page comes back empty or the read fails.
    for (auto page = view.first(50); page.ok() && !page.value().empty(); page = view.next(50)) {
        for (const store::Row& row : page.value()) {
            // Both paths walk the same view in the same order, so their lists can be compared
            // before sorting.
            if (throughSql || (test.ok() && test.value().matches(row.record, day(0))))
                topics << row.record.text(NoteRecord::Topic);
        }
    }
    notes.close();
    return topics;
}

// ---- pictures and filters ----

void QueryFormTest::datesAreReadInTheirPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // invalid: refused
    // A blank entry reads as day 0 and is written back as empty text.
    QTest::addColumn<bool>("blank");

    QTest::newRow("@D1B month/day/two-digit year") << "@D1B"
                                                   << "12/25/26" << QDate(2026, 12, 25) << false;
    QTest::newRow("@D1B one-digit month and day") << "@D1B"
                                                  << "1/2/27" << QDate(2027, 1, 2) << false;
    QTest::newRow("@D1B four-digit year") << "@D1B"
                                          << "02/29/2028" << QDate(2028, 2, 29) << false;
    // A two-digit year is resolved against the today passed in, so these two rows pin both ends of
    // its window and move with kToday.
    QTest::newRow("@D1B two-digit year eighty years back")
        << "@D1B"
        << "6/1/47" << QDate(1947, 6, 1) << false;
    QTest::newRow("@D1B two-digit year in the next twenty")
        << "@D1B"
        << "6/1/45" << QDate(2045, 6, 1) << false;
    QTest::newRow("@D1B blank is no date") << "@D1B"
                                           << "  " << QDate() << true;
    QTest::newRow("@D1B February 30th is refused") << "@D1B"
                                                   << "2/30/26" << QDate() << false;
    QTest::newRow("@D1B month 13 is refused") << "@D1B"
                                              << "13/01/26" << QDate() << false;
    QTest::newRow("@D1B a date without its year is refused") << "@D1B"
                                                             << "12/25" << QDate() << false;
    QTest::newRow("@D1B words are refused") << "@D1B"
                                            << "tomorrow" << QDate() << false;
    // @D1B is always month first, so a first number over 12 is refused.
    QTest::newRow("@D1B day first is refused") << "@D1B"
                                               << "25/12/26" << QDate() << false;
    // @D17 follows the desktop's short date, so this row reads month first only under a locale
    // that puts the month first.
    QTest::newRow("@D17 the desktop's short date") << "@D17"
                                                   << "12/25/26" << QDate(2026, 12, 25) << false;
}

void QueryFormTest::datesAreReadInTheirPicture()
{
    QFETCH(QString, picture);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(bool, blank);
    const std::optional<QueryPicture> shown = QueryPicture::parse(picture);
    QVERIFY(shown);
    QCOMPARE(shown->kind, QueryPicture::Kind::Date);
    // day(0) is the reference a two-digit year is resolved against.
    const std::optional<DayCount> read = shown->readDate(typed, day(0));
    if (blank) {
        // Blank is day 0, not a refusal, and day 0 shows as empty text.
        QCOMPARE(read, std::optional<DayCount>(0));
        QCOMPARE(shown->dateText(0), QString());
    } else if (!date.isValid()) {
        QVERIFY(!read);
    } else {
        QCOMPARE(read, std::optional<DayCount>(fromQDate(date)));
        // Shown again as the picture writes it, and read back the same.
        QCOMPARE(shown->readDate(shown->dateText(*read), day(0)), read);
    }
}

void QueryFormTest::onlyKnownPicturesAndColumnsAreTaken()
{
    // parse yields nothing for an unknown letter, a zero width or a missing @, so it is
    // dereferenced only where a picture is expected to parse.
    QCOMPARE(QueryPicture::parse("@s60")->width, 60);
    QCOMPARE(QueryPicture::parse("@S20")->kind, QueryPicture::Kind::Text);
    QVERIFY(QueryPicture::parse("@D1B")->blankWhenEmpty);
    QVERIFY(!QueryPicture::parse("@D17")->blankWhenEmpty);
    QVERIFY(!QueryPicture::parse("@n9"));
    QVERIFY(!QueryPicture::parse("@s0"));
    QVERIFY(!QueryPicture::parse("s60"));

    // Built with empty services and no error list, since only field registration and naming are
    // checked.
    QueryForm form({}, QStringLiteral("Main"), nullptr);
    // An expression with unbalanced parentheses and a picture that is not one are both refused,
    // and neither leaves a field behind.
    QVERIFY(!form.addField("UPPER(sno:TOPIC", "Topic", "@s60"));
    QVERIFY(!form.addField("UPPER(sno:TOPIC)", "Topic", "@x"));
    QVERIFY(form.fields().empty());
    // Any table prefix is accepted here; columns are checked against the offered fields only when
    // a saved query is loaded.
    QVERIFY(form.addField("UPPER(arc:TOPIC)", "Topic", "@s20"));
    QCOMPARE(form.procedureName(), QStringLiteral("QBE-Main"));
}

void QueryFormTest::conditionsBecomeOneFilter_data()
{
    using Op = expr::ConditionOp;
    QTest::addColumn<Conditions>("conditions");
    QTest::addColumn<QString>("filter");

    // An empty condition list gives an empty filter rather than one that matches everything.
    QTest::newRow("no conditions: no filter") << Conditions{} << "";
    // The value is upper-cased to meet the UPPER() around each column, which makes matching blind
    // to case.
    QTest::newRow("Contains upper-cases the value")
        << Conditions{text(TopicField, Op::Contains, "bank")}
        << "CONTAINS(UPPER(sno:TOPIC), 'BANK')";
    QTest::newRow("Begins") << Conditions{text(MemoField, Op::Begins, "call")}
                            << "BEGINS(UPPER(sno:MAINMEMO), 'CALL')";
    QTest::newRow("NOT = is written <>")
        << Conditions{text(TopicField, Op::NotEqual, "x")} << "UPPER(sno:TOPIC) <> 'X'";
    // Doubling the quote keeps the whole value inside its literal.
    QTest::newRow("a quote is doubled")
        << Conditions{text(TopicField, Op::Equal, "O'Brien")} << "UPPER(sno:TOPIC) = 'O''BRIEN'";
    // A date is written as its bare day number.
    QTest::newRow("a date is its day number")
        << Conditions{date(ReminderDateField, Op::LessOrEqual, fromQDate(QDate(2026, 12, 25)))}
        << QStringLiteral("UPPER(sno:REMINDERDATE) <= %1").arg(fromQDate(QDate(2026, 12, 25)));
    QTest::newRow("a blank date is no date")
        << Conditions{date(NoteDateField, Op::Equal, 0)} << "UPPER(sno:NOTEDATE) = 0";
    // Field 4 is Email Address; an empty text value still yields a condition, compared with ''.
    QTest::newRow("conditions are joined with AND")
        << Conditions{text(TopicField, Op::Contains, "a"), text(MemoField, Op::GreaterOrEqual, "b"),
                      text(4, Op::Equal, "")}
        << "CONTAINS(UPPER(sno:TOPIC), 'A') AND UPPER(sno:MAINMEMO) >= 'B' AND "
           "UPPER(sno:EmailAddress) = ''";
}

void QueryFormTest::conditionsBecomeOneFilter()
{
    QFETCH(Conditions, conditions);
    QFETCH(QString, filter);
    QueryForm* form = makeForm();
    QVERIFY(form);
    form->setConditions(conditions);
    QCOMPARE(form->filter(), filter);
    // Parsing the filter and formatting it again must give the same text, so the form writes
    // exactly as the formatter does.
    if (!filter.isEmpty()) {
        // It reads back as written.
        const expr::Result<expr::Node> tree = expr::parse(filter);
        QVERIFY(tree.ok());
        QCOMPARE(expr::formatExpression(tree.value()), filter);
    }
}

void QueryFormTest::valuesAreOnlyEverLiterals_data()
{
    using Op = expr::ConditionOp;
    QTest::addColumn<Conditions>("conditions");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a quote: lower-case o'brien finds O'Brien in any case")
        << Conditions{text(TopicField, Op::Contains, "o'brien")}
        << QStringList{"O'Brien", "o'brien's dog"};
    QTest::newRow("parentheses are letters")
        << Conditions{text(TopicField, Op::Contains, "(and)")} << QStringList{"Fish (and) chips"};
    QTest::newRow("AND is a word")
        << Conditions{text(TopicField, Op::Contains, "salt and")} << QStringList{"Salt AND pepper"};
    QTest::newRow("OR is a word") << Conditions{text(TopicField, Op::Equal, "cats or dogs")}
                                  << QStringList{"Cats OR dogs"};
    // Text that would end the literal and add OR is matched only as characters, so the one note
    // whose topic holds it is found.
    QTest::newRow("a filter in the value stays text")
        << Conditions{text(TopicField, Op::Contains, "') OR ('1'='1")}
        << QStringList{"x') OR ('1'='1"};
    // The quote is doubled, so the whole value is one literal that equals no topic.
    QTest::newRow("a value that closes the quote and adds a condition finds nothing")
        << Conditions{text(TopicField, Op::Equal, "x' OR sno:topic > '")} << QStringList{};
    QTest::newRow("Begins in lower case")
        << Conditions{text(TopicField, Op::Begins, "fish")} << QStringList{"Fish (and) chips"};
    // Only the note Plain has Pepper in its memo; Salt AND pepper has it only in its topic.
    QTest::newRow("the memo") << Conditions{text(MemoField, Op::Contains, "pepper")}
                              << QStringList{"Plain"};
    // Notes added without a reminder hold 0 and so match a blank reminder.
    QTest::newRow("reminder date blank: the notes without one")
        << Conditions{date(ReminderDateField, Op::Equal, 0)}
        << QStringList{"Cats OR dogs", "Fish (and) chips", "o'brien's dog",
                       "Plain",        "Salt AND pepper",  "x') OR ('1'='1"};
    QTest::newRow("reminder date NOT = blank: the reminders")
        << Conditions{date(ReminderDateField, Op::NotEqual, 0)} << QStringList{"O'Brien", "Soon"};
    // Soon, two days ahead, passes both bounds; O'Brien, thirty days ahead, fails the upper one;
    // blank reminders fail the lower one.
    QTest::newRow("reminder date <= today + 3 and set")
        << Conditions{date(ReminderDateField, Op::LessOrEqual, day(3)),
                      date(ReminderDateField, Op::GreaterOrEqual, day(-400))}
        << QStringList{"Soon"};
    // Contains o also matches topics without reminders, such as Cats OR dogs, but the reminder
    // bound of tomorrow or later keeps only O'Brien and Soon.
    QTest::newRow("two conditions on two fields")
        << Conditions{text(TopicField, Op::Contains, "o"),
                      date(ReminderDateField, Op::GreaterOrEqual, day(1))}
        << QStringList{"O'Brien", "Soon"};
}

void QueryFormTest::valuesAreOnlyEverLiterals()
{
    QFETCH(Conditions, conditions);
    QFETCH(QStringList, expected);
    // O'Brien gets a reminder thirty days ahead and Soon one two days ahead; the rest have none.
    addNote(QStringLiteral("O'Brien"), 30);
    addNote(QStringLiteral("o'brien's dog"));
    addNote(QStringLiteral("Fish (and) chips"));
    addNote(QStringLiteral("Salt AND pepper"));
    addNote(QStringLiteral("Cats OR dogs"));
    addNote(QStringLiteral("x') OR ('1'='1"));
    addNote(QStringLiteral("Plain"), 0, QStringLiteral("salt, then Pepper"));
    addNote(QStringLiteral("Soon"), 2);
    QueryForm* form = makeForm();
    QVERIFY(form);
    form->setConditions(conditions);
    const QString filter = form->filter();
    QStringList throughSql = read(filter, true);
    QStringList oneByOne = read(filter, false);
    // The store's reading and the plain evaluator pick the same notes, and the ones meant.
    QCOMPARE(throughSql, oneByOne);
    // Sorted only to compare with the expected list, which is in case-blind order.
    throughSql.sort(Qt::CaseInsensitive);
    QCOMPARE(throughSql, expected);
}

// ---- the form ----

void QueryFormTest::theFormReadsAsItShould()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Make Selections (F1 for Help)"));
    QCOMPARE(window->procedure(), QStringLiteral("QBE-Main"));
    auto* tabs = control<QTabWidget>(window, "?QBETABS");
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Selection Settings"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Saved Selections"));
    QStringList titles;
    auto* fields = control<QComboBox>(window, "?QBEFIELD");
    for (int i = 0; i < fields->count(); ++i)
        titles << fields->itemText(i);
    QCOMPARE(titles, (QStringList{"4: Reminder Date", "3: Memo Body", "2: Note Date", "1: Topic",
                                  "5: Email Address", "6: Web Address"}));
    QStringList ops;
    auto* operators = control<QComboBox>(window, "?QBEOPERATOR");
    for (int i = 0; i < operators->count(); ++i)
        ops << operators->itemText(i);
    QCOMPARE(ops, (QStringList{"Contains", "Begins", "NOT =", "=", "<=", ">="}));
    const std::pair<const char*, const char*> buttons[] = {{"?OK", "&OK"},
                                                           {"?CANCEL", "&Cancel"},
                                                           {"?CLEAR", "C&lear"},
                                                           {"?QBEADD", "&Add"},
                                                           {"?QBESAVE", "&Save"},
                                                           {"?QBELOAD", "Loa&d"},
                                                           {"?QBECHANGE", "C&hange"},
                                                           {"?QBEDELETE", "&Delete"},
                                                           {"?QBEDELETESAVED", "Dele&te"}};
    for (const auto& [name, caption] : buttons)
        QCOMPARE(control<QPushButton>(window, name)->text(), QLatin1String(caption));
    // OK is the default button, so Enter outside the name field presses it.
    QVERIFY(control<QPushButton>(window, "?OK")->isDefault());
    // Saved names are capped at 50 characters.
    QCOMPARE(control<QLineEdit>(window, "?QBENAME")->maxLength(), 50);
    // F1 opens help on the form's topic, and the first field is where typing starts.
    QCOMPARE(window->helpKeywordInForce(), QStringLiteral("Find By"));
    QCOMPARE(QApplication::focusWidget(), control<QComboBox>(window, "?QBEFIELD"));
    // A text value is held to its picture's width.
    setEditor(window, TopicField, "Contains", QString(70, u'x'));
    QCOMPARE(control<QLineEdit>(window, "?QBEVALUE")->text().size(), 60);
}

void QueryFormTest::theKeyboardReachesEverything()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    // The keyboard path needs the window active, not just exposed.
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* tabs = control<QTabWidget>(window, "?QBETABS");
    auto* field = control<QComboBox>(window, "?QBEFIELD");
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // Down to "1: Topic", Tab to the operator ("Contains"), Tab to the value, Alt+A adds.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    // Three Downs move from index 0, Reminder Date, to index 3, 1: Topic; the operator keeps its
    // first entry, Contains.
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(window, "?QBEVALUE"));
    QTest::keyClicks(QApplication::focusWidget(), "bank");
    // Alt+A is the mnemonic from the "&Add" caption.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(rowsOf(window), QStringList{"1: Topic|Contains|bank"}); // a click, animated
    // Ctrl+Tab to "Saved Selections", Alt+N to the name, Enter saves.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab moves to the next tab from wherever focus is.
    QCOMPARE(tabs->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(window, "?QBENAME"));
    QTest::keyClicks(QApplication::focusWidget(), "Banks");
    // Enter in the name field saves rather than pressing the default OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form->savedNames(), QStringList{"Banks"});
    // Back, and Enter is OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    // Back on the first tab, Enter presses the default OK, which ends the ask with true.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(m_asked->done());
    QVERIFY(m_asked->result());
    QCOMPARE(form->conditions(), Conditions{text(TopicField, expr::ConditionOp::Contains, "bank")});
}

void QueryFormTest::aConditionTypedIsListedAndTaken_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<Conditions>("taken");
    QTest::newRow("a topic that contains a word")
        << int(TopicField) << "Contains"
        << "bank"
        << "1: Topic|Contains|bank"
        << Conditions{text(TopicField, expr::ConditionOp::Contains, "bank")};
    QTest::newRow("a topic with a quote in it")
        << int(TopicField) << "Contains"
        << "o'brien"
        << "1: Topic|Contains|o'brien"
        << Conditions{text(TopicField, expr::ConditionOp::Contains, "o'brien")};
    QTest::newRow("a memo that begins with a word")
        << int(MemoField) << "Begins"
        << "call"
        << "3: Memo Body|Begins|call"
        << Conditions{text(MemoField, expr::ConditionOp::Begins, "call")};
    // The date is listed as typed but taken as its day number.
    QTest::newRow("a reminder date at the latest on a day")
        << int(ReminderDateField) << "<="
        << "12/25/26"
        << "4: Reminder Date|<=|12/25/26"
        << Conditions{date(ReminderDateField, expr::ConditionOp::LessOrEqual,
                           fromQDate(QDate(2026, 12, 25)))};
}

void QueryFormTest::aConditionTypedIsListedAndTaken()
{
    QFETCH(int, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, listed);
    QFETCH(Conditions, taken);
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    setEditor(window, field, op, value);
    click(window, "?QBEADD");
    // The listed value keeps the case it was typed in; upper-casing happens only when the filter
    // is written.
    QCOMPARE(rowsOf(window), QStringList{listed});
    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    QVERIFY(m_asked->result());
    QCOMPARE(form->conditions(), taken);
}

void QueryFormTest::conditionsAreAddedChangedAndDeleted()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    add(window, {{TopicField, "Contains", "bank"},
                 {ReminderDateField, "<=", "12/25/26"},
                 {MemoField, "Begins", "call"}});
    QCOMPARE(rowsOf(window), (QStringList{"1: Topic|Contains|bank", "4: Reminder Date|<=|12/25/26",
                                          "3: Memo Body|Begins|call"}));
    // Change stays disabled until a listed condition is chosen.
    QVERIFY(!control<QPushButton>(window, "?QBECHANGE")->isEnabled());

    // A condition chosen in the list comes into the editor to be changed or deleted.
    auto* list = control<QTreeWidget>(window, "?QBECONDITIONS");
    list->setCurrentItem(list->topLevelItem(0));
    QCOMPARE(control<QLineEdit>(window, "?QBEVALUE")->text(), QStringLiteral("bank"));
    setEditor(window, TopicField, "=", "Bank day");
    // Change replaces the chosen row in place, so the topic stays first.
    click(window, "?QBECHANGE");
    list->setCurrentItem(list->topLevelItem(2));
    // Row 2, the memo condition, is deleted after the change.
    click(window, "?QBEDELETE");
    QCOMPARE(rowsOf(window), (QStringList{"1: Topic|=|Bank day", "4: Reminder Date|<=|12/25/26"}));

    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    QVERIFY(m_asked->result());
    QCOMPARE(form->conditions(), (Conditions{text(TopicField, expr::ConditionOp::Equal, "Bank day"),
                                             date(ReminderDateField, expr::ConditionOp::LessOrEqual,
                                                  fromQDate(QDate(2026, 12, 25)))}));
}

void QueryFormTest::whatIsTypedAndNotAddedIsTakenOnOk()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    setEditor(window, TopicField, "Contains", "o'brien");
    // Enter presses OK, which takes the condition typed.
    QTest::keyClick(control<QLineEdit>(window, "?QBEVALUE"), Qt::Key_Return);
    QTRY_VERIFY(m_asked->done());
    QVERIFY(m_asked->result());
    QCOMPARE(form->conditions(),
             Conditions{text(TopicField, expr::ConditionOp::Contains, "o'brien")});

    // A field and an operator merely chosen, with no value typed, are no condition.
    form->clearConditions();
    window = ask(form);
    QVERIFY(window);
    auto* fields = control<QComboBox>(window, "?QBEFIELD");
    fields->setCurrentIndex(MemoField);
    Q_EMIT fields->activated(MemoField);
    // A field chosen with no value typed: OK adds no condition.
    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    QVERIFY(form->conditions().empty());
}

void QueryFormTest::aDateThatIsNotADateIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::newRow("Add with February 30th") << "2/30/26"
                                            << "?QBEADD";
    QTest::newRow("OK with a date without its year") << "12/25"
                                                     << "?OK";
    QTest::newRow("Add with month 13") << "13/1/26"
                                       << "?QBEADD";
}

void QueryFormTest::aDateThatIsNotADateIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    setEditor(window, NoteDateField, ">=", typed + QStringLiteral("abc")); // letters never go in
    auto* value = control<QLineEdit>(window, "?QBEVALUE");
    QCOMPARE(value->text(), typed);
    // Add and OK both check the value, and both refuse in the same way.
    click(window, qPrintable(button));
    QVERIFY(rowsOf(window).isEmpty());
    // A refusal keeps the window open, says why on the status line, and puts focus back on the
    // value with all of it selected.
    QVERIFY(window->isRunning());
    QVERIFY(window->statusLine()->currentMessage().contains(QStringLiteral("is not a date")));
    QCOMPARE(QApplication::focusWidget(), value);
    QCOMPARE(value->selectedText(), typed);
    // Typed again as a date it goes in.
    QTest::keyClicks(value, "12/25/26");
    click(window, "?QBEADD");
    QCOMPARE(rowsOf(window), QStringList{"2: Note Date|>=|12/25/26"});
}

void QueryFormTest::aDateFieldSaysHowADateIsTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("typed"); // not a date in the picture
    QTest::addColumn<QString>("form");
    QTest::newRow("@D1B in en_US: month/day/year") << "en_US"
                                                   << "@D1B"
                                                   << "13/1/26"
                                                   << "mm/dd/yy";
    // @D1B stays month first under en_GB as well.
    QTest::newRow("@D1B in en_GB: month/day/year all the same") << "en_GB"
                                                                << "@D1B"
                                                                << "25/12/26"
                                                                << "mm/dd/yy";
    QTest::newRow("@D17 in en_US: the desktop's short form") << "en_US"
                                                             << "@D17"
                                                             << "25/12/26"
                                                             << "mm/dd/yy";
    // @D17 follows the locale, so en_GB expects the day first and a four-digit year.
    QTest::newRow("@D17 in en_GB: the desktop's short form") << "en_GB"
                                                             << "@D17"
                                                             << "12/25/26"
                                                             << "dd/mm/yyyy";
}

void QueryFormTest::aDateFieldSaysHowADateIsTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, picture);
    QFETCH(QString, typed);
    QFETCH(QString, form);
    QLocale::setDefault(QLocale(locale)); // the world puts its own back
    const WindowServices services{&m_world->settings().file(), nullptr, nullptr};
    // One field only, so combo index 0 is the note date; no error list is given.
    m_forms.push_back(std::make_unique<QueryForm>(services, QStringLiteral("Main"), nullptr));
    QVERIFY(m_forms.back()->addField(QStringLiteral("UPPER(sno:NOTEDATE)"),
                                     QStringLiteral("Note Date"), picture));
    QueryFormWindow* window = ask(m_forms.back().get());
    QVERIFY(window);
    auto* value = control<QLineEdit>(window, "?QBEVALUE");
    // The empty editor shows the form a date must take.
    QCOMPARE(value->placeholderText(), form);
    setEditor(window, 0, "=", typed);
    click(window, "?QBEADD");
    QVERIFY(rowsOf(window).isEmpty());
    const QString refusal = window->statusLine()->currentMessage();
    // The refusal names both the text typed and the form expected.
    QVERIFY2(refusal.contains(typed) && refusal.contains(form), qPrintable(refusal));
}

void QueryFormTest::cancelChangesNothingAndClearEmpties()
{
    QueryForm* form = makeForm();
    const Conditions before{text(TopicField, expr::ConditionOp::Contains, "bank")};
    // Conditions set before asking show in the list when the window opens.
    form->setConditions(before);
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    QCOMPARE(rowsOf(window), QStringList{"1: Topic|Contains|bank"});
    click(window, "?CLEAR");
    QVERIFY(rowsOf(window).isEmpty());
    add(window, {{MemoField, "=", "x"}});
    // Cancel ends the ask with false, and the form keeps the conditions it had before the window
    // opened.
    click(window, "?CANCEL");
    QTRY_VERIFY(m_asked->done());
    QVERIFY(!m_asked->result());
    QCOMPARE(form->conditions(), before);

    // Cleared and OK: no conditions, no filter.
    window = ask(form);
    QVERIFY(window);
    click(window, "?CLEAR");
    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    QVERIFY(m_asked->result());
    QVERIFY(form->conditions().empty());
    // No conditions give an empty filter.
    QCOMPARE(form->filter(), QString());
}

void QueryFormTest::theFormOpensOnItsLastConditions()
{
    // A window that does not clear first (the archive's) finds its last query in the form.
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    add(window, {{TopicField, "Begins", "tax"}});
    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    // Asked again without clearing, the window shows the conditions last taken.
    window = ask(form);
    QVERIFY(window);
    QCOMPARE(rowsOf(window), QStringList{"1: Topic|Begins|tax"});
}

void QueryFormTest::savedQueriesSurviveARestart()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    add(window, {{TopicField, "Contains", "o'brien"}, {ReminderDateField, "<=", "12/25/26"}});
    control<QTabWidget>(window, "?QBETABS")->setCurrentIndex(1);
    auto* name = control<QLineEdit>(window, "?QBENAME");
    name->setFocus();
    // A name with a slash and a quote is kept as typed.
    QTest::keyClicks(name, "Late / O'Brien");
    QTest::keyClick(name, Qt::Key_Return); // saves; the form stays
    QVERIFY(window->isRunning());
    QCOMPARE(control<QListWidget>(window, "?QBESAVED")->currentItem()->text(),
             QStringLiteral("Late / O'Brien"));
    // On disk at once.
    SettingsFile other;
    // A second settings file object reads the same file, so the save reached disk while the form
    // was still open.
    other.open(SettingsFile::programFileName);
    QVERIFY(SavedQueries(other, "Main").contains("Late / O'Brien"));
    other.close();
    click(window, "?CANCEL");
    QTRY_VERIFY(m_asked->done());

    // The program starts again: a new settings file object and a new form.
    m_world->settings().reopen();
    // Dropping the old forms after reopening leaves no object from before the restart.
    m_forms.clear();
    form = makeForm();
    window = ask(form);
    QVERIFY(window);
    QVERIFY(rowsOf(window).isEmpty());
    control<QTabWidget>(window, "?QBETABS")->setCurrentIndex(1);
    auto* saved = control<QListWidget>(window, "?QBESAVED");
    // The one saved query survives the restart.
    QCOMPARE(saved->count(), 1);
    saved->setCurrentRow(0);
    // Load fills the list and returns to the first tab.
    click(window, "?QBELOAD");
    QTRY_COMPARE(rowsOf(window),
                 (QStringList{"1: Topic|Contains|o'brien", "4: Reminder Date|<=|12/25/26"}));
    QCOMPARE(control<QTabWidget>(window, "?QBETABS")->currentIndex(), 0);
    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    QCOMPARE(
        form->filter(),
        QStringLiteral("CONTAINS(UPPER(sno:TOPIC), 'O''BRIEN') AND UPPER(sno:REMINDERDATE) <= %1")
            .arg(fromQDate(QDate(2026, 12, 25))));
    // No message box was needed, since both columns are offered by the form.
    QVERIFY(m_presenter.shown().empty());
}

void QueryFormTest::theMostRecentQueryIsKeptButNeverListed()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    setEditor(window, TopicField, "=", "milk");
    click(window, "?OK");
    QTRY_VERIFY(m_asked->done());
    SettingsFile& file = m_world->settings().file();
    const SavedQueries saved(file, "Main");
    // OK stores the conditions under the reserved most-recent name as column, operator text and
    // value as typed, so the value keeps its case.
    QCOMPARE(saved.load(SavedQueries::mostRecentName),
             std::optional(std::vector<SavedCondition>{{"UPPER(sno:TOPIC)", "=", "milk"}}));
    // The reserved entry is never among the listed names, neither in the store nor in the form.
    QVERIFY(saved.names().isEmpty());
    QVERIFY(form->savedNames().isEmpty());
    window = ask(form);
    QVERIFY(window);
    QCOMPARE(control<QListWidget>(window, "?QBESAVED")->count(), 0);
}

void QueryFormTest::namesAreCheckedBeforeSaving()
{
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    control<QTabWidget>(window, "?QBETABS")->setCurrentIndex(1);
    auto* name = control<QLineEdit>(window, "?QBENAME");
    // An empty name is refused with a prompt to type one.
    click(window, "?QBESAVE");
    QVERIFY(window->statusLine()->currentMessage().contains(QStringLiteral("Type a name")));
    QTest::keyClicks(name, "TSMRU");
    // The name TSMRU is refused with a message about the most recent query, and nothing is saved.
    click(window, "?QBESAVE");
    QVERIFY(window->statusLine()->currentMessage().contains(QStringLiteral("most recent")));
    QVERIFY(form->savedNames().isEmpty());
    name->clear();
    QTest::keyClicks(name, QString(60, u'n'));
    // Sixty characters typed, fifty kept by the field's limit, and saved under those fifty.
    click(window, "?QBESAVE");
    QCOMPARE(form->savedNames(), QStringList{QString(50, u'n')});
}

void QueryFormTest::deletingASavedQueryAsksFirst()
{
    QueryForm* form = makeForm();
    // Saved through the form itself, not the window, before asking.
    QVERIFY(form->save("Groceries", {text(TopicField, expr::ConditionOp::Contains, "milk")}));
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    control<QTabWidget>(window, "?QBETABS")->setCurrentIndex(1);
    control<QListWidget>(window, "?QBESAVED")->setCurrentRow(0);
    // The presenter's reply must be set before the click that asks the question.
    m_presenter.answer(MessageButton::No);
    click(window, "?QBEDELETESAVED");
    // QTRY waits until the question has been shown.
    QTRY_COMPARE(m_presenter.shown().size(), size_t(1));
    QCOMPARE(m_presenter.shown()[0].text, QStringLiteral("Delete the saved query \"Groceries\"?"));
    // No is the default button.
    QCOMPARE(m_presenter.shown()[0].defaultButton, MessageButton::No);
    // Answering No leaves the saved query in place.
    QCOMPARE(form->savedNames(), QStringList{"Groceries"});
    m_presenter.answer(MessageButton::Yes);
    click(window, "?QBEDELETESAVED");
    // Answering Yes removes it from the store and then from the list.
    QTRY_VERIFY(form->savedNames().isEmpty());
    QTRY_COMPARE(control<QListWidget>(window, "?QBESAVED")->count(), 0);
}

void QueryFormTest::anUnsupportedColumnIsDroppedAndSaidSo()
{
    // Saved by a window that offers other columns (the archive's), in the same family.
    SavedQueries(m_world->settings().file(), "Main")
        .save("Shared", {{"UPPER(arc:TOPIC)", "Contains", "tax"},
                         {"UPPER(sno:TOPIC)", "Begins", "bank"},
                         {"UPPER(sno:NOTEDATE)", "Around", "2026-01-01"}});
    QueryForm* form = makeForm();
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    control<QTabWidget>(window, "?QBETABS")->setCurrentIndex(1);
    control<QListWidget>(window, "?QBESAVED")->setCurrentRow(0);
    click(window, "?QBELOAD");
    // Only the condition on an offered column with a known operator survives loading.
    QTRY_COMPARE(rowsOf(window), QStringList{"1: Topic|Begins|bank"});
    // One box for each dropped condition: the arc column and the unknown operator Around.
    QCOMPARE(m_presenter.shown().size(), size_t(2));
    const MessageBoxSpec& box = m_presenter.shown()[0];
    QCOMPARE(box.title, QStringLiteral("Unsupported QBE Column"));
    QCOMPARE(box.text, QStringLiteral("The saved QBE column, UPPER(arc:TOPIC) is not supported. "
                                      "It will be dropped from the query."));
    // The box offers OK alone.
    QCOMPARE(box.buttons, std::vector<MessageButton>{MessageButton::Ok});
    // The second box, for the Around operator on an offered column, names that column.
    QVERIFY(m_presenter.shown()[1].text.contains(QStringLiteral("UPPER(sno:NOTEDATE)")));
}

void QueryFormTest::thePlaceIsKeptUnderQbeAndTheFamily()
{
    QueryForm* form = makeForm(QStringLiteral("Main"));
    QueryFormWindow* window = ask(form);
    QVERIFY(window);
    // Moved and then cancelled, the window still stores its place.
    window->move(40, 50);
    click(window, "?CANCEL");
    QTRY_VERIFY(m_asked->done());
    SettingsFile& file = m_world->settings().file();
    // The place is kept in the section named by the procedure, "QBE-" plus the family.
    QVERIFY(file.keys(QStringLiteral("QBE-Main")).contains(QStringLiteral("XPos")));
}

// Builds the application object and runs every private slot, with init before and cleanup after
// each one.
QTEST_MAIN(QueryFormTest)
#include "tst_query_form.moc"
