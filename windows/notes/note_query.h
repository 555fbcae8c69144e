#pragma once
// Find By on the main window: the query form over six note fields, family "Main".
//
// The form opens empty every time (a saved query is loaded again to be reused); choosing a
// saved query from the list's "View" menu applies that query.

#include "ui/list_setup.h"

#include <array>
#include <QString>

namespace qly {

using NoteQueryField = QueryFieldRow;

// In the order the form offers them.
const std::array<NoteQueryField, 6>& noteQueryFields();

// The main window's query: family "Main", empty at every start, with the quick menu.
ListQuery noteQuery();

} // namespace qly
