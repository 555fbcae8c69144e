// The list window as a procedure declares it: a small window over the notes table built from a
// ListSetup, with procedures that only record how they were started. And the window parts that
// list windows and forms share: the Alt-key rule, the Edit commands and the link area.

#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "support/window_fixture.h"
#include "ui/buttons_before_menu_bar.h"
#include "ui/edit_commands.h"
#include "ui/link_area.h"
#include "ui/list_view.h"
#include "ui/list_window.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace qly;
using namespace qly::test;

// Tests the list window that a ListSetup builds over the notes table, then the window parts that
// list windows share with other windows. Each list test stores notes in the fixture's fresh world
// and calls open(), which spawns a coroutine that builds and runs the window and returns it once
// it is up and active. Assertions then read controls by object name, the model's rows and the
// CallLog that the recorder procedures fill. The last three tests build plain QWidgets to check
// the Alt-key rule, the Edit commands and the link area apart from any list. Registering Request
// as a metatype is what lets it be a QFETCH column.
Q_DECLARE_METATYPE(qly::Request)

namespace {

// A fixed date, handed to startWorld and stamped on every stored note, so the results do not
// depend on the day the tests run.
const QDate kToday(2026, 12, 11);

// clang-format off
const ListControlRow kLayout[] = {
    {ListControlKind::Tabs, {{4, 4, 200, 14}, {.name = "?TABS"}}},
    {ListControlKind::Prompt, {{4, 20, 30, 10}, {.name = "?FIND:PROMPT", .text = "Find:"}}},
    {ListControlKind::Entry, {{40, 20, 60, 13}, {.name = "?FIND"}}},
    {ListControlKind::List, {{4, 36, 200, 100}, {.name = "?LIST"}}},
    {ListControlKind::Button, {{4, 140, 40, 14}, {.name = "?ADD", .text = "&Add"}}, ListRole::Insert},
    {ListControlKind::Button, {{48, 140, 40, 14}, {.name = "?EDIT", .text = "&Edit"}}, ListRole::Change},
    {ListControlKind::Button, {{92, 140, 40, 14}, {.name = "?REMOVE", .text = "&Remove"}}, ListRole::Delete},
    {ListControlKind::Button, {{136, 140, 40, 14}, {.name = "?PRINT", .text = "&Print"}}, ListRole::Print},
    {ListControlKind::Button, {{4, 4, 40, 14}, {.name = "?PICK", .text = "&Pick"}}, ListRole::Select},
    {ListControlKind::Button, {{4, 158, 40, 14}, {.name = "?ASK", .text = "As&k"}}, ListRole::Query},
    {ListControlKind::Button, {{48, 158, 40, 14}, {.name = "?HELP", .text = "Help"}}, ListRole::Help},
    {ListControlKind::Button, {{92, 158, 40, 14}, {.name = "?CLOSE", .text = "Close"}}, ListRole::Close},
    {ListControlKind::Button, {{136, 158, 40, 14}, {.name = "?OWN", .text = "Own"}}},
};
// clang-format on

const ListTab kTabs[] = {
    {"By topic", "All notes by topic", "All notes"},
    {"Done", "The notes marked done", "Done notes"},
};

// The single field the query in testSetup offers, passed through setup.query.
const QueryFieldRow kQueryFields[] = {{"Topic", "UPPER(sno:TOPIC)", "@s60"}};

// What the procedures were started with: "update Change Pear", "print Process Pear".
using CallLog = QStringList;

// Turns the four requests the recorders can meet into words for the log. Any other request logs as
// its integer value, so an unexpected request still leaves a visible, distinct entry.
QString nameOf(Request request)
{
    switch (request) {
    case Request::Insert:
        return QStringLiteral("Insert");
    case Request::Change:
        return QStringLiteral("Change");
    case Request::Delete:
        return QStringLiteral("Delete");
    case Request::Process:
        return QStringLiteral("Process");
    default:
        return QString::number(int(request));
    }
}

// Reads the topic from the notes table's buffer on the procedure's thread, which holds whatever
// record the window loaded before starting the procedure. A fresh insert therefore logs "update
// Insert " with an empty topic. It always answers Cancelled.
QCoro::Task<Response> recording(CallLog* log, QString name, Thread& thread, Request request)
{
    const QString topic = noteManagers().notesTable->on(thread).buffer().text(NoteRecord::Topic);
    log->append(name + u' ' + nameOf(request) + u' ' + topic);
    co_return Response::Cancelled;
}

// Wraps recording as a WindowProcedure. The name is turned into a QString once so that the lambda
// keeps its own copy, and the caller widget argument is ignored.
WindowProcedure recorder(CallLog* log, const char* name)
{
    const QString procedure = QString::fromLatin1(name);
    return [log, procedure](Thread& thread, Request request, QPointer<QWidget>) {
        return recording(log, procedure, thread, request);
    };
}

// Builds the window description that every list test uses: the layout, the two tabs, one TOPIC
// column, two orders and the two recorder procedures. The insert button state comes from the
// caller.
ListSetup testSetup(CallLog* log, InsertButton insert)
{
    ListSetup setup;
    setup.procedure = QStringLiteral("TestList");
    setup.caption = QStringLiteral("Test list");
    setup.helpKeyword = QStringLiteral("Test list");
    // The design size encloses the layout: the lowest buttons end at y 158+14=172 of 176, and the
    // rightmost at x 136+40=176 of 210.
    setup.design = QSize(210, 176);
    setup.relation = noteManagers().notesRelation;
    setup.controls = kLayout;
    setup.tabs = kTabs;
    setup.columns = {{.header = QStringLiteral("TOPIC"),
                      .width = 100,
                      .alignment = Qt::AlignLeft | Qt::AlignVCenter,
                      .headerAlignment = Qt::AlignLeft | Qt::AlignVCenter,
                      .text = [](const Record& note) { return note.text(NoteRecord::Topic); }}};
    // The orders line up with kTabs by index. Tab 0 uses the main key, and tab 1 uses SnoDonYet
    // with a filter on done='Y', which is why only notes stored as done appear there.
    setup.orders = {{.key = SnoMainKey, .typeAhead = 0},
                    {.key = SnoDonYet, .filter = QStringLiteral("(sno:done='Y')")}};
    // Procedure slots 1 and 2, named by updateProcedure and printProcedure. The button tests
    // expect Insert, Change and Delete in slot 1 ("update") and Print in slot 2 ("print").
    setup.procedures[1] = recorder(log, "update");
    setup.procedures[2] = recorder(log, "print");
    setup.updateProcedure = 1;
    setup.printProcedure = 2;
    setup.query = ListQuery{.family = QStringLiteral("Test"), .fields = kQueryFields};
    setup.insert = insert;
    return setup;
}

// Collects topics in the model's row order, so comparing the list checks both the order's sort and
// its filter.
QStringList shownTopics(const ListWindow* window)
{
    QStringList topics;
    const ListModel* model = window->model();
    for (int row = 0; row < model->rowCount(); ++row)
        topics << model->entry(row)->record.text(NoteRecord::Topic);
    return topics;
}

} // namespace

