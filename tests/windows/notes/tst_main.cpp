// The main notes window over a real data file, driven by its controls: what each tab lists and
// marks, the first tab, the captions and help, the buttons and keys that call the note form and
// what the list shows when it returns, type-ahead, the topic check with its pick list, the
// About windows, the support mail, and the placement kept under "Main".

#include "core/clock.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_tables.h"
#include "data/note_views.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "support/foreign_lock.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_fixture.h"
#include "support/window_support.h"
#include "ui/controls.h"
#include "ui/dialog_units.h"
#include "ui/list_model.h"
#include "ui/list_view.h"
#include "ui/list_window.h"
#include "ui/procedure_window.h"
#include "ui/shutdown.h"
#include "windows/edit/open_document.h"
#include "windows/notes/main_window.h"

#include <memory>
#include <optional>
#include <QAbstractItemModelTester>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace qly;
using namespace qly::test;

namespace {

// The fixed date the world starts on; every offset below is counted in days from it.
const QDate kToday(2026, 12, 11);
// For either date, addNote stores 0 when given this value.
constexpr int kNoDate = -100000; // a reminder offset meaning "no reminder date"

// What the fake note form was called with, and what it does.
struct FormCalls
{
    // Each request the fake form received, in call order.
    QList<Request> requests;
    QStringList topics; // the buffer's topic at each call
    // The buffer's done flag at each call, which is "N" for a freshly primed insert.
    QStringList dones;
    // What every call returns; only Completed changes the notes table.
    Response answer = Response::Completed;
    // The topic a completed insert gives the buffer before storing, so the list's new position can
    // be predicted from where that topic sorts.
    QString insertTopic = QStringLiteral("Zebra crossing");
    // How a completed insert ends: stored in the notes, or moved to the archive on OK (then
    // the notes never hold it, or hold it only until the move takes it out again).
    enum class Insert
    {
        Stored,
        ArchivedUnstored,
        ArchivedAfterStoring
    } insert = Insert::Stored;
};

// Stands in for the note form: records the call, then adds or deletes the buffer's note as a
// completed form would.
QCoro::Task<Response> fakeNoteForm(FormCalls* calls, Thread& thread, Request request,
                                   QPointer<QWidget> caller)
{
    (void)caller;
    // The thread's notes buffer, which the window fills before calling the form.
    NoteRecord& buffer = notesBuffer(thread);
    // Recording comes before any change, so topics and dones show what the window handed over.
    calls->requests << request;
    calls->topics << buffer.topic();
    calls->dones << buffer.done();
    // A cancelled call changes nothing, so the list must end where it was.
    if (calls->answer == Response::Completed) {
        // The notes table as opened on this thread, which insert and remove act on.
        store::TableInstance& notes = noteManagers().notes->instance(thread);
        if (request == Request::Insert) {
            buffer.setTopic(calls->insertTopic);
            // ArchivedUnstored never inserts, so the notes never hold the new topic.
            if (calls->insert != FormCalls::Insert::ArchivedUnstored)
                (void)notes.insert();
            // ArchivedAfterStoring inserts and then removes, so the note stands in the notes only
            // for a moment.
            if (calls->insert == FormCalls::Insert::ArchivedAfterStoring)
                (void)notes.remove();
        } else if (request == Request::Delete) {
            (void)notes.remove();
        }
    }
    // The answer goes back to the window as the form's response.
    co_return calls->answer;
}

} // namespace

// Each slot runs against a fresh notes world from WindowFixture, with the note form and the
// one-note report replaced by fakeNoteForm so their calls can be recorded. m_world, m_thread,
// m_run, m_presenter and m_opener are used here without being declared, so they come from
// WindowFixture.
class MainTest : public QObject, protected WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void theReminderIconRule_data();
    void theReminderIconRule();
    void theCommandLineSwitch_data();
    void theCommandLineSwitch();
    void eachTabListsAndMarksItsNotes_data();
    void eachTabListsAndMarksItsNotes();
    void opensOnEverythingOrOnCurrentRemindersAfterTheSwitch_data();
    void opensOnEverythingOrOnCurrentRemindersAfterTheSwitch();
    void captionsToolTipsIconsAndHelp_data();
    void captionsToolTipsIconsAndHelp();
    void theMenuBarAndTheTabs();
    void tabGoesRoundEveryControl_data();
    void tabGoesRoundEveryControl();
    void theListsColumns();
    void everyHelpKeywordHasATopic();
    void anEmptyListOnlyAdds();
    void buttonsKeysAndTheMenuCallTheNoteForm_data();
    void buttonsKeysAndTheMenuCallTheNoteForm();
    void printingRunsTheReportOnTheHighlightedNote_data();
    void printingRunsTheReportOnTheHighlightedNote();
    void theListFollowsTheForm_data();
    void theListFollowsTheForm();
    void typeAheadMovesByTopic();
    void typeAheadOnNotesOnlyLocatesTheTopic();
    void typeAheadKeepsAtMost39Characters();
    void tabsWithoutTypeAheadIgnoreTypedText();
    void anExistingTopicNeedsNoPickList();
    void anUnknownTopicOpensThePickList();
    void aCancelledPickListReturnsToTheField();
    void aViewWindowCallsNothing();
    void aboutWindowsRunOnThreadsOfTheirOwn();
    void emailSupportOpensAMailToSupport();
    void printerSetupOpensThePrinterDialog();
    void thePlaceIsKeptUnderMain();
    void escapeDoesNotEndTheProgram();
    void theModelStaysConsistentAcrossTabsAndMoves();
    void anArchivedNewNoteLeavesTheListWhereItWouldHaveStood_data();
    void anArchivedNewNoteLeavesTheListWhereItWouldHaveStood();
    void aQueryThatDoesNotOpenListsNothingAndSaysSo();
    void theListStandsBetweenTheTopicFieldAndAddNewNote();
    void altAAndAltPPressTheButtonsFirst_data();
    void altAAndAltPPressTheButtonsFirst();
    void theDateColumnsFitTheLocalesShortDate_data();
    void theDateColumnsFitTheLocalesShortDate();
    void aReadOnlyCopySaysSoInItsCaption();

private:
    // Adds a note on a thread of its own before the window reads it.
    void addNote(const QString& topic, int reminderOffset = kNoDate,
                 const QString& done = QStringLiteral("N"), int noteDateOffset = -5);
    // Builds the services openMain uses when it is given none.
    MainServices services();
    // Runs Main with request and waits for its window.
    ProcedureWindow* openMain(Request request = Request::None, MainServices with = {});
    // The notes list is the control "?BROWSE:1"; the helpers below read it through its model.
    static ListView* listOf(QWidget* window);
    static QStringList topicsOf(QWidget* window);
    static QString currentTopic(QWidget* window);
    static void selectTab(QWidget* window, int tab);
    static void typeInto(QWidget* widget, const QString& text);
    // Types text into the topic field and presses Enter there.
    static QLineEdit* acceptTopic(QWidget* window, const QString& text);
    void addFruit(); // "Apple", "Banana", "Cherry"

    // Calls made to updateNote, the note form.
    FormCalls m_form;
    FormCalls m_report; // the one-note report's calls
};

void MainTest::init()
{
    // Starts a fresh world dated kToday for every test.
    startWorld(kToday);
    // Resets both records so that counts and answers start clean in each test.
    m_form = FormCalls();
    m_report = FormCalls();
    m_report.answer = Response::Cancelled; // a report changes no note
}

void MainTest::cleanup()
{
    // endWorld reports whether the world ended as expected; false fails the test.
    QVERIFY(endWorld());
}

