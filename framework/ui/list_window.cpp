/*
 * Wires a list window's controls to its setup: buttons by role to the numbered procedures, tabs to
 * orders, and the context menu to the buttons. Each order has its own view, opened with the
 * order's fixed filter and the query set for it. The list is read again around the highlighted or
 * saved row after a procedure, and when the window is activated after the data file changed.
 * Coroutines hold the window by QPointer and check it after every await, since it may close
 * meanwhile. Reports go through reportListError, which lets only one message up at a time.
 */
#include "ui/list_window.h"

#include "core/clock.h"
#include "core/procedure.h"
#include "errors/builtin_messages.h"
#include "expr/view.h"
#include "tables/table_manager.h"
#include "ui/list_view.h"

#include <QMenu>
#include <QPushButton>
#include <QTabBar>

namespace qly {

namespace {

// A filter that does not open, as the table's messages tell it: its text and the number of its
// kind of fault, counting from 1.
store::StoreError filterError(const expr::Error& error)
{
    store::StoreError made;
    // The expression error's code is shifted by one to count from 1, and its position too: a fault
    // at position 0 reads "at character 1".
    made.code = static_cast<int>(error.code) + 1;
    made.text = QStringLiteral("%1 at character %2").arg(error.message).arg(error.position + 1);
    return made;
}

QCoro::Task<> callUpdate(QPointer<ListWindow> window, Request request);
QCoro::Task<> printHighlighted(QPointer<ListWindow> window);

} // namespace

QCoro::Task<> reportListError(QPointer<ListWindow> window, int message, store::StoreError error)
{
    // m_reporting keeps a second failure from raising another message while the first is still up;
    // it is skipped, not queued.
    if (!window || window->m_reporting)
        co_return;
    window->m_reporting = true;
    Thread& thread = window->thread();
    TableManager& table = window->tableManager();
    table.noteError(error);
    const Answer answer = co_await table.errors().raise(thread, message);
    (void)answer;
    // The window may have closed during the message; the flag is only reset on a window that still
    // exists.
    if (window)
        window->m_reporting = false;
}

store::TableInstance& ListWindow::table() const
{
    return m_manager->instance(thread());
}

void ListWindow::wireButtons()
{
    // Any request other than View lets the list add, change and delete.
    const bool updates = request() != Request::View;
    if (QPushButton* insert = m_buttons.insert) {
        // updateButtons never touches the insert button, so the state set here holds for the whole
        // run; a greyed button stays connected but cannot be clicked.
        if (!updates || m_setup.insert == InsertButton::Greyed)
            insert->setEnabled(false);
        connect(insert, &QPushButton::clicked, this,
                [this] { spawn(callUpdate(QPointer<ListWindow>(this), Request::Insert)); });
    }
    if (QPushButton* change = m_buttons.change)
        connect(change, &QPushButton::clicked, this,
                [this] { spawn(callUpdate(QPointer<ListWindow>(this), Request::Change)); });
    if (QPushButton* remove = m_buttons.remove)
        connect(remove, &QPushButton::clicked, this,
                [this] { spawn(callUpdate(QPointer<ListWindow>(this), Request::Delete)); });
    if (QPushButton* print = m_buttons.print)
        connect(print, &QPushButton::clicked, this,
                [this] { spawn(printHighlighted(QPointer<ListWindow>(this))); });
    if (QPushButton* select = m_buttons.select) {
        select->hide(); // pressed by the list, never by the user
        connect(select, &QPushButton::clicked, this, [this] {
            if (fetchHighlighted())
                finish(Response::Completed);
        });
    }
    // Select mode makes the hidden select button the default, otherwise change.
    QPushButton* byDefault = isSelecting() ? m_buttons.select : m_buttons.change;
    if (byDefault)
        byDefault->setDefault(true);
    // The first enabled states follow whether a row is highlighted.
    updateButtons();
}

bool ListWindow::hasProcedure(int number) const
{
    const auto found = m_setup.procedures.find(number);
    // A number mapped to an empty function counts as no procedure.
    return found != m_setup.procedures.end() && found->second;
}

WindowProcedure ListWindow::procedure(int number) const
{
    const auto found = m_setup.procedures.find(number);
    return found != m_setup.procedures.end() ? found->second : WindowProcedure();
}

// ---- tabs, orders and queries ----

void ListWindow::showTab(int index)
{
    // The help keyword is set only for an index inside the setup's tabs; the order is shown
    // regardless, as showOrder clamps.
    if (m_tabs && index >= 0 && index < static_cast<int>(m_setup.tabs.size()))
        qly::setHelpKeyword(m_tabs, QString::fromLatin1(m_setup.tabs[size_t(index)].helpKeyword));
    tabShown(index);
    showOrder(index);
}

void ListWindow::openView()
{
    // m_views, the setup's orders and m_queries are all indexed by order, so m_order must be valid
    // for each.
    const size_t index = static_cast<size_t>(m_order);
    expr::View& view = *m_views[index];
    view.setFilters({m_setup.orders[index].filter, m_queries[index].text});
    view.setFilterTree(m_queries[index].tree);
    // The change mark is taken as the view opens; event() compares against it to tell whether the
    // file changed since this read.
    m_readAt = changeMark();
    // A filter that fails to open is reported without waiting; the caller still fills the list.
    if (const std::optional<expr::Error> error = view.open(clock().todayCount()))
        spawn(reportListError(QPointer<ListWindow>(this), msg::ViewOpenError, filterError(*error)));
}

void ListWindow::showOrder(int index)
{
    if (!m_model || m_setup.orders.empty())
        return;
    // Out-of-range tabs fall on the nearest order: 5 with three orders shows order 2, -1 shows
    // order 0.
    m_order = std::clamp(index, 0, static_cast<int>(m_setup.orders.size()) - 1);
    // Type-ahead text belongs to one order and starts again on each switch.
    setSearchText({});
    const ListOrder& order = m_setup.orders[size_t(m_order)];
    m_model->setView(*m_views[size_t(m_order)]);
    // Without a scale the model gets none.
    m_model->setScale(order.scale ? order.scale() : nullptr);
    openView();
    run(m_model->fillFromTop());
}

void ListWindow::setQueryFilter(int index, const QString& filter)
{
    if (index >= 0 && index < static_cast<int>(m_queries.size()))
        m_queries[size_t(index)] = {.text = filter};
}

void ListWindow::setQueryTree(int index, std::optional<expr::Node> tree)
{
    if (index >= 0 && index < static_cast<int>(m_queries.size()))
        m_queries[size_t(index)] = {.tree = std::move(tree)};
}

QString ListWindow::queryFilter(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_queries.size()))
        return {};
    const OrderQuery& query = m_queries[size_t(index)];
    // A tree wins and is shown as its formatted expression.
    return query.tree ? expr::formatExpression(*query.tree) : query.text;
}