// Inherits from WindowFixture the world, thread, run slot and the control, walkFocus and
// focusedControl helpers that the tests use.
class ListWindowTest : public QObject, protected WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a fresh world at kToday. cleanup fails the test when endWorld reports
    // a problem.
    void init() { startWorld(kToday); }
    void cleanup() { QVERIFY(endWorld()); }

    void rowsBecomeControlsByName_data();
    void rowsBecomeControlsByName();
    void tabGoesThroughTheRowsInOrder();
    void buttonsByRoleStartTheirProcedures_data();
    void buttonsByRoleStartTheirProcedures();
    void selectModeEndsOnTheHighlightedNote();
    void aGreyedInsertAddsNothing();
    void tabsSwitchTheOrder_data();
    void tabsSwitchTheOrder();
    void altKeysPressAButtonBeforeTheMenuBar_data();
    void altKeysPressAButtonBeforeTheMenuBar();
    void editCommandsActOnTheFocusedControl_data();
    void editCommandsActOnTheFocusedControl();
    void aLinkAreaOpensItsLinkAndFollowsItsButton();

private:
    // Stores one note through the fixture's world. The done flag is written as "Y" or "N", the
    // values the done tab's filter compares against.
    void storeNote(const QString& topic, bool done = false);
    // Runs the test window with request and waits until it is up and active.
    ListWindow* open(Request request = Request::None, InsertButton insert = InsertButton::Enabled);

    // Shared by pointer with every recorder, so it must live as long as any window a test opened.
    // open() empties it first.
    CallLog m_log;
};

