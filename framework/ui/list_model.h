#pragma once
// The rows of a list over a keyed table, read a page at a time.
//
// A ListModel shows an expr::View but never holds the whole of it: only the rows on screen and
// about a page either side (kPagesHeld pages in all). Scrolling reads on by keyset from the
// first or last row held (View::after) and drops what has gone far off screen, so a line, a
// page, Home, End or a located value each cost a read or two of a page, whether the table holds
// a hundred notes or a million. The model's rows are the rows held, not the table's: row 0 is
// whatever lies a page above the screen.
//
// The model keeps the list's place: the top row on screen and the current (highlighted) row.
// The list widget tells it how many rows fit on screen and turns keys, the wheel and the scroll
// bar into its moves. Windows call the refills: from the top after a change of order, around a
// row after a form returns (a deleted row's neighbour takes its place; a saved one is found by
// its key values and row id).
//
// Every move returns the store's status; a failed read leaves the rows as they were.
//
// A filter the search index cannot answer (two letters, or matches bunched in one part of the
// order) may have to walk far through notes it leaves out before it finds a page. Each move walks
// only for a moment (setSlice) and shows what it found; the model then reads on in further
// moments from where the walk stopped, between which the window repaints and takes keys, until
// the rows around the screen are there or the view ends. searching() says whether it is still
// reading on; stopSearch() (the list's Esc) ends that until the next move.

#include "expr/view.h"
#include "store/table.h"
#include "ui/list_scale.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <vector>

namespace qly {

// One column: its header, width and alignment, and what a row shows in it.
struct ListColumn
{
    QString header;
    int width = 40; // dialog units
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QString(const Record&)> text;
    std::function<QIcon(const Record&)> icon = {};      // none when empty
    std::function<QString(const Record&)> toolTip = {}; // none when empty
    int indent = 0; // dialog units between the cell's aligned edge and its contents
    // A text the column always shows in full ("28/12/2088" in the short date form): the column
    // is at least as wide as that text needs, wider than width where the locale's form is long.
    QString widest = {};
};

class ListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kPagesHeld = 3;

    ListModel(expr::View& view, std::vector<ListColumn> columns, QObject* parent = nullptr);
    ~ListModel() override;

    // Another order or filter; the rows stay until the next refill.
    void setView(expr::View& view) { m_view = &view; }
    expr::View& view() const { return *m_view; }
    const std::vector<ListColumn>& columns() const { return m_columns; }

    // Where the scroll bar's thumb stands; without a scale it stays at the top.
    void setScale(std::unique_ptr<ListScale> scale) { m_scale = std::move(scale); }

    // How long each move or step of a search may walk through notes the filter leaves out: a
    // time, and for tests a number of notes (0: no such limit).
    void setSlice(std::chrono::milliseconds time, qint64 records = 0);
    // The time of lists made from now on (none at first: every read walks as far as it must).
    static void setDefaultSlice(std::chrono::milliseconds time);
    // Still reading on in the background for rows the screen or its margins lack.
    bool searching() const { return m_searching; }
    // Stops reading on; the next move or refill starts again where the walk stopped.
    void stopSearch();

    // ---- the place ----
    // Rows that fit on screen (at least 1); reads or drops rows to keep a page either side.
    store::Status setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    int topRow() const { return m_top; }         // model row at the top of the screen
    int currentRow() const { return m_current; } // -1 when the list is empty
    const store::Row* currentEntry() const;
    const store::Row* entry(int row) const;
    // The row on screen line `line` (0 at the top), or -1.
    int rowOnLine(int line) const;
    // From 0.0 at the first row of the view to 1.0 when the screen shows its last.
    double thumbFraction() const;
    // The screen shows every row of the view (or the view has none): nothing to scroll.
    bool everyRowShown() const;

    // ---- refills ----
    store::Status fillFromTop(); // Home
    store::Status fillFromEnd(); // End
    // Around row on the screen line where row (or else the current row) stood: row itself when
    // the view still holds it, else the row that now follows it, else the last row.
    store::Status fillAround(const store::Row& row);
    // The same for a row known by its id (a note a form saved); the table's buffer and position
    // are left as they were.
    store::Status fillAroundRowId(qint64 id);
    // Reads the rows again around the current one (after another window changed them).
    store::Status refresh();
    // Tells the view that every row it shows may show differently (a column that depends on
    // the day, after the day turned), though the rows' values are the same.
    void announceEveryRow();
    // Type-ahead: the first row at or after values, as the top row on screen.
    store::Status locate(const KeyValues& values);
    // The first row whose key component keyComponent (counting from 0) is at or after text, case
    // ignored; the components before it count as blank.
    store::Status locateText(int keyComponent, QStringView text);
    // The thumb dragged to fraction: the key values the scale puts there.
    store::Status locateFraction(double fraction);

