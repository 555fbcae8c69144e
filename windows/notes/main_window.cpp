#include "windows/notes/main_window.h"

#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_views.h"
#include "errors/error_manager.h"
#include "errors/program_messages.h"
#include "resources/icons.h"
#include "tables/table_manager.h"
#include "ui/buttons_before_menu_bar.h"
#include "ui/list_view.h"
#include "ui/printer_setup.h"
#include "windows/about/about.h"
#include "windows/edit/open_document.h"
#include "windows/notes/note_columns.h"
#include "windows/notes/note_query.h"

#include <array>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>
#include <span>

namespace qly {

bool opensOnReminders(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return argument.compare(QLatin1String("/CR"), Qt::CaseInsensitive) == 0;
    });
}

QString supportMailLink(const QString& address)
{
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=QLY4");
}

int reminderIcon(DayCount reminderDate, DayCount today)
{
    if (reminderDate > today + 3)
        return 0;
    return reminderDate > 0 ? 1 : 0;
}

namespace {

constexpr auto kCaption = "Quillary   Notes and reminders";

// The tabs' tool tips and help keywords; their captions are the orders'.
struct TabText
{
    const char* toolTip;
    const char* helpKeyword;
};

constexpr std::array<TabText, 4> kTabTexts{{
    {"Displays notes that are NOT reminders.", "Notes Only"},
    {"Displays current reminders that are still undone.", "Current Reminders"},
    {"Displays items that have been marked as Done.", "Done Items"},
    {"Displays all notes, reminders, and done items.", "Everything"},
}};

std::span<const ListTab> mainTabs()
{
    static const std::array<ListTab, 4> tabs = [] {
        std::array<ListTab, 4> made{};
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = {mainTabOrders()[i].caption, kTabTexts[i].toolTip, kTabTexts[i].helpKeyword};
        return made;
    }();
    return tabs;
}

// The controls, in tab order. The list stands between the topic field and "&Add New Note".
// clang-format off
const ListControlRow kLayout[] = {
    {ListControlKind::Button, {{4, 2, 56, 12}, {.name = "?EMAILSUPPORT", .text = "Email Support"}}},
    {ListControlKind::Tabs, {{4, 16, 240, 14}, {.name = "?CURRENTTAB"}}},
    // Notes Only's pick-list button: never shown; in select mode the list presses it.
    {ListControlKind::Button, {{4, 16, 40, 12}, {.name = "?SELECT", .text = "&Select"}}, ListRole::Select},
    {ListControlKind::Prompt, {{244, 18, 56, 10}, {.name = "?SELECTBYTOPIC", .text = "Select By TOPIC:"}}},
    {ListControlKind::Entry, {{302, 16, 47, 13}, {.name = "?SNO:TOPIC"}}},
    {ListControlKind::List, {{4, 32, 345, 186}, {.name = "?BROWSE:1", .statusText = "Browsing Records"}}},
    {ListControlKind::Button, {{4, 222, 84, 20}, {.name = "?INSERT", .text = "&Add New Note", .helpKeyword = "Insert"}, "insert3.ico"}, ListRole::Insert},
    {ListControlKind::Button, {{92, 222, 84, 20}, {.name = "?CHANGE", .text = "&Change", .helpKeyword = "Change"}, "chg4.ico"}, ListRole::Change},
    {ListControlKind::Button, {{180, 222, 84, 20}, {.name = "?HELP", .text = "Help"}}, ListRole::Help},
    {ListControlKind::Button, {{268, 222, 81, 20}, {.name = "?CLOSE", .text = "Close", .helpKeyword = "Close Program"}, "close.ico"}, ListRole::Close},
    {ListControlKind::Button, {{4, 246, 84, 20}, {.name = "?PRINTONENOTE", .text = "&Print One Note", .toolTip = "Print highlighted note", .helpKeyword = "Print One Note"}, "printer.ico"}, ListRole::Print},
    {ListControlKind::Button, {{92, 246, 84, 20}, {.name = "?DELETE", .text = "&Delete", .helpKeyword = "Delete"}, "delete4.ico"}, ListRole::Delete},
    {ListControlKind::Button, {{180, 246, 84, 20}, {.name = "?VIEWARCHIVE", .text = "View Archive", .helpKeyword = "View Archive"}, "padpencl.ico"}},
    {ListControlKind::Button, {{268, 245, 81, 11}, {.name = "?FINDBY", .text = "Find By..."}, "View.ico"}, ListRole::Query},
    {ListControlKind::Button, {{268, 257, 81, 11}, {.name = "?PRINTFINDBY", .text = "Print Find By's", .toolTip = "Left click to print completed query"}, "printer.ico"}},
};
// clang-format on

// The tabs' orders: their keys, filters and type-ahead, and where each thumb stands.
std::vector<ListOrder> tabOrders()
{
    std::vector<ListOrder> orders;
    for (size_t i = 0; i < mainTabOrders().size(); ++i) {
        const TabOrder& tab = mainTabOrders()[i];
        const auto index = MainTab(i);
        // Notes Only locates by topic within the archive mark and the (empty) reminder date,
        // Everything by topic; the reminder and done tabs take no typed text.
        const int typeAhead = index == NotesOnlyTab ? 2 : index == EverythingTab ? 0 : -1;
        orders.push_back({.key = tab.key,
                          .appendedOrder = QString::fromLatin1(tab.appendedOrder),
                          .filter = QString::fromLatin1(tab.filter),
                          .typeAhead = typeAhead,
                          .scale = [index] { return noteListScale(index); }});
    }
    return orders;
}

// Procedure 1 is Main itself (the pick list), 2 the note form, 3 the one-note report. "Find
// By..." and "&Query" ask the query form; its query stays with the tab it ran on.
ListSetup mainSetup(const MainServices& services)
{
    ListSetup setup;
    setup.procedure = QStringLiteral("Main");
    setup.caption = QString::fromLatin1(kCaption);
    setup.helpKeyword = QStringLiteral("Main");
    setup.design = QSize(353, 270);
    setup.relation = noteManagers().notesRelation;
    setup.controls = kLayout;
    setup.tabs = mainTabs();
    setup.columns = noteColumns();
    setup.orders = tabOrders();
    setup.procedures[1] = [services](Thread& thread, Request request, QPointer<QWidget> caller) {
        return mainNotes(services, thread, request, caller);
    };
    if (services.procedures.updateNote)
        setup.procedures[2] = services.procedures.updateNote;
    if (services.procedures.printNote)
        setup.procedures[3] = services.procedures.printNote;
    setup.updateProcedure = 2;
    setup.printProcedure = 3;
    setup.query = noteQuery();
    setup.icons = iconFor;
    setup.windowIcon = programIcon;
    return setup;
}

class MainWindow;
QCoro::Task<> checkTopic(QPointer<MainWindow> window);
QCoro::Task<> printFoundNotes(QPointer<MainWindow> window);

class MainWindow final : public ListWindow
{
public:
    MainWindow(const MainServices& services, Thread& thread, Request request, QWidget* caller)
        : ListWindow(services.windows, mainSetup(services), thread, request, caller),
          m_services(services), m_topicPrompt(control<QLabel>(QStringLiteral("?SELECTBYTOPIC"))),
          m_topic(control<QLineEdit>(QStringLiteral("?SNO:TOPIC"))),
          m_printFindBy(control<QPushButton>(QStringLiteral("?PRINTFINDBY")))
    {
        setUpTopicField();
        buttons().print->setIconSize(QSize(24, 24));
        connect(control<QPushButton>(QStringLiteral("?EMAILSUPPORT")), &QPushButton::clicked, this,
                [this] { emailSupport(); });
        connect(control<QPushButton>(QStringLiteral("?VIEWARCHIVE")), &QPushButton::clicked, this,
                [this] {
                    if (m_services.procedures.viewArchive)
                        m_services.procedures.viewArchive();
                });
        // Focus by a click or by Tab takes the query string.
        m_printFindBy->installEventFilter(this);
        connect(m_printFindBy, &QPushButton::clicked, this,
                [this] { spawn(printFoundNotes(QPointer<MainWindow>(this))); });
        buildMenuBar();
    }