void ListWindowTest::storeNote(const QString& topic, bool done)
{
    NoteRecord note;
    note.setTopic(topic);
    note.setDone(done ? u"Y" : u"N");
    note.setNoteDate(fromQDate(kToday));
    QVERIFY(m_world->store(note));
}

// Gives up with nullptr at any timed-out wait, and every caller QVERIFYs the result.
ListWindow* ListWindowTest::open(Request request, InsertButton insert)
{
    // Cleared here so that each assertion sees only the calls of the window just opened.
    m_log.clear();
    // Everything is passed as parameters rather than captured: a coroutine frame copies its
    // parameters, but it would only refer to a capturing lambda's closure, and that closure ends
    // when open() returns.
    auto run = [](CallLog* log, Thread& thread, Request asked,
                  InsertButton inserts) -> QCoro::Task<Response> {
        OwnedWindow<ListWindow> window(
            new ListWindow(WindowServices{}, testSetup(log, inserts), thread, asked, nullptr));
        const Response response = co_await ListWindow::run(window.get());
        co_return response;
    };
    // The task is kept in m_run so that a test can later check done() and result(), as the select
    // test does.
    m_run.emplace(run(&m_log, *m_thread, request, insert));
    // Polls for a window registered under the procedure name, which shows that the coroutine has
    // built it.
    if (!QTest::qWaitFor([] { return !windowsOf(QStringLiteral("TestList")).isEmpty(); }))
        return nullptr;
    auto* window = qobject_cast<ListWindow*>(windowsOf(QStringLiteral("TestList")).front());
    // Exposed and then active, because the key clicks and focus checks that follow go to the
    // active window only.
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// ---- the setup's rows ----

void ListWindowTest::rowsBecomeControlsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");
    // Each row names a control, the class it must be built as and whether it is visible.
    QTest::newRow("tabs") << "?TABS"
                          << "QTabBar" << true;
    QTest::newRow("prompt") << "?FIND:PROMPT"
                            << "QLabel" << true;
    QTest::newRow("entry") << "?FIND"
                           << "QLineEdit" << true;
    // metaObject()->className() includes the namespace, hence "qly::ListView" rather than
    // "ListView".
    QTest::newRow("the list, made once the table is usable") << "?LIST"
                                                             << "qly::ListView" << true;
    QTest::newRow("a button by role") << "?EDIT"
                                      << "QPushButton" << true;
    // The Select-role button exists under its name but stays hidden outside select mode.
    QTest::newRow("the select button is never shown") << "?PICK"
                                                      << "QPushButton" << false;
    QTest::newRow("a button of the window's own") << "?OWN"
                                                  << "QPushButton" << true;
}

// Besides the per-row control, also checks the caption, the two tabs with their tooltips, and that
// ?EDIT is the default button when the window is not selecting.
void ListWindowTest::rowsBecomeControlsByName()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    storeNote(QStringLiteral("Pear"));
    ListWindow* window = open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Test list"));
    auto* made = control<QWidget>(window, name);
    QVERIFY(made);
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), kind);
    QCOMPARE(made->isVisible(), shown);
    QCOMPARE(window->tabs()->count(), 2);
    QCOMPARE(window->tabs()->tabToolTip(1), QStringLiteral("The notes marked done"));
    QVERIFY(control<QPushButton>(window, "?EDIT")->isDefault());
}

// The prompt is a QLabel and takes no focus, and the hidden ?PICK is skipped, which leaves 11
// stops. Twelve steps from ?TABS therefore wrap once and end on ?FIND, giving 13 names.
void ListWindowTest::tabGoesThroughTheRowsInOrder()
{
    storeNote(QStringLiteral("Pear"));
    ListWindow* window = open();
    QVERIFY(window);
    // Focus is set directly and then polled, because the focus change is only checked once it has
    // been seen.
    control<QWidget>(window, "?TABS")->setFocus();
    QTRY_COMPARE(focusedControl(window), QStringLiteral("?TABS"));
    // The hidden "&Pick" is passed by; from the last row round to the first.
    QCOMPARE(walkFocus(window, Qt::NoModifier, 12),
             (QStringList{"?TABS", "?FIND", "?LIST", "?ADD", "?EDIT", "?REMOVE", "?PRINT", "?ASK",
                          "?HELP", "?CLOSE", "?OWN", "?TABS", "?FIND"}));
}

