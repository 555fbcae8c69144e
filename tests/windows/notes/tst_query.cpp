// Find By on the main notes window over a real data file and settings file: the query of each
// tab, the form that opens empty, Cancel, "Print Find By's" with its message and what it hands
// the query report (through a recording report, and once for real into a PDF), and the list
// menu's saved queries.

#include "core/clock.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_views.h"
#include "expr/expression.h"
#include "reports/note_reports.h"
#include "settings/saved_queries.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_fixture.h"
#include "support/window_support.h"
#include "ui/list_model.h"
#include "ui/list_view.h"
#include "ui/list_window.h"
#include "windows/notes/main_window.h"
#include "windows/notes/note_query.h"

#include <optional>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace qly;
using namespace qly::test;

namespace {

// The fixed day the test world starts on; addNote counts note and reminder dates from it, so a
// reminder offset of 3 lands on 12/14/26 and one of 30 on 1/10/27.
const QDate kToday(2026, 12, 11);

// The form's fields, as the main window offers them.
enum Field
{
    // The enumerators run 0 to 5 and are used directly as row indexes of the form's field box, so
    // their order must match noteQueryFields(), whose first entry is the Reminder Date.
    ReminderDateField,
    MemoField,
    NoteDateField,
    TopicField,
    EmailField,
    UrlField
};

// One row typed into the Find By form: the field index, an operator that must match the operator
// box's text exactly, and the value typed as is.
struct Condition
{
    // An int rather than Field so that data-driven tests can pass a value taken with QFETCH(int,
    // ...).
    int field;
    QString op;
    QString value;
};

// Stands in for the query report: records the filter it was handed.
struct ReportCalls
{
    // One entry per call, in call order; tests compare the whole list, so a second, unwanted print
    // would show up as a second entry.
    QStringList filters;
};

// Has the same shape as the printFindBy procedure. It only records the filter and reports
// Completed, opening no window, so the presenter sees nothing from a successful print.
QCoro::Task<Response> recordingReport(ReportCalls* calls, Thread& thread, QString filter,
                                      QPointer<QWidget> caller)
{
    (void)thread;
    (void)caller;
    calls->filters << filter;
    co_return Response::Completed;
}

// Runs pdftotext with -layout and "-" as the output, so the extracted text comes back on standard
// output. If the program cannot start or takes longer than 30 seconds, the result is an empty
// string, which the PDF test takes to mean the tool is missing.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Each private slot runs between init and cleanup, so every test gets a fresh world dated kToday
// and an empty ReportCalls.
class QueryTest : public QObject, protected WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void theFormOffersTheSixFieldsUnderMain();
    void aQueryNarrowsTheTabItRanOnOnly();
    void findByOpensEmptyAndNothingRemovesTheQuery();
    void cancelKeepsTheQuery();
    void valuesFindWhatTheySay_data();
    void valuesFindWhatTheySay();
    void printFindBysHandsOverWhatTheListShows_data();
    void printFindBysHandsOverWhatTheListShows();
    void printFindBysWithNothingToPrintSaysSo();
    void theQueryStringIsTakenOnFocusAndPrintedWhole();
    void theFoundNotesPrintForRealIntoAPdf();
    void theMenuListsSavedQueriesBeforeQuery();
    void choosingASavedQueryAppliesIt();
    void clearTakesTheQueryOffTheTab();

private:
    // A reminderOffset of 0 stores reminder date 0, meaning no reminder. Every other offset is
    // added to kToday. The memo is always "About " plus the topic, which is what the memo test's
    // "about fish" matches.
    void addNote(const QString& topic, int reminderOffset = 0, const QString& done = "N");
    // Opens the main notes window with printFindBy routed to recordingReport, so printing hands
    // over the filter instead of running the real report. It returns the shown window named
    // "Main".
    ProcedureWindow* openMain();
    // Presses "Find By..." and waits for the form.
    QWidget* openForm(QWidget* window);
    // Runs a query of conditions from "Find By..." and OK (or Cancel).
    void query(QWidget* window, const QList<Condition>& conditions, bool ok = true);
    static QStringList topicsOf(QWidget* window);
    static void selectTab(QWidget* window, int tab);
    // Opens the list's right-click menu.
    static QMenu* openMenu(QWidget* window);
    static QStringList itemsOf(QMenu* menu);

