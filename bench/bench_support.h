#pragma once
// Shared pieces of the benchmarks: a store of realistic notes, timing by median, BENCH lines.

#include "store/table.h"

#include <functional>
#include <optional>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace qly::bench {

// Fills notes (and, when given, the archive) with count realistic notes in one transaction:
// topics from everyday words in mixed case, some accented, memos of about 200 characters, a
// tenth reminders, a tenth done, note dates over ten years.
bool fillNotes(store::TableInstance& notes, qint64 count, quint32 seed);

// The middle one of times (the upper of the two middle ones for an even count).
double median(std::vector<double> times);
// Median wall time in milliseconds of runs calls of work(i).
double medianMs(int runs, const std::function<void(int)>& work);

// BENCH <operation> n=<rows> ours_ms=<median> raw_ms=<median> ratio=<ours/raw>
void printBench(const QString& operation, qint64 rows, double oursMs, double rawMs);

// Peak resident memory of this process so far, in kilobytes.
long peakMemoryKb();

// Hands freed memory back to the system and starts the peak of peakMemorySinceResetKb() again
// from what the process holds now. False where the system cannot (the peak then stays the
// process's).
bool resetPeakMemory();
// Peak resident memory since the last resetPeakMemory(), in kilobytes; -1 when unknown.
long peakMemorySinceResetKb();

// The folder of a benchmark's data file of n notes: keepDir/n<n>, made when missing and kept for
// the next run to reuse, or a temporary one gone with this object when keepDir is empty.
class DataFolder
{
public:
    DataFolder(const QString& keepDir, qint64 n);
    const QString& path() const { return m_path; }

private:
    std::optional<QTemporaryDir> m_temporary;
    QString m_path;
};

} // namespace qly::bench