void MainTest::addNote(const QString& topic, int reminderOffset, const QString& done,
                       int noteDateOffset)
{
    // The day count of kToday, to which the offsets are added.
    const DayCount today = fromQDate(kToday);
    NoteRecord note;
    note.setTopic(topic);
    // The reminder flag is always "N" here, so which tab lists a note follows only from its dates
    // and done flag.
    note.setReminder(u"N");
    // A note date of 0 means no note date; the default offset of -5 puts it five days before
    // today.
    note.setNoteDate(noteDateOffset == kNoDate ? 0 : today + noteDateOffset);
    note.setReminderDate(reminderOffset == kNoDate ? 0 : today + reminderOffset);
    // The memo "About <topic>" is what theListsColumns expects in the last column.
    note.setMainMemo(QStringLiteral("About ") + topic);
    note.setDone(done);
    // Stored through the world before openMain, so the window reads it on opening.
    QVERIFY(m_world->store(note));
}

MainServices MainTest::services()
{
    // Settings come from the world's file, so a placement saved by one Main window is read by the
    // next within a test.
    MainServices with;
    with.windows = WindowServices{&m_world->settings().file(), nullptr, nullptr};
    with.presenter = &m_presenter;
    with.documents = &m_opener;
    // The address that emailSupportOpensAMailToSupport expects in the mailto link.
    with.supportAddress = QStringLiteral("help@quillary.example");
    // Both lambdas capture this and send the form and the report to fakeNoteForm, each with its
    // own record: m_form or m_report.
    with.procedures.updateNote = [this](Thread& thread, Request request, QPointer<QWidget> caller) {
        return fakeNoteForm(&m_form, thread, request, caller);
    };
    with.procedures.printNote = [this](Thread& thread, Request request, QPointer<QWidget> caller) {
        return fakeNoteForm(&m_report, thread, request, caller);
    };
    return with;
}

ProcedureWindow* MainTest::openMain(Request request, MainServices with)
{
    // A default MainServices has no settings, which is read as "use services()". Callers that
    // change a field start from services(), so their changes are kept.
    if (!with.windows.settings)
        with = services();
    // Starts Main with no caller and keeps its task in m_run, whose result is Main's response.
    m_run.emplace(mainNotes(with, *m_thread, request, nullptr));
    // Waits for the "Main" window to be shown and returns it.
    return shownWindowOf(QStringLiteral("Main"));
}

ListView* MainTest::listOf(QWidget* window)
{
    return control<ListView>(window, QStringLiteral("?BROWSE:1"));
}

QStringList MainTest::topicsOf(QWidget* window)
{
    QStringList topics;
    const ListModel* model = listOf(window)->model();
    // Rows come in model order, which is the current tab's order.
    for (int row = 0; row < model->rowCount(); ++row)
        topics << model->entry(row)->record.text(NoteRecord::Topic);
    return topics;
}

QString MainTest::currentTopic(QWidget* window)
{
    const store::Row* row = listOf(window)->model()->currentEntry();
    // Returns an empty string when the model has no current entry, as on an empty list.
    return row ? row->record.text(NoteRecord::Topic) : QString();
}

void MainTest::selectTab(QWidget* window, int tab)
{
    // Sets the tab directly, without moving focus to the tab bar.
    control<QTabBar>(window, QStringLiteral("?CURRENTTAB"))->setCurrentIndex(tab);
}

void MainTest::typeInto(QWidget* widget, const QString& text)
{
    // Sends each character as its own key press; toLatin1 limits this to Latin-1 text.
    for (const QChar c : text)
        QTest::keyClick(widget, c.toLatin1());
}

QLineEdit* MainTest::acceptTopic(QWidget* window, const QString& text)
{
    // The topic field, which shows only on Everything.
    auto* field = control<QLineEdit>(window, QStringLiteral("?SNO:TOPIC"));
    field->setFocus();
    QTest::keyClicks(field, text);
    // Return in the field checks the typed topic against the notes.
    QTest::keyClick(field, Qt::Key_Return);
    return field;
}

void MainTest::addFruit()
{
    // Stored in this order; sorted by topic they stay Apple, Banana, Cherry in rows 0 to 2.
    for (const char* topic : {"Apple", "Banana", "Cherry"})
        addNote(QLatin1String(topic));
}

// ---- rules ----

void MainTest::theReminderIconRule_data()
{
    // Icon 1 is the check mark and 0 is none. The mark covers overdue dates and up to three days
    // ahead: today + 3 is marked, today + 4 is not.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("icon");
    QTest::newRow("no reminder date: no icon") << kNoDate << 0;
    QTest::newRow("long overdue: check mark") << -400 << 1;
    QTest::newRow("today: check mark") << 0 << 1;
    QTest::newRow("today + 3: check mark") << 3 << 1;
    QTest::newRow("today + 4: no icon") << 4 << 0;
}

void MainTest::theReminderIconRule()
{
    // Calls the rule directly, with 0 standing for no reminder date.
    QFETCH(int, offset);
    QFETCH(int, icon);
    const DayCount today = fromQDate(kToday);
    QCOMPARE(reminderIcon(offset == kNoDate ? 0 : today + offset, today), icon);
}

void MainTest::theCommandLineSwitch_data()
{
    // The switch is "/CR" with the slash, in any case, and it is found after other arguments too.
    // It must be the whole argument: "/CRX" and "CR" do not count.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reminders");
    QTest::newRow("/CR") << QStringList{QStringLiteral("quillary"), QStringLiteral("/CR")} << true;
    QTest::newRow("/cr in lower case")
        << QStringList{QStringLiteral("quillary"), QStringLiteral("/cr")} << true;
    QTest::newRow("/Cr among others")
        << QStringList{QStringLiteral("quillary"), QStringLiteral("-x"), QStringLiteral("/Cr")}
        << true;
    QTest::newRow("no switch") << QStringList{QStringLiteral("quillary")} << false;
    QTest::newRow("CR without the slash")
        << QStringList{QStringLiteral("quillary"), QStringLiteral("CR")} << false;
    QTest::newRow("/CRX is another word")
        << QStringList{QStringLiteral("quillary"), QStringLiteral("/CRX")} << false;
}

void MainTest::theCommandLineSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, reminders);
    // opensOnReminders reads the argument list as given, program name included.
    QCOMPARE(opensOnReminders(arguments), reminders);
}

// ---- what the tabs list ----

void MainTest::eachTabListsAndMarksItsNotes_data()
{
    // tabs names by letter, in tab order, the tabs a note should appear on: N for Notes Only, C
    // for Current Reminders, D for Done Items and E for Everything.
    QTest::addColumn<int>("reminderOffset");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("noteDateOffset");
    QTest::addColumn<QString>("tabs"); // N, C, D, E: where the note is listed
    QTest::addColumn<bool>("marked");

    // The rows cover the boundaries. An undone note due within three days is a current reminder,
    // while one due at today + 4 shows only on Everything. Done notes go to Done Items whatever
    // their dates, and an undone reminder without a note date is marked but is not a current
    // reminder.
    QTest::newRow("undone, due today + 3: a current reminder, marked")
        << 3 << "N" << -5 << "CE" << true;
    QTest::newRow("undone, due today + 4: not yet current, unmarked")
        << 4 << "N" << -5 << "E" << false;
    QTest::newRow("undone, overdue: stays a current reminder") << -30 << "N" << -40 << "CE" << true;
    QTest::newRow("done, due tomorrow: marked on Done Items and Everything")
        << 1 << "Y" << -5 << "DE" << true;
    QTest::newRow("done, no reminder date") << kNoDate << "Y" << -5 << "DE" << false;
    QTest::newRow("undone, no reminder date: a plain note")
        << kNoDate << "N" << -5 << "NE" << false;
    QTest::newRow("undone reminder without a note date: not a current reminder")
        << 1 << "N" << kNoDate << "E" << true;
}

