// startup_bench [--notes N] [--dir DIR] [--runs R]
//
// Starts the program as a user does, in a process of its own, and times it from the start of the
// process to the first painted frame of the main window's list with its rows, over a data file
// of N notes (without --notes: 1,000 and then 1,000,000); and an empty Qt window of the same size
// the same way, for what a start costs before the program does anything. Each figure is the
// median of R starts (default 5) after one start that is not counted, so that the data file is
// read from the system's cache in every counted start. Every start gets fresh settings and a
// fresh state folder, so the day's reminder summary is always still to be shown. The data file
// is built in a temporary folder, or in DIR/n<N>, kept and reused on the next run.
//
//   BENCH startup_list n=<notes> ms=<median> cpu_ms=<median>
//   BENCH startup_empty_window ms=<median> cpu_ms=<median>
//   BENCH startup_ratio list n=<large>/<small> ratio=<large/small> cpu_ratio=<large/small>
//   BENCH startup_ratio list_vs_empty_window n=<notes> ratio=<list/empty> cpu_ratio=<list/empty>
//
// cpu_ms is the processor time the started process spent up to the frame: on a busy machine
// the wall time mostly says how long the process waited for a processor.

#include "app/default_locale.h"
#include "app/main_routine.h"
#include "app/program_steps.h"
#include "app/search_index_start.h"
#include "bench_support.h"
#include "core/thread.h"
#include "note_store_builder.h"
#include "store/data_file.h"
#include "ui/list_model.h"
#include "ui/list_view.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <QApplication>
#include <QCoreApplication>
#include <qcoro/qcorotask.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

using namespace qly;

namespace {

// ---- the started process ----

// Tells the starting process, on standard output, the size of the window painted and the
// processor time spent so far, and ends at once: what happens after the first frame is not timed.
[[noreturn]] void painted(const QWidget* window)
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("painted %d %d %.3f\n", window->width(), window->height(),
                double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

// Sees each event after its receiver has handled it, so that a paint counts once it is done.
class WatchingApplication final : public QApplication
{
public:
    using QApplication::QApplication;
    QWidget* emptyWindow = nullptr; // watched instead of the list when set

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool paint = event->type() == QEvent::Paint;
        const bool handled = QApplication::notify(receiver, event);
        if (paint)
            check(receiver);
        return handled;
    }

private:
    void check(QObject* receiver) const
    {
        if (emptyWindow) {
            if (receiver == emptyWindow)
                painted(emptyWindow);
            return;
        }
        QObject* table = receiver->parent();
        auto* list = table ? qobject_cast<ListView*>(table->parent()) : nullptr;
        if (list && receiver == list->rows()->viewport() && list->model() &&
            list->model()->rowCount() > 0)
            painted(list->window());
    }
};

QCoro::Task<> runProgram(ProgramSteps& steps)
{
    co_await runMainRoutine(steps);
    std::fprintf(stderr, "startup_bench: the program ended before its list was painted\n");
    std::_Exit(1);
}

// The program's own start (as app/main.cpp makes it, less the bus that keeps it to one copy).
int startProgram(int argc, char** argv)
{
    WatchingApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillary"));
    QApplication::setQuitOnLastWindowClosed(false);
    useProgramLocale();
    ListModel::setDefaultSlice(std::chrono::milliseconds(20));
    Thread mainThread(QStringLiteral("main"));
    ProgramSteps steps(mainThread);
    [[maybe_unused]] QCoro::Task<> program = runProgram(steps);
    return QApplication::exec();
}

int startEmptyWindow(int argc, char** argv, QSize size)
{
    WatchingApplication app(argc, argv);
    QWidget window;
    window.resize(size);
    app.emptyWindow = &window;
    window.show();
    return QApplication::exec();
}

// ---- the timing process ----

// The search index of the data file in the current folder, built now when the program's start
// would build it (with its window, before the list): that first start is not what is timed.
void buildSearchIndexes()
{
    const SearchIndexWork work = findSearchIndexWork(noteSearchIndexTables());
    if (work.empty())
        return;
    QElapsedTimer timer;
    timer.start();
    const store::Result<std::shared_ptr<store::DataFile>> file =
        store::DataFile::open(work.path, store::Access::ReadWrite);
    for (const SearchIndexTable& table : work.tables) {
        if (!file || !file.value()->buildSearchIndex(*table.def)) {
            std::fprintf(stderr, "startup_bench: the search index could not be built\n");
            std::exit(1);
        }
    }
    std::printf("# built the search index in %.1f s\n", double(timer.elapsed()) / 1000.0);
    std::fflush(stdout);
}

struct Start
{
    double ms = 0;
    double cpuMs = 0; // the processor time of the started process, which a busy machine spreads
                      // less than the wall time
    QSize size;
};

// One start of this program with arguments in folder, timed to the line it prints when painted.
Start timeStart(const QStringList& arguments, const QString& folder)
{
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path()); // made for the user only
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(60000))
        line += process.readAllStandardOutput();
    Start start;
    start.ms = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 4 || words[0] != "painted") {
        std::fprintf(stderr, "startup_bench: the start painted nothing (%s)\n", line.constData());
        std::exit(1);
    }
    start.size = QSize(words[1].toInt(), words[2].toInt());
    start.cpuMs = words[3].toDouble();
    return start;
}

