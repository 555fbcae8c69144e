/*
 * Helpers for the benchmarks: fillNotes fills a notes table with seeded pseudo-random notes in one
 * transaction, medianMs times repeated work and keeps the median, printBench prints one result
 * line in a fixed key=value form, and the memory functions read the process's peak resident size
 * over its life or since resetPeakMemory. DataFolder gives a run its folder.
 */
#include "bench_support.h"

#include "core/clock.h"
#include "data/note_record.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <sys/resource.h>
#include <vector>

namespace qly::bench {

namespace {
const QStringList kVerbs = {
    QStringLiteral("Call"),   QStringLiteral("Buy"),   QStringLiteral("Email"),
    QStringLiteral("Pay"),    QStringLiteral("Book"),  QStringLiteral("Renew"),
    QStringLiteral("Ask"),    QStringLiteral("Fix"),   QStringLiteral("Send"),
    QStringLiteral("Return"), QStringLiteral("Check"), QStringLiteral("Plan")};
const QStringList kThings = {QStringLiteral("dentist"),
                             QStringLiteral("Émile"),
                             QStringLiteral("the bank"),
                             QStringLiteral("insurance"),
                             QStringLiteral("car service"),
                             QStringLiteral("library books"),
                             QStringLiteral("birthday present"),
                             QStringLiteral("Zoë"),
                             QStringLiteral("passport"),
                             QStringLiteral("electricity bill"),
                             QStringLiteral("garden shed"),
                             QStringLiteral("school trip"),
                             QStringLiteral("tax return"),
                             QStringLiteral("holiday flights"),
                             QStringLiteral("Müller"),
                             QStringLiteral("plumber"),
                             QStringLiteral("vet"),
                             QStringLiteral("landlord")};
const QStringList kWords = {
    QStringLiteral("remember"),  QStringLiteral("before"),  QStringLiteral("the"),
    QStringLiteral("meeting"),   QStringLiteral("about"),   QStringLiteral("invoice"),
    QStringLiteral("number"),    QStringLiteral("and"),     QStringLiteral("ask"),
    QStringLiteral("whether"),   QStringLiteral("Tuesday"), QStringLiteral("works"),
    QStringLiteral("otherwise"), QStringLiteral("next"),    QStringLiteral("week"),
    QStringLiteral("café"),      QStringLiteral("receipt"), QStringLiteral("address")};

QString pick(const QStringList& list, QRandomGenerator& random)
{
    return list.at(static_cast<qsizetype>(random.bounded(static_cast<quint32>(list.size()))));
}
} // namespace

bool fillNotes(store::TableInstance& notes, qint64 count, quint32 seed)
{
    // Seeded: the same seed and count give the same notes, so runs stay comparable.
    QRandomGenerator random(seed);
    // A fixed today, not the clock's, keeps the generated dates the same on every run.
    const DayCount today = fromQDate(QDate(2026, 12, 11));
    if (!notes.begin())
        return false;
    // Cleared for each note, so no field carries over into the next.
    auto& note = static_cast<NoteRecord&>(notes.buffer());
    for (qint64 i = 0; i < count; ++i) {
        notes.clearBuffer();
        QString topic = pick(kVerbs, random) + u' ' + pick(kThings, random) + u' ' +
                        QString::number(random.bounded(1000u));
        // One topic in four is upper-cased; of the rest, one in four is lower-cased, 3 in 16 in
        // all.
        if (random.bounded(4u) == 0)
            topic = topic.toUpper();
        else if (random.bounded(4u) == 0)
            topic = topic.toLower();
        note.setTopic(topic);
        QString memo;
        // Words are added until the memo reaches 200 characters, so it ends with a space.
        while (memo.size() < 200)
            memo += pick(kWords, random) + u' ';
        note.setMainMemo(memo);
        note.setNoteDate(today - static_cast<DayCount>(random.bounded(3650u)));
        // kind 0 (one in ten) gets a reminder date from 30 days before today to 59 after; kind 1
        // marks the note done.
        const quint32 kind = random.bounded(10u);
        if (kind == 0)
            note.setReminderDate(today - 30 + static_cast<DayCount>(random.bounded(90u)));
        note.setDone(kind == 1 ? u"Y" : u"N");
        // mark 0 gives "Y" (1 in 20), 1 to 3 give "N" (3 in 20), the other 16 leave the mark
        // empty.
        const quint32 mark = random.bounded(20u);
        note.setReminder(mark == 0 ? u"Y" : (mark < 4 ? u"N" : u""));
        if (random.bounded(5u) == 0)
            note.setEmailAddress(u"someone@example.org");
        if (random.bounded(5u) == 0)
            note.setUrl(u"https://example.org/notes");
        // A failed insert rolls back the whole transaction, so the table keeps none of this call's
        // notes.
        if (!notes.insert()) {
            notes.rollback();
            return false;
        }
    }
    return notes.commit().ok();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // The upper middle for an even count: of four times, the third smallest. times must not be
    // empty.
    return times[times.size() / 2];
}

double medianMs(int runs, const std::function<void(int)>& work)
{
    std::vector<double> times;
    times.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work(i);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return median(std::move(times));
}

void printBench(const QString& operation, qint64 rows, double oursMs, double rawMs)
{
    std::printf("BENCH %s n=%lld ours_ms=%.4f raw_ms=%.4f ratio=%.2f\n", qPrintable(operation),
                static_cast<long long>(rows), oursMs, rawMs, rawMs > 0 ? oursMs / rawMs : 0.0);
    std::fflush(stdout);
}

long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool resetPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opened and its one byte was written; peakMemorySinceResetKb then
    // reads the peak.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

long peakMemorySinceResetKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // Read whole: the system's files tell no size beforehand.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmHWM:    5120 kB" yields 5120; -1 means the file or the line was
        // missing.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// An empty keepDir gives a temporary folder; otherwise the folder is keepDir/n<count>, so n=1000
// gives n1000, made with any missing parents.
DataFolder::DataFolder(const QString& keepDir, qint64 n)
{
    if (keepDir.isEmpty()) {
        m_temporary.emplace();
        m_path = m_temporary->path();
    } else {
        m_path = QDir(keepDir).absoluteFilePath(QStringLiteral("n%1").arg(n));
        QDir().mkpath(m_path);
    }
}

} // namespace qly::bench