    // Collects the filters the main window hands to printFindBy. init() resets it.
    ReportCalls m_report;
};

void QueryTest::init()
{
    startWorld(kToday);
    // Dropping the previous test's filters keeps QTRY_COMPARE on the whole list meaningful.
    m_report = ReportCalls();
}

void QueryTest::cleanup()
{
    // A failed teardown of the world fails the test that just ran.
    QVERIFY(endWorld());
}

void QueryTest::addNote(const QString& topic, int reminderOffset, const QString& done)
{
    const DayCount today = fromQDate(kToday);
    NoteRecord note;
    note.setTopic(topic);
    note.setReminder(u"N");
    // Note dates sit five days before kToday; no test filters on them.
    note.setNoteDate(today - 5);
    note.setReminderDate(reminderOffset == 0 ? 0 : today + reminderOffset);
    note.setMainMemo(QStringLiteral("About ") + topic);
    note.setDone(done);
    QVERIFY(m_world->store(note));
}

ProcedureWindow* QueryTest::openMain()
{
    MainServices with;
    with.windows = WindowServices{&m_world->settings().file(), nullptr, nullptr};
    with.presenter = &m_presenter;
    // The filter is moved into the recorder, and the calls are stored in this test's m_report.
    with.procedures.printFindBy = [this](Thread& thread, QString filter, QPointer<QWidget> caller) {
        return recordingReport(&m_report, thread, std::move(filter), caller);
    };
    m_run.emplace(mainNotes(with, *m_thread, Request::None, nullptr));
    return shownWindowOf(QStringLiteral("Main"));
}

QWidget* QueryTest::openForm(QWidget* window)
{
    control<QPushButton>(window, "?FINDBY")->click();
    // Waits for a window named QBE-Main to appear, then for it to be exposed. On either timeout
    // the result is nullptr, which callers check with QVERIFY.
    if (!QTest::qWaitFor([] { return !windowsOf(QStringLiteral("QBE-Main")).isEmpty(); }))
        return nullptr;
    QWidget* form = windowsOf(QStringLiteral("QBE-Main")).front();
    return QTest::qWaitForWindowExposed(form) ? form : nullptr;
}

void QueryTest::query(QWidget* window, const QList<Condition>& conditions, bool ok)
{
    QWidget* form = openForm(window);
    QVERIFY(form);
    // Each condition is entered as a user would: choose the field, choose the operator, type the
    // value, then press Add.
    for (const Condition& condition : conditions) {
        auto* fields = control<QComboBox>(form, "?QBEFIELD");
        fields->setCurrentIndex(condition.field);
        // setCurrentIndex does not emit activated, and setText does not emit textEdited. Both
        // signals are emitted by hand so that code listening only for user changes reacts.
        Q_EMIT fields->activated(condition.field);
        auto* ops = control<QComboBox>(form, "?QBEOPERATOR");
        ops->setCurrentIndex(ops->findText(condition.op));
        // findText gives -1 when the operator text is not offered, so a misspelt operator fails
        // here rather than silently picking no operator.
        QVERIFY(ops->currentIndex() >= 0);
        Q_EMIT ops->activated(ops->currentIndex());
        auto* value = control<QLineEdit>(form, "?QBEVALUE");
        value->setText(condition.value);
        Q_EMIT value->textEdited(condition.value);
        control<QPushButton>(form, "?QBEADD")->click();
    }
    // The form's window goes once the query is applied (or not).
    const QPointer<QWidget> gone(form);
    control<QPushButton>(form, ok ? "?OK" : "?CANCEL")->click();
    QTRY_VERIFY(gone.isNull());
}

