// The archive window and the archived-note form over a real data file and settings file: the
// window's controls, its one order and type-ahead, change and delete through the form, the form's
// own steps, "&Print" through the real archive report, the archive's query form, and archive
// windows on Threads of their own beside the main window.

#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "report/page_model.h"
#include "report/previewer.h"
#include "reports/note_reports.h"
#include "settings/saved_queries.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_fixture.h"
#include "support/window_support.h"
#include "tables/table_manager.h"
#include "ui/date_text.h"
#include "ui/list_model.h"
#include "ui/list_view.h"
#include "ui/list_window.h"
#include "windows/archive/browse_arc.h"
#include "windows/archive/update_snotes1.h"
#include "windows/edit/update_snotes.h"
#include "windows/notes/main_window.h"

#include <optional>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace qly;
using namespace qly::test;

namespace {

// The day the world treats as today; every note date and reminder offset in these tests is counted
// from it.
const QDate kToday(2026, 12, 11);

// One note to put in the archive file through archive().
struct Archived
{
    QString topic;
    int reminderOffset = 0; // days from today; 0: no reminder date
    // Empty means archive() stores "About " followed by the topic, e.g. "About Memo" for topic
    // "Memo".
    QString memo = {};
};

// The topic of each row of the window's list model, in the order the list shows them.
QStringList topicsOf(QWidget* window)
{
    QStringList topics;
    const ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        topics << model->entry(row)->record.text(NoteRecord::Topic);
    return topics;
}

// Empty when the list has no current entry, as with an empty archive.
QString highlightedTopic(QWidget* window)
{
    const ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    const store::Row* row = model->currentEntry();
    return row ? row->record.text(NoteRecord::Topic) : QString();
}

// The table view under the list, which receives the keys and focus these tests send.
QTableView* rowsOf(QWidget* window)
{
    return control<ListView>(window, "?BROWSE:1")->rows();
}

// The texts printed on the pages of a preview.
QStringList printedTexts(const report::Previewer& preview)
{
    // Only text items are collected, page after page in order; other item kinds are skipped.
    QStringList found;
    for (const report::Page& page : preview.pages()) {
        for (const report::PageItem& item : page.items) {
            if (const auto* text = std::get_if<report::TextItem>(&item))
                found << text->text;
        }
    }
    return found;
}

// A report that reads every archived note through the thread's own Arcnotes instance and
// buffer, moving its position as it goes; it prints nothing.
QCoro::Task<Response> readingReport(int* read, Thread& thread, Request request,
                                    QPointer<QWidget> caller)
{
    (void)request;
    (void)caller;
    // The order is set on this thread's instance, the same instance and buffer the archived-note
    // form on that thread uses; that sharing is what the test checks afterwards.
    TableManager& archive = *noteManagers().archive;
    archive.instance(thread).setOrder(-1);
    *read = 0;
    // Reads until next gives anything but a record, counting as it goes; an empty archive ends
    // with Cancelled and at least one record with Completed.
    for (;;) {
        const ReadOutcome outcome = co_await archive.next(thread);
        if (outcome != ReadOutcome::Record)
            co_return *read > 0 ? Response::Completed : Response::Cancelled;
        ++*read;
    }
}

} // namespace

// Window tests for the archive; each test function gets a fresh world from init through startWorld
// and must leave it closed cleanly in cleanup.
class ArchiveTest : public QObject, protected WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void theWindowShowsItsControls_data();
    void theWindowShowsItsControls();
    void oneTabFourColumnsAndNoInsert();
    void tabGoesRoundEveryControl_data();
    void tabGoesRoundEveryControl();
    void anEmptyArchiveHasNothingToChangeDeleteOrPrint();
    void theOrderIsByReminderDateThenTopic();
    void typingFindsATopicWithinItsDate();
    void changeEditsTheArchivedNote();
    void aClearedNoteDateBecomesToday();
    void okWithoutAChangeIsCancelled();
    void cancelAfterAnEditAsksSaveRecord_data();
    void cancelAfterAnEditAsksSaveRecord();
    void deleteAsksAndNeverShowsTheForm_data();
    void deleteAsksAndNeverShowsTheForm();
    void anInsertRequestIsRefused();
    void theRecallKeyHasAHistoryOfItsOwn();
    void printInTheFormPrintsTheArchiveAndKeepsTheNote_data();
    void printInTheFormPrintsTheArchiveAndKeepsTheNote();
    void printOneNotePrintsTheHighlightedNote();
    void theQueryFormOffersFourFieldsAndKeepsItsConditions();
    void aSavedQueryLoadedInTheOtherWindowDropsItsConditions();
    void archiveWindowsRunOnThreadsOfTheirOwn();
    void aListIsReadAgainWhenItsWindowTurnsActiveAfterAChange_data();
    void aListIsReadAgainWhenItsWindowTurnsActiveAfterAChange();

private:
    // Inserts note straight into the archive file and returns its row id, or 0 when the table
    // could not be opened or the insert failed.
    qint64 archive(const Archived& note);
    // Builds the services the archive window and form get: the world's settings, and a print
    // procedure chosen by m_readingReport.
    ArchiveServices services();
    // Starts the archive procedure on m_thread with no caller and returns its shown window.
    ProcedureWindow* openArchive();
    // Presses button in window and waits for the archived-note form.
    ProcedureWindow* openForm(QWidget* window, const char* button = "?CHANGE:3");
    // Presses button in window and returns the query form of procedure "QBE-" + family once it is
    // exposed, or null.
    QWidget* openQuery(QWidget* window, const char* button, const QString& family);
    // Waits for the preview window of the "printnote1" report and returns it, or null.
    static report::Previewer* waitForPreview();

    int* m_readingReport = nullptr; // set: the report reads through the thread's buffer
};