// The system's load average: on a busy machine the wall times spread.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
}

Start medianStart(int runs, const QStringList& arguments, const QString& folder)
{
    Start last = timeStart(arguments, folder); // fills the system's cache; not counted
    std::vector<double> times, cpuTimes;
    for (int run = 0; run < runs; ++run) {
        last = timeStart(arguments, folder);
        times.push_back(last.ms);
        cpuTimes.push_back(last.cpuMs);
    }
    last.ms = bench::median(times);
    last.cpuMs = bench::median(cpuTimes);
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string_view(argv[1]) == "--child") {
        if (std::string_view(argv[2]) == "program")
            return startProgram(argc, argv);
        if (std::string_view(argv[2]) == "empty" && argc >= 5)
            return startEmptyWindow(argc, argv, QSize(std::atoi(argv[3]), std::atoi(argv[4])));
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::vector<qint64> sizes{1'000, 1'000'000};
    int runs = 5;
    QString keepDir;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--notes") && i + 1 < args.size())
            sizes = {args[++i].toLongLong()};
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            keepDir = args[++i];
        else {
            std::fprintf(stderr, "usage: startup_bench [--notes N] [--dir DIR] [--runs R]\n");
            return 2;
        }
    }

    const QString startFolder = QDir::currentPath();
    std::printf("# load average before: %s\n", loadAverage().constData());
    std::map<qint64, Start> list;
    QSize windowSize;
    for (const qint64 n : sizes) {
        const bench::DataFolder data(keepDir, n);
        const QString folder = data.path();
        QDir::setCurrent(folder);
        bench::buildStore(n);
        buildSearchIndexes();
        QDir::setCurrent(startFolder);
        const Start start =
            medianStart(runs, {QStringLiteral("--child"), QStringLiteral("program")}, folder);
        list[n] = start;
        windowSize = start.size;
        std::printf("BENCH startup_list n=%lld ms=%.3f cpu_ms=%.3f\n", static_cast<long long>(n),
                    start.ms, start.cpuMs);
        std::fflush(stdout);
    }

    const QTemporaryDir emptyFolder;
    const Start empty =
        medianStart(runs,
                    {QStringLiteral("--child"), QStringLiteral("empty"),
                     QString::number(windowSize.width()), QString::number(windowSize.height())},
                    emptyFolder.path());
    std::printf("BENCH startup_empty_window ms=%.3f cpu_ms=%.3f (%dx%d)\n", empty.ms, empty.cpuMs,
                windowSize.width(), windowSize.height());
    if (list.size() == 2) {
        const Start& small = list.begin()->second;
        const Start& large = list.rbegin()->second;
        std::printf("BENCH startup_ratio list n=%lld/%lld ratio=%.2f cpu_ratio=%.2f\n",
                    static_cast<long long>(list.rbegin()->first),
                    static_cast<long long>(list.begin()->first), large.ms / small.ms,
                    large.cpuMs / small.cpuMs);
    }
    for (const auto& [n, start] : list)
        std::printf("BENCH startup_ratio list_vs_empty_window n=%lld ratio=%.2f cpu_ratio=%.2f\n",
                    static_cast<long long>(n), start.ms / empty.ms, start.cpuMs / empty.cpuMs);
    std::printf("# load average after: %s\n", loadAverage().constData());
    return 0;
}
