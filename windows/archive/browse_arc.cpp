#include "windows/archive/browse_arc.h"

#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "resources/icons.h"
#include "tables/table_manager.h"
#include "ui/date_text.h"
#include "ui/dialog_units.h"
#include "ui/list_scale.h"
#include "ui/list_view.h"
#include "ui/query_form.h"

#include <QDate>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>

namespace qly {

const std::array<ArchiveQueryField, 4>& archiveQueryFields()
{
    static const std::array<ArchiveQueryField, 4> fields{{
        {"Topic", "UPPER(arc:TOPIC)", "@s20"},
        {"Note Date", "UPPER(arc:NOTEDATE)", "@D17"},
        {"Reminder Date", "UPPER(arc:REMINDERDATE)", "@D17"},
        {"Memo", "UPPER(arc:MAINMEMO)", "@s40"},
    }};
    return fields;
}

std::vector<ListColumn> archiveColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    std::vector<ListColumn> columns;
    columns.push_back(
        {.header = QStringLiteral("REMINDERDATE"),
         .width = 41,
         .alignment = left,
         .headerAlignment = left,
         .text =
             [](const Record& note) { return shortDateText(note.date(NoteRecord::ReminderDate)); },
         .widest = widestShortDate()});
    columns.push_back(
        {.header = QStringLiteral("NOTEDATE"),
         .width = 43,
         .alignment = Qt::AlignHCenter | Qt::AlignVCenter,
         .headerAlignment = left,
         .text = [](const Record& note) { return shortDateText(note.date(NoteRecord::NoteDate)); },
         .widest = widestShortDate()});
    columns.push_back({.header = QStringLiteral("TOPIC"),
                       .width = 126,
                       .alignment = left,
                       .headerAlignment = left,
                       .text = [](const Record& note) { return note.text(NoteRecord::Topic); },
                       .indent = 1});
    columns.push_back({.header = QStringLiteral("MAINMEMO"),
                       .width = 1020,
                       .alignment = left,
                       .headerAlignment = left,
                       .text = memoLine,
                       .indent = 1});
    return columns;
}

namespace {

constexpr auto kCaption = "Quillary  ARCHIVE FILE";

// The controls, in tab order; the list follows "&Print One Note". Two rows of buttons below
// the tab sheet.
// clang-format off
const ControlRow kPrint{{40, 211, 65, 30}, {.name = "?PRINT", .text = "&Print One Note", .toolTip = "Print highlighted note", .helpKeyword = "Print One Note"}, "printer.ico"};
const ControlRow kBrowse{{4, 18, 345, 155}, {.name = "?BROWSE:1", .statusText = "Browsing Records"}};
const ControlRow kInsert{{40, 177, 65, 30}, {.name = "?INSERT:3", .text = "&Add New Note"}, "insert3.ico"};
const ControlRow kChange{{109, 177, 65, 30}, {.name = "?CHANGE:3", .text = "&Change", .helpKeyword = "Change"}, "chg4.ico"};
const ControlRow kDelete{{178, 177, 65, 30}, {.name = "?DELETE:3", .text = "&Delete", .helpKeyword = "Delete"}, "delete4.ico"};
const ControlRow kTabs{{4, 4, 345, 14}, {.name = "?CURRENTTAB"}};
// Never shown: the window is never opened to pick a record.
const ControlRow kSelect{{4, 4, 40, 12}, {.name = "?SELECT:2", .text = "&Select"}};
const ControlRow kQuery{{109, 211, 65, 30}, {.name = "?QUERY", .text = "&Find By"}, "findit.ico"};
const ControlRow kHelp{{178, 211, 65, 30}, {.name = "?HELP", .text = "Help"}};
const ControlRow kClose{{247, 177, 65, 30}, {.name = "?CLOSE", .text = "Close", .toolTip = "Closes archive and returns to main program.", .helpKeyword = "Close Archive"}, "close.ico"};
// clang-format on

const std::vector<const ControlRow*> kTabOrder{&kPrint, &kBrowse, &kInsert, &kChange, &kDelete,
                                               &kTabs,  &kSelect, &kQuery,  &kHelp,   &kClose};

class ArchiveWindow final : public ListWindow
{
public:
    ArchiveWindow(const ArchiveServices& services, Thread& thread, Request request, QWidget* caller)
        : ListWindow(services.windows, thread, QStringLiteral("BrowseARC"), request, caller,
                     QSize(353, 247), Sizing::Resizable, *noteManagers().archive),
          m_services(services)
    {
        setWindowTitle(QString::fromLatin1(kCaption));
        setFont(windowFont());
        setHelpKeyword(QStringLiteral("BrowseNotes"));
        buildControls();
        setProcedures();
        setUpQuery();
    }

