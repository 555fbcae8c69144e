#pragma once
// What a list procedure tells the framework about itself: its controls as rows in tab order, the
// buttons among them by the part they play, its tabs and the orders behind them, its columns, the
// procedures its buttons and menu start, and its query form. The list window (list_window.h)
// makes, wires and runs the window from it; the procedure file declares the tables and keeps only
// the steps that are its own.
//
//   const ListControlRow kLayout[] = {
//       {ListControlKind::Button, {{40, 211, 65, 30}, {.name = "?PRINT", ...}}, ListRole::Print},
//       {ListControlKind::List, {{4, 18, 345, 155}, {.name = "?BROWSE:1"}}},
//       {ListControlKind::Button, {{109, 177, 65, 30}, {.name = "?CHANGE:3", ...}},
//        ListRole::Change}, ...};
//
// The setup is plain data: it never reads a table or makes a window itself.

#include "ui/controls.h"
#include "ui/list_model.h"
#include "ui/query_form.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QPointer>
#include <QSize>
#include <span>
#include <vector>

class QIcon;
class QPushButton;

namespace qly {

class RelationManager;
class Thread;

// A window run on the caller's thread with a request while the caller waits.
using WindowProcedure = std::function<QCoro::Task<Response>(Thread&, Request, QPointer<QWidget>)>;

// One order the list reads in.
struct ListOrder
{
    int key = 0;
    QString appendedOrder = {}; // "-sno:notedate"; empty for none
    QString filter = {};        // empty for none
    // The key component (counting from 0) that typed text locates by; the components before
    // it are the highlighted row's (the filter pins them). -1: typed text is ignored.
    int typeAhead = -1;
    std::function<std::unique_ptr<ListScale>()> scale = {}; // none: the thumb stays at the top
};

// How a control of a list window's layout is made.
enum class ListControlKind
{
    Prompt, // a label
    Entry,  // a one-line entry field
    Button,
    Tabs, // the tab bar: one tab for each of the setup's tabs
    List  // the list itself, made once the table is usable
};

// The part a button plays in the list window.
enum class ListRole
{
    None,   // the window's own: it wires the button itself
    Insert, // the update procedure with the insert request
    Change, // ... with the change request, on the highlighted row
    Delete, // ... with the delete request
    Print,  // the print procedure with the process request, on the highlighted row
    Select, // never shown: in select mode the list presses it and the window ends Completed
    Query,  // the query form
    Help,   // help at the focused control, as F1
    Close   // closes the window, Cancelled
};

struct ListControlRow
{
    ListControlKind kind;
    ControlRow row;
    ListRole role = ListRole::None;
};

// The list's buttons by role; any may be absent.
struct ListButtons
{
    QPushButton* insert = nullptr;
    QPushButton* change = nullptr;
    QPushButton* remove = nullptr; // "&Delete"
    QPushButton* print = nullptr;
    QPushButton* select = nullptr;
    QPushButton* query = nullptr;
};

// One tab of the tab bar; the tab at index i shows the order at index i.
struct ListTab
{
    const char* caption;
    const char* toolTip;
    const char* helpKeyword; // the tab bar's help keyword while the tab is current
};

// One field the query form offers.
struct QueryFieldRow
{
    const char* title;
    const char* expression; // "UPPER(sno:TOPIC)"
    const char* picture;    // "@s60"
};

struct ListQuery
{
    QString family = {}; // the saved queries are one set across windows of the same family
    QueryStart start = QueryStart::Empty;
    QString helpKeyword = {};
    // The quick menu's icon files (the submenu's, its items'); empty: no quick menu.
    QString menuIcon = {};
    QString itemIcon = {};
    std::span<const QueryFieldRow> fields = {};
};

enum class InsertButton
{
    Enabled,
    Greyed // always: neither the button nor the Insert key adds anything
};

struct ListSetup
{
    QString procedure;   // its name and settings section
    QString caption;     // the window's title
    QString helpKeyword; // the window's help keyword
    QSize design;        // the window's size in dialog units, its smallest size
    Sizing sizing = Sizing::Resizable;
    RelationManager* relation = nullptr;           // the table the list is over: opened for the run
    std::span<const ListControlRow> controls = {}; // in tab order
    std::span<const ListTab> tabs = {};
    std::vector<ListColumn> columns = {};
    std::vector<ListOrder> orders = {};
    // Numbered procedures; one is the update procedure (the form that adds, changes and
    // deletes), one the print procedure.
    std::map<int, WindowProcedure> procedures = {};
    int updateProcedure = 0;
    int printProcedure = 0;
    std::optional<ListQuery> query = {};
    IconSource icons = nullptr;      // the buttons' icons; none: no icons
    QIcon (*windowIcon)() = nullptr; // set once the window is up
    InsertButton insert = InsertButton::Enabled;
    bool scrollsSideways = false; // the list scrolls sideways when its columns are wider
};

// The query form of a setup's query, made a child of parent; errors raise "Unsupported QBE
// Column".
QueryForm* makeQueryForm(const WindowServices& services, const ListQuery& query, IconSource icons,
                         ErrorManager& errors, QObject* parent);

} // namespace qly