void MainTest::eachTabListsAndMarksItsNotes()
{
    QFETCH(int, reminderOffset);
    QFETCH(QString, done);
    QFETCH(int, noteDateOffset);
    QFETCH(QString, tabs);
    QFETCH(bool, marked);

    addNote(QStringLiteral("Subject"), reminderOffset, done, noteDateOffset);
    addNote(QStringLiteral("Another note")); // so that no tab is empty by chance
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // letters[tab] maps each tab index to its letter in tabs.
    const QString letters = QStringLiteral("NCDE");
    for (int tab = 0; tab < 4; ++tab) {
        selectTab(window, tab);
        const QStringList topics = topicsOf(window);
        const int row = int(topics.indexOf(QStringLiteral("Subject")));
        // The note must be listed on exactly the tabs named in tabs.
        QCOMPARE(row >= 0, tabs.contains(letters[tab]));
        if (row < 0)
            continue;
        const ListModel* model = listOf(window)->model();
        // The reminder mark is column 0's decoration, and marked says whether it is there.
        const QIcon icon = model->data(model->index(row, 0), Qt::DecorationRole).value<QIcon>();
        QCOMPARE(!icon.isNull(), marked);
        // The date beside the mark is the short date, blank without a date.
        const QString shown = model->data(model->index(row, 0)).toString();
        QCOMPARE(shown.isEmpty(), reminderOffset == kNoDate);
        // Compared in the default locale's short format, which
        // theDateColumnsFitTheLocalesShortDate changes per row.
        if (!shown.isEmpty())
            QCOMPARE(shown,
                     QLocale().toString(kToday.addDays(reminderOffset), QLocale::ShortFormat));
    }
}

void MainTest::opensOnEverythingOrOnCurrentRemindersAfterTheSwitch_data()
{
    // Without the switch Main opens on Everything; with it, on Current Reminders.
    QTest::addColumn<bool>("reminders");
    QTest::addColumn<int>("tab");
    QTest::newRow("no switch: Everything") << false << int(EverythingTab);
    QTest::newRow("/CR: Current Reminders") << true << int(CurrentRemindersTab);
}

void MainTest::opensOnEverythingOrOnCurrentRemindersAfterTheSwitch()
{
    QFETCH(bool, reminders);
    QFETCH(int, tab);
    addNote(QStringLiteral("A plain note"));
    // Due tomorrow, with a note date five days back, so it is listed on Current Reminders.
    addNote(QStringLiteral("A due reminder"), 1);
    MainServices with = services();
    // Only this field differs from the default services.
    with.opensOnReminders = reminders;
    ProcedureWindow* window = openMain(Request::None, with);
    QVERIFY(window);
    QCOMPARE(control<QTabBar>(window, QStringLiteral("?CURRENTTAB"))->currentIndex(), tab);
    // Current Reminders lists only the due reminder; Everything lists both, in topic order.
    const QStringList expected =
        reminders ? QStringList{QStringLiteral("A due reminder")}
                  : QStringList{QStringLiteral("A due reminder"), QStringLiteral("A plain note")};
    QCOMPARE(topicsOf(window), expected);
    // The topic field shows only on Everything.
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("?SNO:TOPIC"))->isVisible(), !reminders);
}

// ---- how the window reads ----

void MainTest::captionsToolTipsIconsAndHelp_data()
{
    // An empty toolTip means the button has none. An empty helpKeyword means the control falls
    // back to the window's keyword, "Main".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("helpKeyword");
    QTest::addColumn<bool>("hasIcon");
    // clang-format off
    QTest::newRow("Email Support")   << "?EMAILSUPPORT" << "Email Support"   << ""                       << ""               << false;
    // The "&" marks the Alt mnemonic letter, which altAAndAltPPressTheButtonsFirst relies on.
    QTest::newRow("Add New Note")    << "?INSERT"       << "&Add New Note"   << ""                       << "Insert"         << true;
    QTest::newRow("Change")          << "?CHANGE"       << "&Change"         << ""                       << "Change"         << true;
    QTest::newRow("Help")            << "?HELP"         << "Help"            << ""                       << ""               << true;
    QTest::newRow("Close")           << "?CLOSE"        << "Close"           << ""                       << "Close Program"  << true;
    QTest::newRow("Print One Note")  << "?PRINTONENOTE" << "&Print One Note" << "Print highlighted note" << "Print One Note" << true;
    QTest::newRow("Delete")          << "?DELETE"       << "&Delete"         << ""                       << "Delete"         << true;
    QTest::newRow("View Archive")    << "?VIEWARCHIVE"  << "View Archive"    << ""                       << "View Archive"   << true;
    QTest::newRow("Find By...")      << "?FINDBY"       << "Find By..."      << ""                       << ""               << true;
    QTest::newRow("Print Find By's") << "?PRINTFINDBY"  << "Print Find By's" << "Left click to print completed query" << "" << true;
    // clang-format on
}

void MainTest::captionsToolTipsIconsAndHelp()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(QString, helpKeyword);
    QFETCH(bool, hasIcon);

    ProcedureWindow* window = openMain();
    QVERIFY(window);
    auto* button = control<QPushButton>(window, name);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), toolTip);
    QCOMPARE(!button->icon().isNull(), hasIcon);
    // A control without a keyword of its own has the window's.
    QCOMPARE(helpKeywordOf(button), helpKeyword.isEmpty() ? QStringLiteral("Main") : helpKeyword);
    // Each button must lie wholly inside the window body.
    QVERIFY(window->body()->rect().contains(button->geometry()));
}

void MainTest::theMenuBarAndTheTabs()
{
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // The title is "Quillary" followed by three spaces and then more text; 11 characters would be
    // the prefix alone.
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Quillary   ")));
    QVERIFY(window->windowTitle().size() > 11);
    // Only a read-only open adds "read-only", as aReadOnlyCopySaysSoInItsCaption shows.
    QVERIFY(!window->windowTitle().contains(QStringLiteral("read-only")));
    QVERIFY(!window->windowIcon().isNull());
    QCOMPARE(window->helpKeywordInForce().isEmpty(), false);

    auto* bar = control<QMenuBar>(window, QStringLiteral("?MENUBAR"));
    QVERIFY(bar);
    QStringList commands;
    for (QAction* action : bar->actions()) {
        // Every command sits directly on the menu bar; none opens a submenu.
        QVERIFY(!action->menu()); // straight on the bar
        commands << action->text();
    }
    QCOMPARE(commands, (QStringList{QStringLiteral("E&xit"), QStringLiteral("&Printer Setup"),
                                    QStringLiteral("&About")}));

    auto* tabs = control<QTabBar>(window, QStringLiteral("?CURRENTTAB"));
    QVERIFY(tabs);
    const QStringList captions{QStringLiteral("Notes Only"), QStringLiteral("Current Reminders"),
                               QStringLiteral("Done Items"), QStringLiteral("Everything")};
    const QStringList tips{QStringLiteral("Displays notes that are NOT reminders."),
                           QStringLiteral("Displays current reminders that are still undone."),
                           QStringLiteral("Displays items that have been marked as Done."),
                           QStringLiteral("Displays all notes, reminders, and done items.")};
    // Four tabs, in the order the tab constants index them.
    QCOMPARE(tabs->count(), 4);
    auto* prompt = control<QLabel>(window, QStringLiteral("?SELECTBYTOPIC"));
    auto* field = control<QLineEdit>(window, QStringLiteral("?SNO:TOPIC"));
    QVERIFY(prompt && field);
    QCOMPARE(prompt->text(), QStringLiteral("Select By TOPIC:"));
    for (int tab = 0; tab < 4; ++tab) {
        QCOMPARE(tabs->tabText(tab), captions[tab]);
        QCOMPARE(tabs->tabToolTip(tab), tips[tab]);
        selectTab(window, tab);
        // Focus on the tab bar puts the selected tab's own help keyword in force, and that keyword
        // matches its caption.
        tabs->setFocus();
        QTRY_VERIFY(tabs->hasFocus());
        QCOMPARE(window->helpKeywordInForce(), captions[tab]);
        // The prompt and the field show only on Everything, the one tab that has a topic field.
        QCOMPARE(prompt->isVisible(), tab == EverythingTab);
        QCOMPARE(field->isVisible(), tab == EverythingTab);
        // The pick-list button is never shown, and outside select mode never enabled.
        auto* select = control<QPushButton>(window, QStringLiteral("?SELECT"));
        QVERIFY(select && !select->isVisible() && !select->isEnabled());
    }
    // The prompt stands in the tab row right of the tabs.
    QVERIFY(prompt->geometry().left() >= tabs->geometry().left() + tabs->sizeHint().width() - 2);
    // The larger of the window's minimum size hint and minimum size must be at least 353 dialog
    // units wide.
    QCOMPARE(window->minimumSizeHint().expandedTo(window->minimumSize()).width() >=
                 DialogUnits(window->font()).x(353),
             true);
}