    // ---- moves ----
    store::Status lineDown();
    store::Status lineUp();
    store::Status pageDown();
    store::Status pageUp();
    // The screen moves by lines (the wheel); the current row stays on it.
    store::Status scrollLines(int lines);
    // A row on screen chosen with the mouse.
    store::Status setCurrentRow(int row);

    // ---- QAbstractItemModel ----
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The top or current row moved, or the rows were read again.
    void placeChanged();
    void searchingChanged(bool searching);
    // A read while searching failed; the search has stopped.
    void searchFailed(const qly::store::StoreError& error);

private:
    enum class Edge
    {
        Open,
        Reached
    };
    int margin() const { return m_pageSize; }
    int size() const { return static_cast<int>(m_rows.size()); }
    // One side of the rows held: whether the view ends there, and where a walk that found
    // nothing beyond the rows held stopped (reading goes on from there, not from the row held).
    struct Reach
    {
        Edge edge = Edge::Reached;
        std::optional<store::Row> walked = {};
    };
    // What a read of wanted rows found out about that side.
    static Reach reachOf(const store::Slice& slice, int wanted);
    store::Status fillAt(const store::Row& row, int line);
    // From the view's first row (Forward) or with its last on the screen's last line.
    store::Status fillFromEdge(store::Direction from);
    // Takes rows as the new content, the current at index current on screen line `line`.
    store::Status replace(std::vector<store::Row> rows, int current, int line, Reach start,
                          Reach end);
    // A read under this move's walk limit, from the row from (null: the view's edge).
    store::Result<store::Slice> readSlice(const store::Row* from, store::Direction direction,
                                          int count) const;
    // A move begins: its walk limit starts now, and a stopped search may go on.
    void beginMove();
    // A move that had nothing to do: a stopped search goes on all the same.
    store::Status stayed();
    // Reads the first rows of a refill that found none yet, from where its walks stopped.
    store::Status readFirstRows();
    // Rows are wanted on a side where a walk stopped: reading on is needed.
    bool wantsMore() const;
    // Starts or ends reading on after a move.
    void updateSearch();
    void searchStep();
    enum class Highlight
    {
        Stays,
        KeepsItsLine
    };
    // Puts the screen's top at top (a model row, perhaps outside the rows held) and the current
    // row at current, or on its line when the screen scrolls: reads and drops rows so a page
    // (as far as the view goes) lies either side of the screen, keeps the screen full at the
    // end and the current row on it. A failed read changes nothing.
    store::Status moveTo(int top, int current, Highlight highlight);
    // The same, then tells the views.
    store::Status move(int top, int current, Highlight highlight);
    store::Status readBounds();
    // Drops the first count rows held; top and current follow, and rows lie before them now.
    void dropLeading(int count, int& top, int& current, Edge& start);
    int indexOfId(qint64 id) const;

    expr::View* m_view;
    std::vector<ListColumn> m_columns;
    std::unique_ptr<ListScale> m_scale;
    std::deque<store::Row> m_rows;
    int m_pageSize = 1;
    int m_top = 0;
    int m_current = -1;
    bool m_settling = false;
    Edge m_start = Edge::Reached;            // nothing lies before the first row held
    Edge m_end = Edge::Reached;              // nothing lies after the last row held
    std::optional<store::Row> m_startWalked; // see Reach
    std::optional<store::Row> m_endWalked;
    int m_fillLine = 0; // the screen line of a refill's row, while its rows are being found
    std::chrono::milliseconds m_sliceTime{0};
    qint64 m_sliceRecords = 0;
    std::chrono::steady_clock::time_point m_moveBegan;
    QTimer* m_searchTimer;
    bool m_searching = false;
    bool m_stopped = false;
    std::optional<store::Row> m_first; // the view's first and last rows, for the scale
    std::optional<store::Row> m_last;
};

} // namespace qly