// ---- buttons by role ----

void ListWindowTest::buttonsByRoleStartTheirProcedures_data()
{
    // A Request column needs the Q_DECLARE_METATYPE at the top of the file.
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("pressed"); // a button, or an item of the list's menu
    QTest::addColumn<QString>("started");
    // The trailing space is the empty topic of the fresh record that Insert works on.
    QTest::newRow("insert: the update procedure on a fresh record") << Request::None << "?ADD"
                                                                    << "update Insert ";
    QTest::newRow("change: on the highlighted note") << Request::None << "?EDIT"
                                                     << "update Change Pear";
    QTest::newRow("delete") << Request::None << "?REMOVE"
                            << "update Delete Pear";
    QTest::newRow("print: the print procedure") << Request::None << "?PRINT"
                                                << "print Process Pear";
    QTest::newRow("the menu's change") << Request::None << "?MENUCHANGE"
                                       << "update Change Pear";
    QTest::newRow("the menu's print") << Request::None << "?MENUPRINT"
                                      << "print Process Pear";
    QTest::newRow("Enter in the list: change") << Request::None << "Enter"
                                               << "update Change Pear";
    // An empty "started" means the log must stay empty: under a View request, Change and Print
    // start no procedure.
    QTest::newRow("view request: change starts nothing") << Request::View << "?EDIT"
                                                         << "";
    QTest::newRow("view request: print starts nothing either") << Request::View << "?PRINT"
                                                               << "";
}

void ListWindowTest::buttonsByRoleStartTheirProcedures()
{
    QFETCH(Request, request);
    QFETCH(QString, pressed);
    QFETCH(QString, started);
    storeNote(QStringLiteral("Pear"));
    ListWindow* window = open(request);
    QVERIFY(window);
    // Three ways in: Return sent to the list's rows widget, a context-menu action found by object
    // name after the menu was requested, or a plain button click.
    if (pressed == QLatin1String("Enter")) {
        QTest::keyClick(window->list()->rows(), Qt::Key_Return);
    } else if (pressed.startsWith(QLatin1String("?MENU"))) {
        // Emitting the signal directly builds the list's menu without a real right-click, so its
        // actions can be found by name and triggered.
        Q_EMIT window->list()->contextMenuRequested(window->list()->mapToGlobal(QPoint(10, 30)));
        QAction* item = window->findChild<QAction*>(pressed);
        QVERIFY(item);
        item->trigger();
    } else {
        control<QPushButton>(window, pressed)->click();
    }
    // When nothing should happen there is no event to wait on, so the test waits a fixed 50 ms and
    // then checks that the log is empty. Otherwise it polls until the expected entry appears.
    if (started.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(m_log, CallLog());
    } else {
        QTRY_COMPARE(m_log, CallLog{started});
    }
}

// Topic order puts Apple first, so Down moves to Pear. Return then ends the run with Completed and
// leaves Pear in the table's buffer, while no procedure is logged.
void ListWindowTest::selectModeEndsOnTheHighlightedNote()
{
    storeNote(QStringLiteral("Apple"));
    storeNote(QStringLiteral("Pear"));
    ListWindow* window = open(Request::Select);
    QVERIFY(window);
    auto* pick = control<QPushButton>(window, "?PICK");
    // In select mode the hidden ?PICK takes the default role from ?EDIT, which is why Return
    // picks.
    QVERIFY(pick->isDefault() && !pick->isVisible());
    QVERIFY(!control<QPushButton>(window, "?EDIT")->isDefault());
    QTest::keyClick(window->list()->rows(), Qt::Key_Down);
    QTest::keyClick(window->list()->rows(), Qt::Key_Return);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Completed);
    QCOMPARE(noteManagers().notesTable->on(*m_thread).buffer().text(NoteRecord::Topic),
             QStringLiteral("Pear"));
    QCOMPARE(m_log, CallLog()); // picking starts no procedure
}