QString ListWindow::effectiveFilter() const
{
    // With no valid order there is no filter to report.
    if (m_order < 0 || m_order >= static_cast<int>(m_setup.orders.size()) ||
        m_order >= static_cast<int>(m_queries.size()))
        return {};
    return expr::View::joinFilters({m_setup.orders[size_t(m_order)].filter, queryFilter(m_order)});
}

// ---- the list's place ----

std::optional<store::Row> ListWindow::highlighted() const
{
    const store::Row* row = m_model ? m_model->currentEntry() : nullptr;
    // A copy, so it survives the model reading other rows.
    return row ? std::optional<store::Row>(*row) : std::nullopt;
}

bool ListWindow::fetchHighlighted()
{
    const std::optional<store::Row> row = highlighted();
    if (!row)
        return false;
    // The row is read into the table's record by id, so the procedures act on current values
    // rather than the list's copy.
    const store::Status fetched = table().fetchRow(row->id);
    if (!fetched.ok()) {
        reportReadFailure(fetched.error());
        return false;
    }
    return true;
}

void ListWindow::refillAround(const std::optional<store::Row>& row)
{
    if (!m_model)
        return;
    openView();
    // With no row to return to, the list starts from its top.
    run(row ? m_model->fillAround(*row) : m_model->fillFromTop());
}

