#pragma once
// Dates as the user reads and types them: the desktop's short date form (QLocale), blank for
// no date (day 0).
//
// An entry field shows the same form with the year in full ("12/15/2099" where the desktop shows
// "12/15/99"), so that what it shows reads back as the same day whatever the century.
//
// Typing accepts the short form with a two- or four-digit year; a two-digit year falls in the
// hundred years from eighty years before today's year. An empty text is no date; anything that
// is not a date is refused (nothing).

#include "core/dates.h"

#include <optional>
#include <QString>

namespace qly {

QString shortDateText(DayCount day);
QString dateEntryText(DayCount day);
// The longest date the short form writes: every day of the month and the month in two digits
// where the form has them, a long month name where it uses names. Date columns are this wide.
QString widestShortDate();
std::optional<DayCount> parseShortDate(const QString& text, DayCount today);
// The short form as the user is told to type it: "mm/dd/yy", "dd/mm/yyyy", "dd.mm.yy".
QString shortDateForm();
// The same for a date format of QLocale's ("M/d/yy" is "mm/dd/yy").
QString dateFormOf(const QString& format);

} // namespace qly
