#pragma once
// The benchmarks' data file: realistic notes added straight through SQLite into the program's own
// tables, far faster than the program would add them one by one.

#include <QtGlobal>

namespace qly::bench {

// QLY.db in the current folder with count notes and archived archived notes (as many as notes
// when not given), made with the program's own tables first; a file that holds as many already
// is used as it is.
void buildStore(qint64 count, qint64 archived = -1);

} // namespace qly::bench