void MainTest::tabGoesRoundEveryControl_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("backward");
    QTest::newRow("Tab on Everything") << int(EverythingTab) << false;
    QTest::newRow("Shift+Tab on Everything: the other way") << int(EverythingTab) << true;
    QTest::newRow("Tab on Notes Only: no topic field") << int(NotesOnlyTab) << false;
}

void MainTest::tabGoesRoundEveryControl()
{
    QFETCH(int, tab);
    QFETCH(bool, backward);
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    selectTab(window, tab);
    // The expected focus cycle for Tab on Everything, starting from Email Support.
    QStringList order{"?EMAILSUPPORT", "?CURRENTTAB", "?SNO:TOPIC",  "?BROWSE:1",     "?INSERT",
                      "?CHANGE",       "?HELP",       "?CLOSE",      "?PRINTONENOTE", "?DELETE",
                      "?VIEWARCHIVE",  "?FINDBY",     "?PRINTFINDBY"};
    // Other tabs hide the topic field, so focus skips it.
    if (tab != EverythingTab)
        order.removeOne(QStringLiteral("?SNO:TOPIC"));
    if (backward)
        std::reverse(order.begin() + 1, order.end());
    // Appending the start checks that the walk comes back round to it.
    order << order.front(); // and round again
    control<QPushButton>(window, "?EMAILSUPPORT")->setFocus();
    QTRY_COMPARE(focusedControl(window), order.front());
    // walkFocus makes size - 1 presses, and the list it returns is compared with order, start
    // included.
    QCOMPARE(
        walkFocus(window, backward ? Qt::ShiftModifier : Qt::NoModifier, int(order.size()) - 1),
        order);
}