QStringList QueryTest::topicsOf(QWidget* window)
{
    QStringList topics;
    // Reads the list model, not the view, so the result holds the rows left after the tab filter
    // and the query, in the model's order.
    const ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        topics << model->entry(row)->record.text(NoteRecord::Topic);
    return topics;
}

void QueryTest::selectTab(QWidget* window, int tab)
{
    // Changes the tab as a mouse click would, without moving keyboard focus. The focus test relies
    // on this to keep focus on the print button.
    control<QTabBar>(window, "?CURRENTTAB")->setCurrentIndex(tab);
}

QMenu* QueryTest::openMenu(QWidget* window)
{
    // Sends a synthetic right-click context event to the middle of the rows' viewport; the global
    // position comes from the same point.
    auto* rows = control<ListView>(window, "?BROWSE:1")->rows();
    const QPoint at = rows->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(rows->viewport(), &click);
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] {
        const QList<QMenu*> menus = window->findChildren<QMenu*>(QStringLiteral("?LISTMENU"));
        for (QMenu* shown : menus) {
            if (shown->isVisible())
                menu = shown;
        }
        return menu != nullptr;
    });
    return menu;
}

QStringList QueryTest::itemsOf(QMenu* menu)
{
    QStringList items;
    // Separators become "-" and texts keep their mnemonic ampersands, so expectations read
    // "&Insert" and use "&&" for a literal ampersand.
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// ---- the query ----

void QueryTest::theFormOffersTheSixFieldsUnderMain()
{
    // The field list's order, which the Field enum follows, differs from the numbers in the
    // titles. Each field compares in upper case, which is why lower-case values match any case.
    const std::pair<const char*, const char*> expected[] = {
        {"4: Reminder Date", "UPPER(sno:REMINDERDATE)"}, {"3: Memo Body", "UPPER(sno:MAINMEMO)"},
        {"2: Note Date", "UPPER(sno:NOTEDATE)"},         {"1: Topic", "UPPER(sno:TOPIC)"},
        {"5: Email Address", "UPPER(sno:EmailAddress)"}, {"6: Web Address", "UPPER(sno:URL)"}};
    // The two date fields share one picture and the four text fields another.
    const char* pictures[] = {"@D1B", "@s60", "@D1B", "@s60", "@s60", "@s60"};
    for (size_t i = 0; i < 6; ++i) {
        QCOMPARE(noteQueryFields()[i].title, expected[i].first);
        QCOMPARE(noteQueryFields()[i].expression, expected[i].second);
        QCOMPARE(noteQueryFields()[i].picture, pictures[i]);
    }
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QWidget* form = openForm(window);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Make Selections (F1 for Help)"));
    QCOMPARE(control<QComboBox>(form, "?QBEFIELD")->count(), 6);
    QCOMPARE(control<QComboBox>(form, "?QBEFIELD")->itemText(0),
             QStringLiteral("4: Reminder Date"));
    // Either application-modal or window-modal is accepted.
    QVERIFY(form->isModal() || form->windowModality() == Qt::WindowModal);
}

void QueryTest::aQueryNarrowsTheTabItRanOnOnly()
{
    // The third note is done, so it shows on Everything and Done Items but not on Notes Only.
    addNote(QStringLiteral("Bank loan"));
    addNote(QStringLiteral("Grocery list"));
    addNote(QStringLiteral("bank statement"), 0, QStringLiteral("Y"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QCOMPARE(topicsOf(window).size(), 3);
    query(window, {{TopicField, QStringLiteral("Contains"), QStringLiteral("bank")}});
    // "bank" matches both differently cased topics, because the field expression is wrapped in
    // UPPER.
    QCOMPARE(topicsOf(window), (QStringList{"Bank loan", "bank statement"}));
    // Notes Only keeps its own (no) query; back on Everything the query is in force again.
    selectTab(window, NotesOnlyTab);
    QCOMPARE(topicsOf(window), (QStringList{"Bank loan", "Grocery list"}));
    selectTab(window, DoneItemsTab);
    QCOMPARE(topicsOf(window), QStringList{"bank statement"});
    selectTab(window, EverythingTab);
    QCOMPARE(topicsOf(window), (QStringList{"Bank loan", "bank statement"}));
}

void QueryTest::findByOpensEmptyAndNothingRemovesTheQuery()
{
    addNote(QStringLiteral("Bank loan"));
    addNote(QStringLiteral("Grocery list"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    query(window, {{TopicField, QStringLiteral("Begins"), QStringLiteral("gro")}});
    QCOMPARE(topicsOf(window), QStringList{"Grocery list"});
    QWidget* form = openForm(window);
    QVERIFY(form);
    // The form opens with no conditions even while a query is in force. OK with an empty list then
    // clears the query rather than keeping it.
    QCOMPARE(control<QTreeWidget>(form, "?QBECONDITIONS")->topLevelItemCount(), 0);
    const QPointer<QWidget> gone(form);
    control<QPushButton>(form, "?OK")->click();
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(topicsOf(window), (QStringList{"Bank loan", "Grocery list"}));
}

void QueryTest::cancelKeepsTheQuery()
{
    addNote(QStringLiteral("Bank loan"));
    addNote(QStringLiteral("Grocery list"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    query(window, {{TopicField, QStringLiteral("="), QStringLiteral("bank loan")}});
    QCOMPARE(topicsOf(window), QStringList{"Bank loan"});
    // The second query is built but cancelled, so the first one must still narrow the list.
    query(window, {{TopicField, QStringLiteral("Contains"), QStringLiteral("list")}}, false);
    QCOMPARE(topicsOf(window), QStringList{"Bank loan"});
}

void QueryTest::valuesFindWhatTheySay_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lower-case Contains matches any case")
        << int(TopicField) << "Contains"
        << "bank" << QStringList{"BANK holiday", "Bank loan"};
    // The apostrophe has to survive being placed in a quoted filter value.
    QTest::newRow("a quote in the value") << int(TopicField) << "Contains"
                                          << "o'brien" << QStringList{"Call O'Brien"};
    // The parentheses and the word "and" inside the value must be matched as text, not read as
    // filter syntax.
    QTest::newRow("AND and parentheses are letters") << int(TopicField) << "Contains"
                                                     << "(and)" << QStringList{"Fish (and) chips"};
    // A note without a reminder date has day 0, which is before every day.
    QTest::newRow("a reminder date on or before a day")
        << int(ReminderDateField) << "<="
        << "12/14/26" << QStringList{"Bank loan", "Call O'Brien", "Fish (and) chips"};
    // Only BANK holiday, at kToday+30, falls on or after 12/15/26.
    QTest::newRow("a reminder date after a day") << int(ReminderDateField) << ">="
                                                 << "12/15/26" << QStringList{"BANK holiday"};
    // The memo "About Fish (and) chips" begins with "about fish" once case is ignored.
    QTest::newRow("the memo") << int(MemoField) << "Begins"
                              << "about fish" << QStringList{"Fish (and) chips"};
}

void QueryTest::valuesFindWhatTheySay()
{
    QFETCH(int, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    addNote(QStringLiteral("Bank loan"));
    // Reminder offsets of 0, 30, 3 and 0 give the dates the reminder rows depend on.
    addNote(QStringLiteral("BANK holiday"), 30);
    addNote(QStringLiteral("Call O'Brien"), 3);
    addNote(QStringLiteral("Fish (and) chips"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    query(window, {{field, op, value}});
    QCOMPARE(topicsOf(window), expected);
}

// ---- printing ----

void QueryTest::printFindBysHandsOverWhatTheListShows_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("withQuery");
    QTest::addColumn<QString>("filter");
    QTest::newRow("Done Items without a query: every done note")
        << int(DoneItemsTab) << false << "((sno:done='Y'))";
    QTest::newRow("Done Items with a query: the tab's filter, then the query")
        << int(DoneItemsTab) << true << "((sno:done='Y')) AND (CONTAINS(UPPER(sno:TOPIC), 'BANK'))";
    QTest::newRow("Everything with a query: the query alone")
        << int(EverythingTab) << true << "(CONTAINS(UPPER(sno:TOPIC), 'BANK'))";
    QTest::newRow("Notes Only: the tab's own filter, not Everything's query")
        << int(NotesOnlyTab) << false << "((sno:done ='N' and sno:reminderdate=''))";
}

void QueryTest::printFindBysHandsOverWhatTheListShows()
{
    QFETCH(int, tab);
    QFETCH(bool, withQuery);
    QFETCH(QString, filter);
    // The note is done and its topic contains "bank", so every row's list shows it.
    addNote(QStringLiteral("Bank loan"), 0, QStringLiteral("Y"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    if (tab == NotesOnlyTab)
        query(window, {{TopicField, QStringLiteral("Contains"), QStringLiteral("bank")}});
    selectTab(window, tab);
    if (withQuery)
        query(window, {{TopicField, QStringLiteral("Contains"), QStringLiteral("bank")}});
    QTest::mouseClick(control<QPushButton>(window, "?PRINTFINDBY"), Qt::LeftButton);
    QTRY_COMPARE(m_report.filters, QStringList{filter});
    // A successful print shows no message.
    QVERIFY(m_presenter.shown().empty());
}

void QueryTest::printFindBysWithNothingToPrintSaysSo()
{
    addNote(QStringLiteral("Bank loan"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // On the starting tab, with no query, there is nothing to print. A single untitled message
    // with only OK appears, and the report is never called.
    QTest::mouseClick(control<QPushButton>(window, "?PRINTFINDBY"), Qt::LeftButton);
    QTRY_COMPARE(m_presenter.shown().size(), size_t(1));
    const MessageBoxSpec& box = m_presenter.shown().front();
    QCOMPARE(box.title, QString());
    QCOMPARE(box.text, QStringLiteral("No query string to print, Please run query First."));
    QCOMPARE(box.buttons, std::vector<MessageButton>{MessageButton::Ok});
    QVERIFY(m_report.filters.isEmpty());
}

void QueryTest::theQueryStringIsTakenOnFocusAndPrintedWhole()
{
    addNote(QStringLiteral("Bank loan"), 0, QStringLiteral("Y"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    selectTab(window, DoneItemsTab);
    // A query far longer than 1,999 characters: each condition a long value.
    QList<Condition> conditions;
    // Each value is 58 copies of a letter cycling through a to z, plus the index. With its field
    // and operator text, each condition adds well over 60 characters, so 30 of them pass 1,999.
    for (int i = 0; i < 30; ++i)
        conditions << Condition{MemoField, QStringLiteral("NOT ="),
                                QString(58, QChar(u'a' + i % 26)) + QString::number(i)};
    // "About Bank loan" differs from every long value, and the topic contains "loan", so the note
    // still shows.
    conditions << Condition{TopicField, QStringLiteral("Contains"), QStringLiteral("loan")};
    query(window, conditions);
    QCOMPARE(topicsOf(window), QStringList{"Bank loan"});
    auto* list = static_cast<ListWindow*>(window);
    // The combined tab-and-query filter that the list uses; the printed string must equal it
    // exactly, not be cut short.
    const QString effective = list->effectiveFilter();
    QVERIFY(effective.size() > 1999);

    // Tab onto the button takes the string; Space prints it, whole.
    auto* button = control<QPushButton>(window, "?PRINTFINDBY");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* findBy = control<QPushButton>(window, "?FINDBY");
    findBy->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), findBy);
    // Depends on the tab order going from Find By straight to the print button.
    QTest::keyClick(findBy, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(m_report.filters.size(), 1);
    QCOMPARE(m_report.filters.front(), effective);
    // Its notes are the ones the list shows.
    const expr::Result<expr::Filter> filter =
        expr::parseFilter(m_report.filters.front(), *notesTableDef().layout);
    QVERIFY(filter.ok());

    // The tab changed by the mouse while the button kept the focus: what prints is what the
    // list shows now.
    selectTab(window, EverythingTab);
    // selectTab did not take the focus, so no new focus-in reached the button before this second
    // press.
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    // Everything has no query, so the message appears, and the report list stays at the single
    // earlier call.
    QTRY_COMPARE(m_presenter.shown().size(), size_t(1)); // Everything has no query
    QCOMPARE(m_report.filters.size(), 1);
}

void QueryTest::theFoundNotesPrintForRealIntoAPdf()
{
    addNote(QStringLiteral("Bank loan"), 0, QStringLiteral("Y"));
    // Bank holiday is not done, and Call O'Brien is done but lacks "bank", so only Bank loan
    // passes both the tab filter and the query.
    addNote(QStringLiteral("Bank holiday"), 0, QStringLiteral("N"));
    addNote(QStringLiteral("Call O'Brien"), 0, QStringLiteral("Y"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    selectTab(window, DoneItemsTab);
    query(window, {{TopicField, QStringLiteral("Contains"), QStringLiteral("bank")}});
    control<QPushButton>(window, "?PRINTFINDBY")->click();
    QTRY_COMPARE(m_report.filters.size(), 1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("found.pdf"));
    // The filter handed over by the print button is fed to the real PDF report in a temporary
    // folder that is removed when the test ends.
    const PdfReportOutcome outcome = writeNoteReportPdf(
        QStringLiteral("MultiNote"), m_report.filters.front(), path, QPageSize(QPageSize::Letter));
    QCOMPARE(outcome.kind, PdfReportOutcome::Kind::Written);
    // The printed count is checked before the text, so it is verified even when pdftotext is
    // missing and the test is skipped.
    QCOMPARE(outcome.printed, qint64(1));
    const QString text = pdfText(path);
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY(text.contains(QStringLiteral("Bank loan")));
    QVERIFY(!text.contains(QStringLiteral("Bank holiday")));
    QVERIFY(!text.contains(QStringLiteral("O'Brien")));
}

// ---- the quick-query menu ----

void QueryTest::theMenuListsSavedQueriesBeforeQuery()
{
    addNote(QStringLiteral("Bank loan"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QMenu* menu = openMenu(window);
    QVERIFY(menu);
    // With no saved queries the menu has no View submenu.
    QCOMPARE(itemsOf(menu),
             (QStringList{"&Insert", "&Change", "&Delete", "&Print", "-", "&Query"}));
    menu->close();

    SavedQueries saved(m_world->settings().file(), QStringLiteral("Main"));
    QCOMPARE(
        saved.save(QStringLiteral("Banks & loans"), {{"UPPER(sno:TOPIC)", "Contains", "bank"}}),
        SettingsStatus::Ok);
    QCOMPARE(saved.save(QStringLiteral("Apples"), {{"UPPER(sno:TOPIC)", "Begins", "apple"}}),
             SettingsStatus::Ok);
    // The most recent query is saved too, but it does not appear under View below.
    QCOMPARE(
        saved.save(QLatin1String(SavedQueries::mostRecentName), {{"UPPER(sno:TOPIC)", "=", "x"}}),
        SettingsStatus::Ok);
    menu = openMenu(window);
    QVERIFY(menu);
    QCOMPARE(itemsOf(menu),
             (QStringList{"&Insert", "&Change", "&Delete", "&Print", "View", "-", "&Query"}));
    QMenu* view = menu->findChild<QMenu*>(QStringLiteral("?MENUVIEW"));
    QVERIFY(view);
    QVERIFY(!view->icon().isNull());
    // The two saved names are listed in an order other than the one they were saved in. The
    // ampersand shows doubled so it is not taken as a mnemonic, and Clear comes after a separator.
    QCOMPARE(itemsOf(view), (QStringList{"Apples", "Banks && loans", "-", "C&lear"}));
    for (QAction* action : view->actions())
        QVERIFY(action->isSeparator() || !action->icon().isNull());
    menu->close();
}

void QueryTest::choosingASavedQueryAppliesIt()
{
    addNote(QStringLiteral("Bank loan"));
    addNote(QStringLiteral("Grocery list"));
    addNote(QStringLiteral("bank statement"), 0, QStringLiteral("Y"));
    // Saved before the window opens, so the menu already lists it. The save status is not checked
    // here.
    SavedQueries(m_world->settings().file(), QStringLiteral("Main"))
        .save(QStringLiteral("Banks"), {{"UPPER(sno:TOPIC)", "Contains", "bank"}});
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // The done note "bank statement" is not on Notes Only, so the saved query should leave just
    // one note.
    selectTab(window, NotesOnlyTab);
    QCOMPARE(topicsOf(window), (QStringList{"Bank loan", "Grocery list"}));
    QMenu* menu = openMenu(window);
    QVERIFY(menu);
    // A saved query's action is named ?MENUVIEW: followed by its saved name.
    menu->findChild<QAction*>(QStringLiteral("?MENUVIEW:Banks"))->trigger();
    menu->close();
    QTRY_COMPARE(topicsOf(window), QStringList{"Bank loan"});
    QVERIFY(windowsOf(QStringLiteral("QBE-Main")).isEmpty()); // without the form
    // It is the most recent query now, and stays with its tab.
    QCOMPARE(SavedQueries(m_world->settings().file(), QStringLiteral("Main"))
                 .load(QLatin1String(SavedQueries::mostRecentName)),
             std::optional(std::vector<SavedCondition>{{"UPPER(sno:TOPIC)", "Contains", "bank"}}));
    selectTab(window, EverythingTab);
    // Everything never got the query, so it still shows all three notes.
    QCOMPARE(topicsOf(window).size(), 3);
    selectTab(window, NotesOnlyTab);
    // The query stays with the Notes Only tab it was applied on.
    QCOMPARE(topicsOf(window), QStringList{"Bank loan"});
}

void QueryTest::clearTakesTheQueryOffTheTab()
{
    addNote(QStringLiteral("Bank loan"));
    addNote(QStringLiteral("Grocery list"));
    SavedQueries(m_world->settings().file(), QStringLiteral("Main"))
        .save(QStringLiteral("Banks"), {{"UPPER(sno:TOPIC)", "Contains", "bank"}});
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // Running a query through the form is enough; the saved "Banks" query only gives the menu a
    // View entry.
    query(window, {{TopicField, QStringLiteral("Contains"), QStringLiteral("grocery")}});
    QCOMPARE(topicsOf(window), QStringList{"Grocery list"});
    QMenu* menu = openMenu(window);
    QVERIFY(menu);
    menu->findChild<QAction*>(QStringLiteral("?MENUCLEARQUERY"))->trigger();
    menu->close();
    QTRY_COMPARE(topicsOf(window), (QStringList{"Bank loan", "Grocery list"}));
    QTest::mouseClick(control<QPushButton>(window, "?PRINTFINDBY"), Qt::LeftButton);
    // Once cleared, the tab has no query, so printing shows the nothing-to-print message.
    QTRY_COMPARE(m_presenter.shown().size(), size_t(1)); // no query any more
}

// Creates the application object and runs each private slot as a test, with init and cleanup
// around each one.
QTEST_MAIN(QueryTest)
#include "tst_query.moc"
