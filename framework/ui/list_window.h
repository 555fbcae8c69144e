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
// - Each order keeps a query filter of its own, joined to the order's filter with " AND ".
// - The menu may gain entries of the window's own before "&Query" (the query form's saved
//   queries): setQueryMenuEntries().
//
//   QCoro::Task<Response> browseArchive(WindowServices services, Thread& thread, ...)
//   {
//       relation.open(thread);
//       OwnedWindow<ArchiveWindow> window(new ArchiveWindow(services, thread, request, caller));
//       const bool usable = co_await relation.table().use(thread);
//       if (usable && window) {
//           window->setUpList(kBrowse, archiveColumns(), {{.key = ArcSnot, .typeAhead = 0}});
//           window->start();
//           window->showOrder(0);
//           co_await runWindow(window.get());
//       }
//       relation.close(thread);
//       ...
//   }
//
// where ArchiveWindow's constructor makes its controls and calls setButtons() and
// setProcedure() for its form (1, the update procedure) and its report (2, the print one).

#include "store/data_file.h"
#include "store/table.h"
#include "ui/list_model.h"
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

namespace qly {

class ListView;
class TableManager;

namespace expr {
class View;
}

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

// The list's buttons; any may be absent.
struct ListButtons
{
    QPushButton* insert = nullptr;
    QPushButton* change = nullptr;
    QPushButton* remove = nullptr; // "&Delete"
    QPushButton* print = nullptr;
    QPushButton* select = nullptr; // pressed by double-click in select mode
    QPushButton* query = nullptr;
};

class ListWindow : public ProcedureWindow
{
    Q_OBJECT

public:
    // Type-ahead holds at most this many characters.
    static constexpr int kSearchLimit = 39;

    // table: the table the list is over, read through its manager on this window's thread.
    ListWindow(const WindowServices& services, Thread& thread, QString procedure, Request request,
               QWidget* caller, QSize design, Sizing sizing, TableManager& table);
    ~ListWindow() override;

    TableManager& tableManager() const { return *m_manager; }
    store::TableInstance& table() const;
    bool isSelecting() const { return request() == Request::Select; }

    // ---- configuration ----
    void setButtons(const ListButtons& buttons);
    const ListButtons& buttons() const { return m_buttons; }
    // Procedure number; it is run with a request by runListProcedure().
    void setProcedure(int number, WindowProcedure procedure);
    bool hasProcedure(int number) const;
    WindowProcedure procedure(int number) const;
    void setUpdateProcedure(int number) { m_updateProcedure = number; }
    void setPrintProcedure(int number) { m_printProcedure = number; }
    int updateProcedure() const { return m_updateProcedure; }
    int printProcedure() const { return m_printProcedure; }
    // Once the table is usable: the views of orders, the model with columns, and the list
    // control of row (its name and design rectangle). Returns the list.
    ListView* setUpList(const ControlRow& row, std::vector<ListColumn> columns,
                        std::vector<ListOrder> orders);

    ListView* list() const { return m_list; }
    ListModel* model() const { return m_model.get(); }

    // Adds entries to the right-click menu each time it opens, after "&Print" and before the
    // separator and "&Query".
    using MenuEntries = std::function<void(QMenu& menu)>;
    void setQueryMenuEntries(MenuEntries entries) { m_queryMenuEntries = std::move(entries); }

    // ---- orders and queries ----
    int order() const { return m_order; }
    // Reads the rows of order index from the top; the search text is cleared.
    void showOrder(int index);
    // The query in force for order index, joined to the order's filter from the next refill.
    void setQueryFilter(int index, const QString& filter);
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
    bool event(QEvent* event) override;
    // The search text changed by keys typed into the list.
    virtual void searchTextChanged(const QString& text) { (void)text; }
    // A refill's status: a failed read is reported, the buttons follow the rows.
    void run(const store::Status& status);

private:
    friend QCoro::Task<> reportListError(QPointer<ListWindow> window, int message,
                                         store::StoreError error);
    bool hasTypeAhead() const;
    void typed(const QString& text);
    void openContextMenu(QPoint at);
    // Opens the view in force; a filter that does not open is reported and reads nothing.
    void openView();
    // The data file's change mark now; nothing when it cannot be read.
    std::optional<store::DataFile::ChangeMark> changeMark() const;

    TableManager* m_manager;
    ListButtons m_buttons;
    std::map<int, WindowProcedure> m_procedures;
    int m_updateProcedure = 0;
    int m_printProcedure = 0;
    std::vector<ListOrder> m_orders;
    std::vector<std::unique_ptr<expr::View>> m_views;
    std::vector<QString> m_queries; // by order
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
