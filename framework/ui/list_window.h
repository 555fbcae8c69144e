#pragma once
// A procedure window with a list over one keyed table: the main notes window and the archive
// window are configurations of it.
//
// The window is configured by its sort orders (a key, an order appended after it, a filter,
// the key component that type-ahead locates by, the thumb's scale), its buttons (insert,
// change, delete, print, select and query, any of which may be absent) and its numbered
// procedures, of which one is the update procedure (the form that adds, changes and deletes)
// and one the print procedure. It owns the views, the model and the list, and does what every
// such list does:
//
// - "&Change", "&Delete", "&Print" (and "&Select" in select mode) are enabled only while the
//   list has a row; a window opened with the view request adds, changes and deletes nothing and
//   its procedures call nothing.
// - Double-click and Enter press "&Change" ("&Select" in select mode), Insert and Delete press
//   their buttons; a right click highlights the row under the mouse and opens a menu of the
//   buttons. Each acts only while its button is enabled.
// - After the update procedure returns, the list is read again: around the saved record (or
//   where it would stand, when the form put it elsewhere), around a deleted row's neighbour, or
//   around the highlighted row when the form was cancelled. After printing, around the row.
// - When the window turns active again after the data file changed (another window, another
//   Thread, another process), the list is read again around the highlighted note, or where it
//   stood when it has gone. Whether anything changed is one look at the store's change mark, so
//   turning active costs nothing more while nothing has.
// - A read that fails is reported ("Record Retrieval Error"), one box at a time; a filter that
//   does not open is reported ("View Open Error") and the list then shows nothing.
// - Each order keeps a query of its own, joined to the order's filter with " AND ": the query
//   form's conditions as a tree, handed to the order's view as it is, or a filter text.
// - The menu may gain entries of the window's own before "&Query" (the query form's saved
//   queries): setQueryMenuEntries().
//
// A list procedure declares its window as a ListSetup (list_setup.h) and runs it:
//
//   QCoro::Task<Response> browseArchive(ArchiveServices services, Thread& thread,
//                                       Request request, QPointer<QWidget> caller)
//   {
//       OwnedWindow<ListWindow> window(
//           new ListWindow(services.windows, archiveSetup(services), thread, request, caller));
//       const Response response = co_await ListWindow::run(window.get());
//       co_return response;
//   }
//
// The window makes the setup's controls in tab order, gives the buttons their roles, the tabs
// their orders, and the query form its button; a window with steps of its own derives from
// ListWindow, finds its controls by name and overrides opened(), firstTab(), tabShown() and
// queryApplied().

#include "store/data_file.h"
#include "store/table.h"
#include "ui/list_setup.h"
#include "ui/procedure_window.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QPointer>
#include <vector>

class QAbstractButton;
class QMenu;
class QPushButton;
class QTabBar;

namespace qly {

class ListView;
class QueryForm;
class TableManager;

namespace expr {
class View;
}

class ListWindow : public ProcedureWindow
{
    Q_OBJECT

public:
    // Type-ahead holds at most this many characters.
    static constexpr int kSearchLimit = 39;

    // Makes the setup's controls (all but the list) and wires its buttons, tabs and query.
    ListWindow(const WindowServices& services, ListSetup setup, Thread& thread, Request request,
               QWidget* caller);
    ~ListWindow() override;

    // The framework's run of the window: opens the setup's table for the window's thread, makes
    // the list once the table is usable, opens the window, calls opened() and resolves with the
    // response once it closes; Cancelled when the table is not usable. The table is closed again.
    static QCoro::Task<Response> run(QPointer<ListWindow> window);

    const ListSetup& setup() const { return m_setup; }
    TableManager& tableManager() const { return *m_manager; }
    store::TableInstance& table() const;
    bool isSelecting() const { return request() == Request::Select; }

    const ListButtons& buttons() const { return m_buttons; }
    bool hasProcedure(int number) const;
    WindowProcedure procedure(int number) const;
    int updateProcedure() const { return m_setup.updateProcedure; }
    int printProcedure() const { return m_setup.printProcedure; }
    // Once the table is usable: the views of the orders, the model with the columns, and the
    // list control of the setup's list row. Returns the list. Once; run() calls it.
    ListView* setUpList();

    // The control named name that the setup made, or none.
    template <class Control> Control* control(const QString& name) const
    {
        return body()->findChild<Control*>(name);
    }
    QTabBar* tabs() const { return m_tabs; }
    QueryForm* queryForm() const { return m_query; }

    ListView* list() const { return m_list; }
    ListModel* model() const { return m_model.get(); }

