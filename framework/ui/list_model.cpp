/*
 * Keeps a window of rows from a view: the page on screen plus a margin either side, read in slices
 * bounded by a record count and a deadline. m_top is the row on the screen's first line and
 * m_current the highlighted one; m_start and m_end say whether the held rows reach an end of the
 * view, and the walked rows say where a stopped read goes on. Every move goes through moveTo(),
 * which reads what it needs before changing anything, then trims and extends m_rows with the
 * model's row signals. A zero-interval timer repeats searchStep() while an open side that was
 * stopped mid-walk lies within a margin of the screen; refills replace all rows around a row or an
 * edge.
 */
#include "ui/list_model.h"

#include <algorithm>
#include <QScopedValueRollback>

namespace qly {

using store::Direction;
using store::Row;
using store::Status;

namespace {

// The slice time new models start with; zero means no deadline, since readSlice() only sets one
// when the time is positive.
std::chrono::milliseconds& defaultSlice()
{
    static std::chrono::milliseconds time{0};
    return time;
}

} // namespace

ListModel::ListModel(expr::View& view, std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_view(&view), m_columns(std::move(columns)),
      m_sliceTime(defaultSlice()), m_searchTimer(new QTimer(this))
{
    // Each step of a search is one timer event: between them the window repaints and takes keys.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, &ListModel::searchStep);
}

ListModel::~ListModel() = default;

// Null for any row outside the held rows, including -1 when nothing is current.
const Row* ListModel::entry(int row) const
{
    if (row < 0 || row >= size())
        return nullptr;
    return &m_rows[static_cast<size_t>(row)];
}

const Row* ListModel::currentEntry() const
{
    return entry(m_current);
}

int ListModel::rowOnLine(int line) const
{
    const int row = m_top + line;
    return line >= 0 && line < m_pageSize && row < size() ? row : -1;
}

// At a reached start with row 0 on top the thumb sits at 0, and at a reached end with the last
// page shown at 1; in between the scale places the top row between the first and last bound
// records, and without a scale or a bound it stays at 0.
double ListModel::thumbFraction() const
{
    if (m_rows.empty() || (m_start == Edge::Reached && m_top == 0))
        return 0;
    if (m_end == Edge::Reached && m_top + m_pageSize >= size())
        return 1;
    if (!m_scale || !m_first || !m_last)
        return 0;
    return m_scale->fraction(m_rows[static_cast<size_t>(m_top)].record, m_first->record,
                             m_last->record);
}

// True only when both ends are reached and every row fits on one page.
bool ListModel::everyRowShown() const
{
    return m_start == Edge::Reached && m_end == Edge::Reached && m_top == 0 && size() <= m_pageSize;
}

int ListModel::indexOfId(qint64 id) const
{
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [id](const Row& row) { return row.id == id; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

Status ListModel::setPageSize(int rows)
{
    // A size below one is taken as one; the move keeps top and current, and moveTo() reads or
    // trims rows to suit the new size.
    m_pageSize = std::max(1, rows);
    beginMove();
    const Status moved = moveTo(m_top, m_current, Highlight::Stays);
    updateSearch();
    return moved;
}

// ---- searching ----

void ListModel::setDefaultSlice(std::chrono::milliseconds time)
{
    defaultSlice() = time;
}

void ListModel::setSlice(std::chrono::milliseconds time, qint64 records)
{
    m_sliceTime = time;
    m_sliceRecords = records;
}

// Each move restarts the deadline clock and clears a stop, so a search halted by stopSearch() or a
// failed step can go on after the next move.
void ListModel::beginMove()
{
    m_moveBegan = std::chrono::steady_clock::now();
    m_stopped = false;
}

store::Result<store::Slice> ListModel::readSlice(const Row* from, Direction direction,
                                                 int count) const
{
    // The deadline counts from the move's start, so every read of one move shares one time budget.
    store::WalkLimit limit{.records = m_sliceRecords};
    if (m_sliceTime.count() > 0)
        limit.deadline = m_moveBegan + m_sliceTime;
    return m_view->slice(from, direction, count, limit);
}

// A read stopped by its limit leaves the edge open and records where it stopped; a complete read
// with fewer rows than wanted has met the end, so wanting 12 and getting 7 gives Reached.
ListModel::Reach ListModel::reachOf(const store::Slice& slice, int wanted)
{
    if (slice.stoppedAt)
        return {Edge::Open, slice.stoppedAt};
    return {static_cast<int>(slice.rows.size()) < wanted ? Edge::Reached : Edge::Open};
}

// With no rows held, any walked row means a stopped read to go on with; otherwise more is wanted
// only on a side that is open, was stopped mid-walk and lies within a margin of the screen.
bool ListModel::wantsMore() const
{
    if (m_rows.empty())
        return m_endWalked.has_value() || m_startWalked.has_value();
    const bool below = m_end == Edge::Open && m_endWalked && m_top + m_pageSize + margin() > size();
    const bool above = m_start == Edge::Open && m_startWalked && m_top < margin();
    return below || above;
}

void ListModel::updateSearch()
{
    const bool searching = !m_stopped && wantsMore();
    if (searching)
        m_searchTimer->start();
    else
        m_searchTimer->stop();
    // searchingChanged is emitted only when the state flips.
    if (searching != m_searching) {
        m_searching = searching;
        Q_EMIT searchingChanged(searching);
    }
}

// A move that did nothing still restarts or stops the search, and reports success.
Status ListModel::stayed()
{
    updateSearch();
    return {};
}

void ListModel::stopSearch()
{
    m_stopped = true;
    updateSearch();
}

// Reruns moveTo() on the same top and current, so its reads go on from the walked rows; each step
// gets a fresh deadline.
void ListModel::searchStep()
{
    m_moveBegan = std::chrono::steady_clock::now();
    const Status moved = move(m_top, m_current, Highlight::Stays);
    // A failed read stops the search until the next beginMove() and reports the error.
    if (!moved) {
        m_stopped = true;
        updateSearch();
        Q_EMIT searchFailed(moved.error());
        return;
    }
    // An end the search has reached is a bound of the thumb's scale.
    if (m_start == Edge::Reached && !m_rows.empty())
        m_first = m_rows.front();
    if (m_end == Edge::Reached && !m_rows.empty())
        m_last = m_rows.back();
}

// ---- refills ----

Status ListModel::readBounds()
{
    // Where the rows held reach an end of the view, that end is known; otherwise a read finds
    // it. A read that stops short keeps the bound as it was: it only places the thumb.
    const auto bound = [this](Direction direction, std::optional<Row>& into) -> Status {
        const bool forward = direction == Direction::Forward;
        // Forward finds the first row, whose end is m_start; backward finds the last, whose end is
        // m_end.
        if ((forward ? m_start : m_end) == Edge::Reached && !m_rows.empty()) {
            into = forward ? m_rows.front() : m_rows.back();
            return {};
        }
        auto read = readSlice(nullptr, direction, 1);
        if (!read)
            return read.status();
        // A read that stopped with no row leaves into as it was.
        if (!read.value().rows.empty())
            into = std::move(read.value().rows.front());
        else if (!read.value().stoppedAt)
            into.reset(); // the view is empty
        return {};
    };
    if (Status first = bound(Direction::Forward, m_first); !first)
        return first;
    return bound(Direction::Backward, m_last);
}

Status ListModel::fillFromTop()
{
    return fillFromEdge(Direction::Forward);
}

Status ListModel::fillFromEnd()
{
    return fillFromEdge(Direction::Backward);
}

Status ListModel::fillFromEdge(Direction from)
{
    beginMove();
    // A page and a margin are read from one end, and all held rows are replaced.
    const int wanted = m_pageSize + margin();
    auto slice = readSlice(nullptr, from, wanted);
    if (!slice)
        return slice.status();
    const Reach far = reachOf(slice.value(), wanted);
    std::vector<Row> read = std::move(slice.value().rows);
    Status filled;
    // From the top, the first row is current on the first line; from the end, the rows are
    // reversed into view order and the last row is current on the screen's last line.
    if (from == Direction::Forward) {
        filled = replace(std::move(read), 0, 0, {}, far);
    } else {
        std::reverse(read.begin(), read.end()); // read last first
        const int current = static_cast<int>(read.size()) - 1;
        filled = replace(std::move(read), current, m_pageSize - 1, far, {});
    }
    // Bounds are read only after a successful replace; a failed replace's status is returned as it
    // is.
    if (Status bounds = filled ? readBounds() : filled; !bounds)
        return bounds;
    Q_EMIT placeChanged();
    updateSearch();
    return {};
}

Status ListModel::fillAround(const Row& row)
{
    const int held = indexOfId(row.id);
    // A row still held keeps its screen line; otherwise it takes the current row's line, or the
    // first line when nothing is current.
    return fillAt(row, held >= 0 ? held - m_top : std::max(0, m_current - m_top));
}

Status ListModel::fillAt(const Row& row, int line)
{
    beginMove();
    const int wanted = m_pageSize + margin();
    // Reading on from just before row finds row itself if the view still holds it, else the
    // row that follows where it stood: the row ids of equal order values come in order.
    const Row justBefore{row.id - 1, row.record};
    // One more than wanted, so row itself comes on top of a full page and margin.
    auto from = readSlice(&justBefore, Direction::Forward, wanted + 1);
    if (!from)
        return from.status();
    std::vector<Row> read;
    Reach start{Edge::Open, row};
    int current = -1;
    // Until the row that takes row's place is found, the list shows nothing: the rows before it
    // come after it.
    if (!from.value().rows.empty() || !from.value().stoppedAt) {
        auto before = readSlice(&row, Direction::Backward, wanted);
        if (!before)
            return before.status();
        start = reachOf(before.value(), wanted);
        read = std::move(before.value().rows);
        std::reverse(read.begin(), read.end());
        // current is the first forward row, placed after the reversed backward rows and kept
        // within the rows read: with 5 before and 8 after it is 5, with 5 before and none after it
        // is 4.
        current = std::min(static_cast<int>(read.size()),
                           static_cast<int>(read.size() + from.value().rows.size()) - 1);
    }
    Reach end = reachOf(from.value(), wanted + 1);
    std::move(from.value().rows.begin(), from.value().rows.end(), std::back_inserter(read));
    Status filled = replace(std::move(read), current, line, std::move(start), std::move(end));
    if (Status bounds = filled ? readBounds() : filled; !bounds)
        return bounds;
    Q_EMIT placeChanged();
    updateSearch();
    return {};
}

Status ListModel::fillAroundRowId(qint64 id)
{
    store::TableInstance& table = m_view->table();
    // The fetch goes through the table's buffer, so its state is saved, the row is built from the
    // buffer, and the state is put back before the fetch's status is checked.
    const store::SavedState saved = table.saveState();
    Status fetched = table.fetchRow(id);
    Row row{id, table.buffer()};
    table.restoreState(saved);
    if (!fetched)
        return fetched;
    return fillAround(row);
}

Status ListModel::refresh()
{
    // The current row is taken by value before fillAround() replaces the rows it lives in.
    if (const Row* current = currentEntry()) {
        const Row row = *current;
        return fillAround(row);
    }
    return fillFromTop();
}

Status ListModel::locate(const KeyValues& values)
{
    beginMove();
    store::WalkLimit limit{.records = m_sliceRecords};
    if (m_sliceTime.count() > 0)
        limit.deadline = m_moveBegan + m_sliceTime;
    auto found = m_view->locateSlice(values.values, values.components, 1, limit);
    if (!found)
        return found.status();
    if (found.value().rows.empty()) {
        // The walk stopped before it found the row: the list stands where it stopped, and the
        // rows after it come as they are found.
        if (found.value().stoppedAt)
            return fillAt(*found.value().stoppedAt, 0);
        // No row found and no stop: the list shows the last page.
        return fillFromEnd();
    }
    // The located row goes to the top of the screen.
    const Row row = std::move(found.value().rows.front());
    // A row already held moves to the top without a refill; moveTo() reads what the new page
    // lacks.
    if (const int held = indexOfId(row.id); held >= 0)
        return move(held, held, Highlight::Stays);
    return fillAt(row, 0);
}

Status ListModel::locateText(int keyComponent, QStringView text)
{
    const store::TableDef& def = m_view->table().def();
    const int key = m_view->key();
    // Only the given key component is set from text; the others stay as a fresh record has them,
    // and a negative key or an out-of-range component leaves the record blank.
    KeyValues values{Record(*def.layout), keyComponent + 1};
    if (key >= 0 && keyComponent >= 0 &&
        keyComponent < static_cast<int>(def.keys.at(static_cast<size_t>(key)).components.size()))
        values.values.setText(
            def.keys.at(static_cast<size_t>(key)).components.at(static_cast<size_t>(keyComponent)),
            text);
    return locate(values);
}

Status ListModel::locateFraction(double fraction)
{
    // A fraction at or beyond 0 or 1 goes to that end; in between, the scale turns it into key
    // values between the bound records, which locate() finds.
    if (fraction <= 0 || !m_scale || !m_first || !m_last)
        return fillFromTop();
    if (fraction >= 1)
        return fillFromEnd();
    return locate(m_scale->valuesAt(fraction, m_first->record, m_last->record));
}

Status ListModel::replace(std::vector<Row> rows, int current, int line, Reach start, Reach end)
{
    const int count = static_cast<int>(rows.size());
    current = rows.empty() ? -1 : std::clamp(current, 0, count - 1);
    int top = std::max(0, current - std::clamp(line, 0, m_pageSize - 1));
    // Keep no more than a page either side of the screen.
    const int dropFront = std::max(0, top - margin());
    const int keepEnd = top + m_pageSize + margin();
    if (keepEnd < count) {
        rows.erase(rows.begin() + keepEnd, rows.end());
        end = {Edge::Open};
    }
    if (dropFront > 0) {
        rows.erase(rows.begin(), rows.begin() + dropFront);
        start = {Edge::Open};
        top -= dropFront;
        current -= dropFront;
    }

    // Same ids in the same order: only changed values are announced with dataChanged, instead of a
    // model reset.
    const bool sameRows = rows.size() == m_rows.size() &&
                          std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                     [](const Row& a, const Row& b) { return a.id == b.id; });
    if (sameRows) {
        // The same notes: only their values may have changed.
        int firstChanged = -1;
        int lastChanged = -1;
        for (int i = 0; i < count && i < static_cast<int>(rows.size()); ++i) {
            Row& held = m_rows[static_cast<size_t>(i)];
            Row& read = rows[static_cast<size_t>(i)];
            if (!held.record.sameValues(read.record)) {
                held.record = std::move(read.record);
                firstChanged = firstChanged < 0 ? i : firstChanged;
                lastChanged = i;
            }
        }
        if (firstChanged >= 0)
            Q_EMIT dataChanged(index(firstChanged, 0), index(lastChanged, columnCount() - 1));
    } else {
        beginResetModel();
        m_rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        endResetModel();
    }
    m_top = top;
    m_current = current;
    m_start = start.edge;
    m_end = end.edge;
    m_startWalked = std::move(start.walked);
    m_endWalked = std::move(end.walked);
    // m_fillLine keeps the line asked for, so readFirstRows() can place a row found later on it.
    m_fillLine = line;
    return moveTo(top, current, Highlight::Stays);
}

void ListModel::announceEveryRow()
{
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Removes count rows from the front and shifts top and current by the same count; the start is
// open afterwards.
void ListModel::dropLeading(int count, int& top, int& current, Edge& start)
{
    beginRemoveRows({}, 0, count - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + count);
    endRemoveRows();
    top -= count;
    current -= count;
    start = Edge::Open;
}

// Runs when no rows are held: the forward walk from where the refill stopped comes first, then the
// backward one.
Status ListModel::readFirstRows()
{
    const int wanted = m_pageSize + margin();
    if (m_endWalked) {
        auto read = readSlice(&*m_endWalked, Direction::Forward, wanted);
        if (!read)
            return read.status();
        Reach end = reachOf(read.value(), wanted);
        m_end = end.edge;
        m_endWalked = std::move(end.walked);
        std::vector<Row>& rows = read.value().rows;
        if (!rows.empty()) {
            // The refill's row (or the first after where it stood) is found.
            const int count = static_cast<int>(rows.size());
            beginInsertRows({}, 0, count - 1);
            std::move(rows.begin(), rows.end(), std::back_inserter(m_rows));
            endInsertRows();
            return moveTo(-m_fillLine, 0, Highlight::Stays);
        }
        // A forward read that stopped again leaves the backward walk for a later step.
        if (m_endWalked)
            return {}; // found nothing yet
    }
    if (m_startWalked) {
        auto read = readSlice(&*m_startWalked, Direction::Backward, wanted);
        if (!read)
            return read.status();
        Reach start = reachOf(read.value(), wanted);
        m_start = start.edge;
        m_startWalked = std::move(start.walked);
        std::vector<Row>& rows = read.value().rows;
        if (!rows.empty()) {
            // Nothing lies after: the last row found is the current one, on the screen's last
            // line when the screen is full.
            const int count = static_cast<int>(rows.size());
            beginInsertRows({}, 0, count - 1);
            for (Row& row : rows)
                m_rows.push_front(std::move(row));
            endInsertRows();
            // With 15 rows found and a page of 10, top is 5 and current 14.
            return moveTo(std::max(0, count - m_pageSize), count - 1, Highlight::Stays);
        }
    }
    return {};
}

Status ListModel::moveTo(int top, int current, Highlight highlight)
{
    // Views react to rows going away by moving their own current row; that must not start
    // another move inside this one.
    const QScopedValueRollback settling(m_settling, true);
    if (m_rows.empty()) {
        m_top = 0;
        m_current = -1;
        // With no rows there is nothing to read from but the walked rows.
        return readFirstRows();
    }
    const int page = m_pageSize;
    // line keeps current's offset from the top for KeepsItsLine.
    const int line = current - top;

    // Everything is read first, so that a failed read changes nothing.
    Edge start = m_start;
    Edge end = m_end;
    std::optional<Row> startWalked = m_startWalked;
    std::optional<Row> endWalked = m_endWalked;
    std::vector<Row> after;
    // needed is how many rows the page and the lower margin lack: with 20 held, top 15, a page of
    // 10 and a margin of 10, 15 more are read from the walked row or the last row held.
    if (const int needed = top + page + margin() - size(); end == Edge::Open && needed > 0) {
        auto read = readSlice(endWalked ? &*endWalked : &m_rows.back(), Direction::Forward, needed);
        if (!read)
            return read.status();
        Reach reach = reachOf(read.value(), needed);
        after = std::move(read.value().rows);
        end = reach.edge;
        endWalked = std::move(reach.walked);
    }
    const int total = size() + static_cast<int>(after.size());
    // At the end the screen shows a full last page.
    if (end == Edge::Reached)
        top = std::min(top, total - page);
    std::vector<Row> before; // read last first
    // With top 3 and a margin of 10, 7 rows are read before the walked row or the first row held.
    if (const int needed = margin() - top; start == Edge::Open && needed > 0) {
        auto read =
            readSlice(startWalked ? &*startWalked : &m_rows.front(), Direction::Backward, needed);
        if (!read)
            return read.status();
        Reach reach = reachOf(read.value(), needed);
        before = std::move(read.value().rows);
        start = reach.edge;
        startWalked = std::move(reach.walked);
    }

    // Rows more than a page off screen go before new ones come, so the model never holds more
    // than its pages. The last row held stays: reading goes on from it.
    if (const int drop = std::min(top - margin(), size() - 1); drop > 0) {
        dropLeading(drop, top, current, start);
        startWalked.reset();
    }
    // Rows past the lower margin are cut, and the end is open again, since the last row held is no
    // longer the view's last.
    if (const int keepEnd = std::max(0, top) + page + margin(); size() > keepEnd) {
        beginRemoveRows({}, keepEnd, size() - 1);
        m_rows.erase(m_rows.begin() + keepEnd, m_rows.end());
        endRemoveRows();
        end = Edge::Open;
        endWalked.reset();
    }
    if (!after.empty()) {
        beginInsertRows({}, size(), size() + static_cast<int>(after.size()) - 1);
        std::move(after.begin(), after.end(), std::back_inserter(m_rows));
        endInsertRows();
    }
    // Backward rows come last first, so pushing each to the front puts them in order; top and
    // current move down by their count.
    if (!before.empty()) {
        const int n = static_cast<int>(before.size());
        beginInsertRows({}, 0, n - 1);
        for (Row& row : before)
            m_rows.push_front(std::move(row));
        endInsertRows();
        top += n;
        current += n;
    }
    // A jump further than the rows held read on from the last row: drop what it passed.
    if (const int drop = top - margin(); drop > 0) {
        dropLeading(drop, top, current, start);
        startWalked.reset();
    }
    m_start = start;
    m_end = end;
    m_startWalked = std::move(startWalked);
    m_endWalked = std::move(endWalked);
    // top is clamped to the held rows and current to the screen's lines; KeepsItsLine puts current
    // back on the line it had.
    m_top = std::clamp(top, 0, size() - 1);
    if (highlight == Highlight::KeepsItsLine)
        current = m_top + line;
    m_current = std::clamp(current, m_top, std::min(size(), m_top + page) - 1);
    return {};
}

Status ListModel::move(int top, int current, Highlight highlight)
{
    // placeChanged is emitted and the search updated even when the move failed.
    Status moved = moveTo(top, current, highlight);
    Q_EMIT placeChanged();
    updateSearch();
    return moved;
}

// ---- moves ----

Status ListModel::lineDown()
{
    beginMove();
    if (m_current < 0 || m_current + 1 >= size())
        return stayed();
    // Scrolls only when the next row falls below the screen: current 9 with a page of 10 from top
    // 0 gives top 1.
    return move(std::max(m_top, m_current + 1 - m_pageSize + 1), m_current + 1, Highlight::Stays);
}

Status ListModel::lineUp()
{
    beginMove();
    if (m_current <= 0)
        return stayed();
    // Scrolls only when the row above is above the top.
    return move(std::min(m_top, m_current - 1), m_current - 1, Highlight::Stays);
}

Status ListModel::pageDown()
{
    beginMove();
    if (m_current < 0)
        return stayed();
    // The top moves a whole page while the highlight stops at the last row held; moveTo() reads
    // more and clamps both.
    return move(m_top + m_pageSize, std::min(m_current + m_pageSize, size() - 1), Highlight::Stays);
}

Status ListModel::pageUp()
{
    beginMove();
    if (m_current < 0)
        return stayed();
    return move(m_top - m_pageSize, m_current - m_pageSize, Highlight::Stays);
}

Status ListModel::scrollLines(int lines)
{
    beginMove();
    if (m_current < 0 || lines == 0)
        return stayed();
    return move(m_top + lines, m_current + lines, Highlight::KeepsItsLine);
}

Status ListModel::setCurrentRow(int row)
{
    // Ignored while moveTo() runs, since views set their current row as rows go away.
    if (m_settling || row < 0 || row >= size() || row == m_current)
        return {};
    beginMove();
    // top moves only as far as needed to show row: top 0, a page of 10 and row 14 give top 5.
    return move(std::clamp(m_top, row - m_pageSize + 1, row), row, Highlight::Stays);
}

// ---- QAbstractItemModel ----

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Record& record = m_rows[static_cast<size_t>(index.row())].record;
    const ListColumn& column = m_columns[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Each role calls the column's function if it has one; a null icon gives no decoration.
        return column.text ? column.text(record) : QString();
    case Qt::DecorationRole:
        if (column.icon) {
            QIcon icon = column.icon(record);
            if (!icon.isNull())
                return icon;
        }
        return {};
    case Qt::ToolTipRole:
        return column.toolTip ? QVariant(column.toolTip(record)) : QVariant();
    case Qt::TextAlignmentRole:
        return static_cast<int>(column.alignment);
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections within the columns are answered here; anything else takes the base
    // class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ListColumn& column = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.header;
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(column.headerAlignment);
    return {};
}

} // namespace qly
