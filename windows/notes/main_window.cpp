#include "windows/notes/main_window.h"

#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_views.h"
#include "errors/error_manager.h"
#include "resources/icons.h"
#include "tables/table_manager.h"
#include "ui/dialog_units.h"
#include "ui/list_view.h"
#include "ui/list_window.h"
#include "ui/printer_setup.h"
#include "ui/query_form.h"
#include "windows/about/about.h"
#include "windows/edit/open_document.h"
#include "windows/notes/note_columns.h"
#include "windows/notes/note_query.h"

#include <array>
#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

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

// The controls, in tab order. The list stands between the topic field and "&Add New Note".
// clang-format off
const ControlRow kEmailSupport{{4, 2, 56, 12}, {.name = "?EMAILSUPPORT", .text = "Email Support"}};
const ControlRow kTabs{{4, 16, 240, 14}, {.name = "?CURRENTTAB"}};
// Notes Only's pick-list button: never shown; in select mode the list presses it.
const ControlRow kSelect{{4, 16, 40, 12}, {.name = "?SELECT", .text = "&Select"}};
const ControlRow kTopicPrompt{{244, 18, 56, 10}, {.name = "?SELECTBYTOPIC", .text = "Select By TOPIC:"}};
const ControlRow kTopic{{302, 16, 47, 13}, {.name = "?SNO:TOPIC"}};
const ControlRow kBrowse{{4, 32, 345, 186}, {.name = "?BROWSE:1", .statusText = "Browsing Records"}};
const ControlRow kInsert{{4, 222, 84, 20}, {.name = "?INSERT", .text = "&Add New Note", .helpKeyword = "Insert"}, "insert3.ico"};
const ControlRow kChange{{92, 222, 84, 20}, {.name = "?CHANGE", .text = "&Change", .helpKeyword = "Change"}, "chg4.ico"};
const ControlRow kHelp{{180, 222, 84, 20}, {.name = "?HELP", .text = "Help"}};
const ControlRow kClose{{268, 222, 81, 20}, {.name = "?CLOSE", .text = "Close", .helpKeyword = "Close Program"}, "close.ico"};
const ControlRow kPrint{{4, 246, 84, 20}, {.name = "?PRINTONENOTE", .text = "&Print One Note", .toolTip = "Print highlighted note", .helpKeyword = "Print One Note"}, "printer.ico"};
const ControlRow kDelete{{92, 246, 84, 20}, {.name = "?DELETE", .text = "&Delete", .helpKeyword = "Delete"}, "delete4.ico"};
const ControlRow kViewArchive{{180, 246, 84, 20}, {.name = "?VIEWARCHIVE", .text = "View Archive", .helpKeyword = "View Archive"}, "padpencl.ico"};
const ControlRow kFindBy{{268, 245, 81, 11}, {.name = "?FINDBY", .text = "Find By..."}, "View.ico"};
const ControlRow kPrintFindBy{{268, 257, 81, 11}, {.name = "?PRINTFINDBY", .text = "Print Find By's", .toolTip = "Left click to print completed query"}, "printer.ico"};
// clang-format on

const std::vector<const ControlRow*> kTabOrder{
    &kEmailSupport, &kTabs,   &kSelect,      &kTopicPrompt, &kTopic,
    &kBrowse,       &kInsert, &kChange,      &kHelp,        &kClose,
    &kPrint,        &kDelete, &kViewArchive, &kFindBy,      &kPrintFindBy};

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

// Alt+A and Alt+P are each underlined twice: in a command of the menu bar ("&About", "&Printer
// Setup") and in a button ("&Add New Note", "&Print One Note"). The window's work is its list,
// so the key presses the button while the button can be pressed, and runs the menu command
// when it cannot (nothing to print). The menu commands stay on Alt, then the letter, and on the
// mouse. Without this the first press would only move the focus to the button.
class ButtonsBeforeMenuBar final : public QObject
{
public:
    ButtonsBeforeMenuBar(QMenuBar* bar, QList<QAbstractButton*> buttons)
        : QObject(bar), m_buttons(std::move(buttons))
    {
        // The bar alone takes these keys, and hands them on below.
        for (QAbstractButton* button : m_buttons)
            button->setShortcut(QKeySequence());
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return QObject::eventFilter(watched, event);
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        for (QAbstractButton* button : m_buttons) {
            if (QKeySequence::mnemonic(button->text()) == key && button->isVisible() &&
                button->isEnabled()) {
                button->click();
                return true;
            }
        }
        return false;
    }

private:
    QList<QAbstractButton*> m_buttons;
};

class MainWindow;
QCoro::Task<> checkTopic(QPointer<MainWindow> window);
QCoro::Task<> printFoundNotes(QPointer<MainWindow> window);

class MainWindow final : public ListWindow
{
public:
    MainWindow(const MainServices& services, Thread& thread, Request request, QWidget* caller)
        : ListWindow(services.windows, thread, QStringLiteral("Main"), request, caller,
                     QSize(353, 270), Sizing::Resizable, *noteManagers().notes),
          m_services(services)
    {
        setWindowTitle(QString::fromLatin1(kCaption));
        setFont(windowFont());
        setHelpKeyword(QStringLiteral("Main"));
        buildControls();
        buildMenuBar();
        setProcedures();
        setUpQuery();
    }

