#pragma once
// Find By on the main window: the query form over six note fields, family "Main", and the
// message "Print Find By's" gives when there is nothing to print.
//
// The form opens empty every time (a saved query is loaded again to be reused); choosing a
// saved query from the list's "View" menu applies that query.

#include <array>
#include <QString>

class QObject;

namespace qly {

class ErrorManager;
class QueryForm;
struct WindowServices;

struct NoteQueryField
{
    const char* title;
    const char* expression;
    const char* picture;
};

// In the order the form offers them.
const std::array<NoteQueryField, 6>& noteQueryFields();

// The query form of the main window, made a child of parent.
QueryForm* makeNoteQueryForm(const WindowServices& services, ErrorManager& errors, QObject* parent);

// The text of the box "Print Find By's" shows when no query was run: the program's message
// ProgramMessage::NoQueryStringToPrint.
QString noQueryStringText();

} // namespace qly
