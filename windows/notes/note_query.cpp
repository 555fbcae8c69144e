/*
 * Holds the six rows the Find By form offers and the ListQuery that joins them with family "Main"
 * and an empty start.
 */
#include "windows/notes/note_query.h"

namespace qly {

const std::array<NoteQueryField, 6>& noteQueryFields()
{
    // A function-local static is built on the first call, so the returned reference stays valid;
    // rows follow the form's order, not their number prefixes.
    static const std::array<NoteQueryField, 6> fields{{
        {"4: Reminder Date", "UPPER(sno:REMINDERDATE)", "@D1B"},
        {"3: Memo Body", "UPPER(sno:MAINMEMO)", "@s60"},
        {"2: Note Date", "UPPER(sno:NOTEDATE)", "@D1B"},
        {"1: Topic", "UPPER(sno:TOPIC)", "@s60"},
        {"5: Email Address", "UPPER(sno:EmailAddress)", "@s60"},
        {"6: Web Address", "UPPER(sno:URL)", "@s60"},
    }};
    return fields;
}

ListQuery noteQuery()
{
    return {.family = QStringLiteral("Main"),
            .start = QueryStart::Empty,
            .helpKeyword = QStringLiteral("Find By"),
            .menuIcon = QStringLiteral("QkQBE.ico"),
            .itemIcon = QStringLiteral("QkLoad.ico"),
            .fields = noteQueryFields()};
}

} // namespace qly