void MainTest::theListsColumns()
{
    // A reminder at today + 2, so row 0 has a value in every column.
    addNote(QStringLiteral("Columns"), 2);
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    ListView* list = listOf(window);
    QVERIFY(list);
    // Either the status tip or the status text must read "Browsing Records".
    QCOMPARE(list->statusTip().isEmpty() ? statusTextOf(list) : list->statusTip(),
             QStringLiteral("Browsing Records"));
    const ListModel* model = list->model();
    const QStringList headers{QStringLiteral("Reminder Date"), QStringLiteral("NoteDate"),
                              QStringLiteral("Topic"), QStringLiteral("Main Memo")};
    // Design widths in dialog units of the list's font, converted to pixels for the comparison.
    const QList<int> widths{50, 39, 80, 140};
    const DialogUnits units(list->font());
    QCOMPARE(model->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers[column]);
        QCOMPARE(list->rows()->horizontalHeader()->sectionSize(column), units.x(widths[column]));
    }
    const auto alignment = [model](int column) {
        return Qt::Alignment(model->data(model->index(0, column), Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    // The reminder date is right-aligned and the note date left-aligned; the reminder date header
    // is centred.
    QCOMPARE(alignment(0), Qt::AlignRight);
    QCOMPARE(alignment(1), Qt::AlignLeft);
    QCOMPARE(Qt::Alignment(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // The note date is five days before kToday, shown in the short format.
    QCOMPARE(model->data(model->index(0, 1)).toString(),
             QLocale().toString(kToday.addDays(-5), QLocale::ShortFormat));
    QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("Columns"));
    QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("About Columns"));
}

void MainTest::everyHelpKeywordHasATopic()
{
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // The help file is read from the folder the build defines as QLY_HELP_FOLDER.
    QFile help(QStringLiteral(QLY_HELP_FOLDER "/notes.hlp"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(help.readAll());
    // "Main" is always included, as the window's own keyword and the fallback for controls without
    // one.
    QStringList keywords{QStringLiteral("Main")};
    for (QWidget* child : window->findChildren<QWidget*>()) {
        const QString keyword = helpKeywordOf(child);
        if (!keyword.isEmpty() && !keywords.contains(keyword))
            keywords << keyword;
    }
    // Tab keywords are collected per tab, since the tab bar's keyword changes with the selected
    // tab.
    for (int tab = 0; tab < 4; ++tab) {
        selectTab(window, tab);
        keywords << helpKeywordOf(control<QTabBar>(window, QStringLiteral("?CURRENTTAB")));
    }
    // Each keyword must appear in the help file as name="<keyword>".
    for (const QString& keyword : keywords)
        QVERIFY2(text.contains(QStringLiteral("name=\"%1\"").arg(keyword)), qPrintable(keyword));
}

// ---- buttons and the note form ----

void MainTest::anEmptyListOnlyAdds()
{
    // With no notes, Change, Delete and Print One Note are disabled, while Add New Note and both
    // Find By buttons stay enabled.
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    for (const char* name : {"?CHANGE", "?DELETE", "?PRINTONENOTE"})
        QVERIFY2(!control<QPushButton>(window, QLatin1String(name))->isEnabled(), name);
    for (const char* name : {"?INSERT", "?FINDBY", "?PRINTFINDBY"})
        QVERIFY2(control<QPushButton>(window, QLatin1String(name))->isEnabled(), name);

    QTableView* rows = listOf(window)->rows();
    // Double-click, Delete and Ctrl+Return on an empty list must not call the form.
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(rows, Qt::Key_Delete);
    QTest::keyClick(rows, Qt::Key_Return, Qt::ControlModifier);
    // A short wait, so that a call made by mistake would already be recorded.
    QTest::qWait(20);
    QVERIFY(m_form.requests.isEmpty());

    // Insert still adds, on a freshly primed note, and the list shows the new note.
    QTest::keyClick(rows, Qt::Key_Insert);
    QTRY_COMPARE(m_form.requests, QList<Request>{Request::Insert});
    // A new note is primed with a blank topic and done set to "N".
    QCOMPARE(m_form.topics, QStringList{QString()});
    QCOMPARE(m_form.dones, QStringList{QStringLiteral("N")});
    QTRY_COMPARE(currentTopic(window), QStringLiteral("Zebra crossing"));
    // Once a note is listed, Change is enabled.
    QVERIFY(control<QPushButton>(window, QStringLiteral("?CHANGE"))->isEnabled());
}

void MainTest::buttonsKeysAndTheMenuCallTheNoteForm_data()
{
    // how names a button by its object name, a gesture by a word, or an action of the list's
    // context menu by a "?MENU…" name.
    QTest::addColumn<QString>("how");
    QTest::addColumn<Request>("request");
    QTest::newRow("Change button") << "?CHANGE" << Request::Change;
    QTest::newRow("Delete button") << "?DELETE" << Request::Delete;
    QTest::newRow("Add New Note button") << "?INSERT" << Request::Insert;
    QTest::newRow("double-click") << "double-click" << Request::Change;
    QTest::newRow("Ctrl+Enter") << "ctrl+enter" << Request::Change;
    QTest::newRow("Delete key") << "delete" << Request::Delete;
    QTest::newRow("menu Change") << "?MENUCHANGE" << Request::Change;
    QTest::newRow("menu Delete") << "?MENUDELETE" << Request::Delete;
    QTest::newRow("menu Insert") << "?MENUINSERT" << Request::Insert;
}

void MainTest::buttonsKeysAndTheMenuCallTheNoteForm()
{
    QFETCH(QString, how);
    QFETCH(Request, request);
    // The form answers Cancelled, so it changes nothing and the list must stay on Banana.
    m_form.answer = Response::Cancelled;
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QTableView* rows = listOf(window)->rows();
    // The centre of row 1, column 2 (Topic), which is Banana among the sorted fruit.
    const QPoint second = rows->visualRect(listOf(window)->model()->index(1, 2)).center();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(currentTopic(window), QStringLiteral("Banana"));

    // Buttons have "?" names that do not start with "?MENU".
    if (how.startsWith(u'?') && !how.startsWith(QLatin1String("?MENU"))) {
        QTest::mouseClick(control<QPushButton>(window, how), Qt::LeftButton);
    } else if (how == QLatin1String("double-click")) {
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, second);
    } else if (how == QLatin1String("ctrl+enter")) {
        QTest::keyClick(rows, Qt::Key_Return, Qt::ControlModifier);
    } else if (how == QLatin1String("delete")) {
        QTest::keyClick(rows, Qt::Key_Delete);
    } else {
        // A context menu event at the row, sent straight to the viewport.
        QContextMenuEvent click(QContextMenuEvent::Mouse, second,
                                rows->viewport()->mapToGlobal(second));
        QCoreApplication::sendEvent(rows->viewport(), &click);
        QMenu* menu = nullptr;
        // QTRY waits for the menu, which may appear after the event has been handled.
        QTRY_VERIFY((menu = window->findChild<QMenu*>(QStringLiteral("?LISTMENU"))) != nullptr);
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // The expected menu entries, with "-" standing for the separator.
        QCOMPARE(items, (QStringList{QStringLiteral("&Insert"), QStringLiteral("&Change"),
                                     QStringLiteral("&Delete"), QStringLiteral("&Print"),
                                     QStringLiteral("-"), QStringLiteral("&Query")}));
        // Triggers the entry found by its object name.
        menu->findChild<QAction*>(how)->trigger();
        // Closes the menu once its action has run.
        menu->close();
    }
    QTRY_COMPARE(m_form.requests, QList<Request>{request});
    // Change and delete work on the highlighted note; an insert on a new one.
    QCOMPARE(m_form.topics.front(),
             request == Request::Insert ? QString() : QStringLiteral("Banana"));
    // Cancelled: the list stays on the highlighted note.
    QTRY_COMPARE(currentTopic(window), QStringLiteral("Banana"));
}

void MainTest::printingRunsTheReportOnTheHighlightedNote_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Print One Note button") << "?PRINTONENOTE";
    QTest::newRow("menu Print") << "?MENUPRINT";
}

void MainTest::printingRunsTheReportOnTheHighlightedNote()
{
    QFETCH(QString, how);
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QTableView* rows = listOf(window)->rows();
    // End moves to the last row, Cherry.
    QTest::keyClick(rows, Qt::Key_End);
    QCOMPARE(currentTopic(window), QStringLiteral("Cherry"));
    if (how == QLatin1String("?PRINTONENOTE")) {
        QTest::mouseClick(control<QPushButton>(window, how), Qt::LeftButton);
    } else {
        // Aims the context menu at the topic cell of the current row.
        const QPoint at = rows->visualRect(listOf(window)->model()->index(
                                               listOf(window)->model()->currentRow(), 2))
                              .center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(rows->viewport(), &click);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = window->findChild<QMenu*>(QStringLiteral("?LISTMENU"))) != nullptr);
        menu->findChild<QAction*>(how)->trigger();
        menu->close();
    }
    // The report is called with Request::Process. m_report answers Cancelled, as set in init, so
    // nothing changes.
    QTRY_COMPARE(m_report.requests, QList<Request>{Request::Process});
    QCOMPARE(m_report.topics, QStringList{QStringLiteral("Cherry")}); // in the buffer
    // Printing never calls the note form.
    QVERIFY(m_form.requests.isEmpty());
    QTRY_COMPARE(currentTopic(window), QStringLiteral("Cherry")); // refreshed where it was
}

void MainTest::theListFollowsTheForm_data()
{
    // Where the highlight ends after the form returns, starting on Banana. A completed delete
    // moves to Cherry, a completed add of Apricot moves to Apricot, and a cancelled add or a
    // completed change stays on Banana.
    QTest::addColumn<Request>("request");
    QTest::addColumn<Response>("answer");
    QTest::addColumn<QString>("afterwards");
    QTest::newRow("a completed delete: the next note takes its place")
        << Request::Delete << Response::Completed << "Cherry";
    QTest::newRow("a completed add: on the saved note")
        << Request::Insert << Response::Completed << "Apricot";
    QTest::newRow("a cancelled add: where it was")
        << Request::Insert << Response::Cancelled << "Banana";
    QTest::newRow("a completed change: on the note")
        << Request::Change << Response::Completed << "Banana";
}

void MainTest::theListFollowsTheForm()
{
    QFETCH(Request, request);
    QFETCH(Response, answer);
    QFETCH(QString, afterwards);
    m_form.answer = answer;
    // Apricot sorts between Apple and Banana.
    m_form.insertTopic = QStringLiteral("Apricot");
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QTableView* rows = listOf(window)->rows();
    // Down from Apple highlights Banana.
    QTest::keyClick(rows, Qt::Key_Down);
    QCOMPARE(currentTopic(window), QStringLiteral("Banana"));
    // Picks the button that sends this request.
    const char* button = request == Request::Delete   ? "?DELETE"
                         : request == Request::Insert ? "?INSERT"
                                                      : "?CHANGE";
    QTest::mouseClick(control<QPushButton>(window, QLatin1String(button)), Qt::LeftButton);
    QTRY_COMPARE(m_form.requests.size(), 1);
    QTRY_COMPARE(currentTopic(window), afterwards);
    // Focus must be back on the list after the form ends.
    QTRY_VERIFY(rows->hasFocus());
}

// ---- type-ahead and the topic check ----