    QLineEdit* topicField() const { return m_topic; }

    // The field shows text, checked already.
    void resetSearch(const QString& text)
    {
        setSearchText(text);
        m_topic->setText(searchText());
        m_acceptedTopic = searchText();
    }

    void setChecking(bool on) { m_checking = on; }

    // The query string: what the list shows, as one text, whole.
    void captureQueryString() { m_queryString = effectiveFilter(); }
    const QString& queryString() const { return m_queryString; }
    const MainServices& services() const { return m_services; }

protected:
    // A copy that could only open the notes read-only says so in its caption.
    void opened() override
    {
        if (table().access() == store::Access::ReadOnly)
            setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" (read-only)"));
        ListWindow::opened();
    }

    // "Current Reminders" after "/CR", else "Everything".
    int firstTab() const override
    {
        return m_services.opensOnReminders ? CurrentRemindersTab : EverythingTab;
    }

    // The topic field only on Everything, empty.
    void tabShown(int index) override
    {
        const bool topicShown = index < NotesOnlyTab || index > DoneItemsTab;
        m_topicPrompt->setVisible(topicShown);
        m_topic->setVisible(topicShown);
        m_topic->clear();
        m_acceptedTopic.clear();
    }

    void queryApplied() override
    {
        m_topic->clear();
        m_acceptedTopic.clear();
        ListWindow::queryApplied();
    }

