#pragma once
// The printed layouts of the three note reports, in mils on a portrait page:
//
//   one-note       (printnote)   "Quillary": topic, reminder date after "Date:", note date, memo
//   archived-note  (printnote1)  "Quillary: Archived Note": topic, note date, memo
//   query          (MultiNote)   "Quillary: MultiNote Report": topic, done as a ticked box, note
//                                date, reminder date, memo
//
// Every page has its header and a footer with "Quillary " and the maker line in Arial 8 and the
// page number as "Page " and the number right-aligned in four places. Dates print in the
// desktop's short date form; a missing date prints as that form's separators with a blank for
// every digit. Memos wrap and grow so that the whole memo prints.

#include "core/dates.h"
#include "report/page_builder.h"

#include <memory>

namespace qly {

enum class NoteLayout
{
    OneNote,
    ArchivedNote,
    Query
};

std::shared_ptr<const report::ReportLayout> noteLayout(NoteLayout layout);

// A date as the reports print it.
QString printedDate(DayCount day);
// "Page   12".
QString printedPageNumber(int page);
// What follows "Quillary " in every footer.
QString makerLine();

} // namespace qly
