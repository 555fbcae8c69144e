/*
 * Sets up the archive list window: four columns, one tab, one sort order, a control layout, query
 * fields and the procedures behind Change, Delete and Print, all gathered into a ListSetup.
 * browseArchive() builds a ListWindow from that setup on the given thread and awaits its response.
 * startArchive() runs one on a new thread and discards the result.
 */
#include "windows/archive/browse_arc.h"

#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "resources/icons.h"
#include "tables/table_manager.h"
#include "ui/date_text.h"
#include "ui/list_scale.h"

#include <QDate>

namespace qly {

// Builds four columns: the two dates through shortDateText, sized by widestShortDate(), then topic
// and memo, each indented by 1.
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
    // The note date is centred in its cell while its header stays left-aligned like the others.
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
    // Passes memoLine itself as the text function. At width 1020 this column is far wider than the
    // list, which is why the setup scrolls sideways.
    columns.push_back({.header = QStringLiteral("MAINMEMO"),
                       .width = 1020,
                       .alignment = left,
                       .headerAlignment = left,
                       .text = memoLine,
                       .indent = 1});
    return columns;
}

namespace {

// The controls, in tab order; the list follows "&Print One Note". Two rows of buttons below
// the tab sheet.
// clang-format off
const ListControlRow kLayout[] = {
    {ListControlKind::Button, {{40, 211, 65, 30}, {.name = "?PRINT", .text = "&Print One Note", .toolTip = "Print highlighted note", .helpKeyword = "Print One Note"}, "printer.ico"}, ListRole::Print},
    {ListControlKind::List, {{4, 18, 345, 155}, {.name = "?BROWSE:1", .statusText = "Browsing Records"}}},
    {ListControlKind::Button, {{40, 177, 65, 30}, {.name = "?INSERT:3", .text = "&Add New Note"}, "insert3.ico"}, ListRole::Insert},
    {ListControlKind::Button, {{109, 177, 65, 30}, {.name = "?CHANGE:3", .text = "&Change", .helpKeyword = "Change"}, "chg4.ico"}, ListRole::Change},
    {ListControlKind::Button, {{178, 177, 65, 30}, {.name = "?DELETE:3", .text = "&Delete", .helpKeyword = "Delete"}, "delete4.ico"}, ListRole::Delete},
    {ListControlKind::Tabs, {{4, 4, 345, 14}, {.name = "?CURRENTTAB"}}},
    // Never shown: the window is never opened to pick a record.
    {ListControlKind::Button, {{4, 4, 40, 12}, {.name = "?SELECT:2", .text = "&Select"}}, ListRole::Select},
    {ListControlKind::Button, {{109, 211, 65, 30}, {.name = "?QUERY", .text = "&Find By"}, "findit.ico"}, ListRole::Query},
    {ListControlKind::Button, {{178, 211, 65, 30}, {.name = "?HELP", .text = "Help"}}, ListRole::Help},
    {ListControlKind::Button, {{247, 177, 65, 30}, {.name = "?CLOSE", .text = "Close", .toolTip = "Closes archive and returns to main program.", .helpKeyword = "Close Archive"}, "close.ico"}, ListRole::Close},
};
// clang-format on

const ListTab kTabs[] = {
    {"All Archived Records", "Archived Records in Date Order", "Archived Records"},
};

// In the order the query form offers them.
const QueryFieldRow kQueryFields[] = {
    {"Topic", "UPPER(arc:TOPIC)", "@s20"},
    {"Note Date", "UPPER(arc:NOTEDATE)", "@D17"},
    {"Reminder Date", "UPPER(arc:REMINDERDATE)", "@D17"},
    {"Memo", "UPPER(arc:MAINMEMO)", "@s40"},
};

// Procedure 1 is the archived-note form, 2 the archive report. "&Find By" asks the archive's
// own query form, which opens on its last conditions. Nothing adds to the archive here.
ListSetup archiveSetup(const ArchiveServices& services)
{
    ListSetup setup;
    setup.procedure = QStringLiteral("BrowseARC");
    setup.caption = QStringLiteral("Quillary  ARCHIVE FILE");
    setup.helpKeyword = QStringLiteral("BrowseNotes");
    setup.design = QSize(353, 247);
    // The list reads through the archive relation of the shared noteManagers().
    setup.relation = noteManagers().archiveRelation;
    setup.controls = kLayout;
    setup.tabs = kTabs;
    setup.columns = archiveColumns();
    // One order, by reminder date and topic.
    setup.orders = {{.key = ArcSnot, .typeAhead = 2, .scale = [] {
                         return dateListScale(NoteRecord::ReminderDate, 1);
                     }}};
    // Procedure 1, the archived-note form, copies the archive services into the lambda and runs
    // updateSNotes1() on the list's thread.
    setup.procedures[1] = [services](Thread& thread, Request request, QPointer<QWidget> caller) {
        return updateSNotes1(services, thread, request, caller);
    };
    // When no archive report is given, slot 2 stays empty.
    if (services.printArchived)
        setup.procedures[2] = services.printArchived;
    // These numbers index setup.procedures: Change and Delete go to slot 1, Print to slot 2.
    setup.updateProcedure = 1;
    setup.printProcedure = 2;
    // The saved queries are shared with the main window through family "Main". The form opens on
    // this window's last conditions and offers only the fields in kQueryFields.
    setup.query = ListQuery{.family = QStringLiteral("Main"),
                            .start = QueryStart::LastConditions,
                            .helpKeyword = QStringLiteral("Find By"),
                            .menuIcon = QStringLiteral("QkQBE.ico"),
                            .itemIcon = QStringLiteral("QkLoad.ico"),
                            .fields = kQueryFields};
    setup.icons = iconFor;
    setup.windowIcon = programIcon;
    // "&Add New Note" is shown greyed.
    setup.insert = InsertButton::Greyed;
    setup.scrollsSideways = true;
    return setup;
}

} // namespace

// The caller is held as a QPointer, so data() gives null if that widget is already gone.
QCoro::Task<Response> browseArchive(ArchiveServices services, Thread& thread, Request request,
                                    QPointer<QWidget> caller)
{
    // OwnedWindow owns the list window while ListWindow::run() is awaited.
    OwnedWindow<ListWindow> window(
        new ListWindow(services.windows, archiveSetup(services), thread, request, caller.data()));
    const Response response = co_await ListWindow::run(window.get());
    co_return response;
}

namespace {

QCoro::Task<> archiveDetached(ArchiveServices services, Thread& thread)
{
    // Detached run: no request and no caller, and the response is dropped.
    const Response response =
        co_await browseArchive(std::move(services), thread, Request::None, nullptr);
    (void)response; // nobody waits for the archive window
}

} // namespace

void startArchive(ArchiveServices services)
{
    // The new thread is named "BrowseARC", the same name as setup.procedure.
    startOnNewThread(QStringLiteral("BrowseARC"),
                     [services](Thread& thread) { return archiveDetached(services, thread); });
}

} // namespace qly