    // The list once Arcnotes is open: its one order, by reminder date and topic.
    void setUpList()
    {
        ListView* list = ListWindow::setUpList(
            kBrowse, archiveColumns(), {{.key = ArcSnot, .typeAhead = 2, .scale = [] {
                                             return dateListScale(NoteRecord::ReminderDate, 1);
                                         }}});
        list->rows()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setTabChain(kTabOrder);
    }

    void showList()
    {
        setWindowIcon(programIcon());
        showOrder(0);
        if (list())
            list()->setFocus();
    }

private:
    // Procedure 1 is the archived-note form, 2 the archive report.
    void setProcedures()
    {
        const ArchiveServices services = m_services;
        setProcedure(1, [services](Thread& thread, Request request, QPointer<QWidget> caller) {
            return updateSNotes1(services, thread, request, caller);
        });
        if (m_services.printArchived)
            setProcedure(2, m_services.printArchived);
        setUpdateProcedure(1);
        setPrintProcedure(2);
    }

    // "&Find By" and "&Query" ask the archive's own query form, which opens on its last
    // conditions.
    void setUpQuery()
    {
        auto* query = new QueryForm(m_services.windows, QStringLiteral("Main"),
                                    &tableManager().errors(), this);
        query->setQuickMenu(iconFor(QStringLiteral("QkQBE.ico")),
                            iconFor(QStringLiteral("QkLoad.ico")));
        query->setStart(QueryStart::LastConditions);
        query->setHelpKeyword(QStringLiteral("Find By"));
        for (const ArchiveQueryField& field : archiveQueryFields()) {
            const bool added =
                query->addField(QLatin1String(field.expression), QLatin1String(field.title),
                                QLatin1String(field.picture));
            Q_ASSERT(added);
            (void)added;
        }
        query->attachTo(*this);
        connect(query, &QueryForm::applied, this, [this] {
            if (list())
                list()->setFocus();
        });
    }

    void buildControls()
    {
        m_print = addControl<QPushButton>(kPrint, iconFor);
        m_insert = addControl<QPushButton>(kInsert, iconFor);
        m_insert->setEnabled(false); // nothing enables it
        auto* change = addControl<QPushButton>(kChange, iconFor);
        change->setDefault(true);
        auto* remove = addControl<QPushButton>(kDelete, iconFor);
        auto* tabs = addControl<QTabBar>(kTabs);
        tabs->setExpanding(false);
        tabs->setDrawBase(false);
        const int tab = tabs->addTab(QStringLiteral("All Archived Records"));
        tabs->setTabToolTip(tab, QStringLiteral("Archived Records in Date Order"));
        qly::setHelpKeyword(tabs, QStringLiteral("Archived Records"));
        auto* select = addControl<QPushButton>(kSelect);
        select->hide();
        auto* query = addControl<QPushButton>(kQuery, iconFor);
        auto* help = addControl<QPushButton>(kHelp);
        help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
        helpFrom(help);
        closeWith(addControl<QPushButton>(kClose, iconFor), Response::Cancelled);
        setButtons({.insert = m_insert,
                    .change = change,
                    .remove = remove,
                    .print = m_print,
                    .select = select,
                    .query = query});
    }

    ArchiveServices m_services;
    QPushButton* m_print = nullptr;
    QPushButton* m_insert = nullptr;
};

} // namespace

QCoro::Task<Response> browseArchive(ArchiveServices services, Thread& thread, Request request,
                                    QPointer<QWidget> caller)
{
    RelationManager& archive = *noteManagers().archiveRelation;
    archive.open(thread);
    OwnedWindow<ArchiveWindow> window(new ArchiveWindow(services, thread, request, caller.data()));
    const bool usable = co_await archive.table().use(thread);
    if (!usable || !window) {
        archive.close(thread);
        co_return Response::Cancelled;
    }
    window->setUpList();
    window->start();
    window->showList();
    const Response response = co_await runWindow(window.get());
    archive.close(thread);
    co_return response;
}

namespace {

QCoro::Task<> archiveDetached(ArchiveServices services, Thread& thread)
{
    const Response response =
        co_await browseArchive(std::move(services), thread, Request::None, nullptr);
    (void)response; // nobody waits for the archive window
}

} // namespace

void startArchive(ArchiveServices services)
{
    startOnNewThread(QStringLiteral("BrowseARC"),
                     [services](Thread& thread) { return archiveDetached(services, thread); });
}

} // namespace qly
