#pragma once
// The locale the program and the data tool start in: the desktop's, or, without regional
// settings (LANG and LC_ALL unset, or C), the United States' English, so that dates read
// MM/DD/YY in the program's lists and forms and in the tool's printed reports alike.

namespace qly {

// Sets QLocale's default; called once at start, before anything shows a date.
void useProgramLocale();

} // namespace qly
