#pragma once
// Moving notes in and out of the data file as JSON Lines, and checking the file: the work of
// the quillary-data tool, kept here so that it runs on the same store code as the program.
//
// One note per line, keys in stored order: topic, reminder, notedate, reminderdate, mainmemo,
// done, url, emailaddress. Text without its padding blanks; dates as "YYYY-MM-DD" or null.

#include "store/record.h"
#include "store/table_def.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace qly {

// One JSON Lines line (without the line break) for a record.
QByteArray recordToJsonLine(const Record& record);
// Fills record from one line; an error text when the line is not a note of this layout. A note
// is completed as the program makes one: a missing done is "N", a missing note date today's.
std::optional<QString> recordFromJsonLine(const QByteArray& line, Record& record);

struct TransferOutcome
{
    qint64 count = 0; // notes written
    QString error;    // empty on success
    // An import whose notes went in although the table's search index could not be built
    // first (a full disk): why. The notes are there; searches read them without the index
    // until a later open builds it.
    QString searchIndexError;
    bool ok() const { return error.isEmpty(); }
};

// What to export: every record in the order added, or the records of a key's order (with an
// appended order it keeps) through a filter, as a view shows them.
struct ExportSelection
{
    QString key;    // the key by name or description ("sno:SNOT"); empty for the order added
    QString order;  // appended order, such as "-sno:notedate"
    QString filter; // a filter expression
};

// Writes the selected records of the table in the current folder's data file.
TransferOutcome exportTable(const store::TableDef& def, QIODevice& out,
                            const ExportSelection& selection = {});
// Adds every line of in to the table in one transaction; on a bad line nothing is written and
// the error names the line. A byte-order mark may begin in, nowhere else. Creates the data file
// and table when missing.
TransferOutcome importTable(const store::TableDef& def, QIODevice& in);
// Problems SQLite's integrity check, the key definitions and the search indexes show (see
// DataFile::searchIndexProblems: about a minute for a million notes); empty when sound. Changes
// nothing, and works while Quillary runs.
QStringList checkDataFile(const std::vector<const store::TableDef*>& defs, QString* error);

struct RepairOutcome
{
    QString error;         // why nothing could be repaired (the file in use, missing, not ours)
    QStringList rebuilt;   // what was built again: "the keys of notes", ...
    QStringList remaining; // problems the rebuild could not mend (damaged records)
    bool ok() const { return error.isEmpty() && remaining.isEmpty(); }
};
// Builds the keys and the search index of every table of defs that the data file has again,
// from the records, then looks again (SQLite's integrity check, the keys and the indexes'
// definitions). Needs the file for writing: refused at once while Quillary runs.
RepairOutcome repairDataFile(const std::vector<const store::TableDef*>& defs);

} // namespace qly