// Both form histories are cleared so the recall key starts with nothing accepted in either form.
void ArchiveTest::init()
{
    startWorld(kToday, QStringLiteral("archive"));
    archiveFormHistory().clear();
    noteFormHistory().clear();
    m_readingReport = nullptr;
}

void ArchiveTest::cleanup()
{
    // Fails the test if the world could not be shut down cleanly.
    QVERIFY(endWorld());
}

qint64 ArchiveTest::archive(const Archived& note)
{
    // A Thread of its own, so the test's m_thread keeps its own instance, buffer and position; the
    // table is closed before writer goes out of scope.
    Thread writer(QStringLiteral("writer"));
    store::TableInstance& table = noteManagers().archiveTable->on(writer);
    // A failed open returns 0, which the QVERIFY around each call treats as failure.
    if (!table.open(store::Access::ReadWrite).ok())
        return 0;
    const DayCount today = fromQDate(kToday);
    // Cleared first so fields of the previous insert do not carry over into this note.
    table.buffer().clear();
    table.buffer().setText(NoteRecord::Topic, note.topic);
    table.buffer().setText(NoteRecord::Reminder, QStringLiteral("Y"));
    table.buffer().setText(NoteRecord::MainMemo,
                           note.memo.isEmpty() ? QStringLiteral("About ") + note.topic : note.memo);
    // Every note gets the same note date, 30 days back, so the list order rests on reminder date
    // and topic alone.
    table.buffer().setDate(NoteRecord::NoteDate, today - 30);
    // Offset 0 stores date 0, shown as an empty date; otherwise e.g. offset -40 stores today minus
    // 40 and offset 5 stores today plus 5.
    table.buffer().setDate(NoteRecord::ReminderDate,
                           note.reminderOffset == 0 ? 0 : today + note.reminderOffset);
    // The inserted row's id, which printInTheFormPrintsTheArchiveAndKeepsTheNote compares with the
    // position after printing.
    const qint64 id = table.insert().ok() ? table.currentRow() : 0;
    table.close();
    return id;
}

ArchiveServices ArchiveTest::services()
{
    ArchiveServices with;
    with.windows = WindowServices{&m_world->settings().file(), nullptr, nullptr};
    report::ReportServices reports;
    reports.windows = with.windows;
    reports.errors = &m_world->errors();
    // reports is captured by value, so the procedure keeps working after this function returns.
    with.printArchived = [reports](Thread& thread, Request request, QPointer<QWidget> caller) {
        return printNote1(reports, thread, request, caller);
    };
    // When a test points m_readingReport at its counter, the reading report replaces the archive
    // report; the captured pointer must outlive the window, so the test's int lives as long as the
    // test.
    if (int* read = m_readingReport) {
        with.printArchived = [read](Thread& thread, Request request, QPointer<QWidget> caller) {
            return readingReport(read, thread, request, caller);
        };
    }
    return with;
}

ProcedureWindow* ArchiveTest::openArchive()
{
    m_run.emplace(browseArchive(services(), *m_thread, Request::None, nullptr));
    return shownWindowOf(QStringLiteral("BrowseARC"));
}

ProcedureWindow* ArchiveTest::openForm(QWidget* window, const char* button)
{
    // click() presses the button directly, with no mouse event through the window system.
    control<QPushButton>(window, button)->click();
    return shownWindowOf(QStringLiteral("UpdateSNotes1"));
}

QWidget* ArchiveTest::openQuery(QWidget* window, const char* button, const QString& family)
{
    control<QPushButton>(window, button)->click();
    // For family "Main" the form's procedure is "QBE-Main".
    const QString procedure = QStringLiteral("QBE-") + family;
    // qWaitFor gives up after its default 5 seconds and this returns null.
    if (!QTest::qWaitFor([&] { return !windowsOf(procedure).isEmpty(); }))
        return nullptr;
    QWidget* form = windowsOf(procedure).front();
    return QTest::qWaitForWindowExposed(form) ? form : nullptr;
}

report::Previewer* ArchiveTest::waitForPreview()
{
    // Up to 20 seconds, well beyond qWaitFor's 5-second default, since the preview appears only
    // after the report has built its pages.
    const QString procedure = report::Previewer::procedureFor(QStringLiteral("printnote1"));
    if (!QTest::qWaitFor([&] { return !windowsOf(procedure).isEmpty(); }, 20000))
        return nullptr;
    // Null if the window found is not a Previewer.
    return qobject_cast<report::Previewer*>(windowsOf(procedure).front());
}

// ---- the window ----

void ArchiveTest::theWindowShowsItsControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    // Each row names a button by object name, with its text, tool tip and enabled state.
    QTest::addColumn<bool>("enabled"); // with one archived note
    // clang-format off
    QTest::newRow("print one note") << "?PRINT" << "&Print One Note" << "Print highlighted note" << true;
    // The archive takes no new notes: this button is always greyed, with no tool tip.
    QTest::newRow("add new note")   << "?INSERT:3" << "&Add New Note" << "" << false;
    QTest::newRow("change")         << "?CHANGE:3" << "&Change" << "" << true;
    QTest::newRow("delete")         << "?DELETE:3" << "&Delete" << "" << true;
    QTest::newRow("find by")        << "?QUERY" << "&Find By" << "" << true;
    QTest::newRow("help")           << "?HELP" << "Help" << "" << true;
    QTest::newRow("close")          << "?CLOSE" << "Close" << "Closes archive and returns to main program." << true;
    // clang-format on
}

