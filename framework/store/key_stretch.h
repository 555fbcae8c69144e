#pragma once
// A stretch of one key's index: the records whose first key components equal given values and
// whose next component lies between two bounds. Counting a stretch, or taking the row ids of its
// first few records in an order led by that component, reads the key's index alone, so a summary
// of a large table (how many reminders are due, and which three are the most urgent) costs what
// the stretch holds, never what the table holds. TableInstance runs these queries
// (countStretch(), firstInStretch()); their SQL is here so that tests can check its plan.

#include "store/sql_value.h"

#include <QString>
#include <vector>

namespace qly::store {

struct TableDef;

struct KeyStretch
{
    int key = 0;
    SqlValues equal;  // the key's first components, in order; text compares exactly
    SqlValue from;    // the next component, from here...
    SqlValue through; // ...through here, both included
    // The order of firstInStretch(): these fields ascending, then the row id. The first is the
    // stretch's bounded component, so the index gives the order but for the ties of its value.
    std::vector<int> order;
};

namespace sql {

// SELECT count(*) over the stretch; its parameters are stretchParams().
QString countStretch(const TableDef& def, const KeyStretch& stretch);
// SELECT rowid over the stretch in its order; stretchParams() and then the LIMIT.
QString firstInStretch(const TableDef& def, const KeyStretch& stretch);
SqlValues stretchParams(const KeyStretch& stretch);

} // namespace sql

} // namespace qly::store
