#pragma once
// What one read of a table asks for, as a value: the order, the records it may pick and how the
// index is sought to them. A list or a report holds its own Read (expr::View makes it from the
// filters) and its own Position, and passes both with every page it reads, so that two lists
// over one table instance never disturb each other: the instance keeps none of it.
//
// The values here never hold SQL of their own beyond the filter's term, whose parameters travel
// beside it; the store writes the rest.

#include "store/record.h"
#include "store/sql_value.h"

#include <chrono>
#include <optional>
#include <QString>
#include <vector>

namespace qly::store {

struct TableDef;

// A record read in key order, with the row id that identifies it.
struct Row
{
    qint64 id;
    Record record;
};

enum class Direction
{
    Forward,
    Backward
};

struct Read
{
    // The key whose order is read; -1 for the order the records were added in.
    int order = -1;
    // A further condition on every record: an SQL term with positional parameters.
    QString filter = {};
    SqlValues filterValues = {};
    // Only the records whose first key components equal these values (compared as the key
    // compares them): the index is sought to them, and a position outside them reads as the
    // range's start or end. Empty for the whole order.
    SqlValues range = {};
    // Only the records whose first key component (text) lies from boundFrom up to but not
    // including boundBefore, as the key compares it: the index is sought to them. Empty for no
    // such limit. Only where the bounds hold every record the filter can pick.
    QString boundFrom = {};
    QString boundBefore = {};
    // Read through this subset index of the order's key (-1: the key's own index). Only for a
    // filter that asks for every term of the subset.
    int subset = -1;
    // Only the records the search index finds for this full-text query (empty: no such limit),
    // then the filter over them. The reads go by row id and sort what they find, which costs in
    // proportion to the candidates, not to the table: for a query that finds few records. The
    // filter must hold only for records the query finds (the candidates confirm nothing).
    QString search = {};
};

// Where a read in a Read's order stands: before the first record reading forward and after the
// last reading backward (Unbounded), at key values (Seek: the first record at or after them
// forward, the last at or before them backward), or just past a record read earlier (After).
struct Position
{
    enum class Kind
    {
        Unbounded,
        Seek,
        After
    };
    Kind kind = Kind::Unbounded;
    SqlValues values = {}; // Seek: key values; After: the record's order values
    qint64 row = 0;        // After: the record's row id

    // At the first `components` components of order's key (all when -1) as values holds them.
    // A text component matches as a prefix would sort, so a typed topic prefix positions at the
    // first topic that starts with it. Unbounded in the order records were added in.
    static Position at(const TableDef& def, int order, const Record& values, int components);
    // Just past row, read earlier in order.
    static Position after(const TableDef& def, int order, const Row& row);
};

// How far a filtered read may walk through records its filter leaves out before it stops and
// says where it got to: at most so many records, and not past a moment. A rare match that the
// search index cannot find would otherwise walk the whole table in one go. No records and no
// deadline: no limit.
struct WalkLimit
{
    qint64 records = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline = {};
    bool limits() const { return records > 0 || deadline.has_value(); }
};

// A page read under a walk limit.
struct Slice
{
    std::vector<Row> rows;
    // Set when the limit stopped the read before it had its rows and before the end: the last
    // record walked, to read on from (as a position it is only its row id and order values).
    std::optional<Row> stoppedAt;
};

// A field's value as the table's column holds it.
SqlValue columnValue(const TableDef& def, const Record& record, int field);
// The values of the first `components` components of key (all when -1).
SqlValues keyValues(const TableDef& def, const Record& record, int key, int components);
// The values of every column key orders by, its components then its tail.
SqlValues orderValues(const TableDef& def, const Record& record, int key);

} // namespace qly::store