void ArchiveTest::theWindowShowsItsControls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, enabled);
    // Topic only: no reminder date and the default memo.
    QVERIFY(archive({QStringLiteral("Tax papers")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    // Two blanks between the product and "ARCHIVE FILE".
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillary  ARCHIVE FILE"));
    QVERIFY(!window->findChild<QMenuBar*>());
    auto* button = control<QPushButton>(window, name);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->toolTip(), toolTip);
    QCOMPARE(button->isEnabled(), enabled);
    QVERIFY(button->isVisible());
    // The select button exists in the window but is hidden here.
    QVERIFY(!control<QPushButton>(window, "?SELECT:2")->isVisible());
    // Change is the default button of the window.
    QVERIFY(control<QPushButton>(window, "?CHANGE:3")->isDefault());
}

void ArchiveTest::oneTabFourColumnsAndNoInsert()
{
    // A 400-character memo, longer than the list shows.
    QVERIFY(archive({QStringLiteral("Tax papers"), 0, QString(400, u'm')}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    auto* tabs = control<QTabBar>(window, "?CURRENTTAB");
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("All Archived Records"));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Archived Records in Date Order"));

    const ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"REMINDERDATE", "NOTEDATE", "TOPIC", "MAINMEMO"}));
    // Only the horizontal bits are compared, so the note date column must be centred whatever its
    // vertical alignment.
    QCOMPARE(int(model->columns()[1].alignment & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
    QCOMPARE(model->columns()[3].width, 1020);
    // The memo column is far wider than the list: the list scrolls sideways, and shows the
    // memo's first 255 characters.
    QTableView* rows = rowsOf(window);
    // QTRY because the scroll range is set once the view has laid out its columns.
    QTRY_VERIFY(rows->horizontalScrollBar()->maximum() > 0);
    // Of the 400 stored characters, the list shows the first 255.
    QCOMPARE(model->data(model->index(0, 3), Qt::DisplayRole).toString(), QString(255, u'm'));

    // "&Add New Note" stays greyed, and the Insert key opens nothing.
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Insert);
    // A short wait gives any form a chance to appear before its absence is checked.
    QTest::qWait(50);
    QVERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    QVERIFY(!control<QPushButton>(window, "?INSERT:3")->isEnabled());
    // Still the one note archived above.
    QCOMPARE(archived().size(), 1);
}

void ArchiveTest::tabGoesRoundEveryControl_data()
{
    QTest::addColumn<bool>("backward");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab: the other way") << true;
}