// With InsertButton::Greyed, the button, the Insert key and the menu's insert item all start
// nothing, while the other buttons stay usable.
void ListWindowTest::aGreyedInsertAddsNothing()
{
    storeNote(QStringLiteral("Pear"));
    ListWindow* window = open(Request::None, InsertButton::Greyed);
    QVERIFY(window);
    QVERIFY(!control<QPushButton>(window, "?ADD")->isEnabled());
    QTest::keyClick(window->list()->rows(), Qt::Key_Insert);
    Q_EMIT window->list()->contextMenuRequested(window->list()->mapToGlobal(QPoint(10, 30)));
    QAction* item = window->findChild<QAction*>(QStringLiteral("?MENUINSERT"));
    QVERIFY(item && !item->isEnabled());
    item->trigger();
    QTest::qWait(50);
    QCOMPARE(m_log, CallLog());
    QVERIFY(control<QPushButton>(window, "?EDIT")->isEnabled()); // the rest as usual
}

// ---- tabs and orders ----

void ListWindowTest::tabsSwitchTheOrder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("topics");
    QTest::addColumn<QString>("helpKeyword");
    // The notes are stored as Pear, Fig, Apple, yet tab 0 lists them by topic. Tab 1 shows only
    // Fig, the single note stored as done.
    QTest::newRow("by topic") << 0 << QStringList{"Apple", "Fig", "Pear"} << "All notes";
    QTest::newRow("done only") << 1 << QStringList{"Fig"} << "Done notes";
}

void ListWindowTest::tabsSwitchTheOrder()
{
    QFETCH(int, tab);
    QFETCH(QStringList, topics);
    QFETCH(QString, helpKeyword);
    storeNote(QStringLiteral("Pear"));
    storeNote(QStringLiteral("Fig"), true);
    storeNote(QStringLiteral("Apple"));
    ListWindow* window = open();
    QVERIFY(window);
    // Away and back again: the tab's order is read whichever tab was shown before.
    window->tabs()->setCurrentIndex(1 - tab);
    window->tabs()->setCurrentIndex(tab);
    QCOMPARE(window->order(), tab);
    QCOMPARE(shownTopics(window), topics);
    QCOMPARE(helpKeywordOf(window->tabs()), helpKeyword);
    // ?EDIT is disabled exactly when the tab shows no rows. Both data rows show some, so it must
    // be enabled.
    QVERIFY(!control<QPushButton>(window, "?EDIT")->isEnabled() == topics.isEmpty());
}

// ---- the Alt-key rule ----

void ListWindowTest::altKeysPressAButtonBeforeTheMenuBar_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("Alt+P prints the highlighted note, not the menu's command")
        << true << "print Process Pear";
    QTest::newRow("Alt+P with nothing to print: the menu's command") << false << "menu";
}

// Both "&Print" and the menu's "&Paper" use Alt+P. With a note stored, the print button handed to
// ButtonsBeforeMenuBar wins; with no notes, the key reaches the menu command, which logs "menu".
void ListWindowTest::altKeysPressAButtonBeforeTheMenuBar()
{
    QFETCH(bool, notes);
    QFETCH(QString, outcome);
    if (notes)
        storeNote(QStringLiteral("Pear"));
    ListWindow* window = open();
    QVERIFY(window);
    auto* bar = new QMenuBar(window);
    QAction* command = bar->addAction(QStringLiteral("&Paper"));
    connect(command, &QAction::triggered, window, [this] { m_log << QStringLiteral("menu"); });
    static_cast<QVBoxLayout*>(window->layout())->setMenuBar(bar);
    new ButtonsBeforeMenuBar(bar, {window->buttons().print});
    bar->show();
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier); // the first press
    QTRY_COMPARE(m_log, CallLog{outcome});
}

// ---- the Edit commands ----