void MainTest::typeAheadMovesByTopic()
{
    // "berry" in lower case checks that matching ignores case.
    for (const char* topic : {"Apple", "Banana", "berry", "Cherry"})
        addNote(QLatin1String(topic));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QTableView* rows = listOf(window)->rows();
    auto* field = control<QLineEdit>(window, QStringLiteral("?SNO:TOPIC"));
    rows->setFocus();
    // Typing on the list builds the type-ahead text in the topic field.
    QTest::keyClick(rows, 'B');
    QCOMPARE(currentTopic(window), QStringLiteral("Banana"));
    // "Be" passes Banana, which sorts before it, and lands on berry.
    QTest::keyClick(rows, 'e'); // case ignored
    QCOMPARE(currentTopic(window), QStringLiteral("berry"));
    QCOMPARE(field->text(), QStringLiteral("Be"));
    // Backspace shortens the text to "B" and moves back to Banana.
    QTest::keyClick(rows, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("B"));
    QCOMPARE(currentTopic(window), QStringLiteral("Banana"));
    QTest::keyClick(rows, 'z'); // past every topic: the last
    QCOMPARE(currentTopic(window), QStringLiteral("Cherry"));

    // Typing into the field itself moves the list the same way.
    field->setFocus();
    field->clear();
    // "ch" finds Cherry in the same way.
    QTest::keyClicks(field, QStringLiteral("ch"));
    QCOMPARE(currentTopic(window), QStringLiteral("Cherry"));
}

void MainTest::typeAheadOnNotesOnlyLocatesTheTopic()
{
    // Only plain notes are listed on Notes Only.
    for (const char* topic : {"Apple", "Banana", "Cherry"})
        addNote(QLatin1String(topic));
    // A reminder two days ahead is listed elsewhere, not on Notes Only.
    addNote(QStringLiteral("Blueberry reminder"), 2); // not on Notes Only
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    selectTab(window, NotesOnlyTab);
    QCOMPARE(topicsOf(window), (QStringList{QStringLiteral("Apple"), QStringLiteral("Banana"),
                                            QStringLiteral("Cherry")}));
    QTableView* rows = listOf(window)->rows();
    // Type-ahead works on Notes Only too, even though the topic field is hidden there.
    typeInto(rows, QStringLiteral("ch"));
    QCOMPARE(currentTopic(window), QStringLiteral("Cherry"));
    // Two Backspaces empty "ch", so 'b' starts a fresh search and finds Banana.
    QTest::keyClick(rows, Qt::Key_Backspace);
    QTest::keyClick(rows, Qt::Key_Backspace);
    QTest::keyClick(rows, 'b');
    QCOMPARE(currentTopic(window), QStringLiteral("Banana"));
}

void MainTest::typeAheadKeepsAtMost39Characters()
{
    // A 60-character topic is longer than any typed text, so every key keeps matching it.
    addNote(QString(60, u'x'));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QTableView* rows = listOf(window)->rows();
    auto* field = control<QLineEdit>(window, QStringLiteral("?SNO:TOPIC"));
    // 40 keys is more than the limit, so the text stops at typeAheadLimit characters.
    typeInto(rows, QString(40, u'x'));
    QCOMPARE(field->text(), QString(typeAheadLimit, u'x'));
    // Backspace at the limit still removes one character.
    QTest::keyClick(rows, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString(typeAheadLimit - 1, u'x'));
    // The same limit when typing into the field.
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, QString(45, u'y'));
    QCOMPARE(field->text(), QString(typeAheadLimit, u'y'));
}

void MainTest::tabsWithoutTypeAheadIgnoreTypedText()
{
    // Two reminders due soon, both listed on Current Reminders.
    addNote(QStringLiteral("Alpha reminder"), 1);
    addNote(QStringLiteral("Omega reminder"), 2);
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    selectTab(window, CurrentRemindersTab);
    QTableView* rows = listOf(window)->rows();
    const QString before = currentTopic(window);
    // Current Reminders has no type-ahead, so "om" neither moves to the Omega note nor fills the
    // field.
    typeInto(rows, QStringLiteral("om"));
    QCOMPARE(currentTopic(window), before);
    QVERIFY(control<QLineEdit>(window, QStringLiteral("?SNO:TOPIC"))->text().isEmpty());
}

void MainTest::anExistingTopicNeedsNoPickList()
{
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // Lower-case text still matches Banana.
    QLineEdit* field = acceptTopic(window, QStringLiteral("banana")); // case ignored
    QTest::qWait(20);
    // A known topic opens no pick list, so only one "Main" window stands.
    QCOMPARE(windowsOf(QStringLiteral("Main")).size(), 1);
    // The field then shows the topic as stored.
    QTRY_COMPARE(field->text(), QStringLiteral("Banana"));
    QCOMPARE(currentTopic(window), QStringLiteral("Banana"));
    QVERIFY(m_form.requests.isEmpty()); // Enter in the field is not the default button's
}

void MainTest::anUnknownTopicOpensThePickList()
{
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // "Bl" matches no topic, so the pick list opens.
    QLineEdit* field = acceptTopic(window, QStringLiteral("Bl"));
    ProcedureWindow* pick = nullptr;
    // The pick list is a second "Main" window, opened with Request::Select and modal.
    QTRY_VERIFY(windowsOf(QStringLiteral("Main")).size() == 2);
    pick = windowsOf(QStringLiteral("Main")).back();
    QVERIFY(QTest::qWaitForWindowExposed(pick));
    QCOMPARE(pick->request(), Request::Select);
    QCOMPARE(pick->windowModality() != Qt::NonModal, true);

    // The pick list has its own tabs and list; "&Select" is never shown, yet enabled.
    auto* select = control<QPushButton>(pick, QStringLiteral("?SELECT"));
    for (int tab = 0; tab < 4; ++tab) {
        selectTab(pick, tab);
        QVERIFY(!select->isVisible());
    }
    selectTab(pick, EverythingTab);
    QVERIFY(select->isEnabled());
    // &Select is the default button, so Enter in the pick list picks a note.
    QVERIFY(select->isDefault());
    QCOMPARE(topicsOf(pick), (QStringList{QStringLiteral("Apple"), QStringLiteral("Banana"),
                                          QStringLiteral("Cherry")}));
    QTableView* rows = listOf(pick)->rows();
    const QPoint third = rows->visualRect(listOf(pick)->model()->index(2, 2)).center();
    // Double-clicking the third row, Cherry, picks it and closes the pick list.
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, third);

    QTRY_COMPARE(windowsOf(QStringLiteral("Main")).size(), 1);
    QTRY_COMPARE(field->text(), QStringLiteral("Cherry"));
    QCOMPARE(currentTopic(window), QStringLiteral("Cherry"));
    // The pick is also left in the thread's notes buffer.
    QCOMPARE(notesBuffer(*m_thread).topic(), QStringLiteral("Cherry"));
    // The first window's list reads its own order again after the pick list's.
    QTest::keyClick(listOf(window)->rows(), Qt::Key_Home);
    QCOMPARE(currentTopic(window), QStringLiteral("Apple"));
    // Picking a note calls no form.
    QVERIFY(m_form.requests.isEmpty());
}