void ArchiveTest::tabGoesRoundEveryControl()
{
    QFETCH(bool, backward);
    QVERIFY(archive({QStringLiteral("Tax papers")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    // "&Add New Note" is greyed and "&Select" hidden: Tab passes them by.
    QStringList order{"?PRINT",      "?BROWSE:1", "?CHANGE:3", "?DELETE:3",
                      "?CURRENTTAB", "?QUERY",    "?HELP",     "?CLOSE"};
    if (backward)
        std::reverse(order.begin() + 1, order.end());
    // With the start appended the list has 9 names; walkFocus takes 8 steps, and the last must
    // land back on "?PRINT".
    order << order.front(); // and round again
    control<QPushButton>(window, "?PRINT")->setFocus();
    QTRY_COMPARE(focusedControl(window), order.front());
    QCOMPARE(
        walkFocus(window, backward ? Qt::ShiftModifier : Qt::NoModifier, int(order.size()) - 1),
        order);
}

void ArchiveTest::anEmptyArchiveHasNothingToChangeDeleteOrPrint()
{
    // No note is archived, so the list opens empty.
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QCOMPARE(topicsOf(window), QStringList());
    for (const char* name : {"?CHANGE:3", "?DELETE:3", "?PRINT", "?INSERT:3"})
        QVERIFY2(!control<QPushButton>(window, name)->isEnabled(), name);
    // Find By stays usable on an empty archive.
    QVERIFY(control<QPushButton>(window, "?QUERY")->isEnabled());
}

// Worked order: "Undated" has date 0 and comes first, "Early" at today minus 40 next, then the
// three notes sharing today plus 5 by topic: "Apple", "banana", "zebra".
void ArchiveTest::theOrderIsByReminderDateThenTopic()
{
    QVERIFY(archive({QStringLiteral("zebra"), 5}));
    QVERIFY(archive({QStringLiteral("Apple"), 5}));
    QVERIFY(archive({QStringLiteral("banana"), 5}));
    QVERIFY(archive({QStringLiteral("Undated")}));
    QVERIFY(archive({QStringLiteral("Early"), -40}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QCOMPARE(topicsOf(window), (QStringList{"Undated", "Early", "Apple", "banana", "zebra"}));
    const ListModel* model = control<ListView>(window, "?BROWSE:1")->model();
    // The undated note's reminder column shows an empty text, not a date.
    QCOMPARE(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QString());
    QCOMPARE(model->data(model->index(1, 0), Qt::DisplayRole).toString(),
             shortDateText(fromQDate(kToday) - 40));
}

// Three notes share one reminder date and "Later" has its own; typed letters pick a topic among
// them.
void ArchiveTest::typingFindsATopicWithinItsDate()
{
    QVERIFY(archive({QStringLiteral("Apple"), 5}));
    QVERIFY(archive({QStringLiteral("Banana"), 5}));
    QVERIFY(archive({QStringLiteral("Cherry"), 5}));
    QVERIFY(archive({QStringLiteral("Later"), 9}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QTableView* rows = rowsOf(window);
    rows->setFocus();
    // The first row is highlighted when the window opens.
    QCOMPARE(highlightedTopic(window), QStringLiteral("Apple"));
    QTest::keyClick(rows, 'c');
    QCOMPARE(highlightedTopic(window), QStringLiteral("Cherry"));
    // Backspace removes the typed "c", so the search text is "B" and not "cB".
    QTest::keyClick(rows, Qt::Key_Backspace);
    QTest::keyClick(rows, 'B');
    QCOMPARE(highlightedTopic(window), QStringLiteral("Banana"));
}

// ---- the form ----

void ArchiveTest::changeEditsTheArchivedNote()
{
    // Reminder offsets 3 and 4 put "First" above "Second".
    QVERIFY(archive({QStringLiteral("First"), 3}));
    QVERIFY(archive({QStringLiteral("Second"), 4}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QTableView* rows = rowsOf(window);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(highlightedTopic(window), QStringLiteral("Second"));
    QTest::keyClick(rows, Qt::Key_Return); // Enter changes the highlighted note
    QTRY_VERIFY(!windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    ProcedureWindow* form = windowsOf(QStringLiteral("UpdateSNotes1")).front();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), QStringLiteral("Changing a Notes Record"));
    auto* topic = control<QLineEdit>(form, "?ARC:TOPIC");
    // The form puts focus in the topic field once it is shown; QTRY waits for that.
    QTRY_VERIFY(topic->hasFocus());
    QCOMPARE(topic->text(), QStringLiteral("Second"));
    QCOMPARE(topic->toolTip(), QStringLiteral("Topic max length is 60 characters"));
    // Both date fields are editable and right-aligned.
    for (const char* date : {"?ARC:NOTEDATE", "?ARC:REMINDERDATE"}) {
        auto* entry = control<QLineEdit>(form, date);
        QVERIFY2(!entry->isReadOnly(), date);
        QVERIFY2(entry->alignment() & Qt::AlignRight, date);
    }
    QCOMPARE(control<QPushButton>(form, "?PRINT")->text(), QStringLiteral("&Print"));
    QCOMPARE(control<QPushButton>(form, "?PRINT")->toolTip(), QStringLiteral("Print information"));
    // The form's Help button exists but is hidden.
    QVERIFY(!control<QPushButton>(form, "?HELP")->isVisible());
    topic->selectAll();
    QTest::keyClicks(topic, QStringLiteral("Second, changed"));
    // Return in the topic field accepts the form as OK does.
    QTest::keyClick(topic, Qt::Key_Return);
    QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    // Only the second stored note changed; the first is untouched.
    QCOMPARE(archived()[1].topic(), QStringLiteral("Second, changed"));
    QCOMPARE(archived()[0].topic(), QStringLiteral("First"));
    QTRY_COMPARE(topicsOf(window), (QStringList{"First", "Second, changed"}));
    // After the list is read again, the highlight stays on the changed note.
    QCOMPARE(highlightedTopic(window), QStringLiteral("Second, changed"));
}

void ArchiveTest::aClearedNoteDateBecomesToday()
{
    QVERIFY(archive({QStringLiteral("Dated")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    ProcedureWindow* form = openForm(window);
    QVERIFY(form);
    // An empty note date is stored as today's day count when OK is pressed.
    control<QLineEdit>(form, "?ARC:NOTEDATE")->clear();
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    QCOMPARE(archived()[0].noteDate(), fromQDate(kToday));
}

void ArchiveTest::okWithoutAChangeIsCancelled()
{
    QVERIFY(archive({QStringLiteral("Kept")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    // The window is a ListWindow, so its highlighted note can be fetched without a key or button.
    ListWindow* list = static_cast<ListWindow*>(window);
    QVERIFY(list->fetchHighlighted());
    // The form is started directly on m_thread with Request::Change and the list window as caller,
    // without the Change button.
    TaskRunner<Response> change(updateSNotes1(services(), *m_thread, Request::Change, window));
    QTRY_VERIFY(!windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    ProcedureWindow* form = windowsOf(QStringLiteral("UpdateSNotes1")).front();
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(change.done());
    // OK with nothing changed ends as Cancelled and asks nothing.
    QCOMPARE(change.result(), Response::Cancelled);
    QVERIFY(m_presenter.shown().empty());
}

// Each row gives the answer to "Save Record", the memo then stored, and whether the form is still
// running. The stored memo starts as "About Memo".
void ArchiveTest::cancelAfterAnEditAsksSaveRecord_data()
{
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("yes saves") << MessageButton::Yes << "About Memo edited" << false;
    QTest::newRow("no leaves the note") << MessageButton::No << "About Memo" << false;
    QTest::newRow("cancel stays in the form") << MessageButton::Cancel << "About Memo" << true;
}

void ArchiveTest::cancelAfterAnEditAsksSaveRecord()
{
    QFETCH(MessageButton, answer);
    QFETCH(QString, stored);
    QFETCH(bool, stillOpen);
    QVERIFY(archive({QStringLiteral("Memo")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    ProcedureWindow* form = openForm(window);
    QVERIFY(form);
    auto* memo = control<QPlainTextEdit>(form, "?ARC:MAINMEMO");
    // The cursor goes to the end so the typed text is appended: "About Memo edited".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral(" edited"));
    // The answer is queued before the click, since the box is asked for while the click is
    // handled.
    m_presenter.answer(answer);
    QTest::mouseClick(control<QPushButton>(form, "?CANCEL"), Qt::LeftButton);
    QTRY_COMPARE(m_presenter.titles(), QStringList{QStringLiteral("Save Record")});
    if (stillOpen) {
        // A short wait lets the form end if it were going to, before checking it still runs.
        QTest::qWait(50);
        QVERIFY(form->isRunning());
    } else {
        QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    }
    QCOMPARE(archived()[0].mainMemo(), stored);
}

void ArchiveTest::deleteAsksAndNeverShowsTheForm_data()
{
    QTest::addColumn<MessageButton>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes deletes") << MessageButton::Yes << QStringList{"One", "Three"};
    QTest::newRow("no keeps it") << MessageButton::No << QStringList{"One", "Two", "Three"};
}

void ArchiveTest::deleteAsksAndNeverShowsTheForm()
{
    QFETCH(MessageButton, answer);
    QFETCH(QStringList, left);
    // Offsets 1 to 3 give the order One, Two, Three; Down then highlights "Two".
    QVERIFY(archive({QStringLiteral("One"), 1}));
    QVERIFY(archive({QStringLiteral("Two"), 2}));
    QVERIFY(archive({QStringLiteral("Three"), 3}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QTableView* rows = rowsOf(window);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Down);
    m_presenter.answer(answer);
    // Delete in the list asks "Confirm Delete" at once; the form is never opened.
    QTest::keyClick(rows, Qt::Key_Delete);
    QTRY_COMPARE(m_presenter.titles(), QStringList{QStringLiteral("Confirm Delete")});
    QTRY_COMPARE(topicsOf(window), left);
    QVERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    QCOMPARE(archived().size(), left.size());
}

void ArchiveTest::anInsertRequestIsRefused()
{
    QVERIFY(archive({QStringLiteral("Kept")}));
    // The thread's buffer is emptied so the form starts on no record.
    noteManagers().archive->instance(*m_thread).clearBuffer();
    TaskRunner<Response> insert(updateSNotes1(services(), *m_thread, Request::Insert, nullptr));
    QTRY_VERIFY(insert.done());
    QCOMPARE(insert.result(), Response::Cancelled);
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Invalid Request")});
    // The refusal is a message box; no window opens and the one stored note is unchanged.
    QCOMPARE(m_presenter.shown().front().text,
             QStringLiteral("This form cannot be used to insert a record"));
    QVERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    QCOMPARE(archived().size(), 1);
    QCOMPARE(archived()[0].topic(), QStringLiteral("Kept"));
}

// Ctrl+' brings back what was last accepted in a field of the archived-note form; the note form
// keeps a history of its own.
void ArchiveTest::theRecallKeyHasAHistoryOfItsOwn()
{
    QVERIFY(archive({QStringLiteral("First"), 1, QStringLiteral("first memo")}));
    QVERIFY(archive({QStringLiteral("Second"), 2, QStringLiteral("second memo")}));
    // Set only to show that the archive form never reads it.
    noteFormHistory().setTopic(u"the note form's, not ours");
    ProcedureWindow* window = openArchive();
    QVERIFY(window);

    // Nothing accepted yet: Ctrl+' brings back an empty topic, not the note form's.
    const QKeySequence recall(Qt::CTRL | Qt::Key_Apostrophe);
    ProcedureWindow* form = openForm(window);
    QVERIFY(form);
    auto* topic = control<QLineEdit>(form, "?ARC:TOPIC");
    QTRY_VERIFY(topic->hasFocus());
    QTest::keySequence(topic, recall);
    // Nothing was accepted yet, so the recall empties the topic field instead of taking the note
    // form's topic.
    QCOMPARE(topic->text(), QString());
    // OK then records "First again" as the topic and "first memo", though not edited, as the memo.
    QTest::keyClicks(topic, QStringLiteral("First again"));
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());

    QTableView* rows = rowsOf(window);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_End);
    QTRY_COMPARE(highlightedTopic(window), QStringLiteral("Second"));
    form = openForm(window);
    QVERIFY(form);
    auto* memo = control<QPlainTextEdit>(form, "?ARC:MAINMEMO");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QTest::keySequence(memo, recall);
    // The memo recall brings back the previous note's memo as accepted, not this note's own.
    QCOMPARE(memo->toPlainText(), QStringLiteral("first memo"));
    topic = control<QLineEdit>(form, "?ARC:TOPIC");
    topic->setFocus();
    QTRY_VERIFY(topic->hasFocus());
    QTest::keySequence(topic, recall);
    QCOMPARE(topic->text(), QStringLiteral("First again"));
    // The recalls changed the fields, so Cancel asks "Save Record"; No leaves the note as stored.
    m_presenter.answer(MessageButton::No);
    QTest::mouseClick(control<QPushButton>(form, "?CANCEL"), Qt::LeftButton);
    QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    // The note form's history is as it was set above.
    QCOMPARE(noteFormHistory().topic(), QStringLiteral("the note form's, not ours"));
}

// "&Print" in the form prints every archived note through the report on the form's own thread,
// which reads Arcnotes through the same buffer; afterwards the form, its buffer and the stored
// note's position are as they were, and OK saves the note shown and no other.
void ArchiveTest::printInTheFormPrintsTheArchiveAndKeepsTheNote_data()
{
    QTest::addColumn<bool>("throughBuffer");
    QTest::newRow("the archive report") << false;
    QTest::newRow("a report reading through the thread's buffer") << true;
}

void ArchiveTest::printInTheFormPrintsTheArchiveAndKeepsTheNote()
{
    QFETCH(bool, throughBuffer);
    // -1 stays if the reading report never ran; the report sets it to 0 when it starts.
    int read = -1;
    if (throughBuffer)
        m_readingReport = &read;
    QVERIFY(archive({QStringLiteral("One"), 1, QStringLiteral("one")}));
    // The id of "Two" is kept to check that printing leaves the thread's position there.
    const qint64 id = archive({QStringLiteral("Two"), 2, QStringLiteral("two")});
    QVERIFY(archive({QStringLiteral("Three"), 3, QStringLiteral("three")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QTableView* rows = rowsOf(window);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(highlightedTopic(window), QStringLiteral("Two"));
    ProcedureWindow* form = openForm(window);
    QVERIFY(form);
    auto* memo = control<QPlainTextEdit>(form, "?ARC:MAINMEMO");
    memo->moveCursor(QTextCursor::End);
    // The memo is edited and not saved before printing.
    QTest::keyClicks(memo, QStringLiteral(" edited"));

    QTest::mouseClick(control<QPushButton>(form, "?PRINT"), Qt::LeftButton);
    if (throughBuffer) {
        // All three notes were read through m_thread's instance and buffer.
        QTRY_COMPARE(read, 3);
    } else {
        report::Previewer* preview = waitForPreview();
        QVERIFY(preview);
        const QStringList printed = printedTexts(*preview);
        // Every archived note as stored: printing saves nothing.
        for (const char* text : {"One", "one", "Two", "two", "Three", "three"})
            QVERIFY2(printed.contains(QLatin1String(text)), text);
        QVERIFY(!printed.contains(QStringLiteral("two edited")));
        // The preview is ended, and its window must go before the form is checked.
        preview->finish(Response::Completed);
        QTRY_VERIFY(windowsOf(preview->procedure()).isEmpty());
    }
    // A short wait lets anything that follows the report settle before the form is checked.
    QTest::qWait(50);

    QVERIFY(form->isRunning());
    QCOMPARE(memo->toPlainText(), QStringLiteral("two edited"));
    QCOMPARE(control<QLineEdit>(form, "?ARC:TOPIC")->text(), QStringLiteral("Two"));
    // The thread's buffer still holds the form's values, though the report read every note through
    // it.
    QCOMPARE(archiveBuffer(*m_thread).mainMemo(), QStringLiteral("two edited"));
    QCOMPARE(archiveBuffer(*m_thread).topic(), QStringLiteral("Two"));
    // The position is back on "Two", so OK writes to that row and no other.
    QCOMPARE(noteManagers().archive->instance(*m_thread).currentRow(), id);
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    QVERIFY(m_presenter.shown().empty());
    const QList<NoteRecord> notes = archived();
    QCOMPARE(notes.size(), 3);
    QCOMPARE(notes[0].mainMemo(), QStringLiteral("one"));
    QCOMPARE(notes[1].mainMemo(), QStringLiteral("two edited"));
    QCOMPARE(notes[1].topic(), QStringLiteral("Two"));
    QCOMPARE(notes[2].mainMemo(), QStringLiteral("three"));
    QCOMPARE(notes[2].topic(), QStringLiteral("Three"));
}

void ArchiveTest::printOneNotePrintsTheHighlightedNote()
{
    QVERIFY(archive({QStringLiteral("One"), 1}));
    QVERIFY(archive({QStringLiteral("Two"), 2}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QTableView* rows = rowsOf(window);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_End);
    QTRY_COMPARE(highlightedTopic(window), QStringLiteral("Two"));
    // Only the highlighted note is printed; the other stays out of the preview.
    control<QPushButton>(window, "?PRINT")->click();
    report::Previewer* preview = waitForPreview();
    QVERIFY(preview);
    const QStringList printed = printedTexts(*preview);
    QVERIFY(printed.contains(QStringLiteral("Two")));
    QVERIFY(!printed.contains(QStringLiteral("One")));
    preview->finish(Response::Completed);
    QTRY_VERIFY(windowsOf(preview->procedure()).isEmpty());
    // Printing leaves the highlight where it was.
    QCOMPARE(highlightedTopic(window), QStringLiteral("Two"));
}

// ---- the query ----

void ArchiveTest::theQueryFormOffersFourFieldsAndKeepsItsConditions()
{
    QVERIFY(archive({QStringLiteral("Tax papers")}));
    QVERIFY(archive({QStringLiteral("Holiday plans")}));
    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    // The archive window opens a query form of family "Main".
    QWidget* form = openQuery(window, "?QUERY", QStringLiteral("Main"));
    QVERIFY(form);
    auto* fields = control<QComboBox>(form, "?QBEFIELD");
    QStringList titles;
    for (int i = 0; i < fields->count(); ++i)
        titles << fields->itemText(i);
    QCOMPARE(titles, (QStringList{"Topic", "Note Date", "Reminder Date", "Memo"}));
    fields->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice, so
    // the test emits it to act as the user.
    Q_EMIT fields->activated(0);
    auto* ops = control<QComboBox>(form, "?QBEOPERATOR");
    ops->setCurrentIndex(ops->findText(QStringLiteral("Contains")));
    Q_EMIT ops->activated(ops->currentIndex());
    auto* value = control<QLineEdit>(form, "?QBEVALUE");
    value->setText(QStringLiteral("tax"));
    // setText does not emit textEdited, so it is emitted here as typing would.
    Q_EMIT value->textEdited(value->text());
    control<QPushButton>(form, "?QBEADD")->click();
    // QPointer turns null once OK has deleted the form.
    QPointer<QWidget> gone(form);
    control<QPushButton>(form, "?OK")->click();
    QTRY_VERIFY(gone.isNull());
    // The lowercase "tax" still matches "Tax papers"; "Holiday plans" is filtered out.
    QCOMPARE(topicsOf(window), QStringList{"Tax papers"});

    // The form opens again on the conditions of this window's last query.
    form = openQuery(window, "?QUERY", QStringLiteral("Main"));
    QVERIFY(form);
    // Reopened, the form still holds the one condition added before.
    QCOMPARE(control<QTreeWidget>(form, "?QBECONDITIONS")->topLevelItemCount(), 1);
    gone = form;
    control<QPushButton>(form, "?CANCEL")->click();
    QTRY_VERIFY(gone.isNull());
    // Cancel keeps the filter of the last query.
    QCOMPARE(topicsOf(window), QStringList{"Tax papers"});
}

void ArchiveTest::aSavedQueryLoadedInTheOtherWindowDropsItsConditions()
{
    // Saved by the main window's form: a column the archive does not offer.
    SavedQueries(m_world->settings().file(), "Main")
        .save("From main", {{"UPPER(sno:TOPIC)", "Contains", "tax"}});
    // Saved by the archive's form: offered in the main window's form, where it is dropped.
    SavedQueries(m_world->settings().file(), "Main")
        .save("From archive", {{"UPPER(arc:TOPIC)", "Contains", "tax"}});
    QVERIFY(archive({QStringLiteral("Tax papers")}));

    ProcedureWindow* window = openArchive();
    QVERIFY(window);
    QWidget* form = openQuery(window, "?QUERY", QStringLiteral("Main"));
    QVERIFY(form);
    // Index 1 is the tab with the saved queries.
    control<QTabWidget>(form, "?QBETABS")->setCurrentIndex(1);
    auto* saved = control<QListWidget>(form, "?QBESAVED");
    QCOMPARE(saved->count(), 2); // one set with the main window's
    saved->setCurrentItem(saved->findItems(QStringLiteral("From main"), Qt::MatchExactly).front());
    control<QPushButton>(form, "?QBELOAD")->click();
    QTRY_COMPARE(m_presenter.titles(), QStringList{QStringLiteral("Unsupported QBE Column")});
    QVERIFY(m_presenter.shown().front().text.contains(QStringLiteral("UPPER(sno:TOPIC)")));
    // Loading a query with a column this form does not offer warns and leaves no conditions.
    QCOMPARE(control<QTreeWidget>(form, "?QBECONDITIONS")->topLevelItemCount(), 0);
    QPointer<QWidget> gone(form);
    control<QPushButton>(form, "?CANCEL")->click();
    QTRY_VERIFY(gone.isNull());

    // And the other way round, in the main window's form.
    m_presenter.clear();
    // Local Thread; the main procedure is ended before the function returns, so it never outlives
    // mainThread.
    Thread mainThread(QStringLiteral("main"));
    MainServices with;
    with.windows = services().windows;
    TaskRunner<Response> main(mainNotes(with, mainThread, Request::None, nullptr));
    QTRY_VERIFY(!windowsOf(QStringLiteral("Main")).isEmpty());
    ProcedureWindow* mainWindow = windowsOf(QStringLiteral("Main")).front();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
    // The main window's button to the same query family.
    form = openQuery(mainWindow, "?FINDBY", QStringLiteral("Main"));
    QVERIFY(form);
    control<QTabWidget>(form, "?QBETABS")->setCurrentIndex(1);
    saved = control<QListWidget>(form, "?QBESAVED");
    saved->setCurrentItem(
        saved->findItems(QStringLiteral("From archive"), Qt::MatchExactly).front());
    control<QPushButton>(form, "?QBELOAD")->click();
    QTRY_COMPARE(m_presenter.titles(), QStringList{QStringLiteral("Unsupported QBE Column")});
    QVERIFY(m_presenter.shown().front().text.contains(QStringLiteral("UPPER(arc:TOPIC)")));
    QCOMPARE(control<QTreeWidget>(form, "?QBECONDITIONS")->topLevelItemCount(), 0);
    // Closing every window ends the main procedure, so mainThread can go at scope end.
    QVERIFY(closeEveryWindow());
    QTRY_VERIFY(main.done());
}

// ---- threads ----

void ArchiveTest::archiveWindowsRunOnThreadsOfTheirOwn()
{
    QVERIFY(archive({QStringLiteral("Alpha"), 1}));
    QVERIFY(archive({QStringLiteral("Beta"), 2}));
    NoteRecord note;
    note.setTopic(u"Current");
    note.setReminder(u"N");
    note.setNoteDate(fromQDate(kToday));
    // Stored in the current notes, not the archive, so the main list shows only it.
    QVERIFY(m_world->store(note));

    // "View Archive" in the main window, twice: two archive windows, and the main window
    // neither waits nor stops.
    Thread mainThread(QStringLiteral("main"));
    MainServices with;
    with.windows = services().windows;
    const ArchiveServices archiveServices = services();
    // The services are copied into the callback; startArchive gives each archive window a Thread
    // of its own.
    with.procedures.viewArchive = [archiveServices] { startArchive(archiveServices); };
    TaskRunner<Response> main(mainNotes(with, mainThread, Request::None, nullptr));
    QTRY_VERIFY(!windowsOf(QStringLiteral("Main")).isEmpty());
    ProcedureWindow* mainWindow = windowsOf(QStringLiteral("Main")).front();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
    control<QPushButton>(mainWindow, "?VIEWARCHIVE")->click();
    control<QPushButton>(mainWindow, "?VIEWARCHIVE")->click();
    // Two clicks, two windows; QTRY since they come up after the clicks return.
    QTRY_COMPARE(windowsOf(QStringLiteral("BrowseARC")).size(), 2);
    const QList<ProcedureWindow*> archives = windowsOf(QStringLiteral("BrowseARC"));
    QVERIFY(&archives[0]->thread() != &archives[1]->thread());
    QVERIFY(&archives[0]->thread() != &mainThread);
    for (ProcedureWindow* window : archives) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(topicsOf(window), (QStringList{"Alpha", "Beta"}));
    }
    QCOMPARE(topicsOf(mainWindow), QStringList{"Current"});

    // Each window has its own place in the archive.
    QTest::keyClick(rowsOf(archives[1]), Qt::Key_End);
    QTRY_COMPARE(highlightedTopic(archives[1]), QStringLiteral("Beta"));
    QCOMPARE(highlightedTopic(archives[0]), QStringLiteral("Alpha"));

    // A change made in one window shows in the other once its list is read again; the main
    // window stays usable while a form is open in the archive.
    ProcedureWindow* form = openForm(archives[0]);
    QVERIFY(form);
    QCOMPARE(&form->thread(), &archives[0]->thread());
    auto* topic = control<QLineEdit>(form, "?ARC:TOPIC");
    topic->selectAll();
    QTest::keyClicks(topic, QStringLiteral("Alpha, changed"));
    // The open form leaves the main window enabled, and its list still takes keys.
    QVERIFY(mainWindow->isEnabled());
    QTest::keyClick(rowsOf(mainWindow), Qt::Key_End);
    QTest::mouseClick(control<QPushButton>(form, "?OK"), Qt::LeftButton);
    QTRY_VERIFY(windowsOf(QStringLiteral("UpdateSNotes1")).isEmpty());
    // The second window's list is read again here so the first window's change shows in it.
    static_cast<ListWindow*>(archives[1])->refillAround(std::nullopt);
    QTRY_COMPARE(topicsOf(archives[1]), (QStringList{"Alpha, changed", "Beta"}));

    // Closing one archive window leaves the other and the main window.
    const QPointer<ProcedureWindow> first(archives[0]);
    control<QPushButton>(archives[0], "?CLOSE")->click();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(windowsOf(QStringLiteral("BrowseARC")).size(), 1);
    // The main procedure still runs after one archive window closes.
    QVERIFY(!main.done());

    // Closing the program closes the archive window and an open form without a word.
    ProcedureWindow* second = windowsOf(QStringLiteral("BrowseARC")).front();
    form = openForm(second);
    QVERIFY(form);
    // Text typed but never accepted.
    QTest::keyClicks(control<QLineEdit>(form, "?ARC:TOPIC"), QStringLiteral(" half typed"));
    // Closing everything ends the form without a "Save Record" box, and the typed text is not
    // stored.
    QVERIFY(closeEveryWindow());
    QTRY_VERIFY(main.done());
    QVERIFY(windowsOf(QStringLiteral("BrowseARC")).isEmpty());
    QVERIFY(m_presenter.shown().empty());
    QCOMPARE(archived()[1].topic(), QStringLiteral("Beta"));
}

void ArchiveTest::aListIsReadAgainWhenItsWindowTurnsActiveAfterAChange_data()
{
    QTest::addColumn<QString>("highlighted"); // in the other window, before the change
    QTest::addColumn<QString>("deleted");     // in this window; empty: nothing changes
    QTest::addColumn<QStringList>("listed");  // then in the other window
    QTest::addColumn<QString>("highlightedAfter");
    // The highlighted note is deleted, so the next note, "Gamma", takes the highlight.
    QTest::newRow("the highlighted note deleted: its neighbour takes its place")
        << "Beta"
        << "Beta" << QStringList{"Alpha", "Gamma"} << "Gamma";
    // Another note is deleted, so "Gamma" stays highlighted.
    QTest::newRow("another note deleted: the highlight stays on its note")
        << "Gamma"
        << "Alpha" << QStringList{"Beta", "Gamma"} << "Gamma";
    // Nothing is deleted, so the list is not read again and placeChanged must not fire.
    QTest::newRow("nothing changed: the list is not read again")
        << "Beta" << QString() << QStringList{"Alpha", "Beta", "Gamma"} << "Beta";
}

void ArchiveTest::aListIsReadAgainWhenItsWindowTurnsActiveAfterAChange()
{
    QFETCH(QString, highlighted);
    QFETCH(QString, deleted);
    QFETCH(QStringList, listed);
    QFETCH(QString, highlightedAfter);
    QVERIFY(archive({QStringLiteral("Alpha"), 1}));
    QVERIFY(archive({QStringLiteral("Beta"), 2}));
    QVERIFY(archive({QStringLiteral("Gamma"), 3}));

    // Two archive windows, each on a Thread of its own.
    Thread otherThread(QStringLiteral("other archive"));
    TaskRunner<Response> otherRun(browseArchive(services(), otherThread, Request::None, nullptr));
    // Its window goes before its Thread, also when a check fails.
    const auto closing = qScopeGuard([&otherRun] {
        (void)closeEveryWindow();
        (void)QTest::qWaitFor([&otherRun] { return otherRun.done(); });
    });
    QTRY_COMPARE(windowsOf(QStringLiteral("BrowseARC")).size(), 1);
    ProcedureWindow* other = windowsOf(QStringLiteral("BrowseARC")).front();
    QVERIFY(QTest::qWaitForWindowExposed(other));
    rowsOf(other)->setFocus();
    // Down is pressed until the row's highlighted topic is shown.
    while (highlightedTopic(other) != highlighted)
        QTest::keyClick(rowsOf(other), Qt::Key_Down);
    // Started through m_run, so cleanup waits for this procedure before m_thread goes.
    m_run.emplace(browseArchive(services(), *m_thread, Request::None, nullptr));
    QTRY_COMPARE(windowsOf(QStringLiteral("BrowseARC")).size(), 2);
    // The window started second, last in the list.
    ProcedureWindow* window = windowsOf(QStringLiteral("BrowseARC")).back();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Making this window active leaves the other inactive, so activating the other later is a real
    // change.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    if (!deleted.isEmpty()) {
        QTableView* rows = rowsOf(window);
        rows->setFocus();
        while (highlightedTopic(window) != deleted)
            QTest::keyClick(rows, Qt::Key_Down);
        m_presenter.answer(MessageButton::Yes);
        QTest::keyClick(rows, Qt::Key_Delete);
        QTRY_VERIFY(!topicsOf(window).contains(deleted));
    }
    // An inactive window's list is not read again, so the deleted note still shows there.
    QCOMPARE(topicsOf(other), (QStringList{"Alpha", "Beta", "Gamma"})); // not active yet

    // Set up before activation, so it counts only reads caused by the other window turning active.
    QSignalSpy reads(control<ListView>(other, "?BROWSE:1")->model(), &ListModel::placeChanged);
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other));
    QTRY_COMPARE(topicsOf(other), listed);
    QCOMPARE(highlightedTopic(other), highlightedAfter);
    if (deleted.isEmpty())
        QCOMPARE(reads.count(), 0);

    // What the list shows can be changed: no "Record Retrieval Error".
    m_presenter.clear();
    // The highlighted note still exists in the file, so the form opens on it without a "Record
    // Retrieval Error".
    ProcedureWindow* form = openForm(other);
    QVERIFY(form);
    QCOMPARE(control<QLineEdit>(form, "?ARC:TOPIC")->text(), highlightedAfter);
    QVERIFY(m_presenter.shown().empty());
}

// QTEST_MAIN supplies main, which creates the application object and runs every test function of
// ArchiveTest.
QTEST_MAIN(ArchiveTest)
#include "tst_archive.moc"