void ListWindowTest::editCommandsActOnTheFocusedControl_data()
{
    // Each row gives the focused widget, the command, and the expected field text, box text and
    // clipboard after it runs.
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("field");     // the entry field's text after
    QTest::addColumn<QString>("memo");      // the text box's after
    QTest::addColumn<QString>("clipboard"); // after
    // Copy leaves both widgets as they were and puts the selected field text on the clipboard.
    QTest::newRow("copy from the field") << "field" << int(EditAction::Copy) << "field"
                                         << "memo"
                                         << "field";
    // Cut empties the box because all of its text was selected, and puts that text on the
    // clipboard.
    QTest::newRow("cut from the text box") << "memo" << int(EditAction::Cut) << "field"
                                           << ""
                                           << "memo";
    QTest::newRow("paste into the field") << "field" << int(EditAction::Paste) << "clip"
                                          << "memo"
                                          << "clip";
    QTest::newRow("paste into the text box") << "memo" << int(EditAction::Paste) << "field"
                                             << "clip"
                                             << "clip";
    // With the button focused, Paste changes neither text widget, and the clipboard keeps "clip".
    QTest::newRow("a button takes nothing") << "button" << int(EditAction::Paste) << "field"
                                            << "memo"
                                            << "clip";
}

void ListWindowTest::editCommandsActOnTheFocusedControl()
{
    QFETCH(QString, focused);
    QFETCH(int, command);
    QFETCH(QString, field);
    QFETCH(QString, memo);
    QFETCH(QString, clipboard);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QMenuBar(&window);
    layout->setMenuBar(bar);
    auto* entry = new QLineEdit(QStringLiteral("field"), &window);
    auto* box = new QPlainTextEdit(QStringLiteral("memo"), &window);
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    for (QWidget* control : std::initializer_list<QWidget*>{entry, box, button})
        layout->addWidget(control);
    // The order in this array does not matter for lookup, because the actions are found by object
    // name.
    const EditCommand commands[] = {{"?COPY", "&Copy", "Use on highlighted text", EditAction::Copy},
                                    {"?PASTE", "&Paste", "", EditAction::Paste},
                                    {"?CUT", "C&ut", "Use on highlighted text", EditAction::Cut}};
    addEditCommands(bar, commands, nullptr);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Selecting everything in both widgets makes Copy and Cut act on the whole text, which is what
    // the expected values assume.
    entry->selectAll();
    box->selectAll();
    // The clipboard starts as "clip", so a paste and an untouched clipboard can both be told apart
    // from the widgets' own texts.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    QWidget* target = focused == QLatin1String("field")  ? static_cast<QWidget*>(entry)
                      : focused == QLatin1String("memo") ? static_cast<QWidget*>(box)
                                                         : static_cast<QWidget*>(button);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    // Indexed by int(EditAction), so the order here must follow the enum's values for Copy, Paste
    // and Cut.
    const char* names[] = {"?COPY", "?PASTE", "?CUT"};
    window.findChild<QAction*>(QLatin1String(names[command]))->trigger();
    QCOMPARE(entry->text(), field);
    QCOMPARE(box->toPlainText(), memo);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

// ---- the link area ----

void ListWindowTest::aLinkAreaOpensItsLinkAndFollowsItsButton()
{
    // LinkArea::over puts a named area under the same geometry as the button. The button keeps its
    // own clicks, and a click on the area itself calls the open callback.
    QWidget window;
    window.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setGeometry(10, 10, 80, 30);
    int opened = 0;
    int clicked = 0;
    connect(button, &QPushButton::clicked, &window, [&clicked] { ++clicked; });
    LinkArea* area = LinkArea::over(button, QStringLiteral("?HOTAREA1"), [&opened] { ++opened; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.findChild<QWidget*>(QStringLiteral("?HOTAREA1")), area);
    // The area is sized to the button, and both show a pointing-hand cursor.
    QCOMPARE(area->geometry(), button->geometry());
    QCOMPARE(area->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(button, Qt::LeftButton); // the button lies over the area: its own click
    QCOMPARE(clicked, 1);
    QCOMPARE(opened, 0);
    QTest::mouseClick(area, Qt::LeftButton);
    QCOMPARE(opened, 1);
    // A release outside the area opens nothing.
    QTest::mousePress(area, Qt::LeftButton);
    // The area is 80x30, so a release at x 200 lies outside it, and the press alone opens nothing.
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(200, 5));
    QCOMPARE(opened, 1);

    // The area follows the button's new geometry without any call from the test.
    button->setGeometry(40, 60, 120, 40); // the window was resized
    QCOMPARE(area->geometry(), button->geometry());
}

QTEST_MAIN(ListWindowTest)
#include "tst_list_window.moc"