private:
    void setUpTopicField()
    {
        m_topicPrompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_topic->setMaxLength(kSearchLimit);
        m_topicPrompt->setBuddy(m_topic);
        m_topic->installEventFilter(this);
        // Text typed into the topic field moves the list as the list's own type-ahead does.
        connect(m_topic, &QLineEdit::textEdited, this,
                [this](const QString& text) { search(text); });
        connect(m_topic, &QLineEdit::editingFinished, this,
                [this] { acceptTopic(Accept::Leaving); });
    }

    // Alt+A and Alt+P are each underlined twice: in a command of the menu bar ("&About",
    // "&Printer Setup") and in a button ("&Add New Note", "&Print One Note"). The window's work
    // is its list, so the buttons come first.
    void buildMenuBar()
    {
        auto* bar = new QMenuBar(this);
        bar->setObjectName(QStringLiteral("?MENUBAR"));
        QAction* exit = bar->addAction(QStringLiteral("E&xit"));
        exit->setObjectName(QStringLiteral("?EXIT"));
        connect(exit, &QAction::triggered, this, &MainWindow::reject);
        QAction* printerSetup = bar->addAction(QStringLiteral("&Printer Setup"));
        printerSetup->setObjectName(QStringLiteral("?PRINTERSETUP"));
        connect(printerSetup, &QAction::triggered, this, [this] { openPrinterSetup(); });
        QAction* aboutCommand = bar->addAction(QStringLiteral("&About"));
        aboutCommand->setObjectName(QStringLiteral("?ABOUT"));
        connect(aboutCommand, &QAction::triggered, this,
                [this] { startAbout(m_services.windows, m_services.presenter); });
        static_cast<QVBoxLayout*>(layout())->setMenuBar(bar);
        new ButtonsBeforeMenuBar(bar, {buttons().insert, buttons().print});
    }

    void searchTextChanged(const QString& text) override { m_topic->setText(text); }

    // The topic field accepted: Enter checks the text, leaving the field checks a text not
    // checked yet; never while a check runs.
    enum class Accept
    {
        Enter,
        Leaving
    };
    void acceptTopic(Accept how)
    {
        if (!m_topic->isVisible() || m_checking)
            return;
        if (how == Accept::Leaving && m_topic->text() == m_acceptedTopic)
            return;
        m_acceptedTopic = m_topic->text();
        spawn(checkTopic(QPointer<MainWindow>(this)));
    }

    // Esc cancels a pick list; the main window itself ends only by its commands and close box,
    // never by a stray Esc after typing into the list.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && !isSelecting()) {
            event->accept();
            return;
        }
        ListWindow::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_printFindBy && event->type() == QEvent::FocusIn)
            captureQueryString();
        // Enter in the topic field accepts it, and only it: not the default button as well.
        if (watched == m_topic && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                acceptTopic(Accept::Enter);
                return true;
            }
        }
        return ListWindow::eventFilter(watched, event);
    }

    void emailSupport()
    {
        if (m_services.documents)
            openDocument(*m_services.documents, supportMailLink(m_services.supportAddress));
    }

    void openPrinterSetup()
    {
        if (m_services.printer)
            qly::openPrinterSetup(*m_services.printer(), this);
    }

    MainServices m_services;
    QLabel* m_topicPrompt;
    QLineEdit* m_topic;
    QPushButton* m_printFindBy;
    QString m_queryString;   // taken by "Print Find By's"; never cut
    QString m_acceptedTopic; // the topic field's text last checked
    bool m_checking = false; // the topic check is running
};

