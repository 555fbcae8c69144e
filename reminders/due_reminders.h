#pragma once
// The reminders that are due, exactly as the "Current Reminders" tab lists them (not done, with a
// reminder date no later than three days from today), read from the data file in the current
// folder without writing to it, so that it is safe while the program runs.
//
// quillary-data lists them all (readDueReminders()). The running program only sums them up
// (readDueSummary()): how many there are and the most urgent few, read from the index of done
// marks and reminder dates alone, so that the summary costs the same with a thousand notes or a
// million.

#include "core/dates.h"

#include <QString>
#include <vector>

namespace qly {

namespace store {
struct KeyStretch;
}

struct DueReminder
{
    qint64 id = 0;
    QString topic;
    DayCount reminderDate = 0;
};

// Most urgent first: by reminder date, then in the tab's order (note date, then the order the
// notes were added).
struct DueReminders
{
    QString dataFile; // the data file read, as an absolute path
    std::vector<DueReminder> reminders;
    QString error;           // why the file could not be read; empty when it was
    bool noDataFile = false; // the error is that there is no data file
    bool ok() const { return error.isEmpty(); }
};

struct DueSummary
{
    QString dataFile;                    // the data file read, as an absolute path
    qint64 count = 0;                    // every reminder due
    std::vector<DueReminder> mostUrgent; // the first of them, most urgent first
    QString error;                       // why the file could not be read; empty when it was
    bool noDataFile = false;             // the error is that there is no data file
    bool ok() const { return error.isEmpty(); }
};

// The data file of the current folder, as an absolute path, whether or not it exists; the name
// the reminders of these notes go by (dueNotification.h's daily stamp), found without reading.
QString dueDataFile();

// The reminders due on day today in the data file of the current folder.
DueReminders readDueReminders(DayCount today);

// How many reminders are due on day today, and the first mostUrgent of them, in the order
// readDueReminders() gives.
DueSummary readDueSummary(DayCount today, int mostUrgent);

// The stretch of the done marks' index readDueSummary() reads: not done, with a reminder date
// from the first day through today + 3, in order of reminder date and then the tab's order.
store::KeyStretch dueRemindersStretch(DayCount today);

} // namespace qly