void MainTest::aCancelledPickListReturnsToTheField()
{
    addNote(QStringLiteral("Apple"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // "Zz" matches nothing, so the pick list opens.
    QLineEdit* field = acceptTopic(window, QStringLiteral("Zz"));
    QTRY_VERIFY(windowsOf(QStringLiteral("Main")).size() == 2);
    ProcedureWindow* pick = windowsOf(QStringLiteral("Main")).back();
    QVERIFY(QTest::qWaitForWindowExposed(pick));
    // Escape cancels the pick list.
    QTest::keyClick(pick, Qt::Key_Escape);
    QTRY_COMPARE(windowsOf(QStringLiteral("Main")).size(), 1);
    // Focus returns to the field with the typed text kept.
    QTRY_COMPARE(window->focusWidget(), field);
    QCOMPARE(field->text(), QStringLiteral("Zz"));

    // Leaving the field checks no text twice; Enter asks again.
    field->setFocus();
    // Leaving the field by Tab does not check "Zz" a second time.
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::qWait(50);
    QCOMPARE(windowsOf(QStringLiteral("Main")).size(), 1);
    field->setFocus();
    // Return checks the text again and reopens the pick list.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(windowsOf(QStringLiteral("Main")).size(), 2);
}

void MainTest::aViewWindowCallsNothing()
{
    addNote(QStringLiteral("Apple"));
    // Request::View opens Main for viewing only. Insert, Delete and Add New Note call no form,
    // while printing stays enabled.
    ProcedureWindow* window = openMain(Request::View);
    QVERIFY(window);
    QCOMPARE(topicsOf(window), QStringList{QStringLiteral("Apple")});
    QTableView* rows = listOf(window)->rows();
    QTest::keyClick(rows, Qt::Key_Insert);
    QTest::keyClick(rows, Qt::Key_Delete);
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("?INSERT")), Qt::LeftButton);
    QTest::qWait(20);
    QVERIFY(m_form.requests.isEmpty());
    QVERIFY(control<QPushButton>(window, QStringLiteral("?PRINTONENOTE"))->isEnabled());
}

// ---- other windows and the desktop ----

void MainTest::aboutWindowsRunOnThreadsOfTheirOwn()
{
    // Triggering About twice opens two About windows.
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QAction* aboutCommand = window->findChild<QAction*>(QStringLiteral("?ABOUT"));
    QVERIFY(aboutCommand);
    aboutCommand->trigger();
    aboutCommand->trigger();
    QTRY_COMPARE(windowsOf(QStringLiteral("about")).size(), 2);
    const QList<ProcedureWindow*> abouts = windowsOf(QStringLiteral("about"));
    // Each About window runs on its own thread, and neither uses Main's thread.
    QVERIFY(&abouts[0]->thread() != &abouts[1]->thread());
    QVERIFY(&abouts[0]->thread() != &*m_thread);
    // Main stays usable beside them.
    QCOMPARE(abouts[0]->windowModality(), Qt::NonModal);
    QVERIFY(window->isEnabled());
    // Closing one About window leaves the other and Main running.
    abouts[0]->finish(Response::Cancelled);
    QTRY_COMPARE(windowsOf(QStringLiteral("about")).size(), 1);
    QVERIFY(window->isRunning());
}

void MainTest::emailSupportOpensAMailToSupport()
{
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // The click goes to the document opener, which m_opener records.
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("?EMAILSUPPORT")),
                      Qt::LeftButton);
    QCOMPARE(m_opener.opened.size(), 1);
    // The support address from services(), with the subject QLY4.
    QCOMPARE(m_opener.opened.front().toString(),
             QStringLiteral("mailto:help@quillary.example?subject=QLY4"));
    QVERIFY(m_presenter.shown().empty()); // nothing is reported
}

