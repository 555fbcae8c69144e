#pragma once
// quillary-data's reminder commands:
//
//   quillary-data due [--notify]          the current reminders of the data file in the current
//                                         folder, most urgent first; with --notify also the
//                                         desktop notification that sums them up, once a day
//   quillary-data export --format ics [FILE]
//                                         every reminder as an iCalendar file of to-dos
//
// Both only read, so they are safe while the program runs.

#include <QStringList>

namespace qly {

// Their lines in the tool's usage text.
extern const char* const kReminderUsage;

// args: what follows the command's name. Exit codes: 0 done, 1 failed, 2 wrong arguments.
int dueCommand(const QStringList& args);
// An export that names a --format is this command's.
bool asksForFormat(const QStringList& args);
int calendarExportCommand(const QStringList& args);

} // namespace qly
