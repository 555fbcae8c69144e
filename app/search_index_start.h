#pragma once
// Before the main window opens: a data file written before the search index existed gains it
// here, off the window thread, with a progress window the user can stop, instead of inside the
// tables' first open (where it took a minute and a half for a million notes and as many archived
// ones, with no window and the program looking frozen). So does a file whose index fails the
// open's cheap look (DataFile::searchIndexReady: changed by another program, or found damaged by
// a read of the last session): it is built again the same way, and until then searches read the
// notes themselves, never a short answer.
//
// Runs while nothing else of the program does: no table of the file may be open in the process.
// The build opens its own connection to the file on a thread of its own and has closed it, lock
// included, before buildSearchIndexes resumes; the tables then open as always and find the index
// ready. A build that was stopped or failed is rolled back and postponed to the next start, so
// that the open does not start it again: the tables open without it and their searches read the
// table itself. Nothing is said about a failed build, as the open never said anything either.

#include "store/table_def.h"
#include "ui/procedure_window.h"

#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>
#include <QIcon>
#include <QString>
#include <vector>

namespace qly {

class Thread;

// The procedure name of the build's progress window.
inline const QString kSearchIndexProcedure = QStringLiteral("SearchIndex");

// A table whose search index the start builds when it is missing, and the line the window shows
// meanwhile.
struct SearchIndexTable
{
    const store::TableDef* def = nullptr;
    QString message;
};

// The program's tables: notes, then Arcnotes.
std::vector<SearchIndexTable> noteSearchIndexTables();

// What there is to build: the tables (all of one data file) whose index is missing or unsound,
// each with its size in row ids.
struct SearchIndexWork
{
    QString path;
    std::vector<SearchIndexTable> tables;
    std::vector<qint64> sizes;
    bool empty() const { return tables.empty(); }
};

// Looks at the data file of tables in the current working folder: nothing to build when it does
// not exist yet (it is created with the index), cannot be opened for writing (read-only, held by
// another copy: the tables' open says so as always), is already open in this process, or has a
// table that is missing or needs its keys rebuilt (the open deals with those first). Opens and
// closes the file.
SearchIndexWork findSearchIndexWork(const std::vector<SearchIndexTable>& tables);

enum class SearchIndexOutcome
{
    NothingToBuild,
    Built,
    Stopped, // by the user; what was built before the stop stays
    Failed   // a full disk, a damaged file; what was built before stays
};

struct SearchIndexOptions
{
    // The window opens only when the build takes longer than this: for a small file it is done
    // before anyone could read the window.
    std::chrono::milliseconds windowDelay{300};
    // Called on the building thread after every slice of the build, before it looks whether to
    // stop; for tests, which hold the build there.
    std::function<void()> afterSlice;
};

// Builds the missing indexes of work, one table after another, with the window (modal to
// nothing, the program's icon) from windowDelay on. Resumes when the build has ended and the
// file is closed again.
QCoro::Task<SearchIndexOutcome> buildSearchIndexes(SearchIndexWork work, WindowServices services,
                                                   Thread& thread, QIcon icon,
                                                   SearchIndexOptions options = {});

} // namespace qly
