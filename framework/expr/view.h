#pragma once
// A view: one table read in a key's order, optionally with an appended order, through a list of
// filters. Lists and reports read their notes through views, a page at a time.
//
// The filters are each put in parentheses and joined with " AND " into the effective filter,
// which is what a query report is handed as text. Records left out of the key's order are never
// read. The appended order must be one the key keeps (its further columns), so reading never
// sorts: a view over a million notes costs the same per page as over a hundred.
//
// Where the filter's conditions pin the key's first components to values (sno:done='Y' on a key
// that starts with the done flag), the view also seeks the index to them instead of stepping
// through every other record.
//
// Besides its filter texts a view may hold one condition already built as a tree (the query
// form's conditions), ANDed after them: it is bound as it is, never written out and read again.
//
// A view holds its own store::Read and store::Position and passes them with every page, so any
// number of views may read one table instance in turn. It parses and binds its filters once,
// when they change; a refill or a day turn reuses the bound tree and its SQL.
//
// A view never shows anything: a filter that does not parse or bind comes back as an error for
// the caller to report, and the view then reads nothing until it opens with a filter that does:
// a query typed wrong must never list or print every note.

#include "expr/expression.h"
#include "store/table.h"

#include <optional>
#include <QStringList>

namespace qly::expr {

class View
{
public:
    View(store::TableInstance& table, int key);
    ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    store::TableInstance& table() const { return m_table; }
    int key() const { return m_key; }

    // "-sno:notedate", "sno:NOTEDATE" or several joined with commas; empty for none.
    std::optional<Error> setAppendedOrder(QStringView order);
    void setFilters(QStringList filters) { m_filters = std::move(filters); }
    const QStringList& filters() const { return m_filters; }

    // A condition built as a tree, ANDed after the filters; none for none.
    void setFilterTree(std::optional<Node> tree) { m_filterTree = std::move(tree); }
    const std::optional<Node>& filterTree() const { return m_filterTree; }

    // Each non-empty filter in parentheses, joined with " AND "; empty without filters.
    static QString joinFilters(const QStringList& filters);
    // The filters and the tree written out, joined so: the whole filter as text, for people and
    // reports. Reading never goes through it.
    QString effectiveFilter() const;

    // Readies the view for reading on day today: its read (store::Read) with the filter as SQL.
    // The filters are parsed and bound once, when they or the tree change; another day only
    // binds today() anew.
    // After an error the view reads nothing (every page is empty, no record passes).
    std::optional<Error> open(DayCount today);

    // What the view reads and where its last page left off. Every page is read with these and
    // nothing is left on the table instance, so two views over one instance (two lists of one
    // thread) never disturb each other.
    const store::Read& read() const { return m_read; }
    const store::Position& position() const { return m_position; }

    // Pages from the start, from the end, after and before the last page read.
    store::Result<std::vector<store::Row>> first(int count);
    store::Result<std::vector<store::Row>> last(int count);
    store::Result<std::vector<store::Row>> next(int count);
    store::Result<std::vector<store::Row>> previous(int count);
    // Rows at or after the first `components` key values of values; a text component matches
    // as a prefix would sort, without regard to case.
    store::Result<std::vector<store::Row>> locate(const Record& values, int components, int count);
    // Pages on from a row read earlier (a list keeps its rows and comes back to them).
    store::Result<std::vector<store::Row>> after(const store::Row& row, store::Direction direction,
                                                 int count);

    // The same reads under a walk limit (see store::WalkLimit), which say where they stopped when
    // the limit came first: from the view's start (Forward) or end (Backward) when from is null,
    // else on from the row from (one read earlier, or where an earlier read stopped).
    store::Result<store::Slice> slice(const store::Row* from, store::Direction direction, int count,
                                      const store::WalkLimit& limit);
    store::Result<store::Slice> locateSlice(const Record& values, int components, int count,
                                            const store::WalkLimit& limit);

    // The filter the last open bound; none without filters or after an error. A day turn keeps
    // the same one.
    const Filter* filter() const { return m_filter ? &*m_filter : nullptr; }
    // Whether record passes the view's filter on day today (true without filters, false when the
    // filter did not open).
    bool passes(const Record& record, DayCount today) const;
    // The last open failed: the view reads nothing.
    bool readsNothing() const { return m_readsNothing; }

private:
    store::TableInstance& m_table;
    int m_key;
    QStringList m_filters;
    std::optional<Node> m_filterTree;
    // The filter texts (joined) and the tree bound last, and their SQL: a refill or a day turn
    // with the same filters neither parses, binds nor compiles again.
    QString m_parsedText;
    std::optional<Node> m_parsedTree;
    std::optional<Result<Filter>> m_parsed;
    bool m_hasParsed = false;
    std::optional<SqlFilter> m_compiled;
    std::optional<Filter> m_filter;
    store::Read m_read;
    store::Position m_position;
    bool m_readsNothing = false;
};

} // namespace qly::expr