    // The list once the notes are open: the four tabs' orders.
    void setUpList()
    {
        if (table().access() == store::Access::ReadOnly)
            setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" (read-only)"));
        ListWindow::setUpList(kBrowse, noteColumns(), tabOrders());
        setTabChain(kTabOrder);
    }

    // The first tab once the window is open: "Current Reminders" after "/CR", else "Everything".
    void showFirstTab()
    {
        setWindowIcon(programIcon());
        const int first = m_services.opensOnReminders ? CurrentRemindersTab : EverythingTab;
        if (m_tabs->currentIndex() == first)
            showTab(first);
        else
            m_tabs->setCurrentIndex(first); // shows it
        if (list())
            list()->setFocus();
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

private:
    // Procedure 1 is Main itself (the pick list), 2 the note form, 3 the one-note report.
    void setProcedures()
    {
        const MainServices services = m_services;
        setProcedure(1, [services](Thread& thread, Request request, QPointer<QWidget> caller) {
            return mainNotes(services, thread, request, caller);
        });
        if (m_services.procedures.updateNote)
            setProcedure(2, m_services.procedures.updateNote);
        if (m_services.procedures.printNote)
            setProcedure(3, m_services.procedures.printNote);
        setUpdateProcedure(2);
        setPrintProcedure(3);
    }

    // "Find By..." and "&Query" ask the query form; its query stays with the tab it ran on.
    void setUpQuery()
    {
        m_query = makeNoteQueryForm(m_services.windows, tableManager().errors(), this);
        m_query->attachTo(*this);
        connect(m_query, &QueryForm::applied, this, [this] {
            m_topic->clear();
            m_acceptedTopic.clear();
            if (list())
                list()->setFocus();
        });
    }

    void buildControls()
    {
        auto* email = addControl<QPushButton>(kEmailSupport);
        connect(email, &QPushButton::clicked, this, [this] { emailSupport(); });

        m_tabs = addControl<QTabBar>(kTabs);
        m_tabs->setExpanding(false);
        m_tabs->setUsesScrollButtons(false);
        m_tabs->setElideMode(Qt::ElideNone);
        m_tabs->setDrawBase(false);
        for (size_t i = 0; i < kTabTexts.size(); ++i) {
            const int index = m_tabs->addTab(QString::fromLatin1(mainTabOrders()[i].caption));
            m_tabs->setTabToolTip(index, QString::fromLatin1(kTabTexts[i].toolTip));
        }
        auto* select = addControl<QPushButton>(kSelect);

        m_topicPrompt = addControl<QLabel>(kTopicPrompt);
        m_topicPrompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_topic = addControl<QLineEdit>(kTopic);
        m_topic->setMaxLength(kSearchLimit);
        m_topicPrompt->setBuddy(m_topic);
        m_topic->installEventFilter(this);

        m_insert = addControl<QPushButton>(kInsert, iconFor);
        auto* change = addControl<QPushButton>(kChange, iconFor);
        auto* help = addControl<QPushButton>(kHelp);
        help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
        helpFrom(help);
        closeWith(addControl<QPushButton>(kClose, iconFor), Response::Cancelled);
        m_print = addControl<QPushButton>(kPrint, iconFor);
        m_print->setIconSize(QSize(24, 24));
        auto* remove = addControl<QPushButton>(kDelete, iconFor);
        auto* archive = addControl<QPushButton>(kViewArchive, iconFor);
        auto* findBy = addControl<QPushButton>(kFindBy, iconFor);
        m_printFindBy = addControl<QPushButton>(kPrintFindBy, iconFor);
        // Focus by a click or by Tab takes the query string.
        m_printFindBy->installEventFilter(this);

        setButtons({.insert = m_insert,
                    .change = change,
                    .remove = remove,
                    .print = m_print,
                    .select = select,
                    .query = findBy});
        connect(archive, &QPushButton::clicked, this, [this] {
            if (m_services.procedures.viewArchive)
                m_services.procedures.viewArchive();
        });
        connect(m_printFindBy, &QPushButton::clicked, this,
                [this] { spawn(printFoundNotes(QPointer<MainWindow>(this))); });
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
        // Text typed into the topic field moves the list as the list's own type-ahead does.
        connect(m_topic, &QLineEdit::textEdited, this,
                [this](const QString& text) { search(text); });
        connect(m_topic, &QLineEdit::editingFinished, this,
                [this] { acceptTopic(Accept::Leaving); });
    }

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
        new ButtonsBeforeMenuBar(bar, {m_insert, m_print});
    }

    // The tab's order and filter, from the top; the topic field only on Everything.
    void showTab(int index)
    {
        const MainTab tab =
            index >= NotesOnlyTab && index <= DoneItemsTab ? MainTab(index) : EverythingTab;
        qly::setHelpKeyword(m_tabs, QString::fromLatin1(kTabTexts[size_t(tab)].helpKeyword));
        const bool topicShown = tab == EverythingTab;
        m_topicPrompt->setVisible(topicShown);
        m_topic->setVisible(topicShown);
        m_topic->clear();
        m_acceptedTopic.clear();
        showOrder(tab);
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
            qly::openPrinterSetup(*m_services.printer, this);
    }

    MainServices m_services;
    QTabBar* m_tabs = nullptr;
    QLabel* m_topicPrompt = nullptr;
    QLineEdit* m_topic = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_printFindBy = nullptr;
    QueryForm* m_query = nullptr;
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
        MessageBoxSpec box;
        box.text = noQueryStringText();
        box.thread = &window->thread();
        const MessageButton answer =
            co_await window->tableManager().errors().presenter().present(box);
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
    RelationManager& notes = *noteManagers().notesRelation;
    notes.open(thread);
    OwnedWindow<MainWindow> window(new MainWindow(services, thread, request, caller.data()));
    const bool usable = co_await notes.table().use(thread);
    if (!usable || !window) {
        notes.close(thread);
        co_return Response::Cancelled;
    }
    window->setUpList();
    window->start();
    window->showFirstTab();
    const Response response = co_await runWindow(window.get());
    notes.close(thread);
    co_return response;
}

} // namespace qly