    // Adds entries to the right-click menu each time it opens, after "&Print" and before the
    // separator and "&Query".
    using MenuEntries = std::function<void(QMenu& menu)>;
    void setQueryMenuEntries(MenuEntries entries) { m_queryMenuEntries = std::move(entries); }

    // ---- tabs, orders and queries ----
    // Shows tab index and reads its order from the top (tabShown() first); the tab bar takes
    // the tab's help keyword. A window without tabs shows the order.
    void showTab(int index);
    int order() const { return m_order; }
    // Reads the rows of order index from the top; the search text is cleared.
    void showOrder(int index);
    // The query in force for order index, joined to the order's filter from the next refill:
    // a filter text, or a tree (none: no query), which reaches the view without becoming text.
    void setQueryFilter(int index, const QString& filter);
    void setQueryTree(int index, std::optional<expr::Node> tree);
    // The query of order index as text (a tree written out).
    QString queryFilter(int index) const;
    // The current order's filter and query, each in parentheses, joined with " AND ": what the
    // list shows, as one text (empty when the order has neither).
    QString effectiveFilter() const;

    // ---- the list's place ----
    std::optional<store::Row> highlighted() const;
    // Reads the highlighted record into the thread's buffer; false when there is none or it
    // has gone (reported).
    bool fetchHighlighted();
    // Opens the view again for today (the day may have turned while a form was open) and reads
    // the rows around row, or from the top without one.
    void refillAround(const std::optional<store::Row>& row);
    // The same around the record a form saved: the stored row id when it is still in the
    // table, else where values would stand.
    void refillAroundSaved(const Record& values, qint64 id);
    // The day turned: the rows are read again for the new day (check marks, filters on today)
    // around the highlighted one, which keeps its line on the screen.
    void refillForToday();
    // The rows read again around the highlighted record (found by its row id, wherever its
    // values put it now), or where it stood when it has gone.
    void refillAroundHighlighted();

    // ---- type-ahead ----
    const QString& searchText() const { return m_search; }
    // Takes text (cut at kSearchLimit) as the search text and moves the list to it.
    void search(const QString& text);
    // The search text without moving the list.
    void setSearchText(const QString& text);

    // Enables the buttons by the rule of rows; called after every move.
    void updateButtons();
    // Clicks button when it is there and enabled.
    void pressIfEnabled(QAbstractButton* button);
    // Reports a failed read: "Record Retrieval Error", one box at a time.
    void reportReadFailure(const store::StoreError& error);

protected:
    // Once the window is up: the window's icon, the first tab and the focus in the list.
    virtual void opened();
    // The tab opened first.
    virtual int firstTab() const { return 0; }
    // Tab index is about to be shown; its order is read next.
    virtual void tabShown(int index) { (void)index; }
    // A query was applied to the current order: the list takes the focus.
    virtual void queryApplied();
    bool event(QEvent* event) override;
    // The search text changed by keys typed into the list.
    virtual void searchTextChanged(const QString& text) { (void)text; }
    // A refill's status: a failed read is reported, the buttons follow the rows.
    void run(const store::Status& status);

private:
    friend QCoro::Task<> reportListError(QPointer<ListWindow> window, int message,
                                         store::StoreError error);
    void addControls();
    void wireButtons();
    bool hasTypeAhead() const;
    void typed(const QString& text);
    void openContextMenu(QPoint at);
    // Opens the view in force; a filter that does not open is reported and reads nothing.
    void openView();
    // The data file's change mark now; nothing when it cannot be read.
    std::optional<store::DataFile::ChangeMark> changeMark() const;

    ListSetup m_setup;
    TableManager* m_manager;
    ListButtons m_buttons;
    QTabBar* m_tabs = nullptr;
    QueryForm* m_query = nullptr;
    std::vector<std::unique_ptr<expr::View>> m_views;
    // An order's query: a text or a tree, never both.
    struct OrderQuery
    {
        QString text = {};
        std::optional<expr::Node> tree = {};
    };
    std::vector<OrderQuery> m_queries; // by order
    std::unique_ptr<ListModel> m_model;
    ListView* m_list = nullptr;
    int m_order = 0;
    QString m_search;
    bool m_reporting = false;                            // a box about the list is showing
    std::optional<store::DataFile::ChangeMark> m_readAt; // when the view was last opened
    MenuEntries m_queryMenuEntries;
};

// Runs procedure number of window with request on the window's thread, modal to it, and
// resolves with its response: Cancelled when the window was opened with the view request, has
// no such procedure, or is gone.
QCoro::Task<Response> runListProcedure(QPointer<ListWindow> window, int number, Request request);

} // namespace qly