void MainTest::printerSetupOpensThePrinterDialog()
{
    // A local printer is handed out through the printer service; it lives until the test ends, so
    // it outlives the dialog.
    QPrinter printer;
    MainServices with = services();
    with.printer = [&printer] { return &printer; };
    ProcedureWindow* window = openMain(Request::None, with);
    QVERIFY(window);
    window->findChild<QAction*>(QStringLiteral("?PRINTERSETUP"))->trigger();
    QDialog* dialog = nullptr;
    // The setup dialog is a child of Main named "?PRINTERSETUPDIALOG".
    QTRY_VERIFY((dialog = window->findChild<QDialog*>(QStringLiteral("?PRINTERSETUPDIALOG"))) !=
                nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Printer Setup"));
    // Rejecting the dialog closes it and leaves Main running.
    dialog->reject();
    QTRY_VERIFY(!window->findChild<QDialog*>(QStringLiteral("?PRINTERSETUPDIALOG")));
    QVERIFY(window->isRunning());
}

void MainTest::thePlaceIsKeptUnderMain()
{
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // Resizes away from the default so that the saved size differs from a fresh window's size.
    window->resize(window->size() + QSize(120, 80));
    const QSize size = window->size();
    // Ends Main as a cancel would; its task then reports Cancelled.
    window->finish(Response::Cancelled);
    QTRY_VERIFY(m_run->done());
    QCOMPARE(m_run->result(), Response::Cancelled);
    // Reopening reads the settings file again, so the value checked below is the one that was
    // written.
    m_world->settings().reopen();
    // After Main has finished, its width is kept under the group "Main".
    QCOMPARE(
        m_world->settings().file().value(QStringLiteral("Main"), QStringLiteral("Width")).isEmpty(),
        false);

    window = openMain();
    QVERIFY(window);
    // A new Main window opens at the saved size.
    QCOMPARE(window->size(), size);
}

void MainTest::escapeDoesNotEndTheProgram()
{
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // Escape on the list and on the window must both leave Main running.
    QTest::keyClick(listOf(window)->rows(), Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::qWait(20);
    QVERIFY(window->isRunning());
    QVERIFY(!m_run->done());
}

void MainTest::theModelStaysConsistentAcrossTabsAndMoves()
{
    // Creates 120 notes, "Note 000" to "Note 119"; the zero padding keeps topic order the same as
    // number order. Every fourth note has no reminder date, the others are due i % 9 - 4 days from
    // today (-4 to 4), and every third is done, so every tab gets notes.
    for (int i = 0; i < 120; ++i)
        addNote(QStringLiteral("Note %1").arg(i, 3, 10, QLatin1Char('0')),
                i % 4 == 0 ? kNoDate : i % 9 - 4,
                i % 3 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // The tester checks the model's rules on every change and reports any breach as a QtTest
    // failure.
    QAbstractItemModelTester tester(listOf(window)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView* rows = listOf(window)->rows();
    for (int tab = 0; tab < 4; ++tab) {
        selectTab(window, tab);
        // Pages, steps and jumps to both ends on every tab.
        for (const Qt::Key key :
             {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home})
            QTest::keyClick(rows, key);
        QVERIFY(listOf(window)->model()->rowCount() > 0);
    }
}

// ---- mended ----

void MainTest::anArchivedNewNoteLeavesTheListWhereItWouldHaveStood_data()
{
    // The two ways the form can archive a new note on OK.
    QTest::addColumn<int>("insert");
    QTest::newRow("archived on OK, never in the notes") << int(FormCalls::Insert::ArchivedUnstored);
    QTest::newRow("archived on OK, out of the notes again")
        << int(FormCalls::Insert::ArchivedAfterStoring);
}

void MainTest::anArchivedNewNoteLeavesTheListWhereItWouldHaveStood()
{
    QFETCH(int, insert);
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    QTableView* rows = listOf(window)->rows();
    // The last note fetched is Cherry.
    QTest::keyClick(rows, Qt::Key_End);
    // A cancelled Change on Cherry makes it the last note fetched before the insert.
    m_form.answer = Response::Cancelled;
    QTest::mouseClick(control<QPushButton>(window, "?CHANGE"), Qt::LeftButton);
    QTRY_COMPARE(m_form.requests.size(), 1);
    QTRY_COMPARE(currentTopic(window), QStringLiteral("Cherry"));

    m_form.answer = Response::Completed;
    m_form.insert = FormCalls::Insert(insert);
    m_form.insertTopic = QStringLiteral("Apricot"); // would stand between Apple and Banana
    QTest::mouseClick(control<QPushButton>(window, "?INSERT"), Qt::LeftButton);
    QTRY_COMPARE(m_form.requests.size(), 2);
    // The new note is not in the notes, so the list lands on Banana, the note after where Apricot
    // would sort.
    QTRY_COMPARE(currentTopic(window), QStringLiteral("Banana"));
    QCOMPARE(topicsOf(window), (QStringList{QStringLiteral("Apple"), QStringLiteral("Banana"),
                                            QStringLiteral("Cherry")}));
    // No box reports the missing note.
    QVERIFY(m_presenter.shown().empty());
}

void MainTest::aQueryThatDoesNotOpenListsNothingAndSaysSo()
{
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // The window is a ListWindow, so its query filter can be set directly.
    auto* list = qobject_cast<ListWindow*>(window);
    QVERIFY(list);
    // The quote in the filter is never closed, so the view cannot open.
    list->setQueryFilter(EverythingTab, QStringLiteral("sno:topic = 'Banana"));
    list->showOrder(EverythingTab);
    // Exactly one box appears, titled "View Open Error".
    QTRY_COMPARE(m_presenter.titles(), QStringList{QStringLiteral("View Open Error")});
    const QString text = m_presenter.shown().front().text;
    // The message starts with "Error: (" and ends with the fixed text.
    QVERIFY2(text.startsWith(QStringLiteral("Error: (")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(
                 ") attempting to open the current VIEW. Filter and Range Limits ignored.")),
             qPrintable(text));
    // Nothing listed, nothing to change, delete or print.
    QCOMPARE(topicsOf(window), QStringList());
    for (const char* name : {"?CHANGE", "?DELETE", "?PRINTONENOTE"})
        QVERIFY2(!control<QPushButton>(window, name)->isEnabled(), name);
    // End on the empty list still lists nothing.
    QTest::keyClick(listOf(window)->rows(), Qt::Key_End);
    QCOMPARE(topicsOf(window), QStringList());

    // The query is the tab's own: another tab lists as before, and a query that opens lists.
    selectTab(window, NotesOnlyTab);
    // Notes Only has its own filter and lists all three notes.
    QCOMPARE(topicsOf(window).size(), 3);
    // A well-formed filter on Everything then lists Banana alone.
    list->setQueryFilter(EverythingTab, QStringLiteral("sno:topic = 'Banana'"));
    selectTab(window, EverythingTab);
    QCOMPARE(topicsOf(window), QStringList{QStringLiteral("Banana")});
    // Still only the first box has been shown.
    QCOMPARE(m_presenter.shown().size(), size_t(1));
}

void MainTest::theListStandsBetweenTheTopicFieldAndAddNewNote()
{
    addFruit();
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // Waits for the window to be active so that key presses reach its focus widget.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTableView* rows = listOf(window)->rows();
    auto* field = control<QLineEdit>(window, "?SNO:TOPIC");
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Tab from the topic field goes to the list.
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(rows->hasFocus());
    // Tab from the list goes to Add New Note.
    QTest::keyClick(rows, Qt::Key_Tab);
    QTRY_VERIFY(control<QPushButton>(window, "?INSERT")->hasFocus());
    // Backtab from Add New Note comes back to the list.
    QTest::keyClick(control<QPushButton>(window, "?INSERT"), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(rows->hasFocus());
    QCOMPARE(windowsOf(QStringLiteral("Main")).size(), 1); // leaving the empty field checks nothing
}

void MainTest::altAAndAltPPressTheButtonsFirst_data()
{
    // Alt+A and Alt+P are each the mnemonic of both a button and a menu command: "&Add New Note"
    // and "&About", "&Print One Note" and "&Printer Setup". The button wins where it is enabled.
    // On an empty list Print One Note is disabled, so Alt+P goes to Printer Setup, while Add New
    // Note stays enabled, so Alt+A still adds.
    QTest::addColumn<bool>("notes");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("Alt+A adds a note, not About") << true << int(Qt::Key_A) << "insert";
    QTest::newRow("Alt+A adds to an empty list too") << false << int(Qt::Key_A) << "insert";
    QTest::newRow("Alt+P prints the highlighted note, not Printer Setup")
        << true << int(Qt::Key_P) << "print";
    QTest::newRow("Alt+P with nothing to print: Printer Setup")
        << false << int(Qt::Key_P) << "printer setup";
}

void MainTest::altAAndAltPPressTheButtonsFirst()
{
    QFETCH(bool, notes);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    if (notes)
        addFruit();
    // The form answers Cancelled, so the insert changes nothing.
    m_form.answer = Response::Cancelled;
    // A printer is supplied so that Printer Setup can open.
    QPrinter printer;
    MainServices with = services();
    with.printer = [&printer] { return &printer; };
    ProcedureWindow* window = openMain(Request::None, with);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key(key), Qt::AltModifier); // the first press
    if (outcome == QLatin1String("insert"))
        QTRY_COMPARE(m_form.requests, QList<Request>{Request::Insert});
    else if (outcome == QLatin1String("print"))
        QTRY_COMPARE(m_report.requests, QList<Request>{Request::Process});
    else
        QTRY_VERIFY(window->findChild<QDialog*>(QStringLiteral("?PRINTERSETUPDIALOG")));
    // Gives a second handler time to act on the same press.
    QTest::qWait(20);
    // About must not have opened.
    QCOMPARE(windowsOf(QStringLiteral("about")).size(), 0);
    if (outcome != QLatin1String("printer setup"))
        QVERIFY(!window->findChild<QDialog*>(QStringLiteral("?PRINTERSETUPDIALOG")));
    if (outcome != QLatin1String("insert"))
        QVERIFY(m_form.requests.isEmpty());
}

void MainTest::theDateColumnsFitTheLocalesShortDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("United States: 12/28/26") << "en_US";
    QTest::newRow("Britain: 28/12/2026") << "en_GB";
    QTest::newRow("Germany: 28.12.26") << "de_DE";
}

void MainTest::theDateColumnsFitTheLocalesShortDate()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));                             // the world puts its own back
    addNote(QStringLiteral("Overdue"), -14, QStringLiteral("N"), 17); // 11/27 marked; 12/28
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    ListView* list = listOf(window);
    const QHeaderView* header = list->rows()->horizontalHeader();
    // What a cell of each row on screen needs, as the table view would fit it.
    const QAbstractItemView* cells = list->rows();
    const DialogUnits units(list->font());
    const QList<int> designed{50, 39, 80, 140};
    // Both date columns must also be as wide as sizeHintForColumn, the widest text the view
    // measures for the rows on screen.
    for (int column = 0; column < 4; ++column) {
        // The design widths are the least; a date is never cut.
        QVERIFY(header->sectionSize(column) >= units.x(designed[column]));
        if (column < 2)
            QVERIFY2(header->sectionSize(column) >= cells->sizeHintForColumn(column),
                     qPrintable(QStringLiteral("column %1: %2 < %3")
                                    .arg(column)
                                    .arg(header->sectionSize(column))
                                    .arg(cells->sizeHintForColumn(column))));
    }
}

void MainTest::aReadOnlyCopySaysSoInItsCaption()
{
    addNote(QStringLiteral("Apple"));
    // Another holder takes the write lock on QLY.db before Main opens.
    ForeignWriteLock first(QDir::current().filePath(QStringLiteral("QLY.db")));
    QVERIFY(first.held());
    ProcedureWindow* window = openMain();
    QVERIFY(window);
    // Main reports "Access Denied" once and opens read-only.
    QCOMPARE(m_presenter.titles(), QStringList{QStringLiteral("Access Denied")});
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillary   Notes and reminders (read-only)"));
    // The notes are still listed in the read-only window.
    QCOMPARE(topicsOf(window), QStringList{QStringLiteral("Apple")});
}

// QTEST_MAIN builds the application and runs every private slot of MainTest.
QTEST_MAIN(MainTest)
#include "tst_main.moc"