// The topic field accepted: is there a note with the highlighted row's archive mark and reminder
// date and the typed topic? If not, the user picks one from a second window.
QCoro::Task<> checkTopic(QPointer<MainWindow> window)
{
    if (!window || !window->model())
        co_return;
    window->setChecking(true);
    const QString typed = window->topicField()->text();
    window->search(typed);
    NoteRecord& buffer = notesBuffer(window->thread());
    if (const std::optional<store::Row> row = window->highlighted())
        static_cast<Record&>(buffer) = row->record;
    buffer.setTopic(typed);
    if (buffer.topic().isEmpty()) {
        window->setChecking(false);
        co_return;
    }
    store::TableInstance& notes = window->table();
    if (!notes.fetch(SnoSnot).ok()) {
        const Response picked =
            co_await runListProcedure(QPointer<ListWindow>(window.data()), 1, Request::Select);
        if (!window)
            co_return;
        window->setChecking(false);
        if (picked != Response::Completed) {
            window->topicField()->setFocus();
            co_return;
        }
    }
    window->setChecking(false);
    // Shown again: the field with the note's topic, the list on the note.
    window->resetSearch(notesBuffer(window->thread()).topic());
    window->refillAroundSaved(notes.buffer(), notes.currentRow());
}

// "Print Find By's": the notes the list shows, through the query report. The query string is
// taken again here, so that what prints is what the list shows now, also when the tab changed
// while the button kept the focus.
QCoro::Task<> printFoundNotes(QPointer<MainWindow> window)
{
    if (!window)
        co_return;
    window->captureQueryString();
    const QString filter = window->queryString();
    if (filter.trimmed().isEmpty()) {
        const MessageButton answer = co_await window->tableManager().errors().show(
            window->thread(), ProgramMessage::NoQueryStringToPrint);
        (void)answer;
        co_return;
    }
    const QueryReport report = window->services().procedures.printFindBy;
    if (!report)
        co_return;
    const Response response = co_await report(window->thread(), filter, window.data());
    (void)response;
}

} // namespace

QCoro::Task<Response> mainNotes(MainServices services, Thread& thread, Request request,
                                QPointer<QWidget> caller)
{
    setProjectName(QStringLiteral("QLY4"));
    OwnedWindow<MainWindow> window(new MainWindow(services, thread, request, caller.data()));
    const Response response = co_await ListWindow::run(window.get());
    co_return response;
}

ListWindow* runningMain()
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == QLatin1String("Main") && window->request() == Request::None)
            return qobject_cast<ListWindow*>(window);
    }
    return nullptr;
}

bool showRunningMain(bool onCurrentReminders)
{
    ListWindow* main = runningMain();
    if (!main)
        return false;
    QWidget* shown = main;
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal && main->windowHandle() && modal != main->windowHandle()) {
        // The window in the way is the one to answer first; the tabs wait for it.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == modal)
                shown = widget;
        }
    } else if (onCurrentReminders && main->tabs()) {
        main->tabs()->setCurrentIndex(CurrentRemindersTab);
    }
    if (shown->isMinimized())
        shown->showNormal();
    shown->raise();
    shown->activateWindow();
    return true;
}

bool showCurrentReminders()
{
    return showRunningMain(true);
}

} // namespace qly