void ListWindow::refillAroundSaved(const Record& values, qint64 id)
{
    if (!m_model)
        return;
    openView();
    // Id 0 means nothing was stored in this table; only a missing row falls through to placing by
    // values, while other failures are reported.
    if (id > 0) {
        const store::Status status = m_model->fillAroundRowId(id);
        if (status.code() != store::RecordNotAvailable) {
            run(status);
            return;
        }
    }
    // Not in the table (archived on OK): where it would have stood.
    run(m_model->fillAround(store::Row{0, values}));
}

void ListWindow::refillForToday()
{
    refillAround(highlighted());
    // Rows read again with the same values are not repainted by themselves; their check marks
    // follow the day.
    if (m_model)
        m_model->announceEveryRow();
}

void ListWindow::refillAroundHighlighted()
{
    const std::optional<store::Row> row = highlighted();
    // Nothing highlighted: the list is read from its top.
    if (!m_model || !row) {
        refillAround(std::nullopt);
        return;
    }
    openView();
    store::Status status = m_model->fillAroundRowId(row->id);
    // The row is placed by id first; if it has gone, its old values place the list where it stood.
    if (status.code() == store::RecordNotAvailable)
        status = m_model->fillAround(*row); // gone: where it stood
    run(status);
}

std::optional<store::DataFile::ChangeMark> ListWindow::changeMark() const
{
    store::DataFile* file = table().file();
    // No file or no mark gives nullopt, and then activation never triggers a read.
    if (!file)
        return std::nullopt;
    const store::Result<store::DataFile::ChangeMark> mark = file->changeMark();
    return mark ? std::optional(mark.value()) : std::nullopt;
}

bool ListWindow::event(QEvent* event)
{
    // Activation re-reads only when a mark is at hand and differs from the one taken at the last
    // open.
    if (event->type() == QEvent::WindowActivate && m_model && isRunning()) {
        const std::optional<store::DataFile::ChangeMark> now = changeMark();
        if (now && now != m_readAt)
            refillAroundHighlighted();
    }
    return ProcedureWindow::event(event);
}

void ListWindow::run(const store::Status& status)
{
    if (!status.ok())
        reportReadFailure(status.error());
    // Every move may change the highlighted row, so the buttons follow each one, failed or not.
    updateButtons();
}

void ListWindow::reportReadFailure(const store::StoreError& error)
{
    spawn(reportListError(QPointer<ListWindow>(this), msg::RecordRetrievalError, error));
}

// ---- type-ahead ----

bool ListWindow::hasTypeAhead() const
{
    return m_order >= 0 && m_order < static_cast<int>(m_setup.orders.size()) &&
           m_setup.orders[size_t(m_order)].typeAhead >= 0;
}

void ListWindow::setSearchText(const QString& text)
{
    // Longer text is cut to kSearchLimit characters.
    m_search = text.left(kSearchLimit);
}

void ListWindow::search(const QString& text)
{
    setSearchText(text);
    if (!m_model || !hasTypeAhead())
        return;
    const ListOrder& order = m_setup.orders[size_t(m_order)];
    const store::TableDef& def = table().def();
    // at() throws if the order names a key the table does not have.
    const store::KeyDef& key = def.keys.at(static_cast<size_t>(order.key));
    // A type-ahead component past the key's end leaves typed text without effect.
    if (order.typeAhead >= static_cast<int>(key.components.size()))
        return;
    // The components before the one typed are the highlighted row's: the filter pins them.
    KeyValues values{Record(*def.layout), order.typeAhead + 1};
    if (const store::Row* row = m_model->currentEntry())
        values.values = row->record;
    values.values.setText(key.components[size_t(order.typeAhead)], m_search);
    run(m_model->locate(values));
}

void ListWindow::typed(const QString& text)
{
    if (!hasTypeAhead())
        return;
    QString next = m_search;
    // Backspace on empty text leaves it empty.
    if (text == QLatin1String("\b"))
        next.chop(1);
    else
        next += text;
    search(next);
    // The signal carries the text as cut, not as typed.
    searchTextChanged(m_search);
}

// ---- buttons ----

void ListWindow::updateButtons()
{
    // Insert is left out here: its state is fixed in wireButtons.
    const bool rows = m_model && m_model->currentRow() >= 0;
    const bool updates = request() != Request::View;
    if (m_buttons.change)
        m_buttons.change->setEnabled(rows && updates);
    if (m_buttons.remove)
        m_buttons.remove->setEnabled(rows && updates);
    if (m_buttons.print)
        m_buttons.print->setEnabled(rows);
    if (m_buttons.select)
        m_buttons.select->setEnabled(rows && isSelecting());
}

void ListWindow::pressIfEnabled(QAbstractButton* button)
{
    // Refreshed first so a button left enabled from an earlier row is not clicked.
    updateButtons();
    if (button && button->isEnabled())
        button->click();
}

void ListWindow::openContextMenu(QPoint at)
{
    updateButtons();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("?LISTMENU"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto item = [this, menu](const char* name, const char* text, QPushButton* pressed) {
        if (!pressed)
            return;
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        // Items take the buttons' states as the menu opens; pressIfEnabled checks again when one
        // is chosen.
        action->setEnabled(pressed->isEnabled());
        connect(action, &QAction::triggered, this, [this, pressed] { pressIfEnabled(pressed); });
    };
    item("?MENUINSERT", "&Insert", m_buttons.insert);
    item("?MENUCHANGE", "&Change", m_buttons.change);
    item("?MENUDELETE", "&Delete", m_buttons.remove);
    item("?MENUPRINT", "&Print", m_buttons.print);
    // The setup's query entries go between Print and the Query item.
    if (m_queryMenuEntries)
        m_queryMenuEntries(*menu);
    if (m_buttons.query) {
        menu->addSeparator();
        item("?MENUQUERY", "&Query", m_buttons.query);
    }
    if (isSelecting())
        item("?MENUSELECT", "&Select", m_buttons.select);
    menu->popup(at);
}

// ---- procedures ----

QCoro::Task<Response> runListProcedure(QPointer<ListWindow> window, int number, Request request)
{
    // A View window runs no procedure and answers Cancelled, as does a missing procedure number.
    if (!window || window->request() == Request::View || !window->hasProcedure(number))
        co_return Response::Cancelled;
    // A copy: the window may go while the procedure runs.
    const WindowProcedure procedure = window->procedure(number);
    Thread& thread = window->thread();
    const Response response = co_await procedure(thread, request, QPointer<QWidget>(window.data()));
    co_return response;
}

namespace {

// The update procedure with request on the highlighted row (insert: on a freshly primed
// record), then the list read again where the form leaves it.
QCoro::Task<> callUpdate(QPointer<ListWindow> window, Request request)
{
    if (!window || !window->hasProcedure(window->updateProcedure()))
        co_return;
    const std::optional<store::Row> before = window->highlighted();
    // Kept to tell whether an insert stored a record in this table.
    const qint64 idBefore = window->table().currentRow();
    if (request == Request::Insert) {
        // Priming can wait, so the window is checked again afterwards.
        const bool primed = co_await window->tableManager().primeRecord(window->thread());
        if (!primed || !window)
            co_return;
    } else if (!window->fetchHighlighted()) {
        co_return;
    }
    const Response response = co_await runListProcedure(window, window->updateProcedure(), request);
    if (!window)
        co_return;
    // Only a completed insert or change places the list on the saved record; a delete or a
    // cancelled form returns to the row highlighted before.
    if (response == Response::Completed && request != Request::Delete) {
        // An insert that stored nothing here (the form moved the record elsewhere) leaves the
        // table on the record it was on before: not the saved one.
        store::TableInstance& table = window->table();
        // With idBefore 12 and the table still on 12 after an insert, saved is 0 and the list is
        // placed by the buffer's values.
        const qint64 saved =
            request == Request::Insert && table.currentRow() == idBefore ? 0 : table.currentRow();
        window->refillAroundSaved(table.buffer(), saved);
    } else {
        window->refillAround(before); // a deleted row's neighbour takes its place
    }
    if (window->list())
        window->list()->setFocus();
}

// The print procedure with the process request on the highlighted row.
QCoro::Task<> printHighlighted(QPointer<ListWindow> window)
{
    // The highlighted row is read first; without one, or on a failed read, nothing is printed.
    if (!window || !window->fetchHighlighted())
        co_return;
    const std::optional<store::Row> before = window->highlighted();
    const Response response =
        co_await runListProcedure(window, window->printProcedure(), Request::Process);
    (void)response;
    if (window)
        window->refillAround(before);
}

} // namespace

} // namespace qly
