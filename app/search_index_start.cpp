#include "app/search_index_start.h"

#include "core/procedure.h"
#include "data/note_tables.h"
#include "store/data_file.h"
#include "ui/progress_window.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace qly {

using store::Access;
using store::DataFile;

std::vector<SearchIndexTable> noteSearchIndexTables()
{
    return {{&notesTableDef(), QStringLiteral("Preparing your notes for fast searching...")},
            {&archiveTableDef(),
             QStringLiteral("Preparing your archived notes for fast searching...")}};
}

SearchIndexWork findSearchIndexWork(const std::vector<SearchIndexTable>& tables)
{
    SearchIndexWork work;
    if (tables.empty())
        return work;
    const QString path = store::resolveDataFilePath(tables.front().def->dataFileName());
    if (!QFileInfo::exists(path))
        return work;
    store::Result<std::shared_ptr<DataFile>> opened = DataFile::open(path, Access::ReadWrite);
    if (!opened || opened.value().use_count() > 1)
        return work; // refused, or shared with tables open here: never built beside them
    DataFile& file = *opened.value();
    for (const SearchIndexTable& table : tables) {
        const store::TableDef& def = *table.def;
        if (def.searchFields.empty() || !file.checkTable(def) || file.searchIndexReady(def))
            continue;
        const store::Result<qint64> size = file.lastRowId(def);
        if (!size)
            continue;
        work.tables.push_back(table);
        work.sizes.push_back(size.value());
    }
    work.path = path;
    return work;
}

namespace {

// What the window's thread and the building thread share. The building thread alone writes
// the outcomes, which the window's thread reads only after the build has ended.
struct Build
{
    SearchIndexWork work;
    std::function<void()> afterSlice;
    std::atomic<bool> stop{false};
    std::vector<SearchIndexOutcome> outcomes;
};

// On the building thread: the file opened on a connection of its own, each table's index built
// in its own transaction, the file closed again. Progress and the end reach window through
// queued calls; window outlives the thread.
// "Progress..." as a report's, wide enough for the longest line; it keeps no placement.
ProgressWindow* makeProgressWindow(const WindowServices& services, Thread& thread,
                                   const QIcon& icon)
{
    ProgressWindow::Setup setup;
    setup.procedure = kSearchIndexProcedure;
    setup.width = 210;
    setup.cancelToolTip = QStringLiteral("Stop preparing; the notes open now, and searching them "
                                         "takes longer until the next start");
    setup.cancel = ProgressWindow::Cancel::AsksToStop;
    auto* window = new ProgressWindow(services, thread, setup, icon, nullptr);
    window->setPercent(0);
    return window;
}

void runBuild(Build& build, ProgressWindow* window)
{
    const qint64 all = std::max<qint64>(1, [&build] {
        qint64 sum = 0;
        for (const qint64 size : build.work.sizes)
            sum += size;
        return sum;
    }());
    qint64 before = 0; // row ids of the tables already built
    size_t current = 0;
    const size_t last = build.work.tables.size() - 1;
    int shown = -1;
    const auto show = [&](qint64 done) {
        const int percent = static_cast<int>(std::min<qint64>(100, (before + done) * 100 / all));
        if (percent == shown)
            return;
        shown = percent;
        QMetaObject::invokeMethod(
            window,
            [window, percent, message = build.work.tables[std::min(current, last)].message] {
                window->setMessage(message);
                window->setPercent(percent);
            },
            Qt::QueuedConnection);
    };
    DataFile::setProgressObserver([&](const QString&, qint64 done, qint64) {
        if (build.afterSlice)
            build.afterSlice();
        show(done);
        return !build.stop;
    });
    {
        store::Result<std::shared_ptr<DataFile>> file =
            DataFile::open(build.work.path, Access::ReadWrite);
        if (!file) // taken by another copy since it was looked at
            build.outcomes.assign(build.outcomes.size(), SearchIndexOutcome::Failed);
        for (; file && current < build.work.tables.size() && !build.stop; ++current) {
            show(0);
            const store::Status built =
                file.value()->buildSearchIndex(*build.work.tables[current].def);
            build.outcomes[current] = built        ? SearchIndexOutcome::Built
                                      : build.stop ? SearchIndexOutcome::Stopped
                                                   : SearchIndexOutcome::Failed;
            before += build.work.sizes[current];
        }
        if (file && !build.stop)
            show(0); // 100%
        // Closed here: the connection, the write lock and the process's sharing of the file.
    }
    DataFile::setProgressObserver({});
    QMetaObject::invokeMethod(
        window, [window] { Q_EMIT window->workEnded(); }, Qt::QueuedConnection);
}

} // namespace

QCoro::Task<SearchIndexOutcome> buildSearchIndexes(SearchIndexWork work, WindowServices services,
                                                   Thread& thread, QIcon icon,
                                                   SearchIndexOptions options)
{
    if (work.empty())
        co_return SearchIndexOutcome::NothingToBuild;
    auto build = std::make_shared<Build>();
    build->work = std::move(work);
    build->afterSlice = std::move(options.afterSlice);
    // A table the thread never reached counts as stopped.
    build->outcomes.assign(build->work.tables.size(), SearchIndexOutcome::Stopped);

    OwnedWindow<ProgressWindow> window(makeProgressWindow(services, thread, icon));
    window->setMessage(build->work.tables.front().message);
    QObject::connect(window.get(), &ProgressWindow::stopAsked, window.get(),
                     [build] { build->stop = true; });
    QTimer opening;
    opening.setSingleShot(true);
    QObject::connect(&opening, &QTimer::timeout, window.get(),
                     [&window] { window->startCentred(); });
    opening.start(options.windowDelay);

    ProgressWindow* target = window.get();
    std::unique_ptr<QThread> worker(QThread::create([build, target] { runBuild(*build, target); }));
    worker->setObjectName(QStringLiteral("search index"));
    // The end comes as a queued call after this frame is waiting for it, so it cannot be missed.
    worker->start();
    const bool ended = co_await awaitSignal(window.get(), &ProgressWindow::workEnded);
    worker->wait();
    opening.stop();
    (void)ended; // the window is owned here: it cannot go first

    SearchIndexOutcome outcome = SearchIndexOutcome::Built;
    for (size_t i = 0; i < build->outcomes.size(); ++i) {
        if (build->outcomes[i] == SearchIndexOutcome::Built)
            continue;
        DataFile::postponeSearchIndex(build->work.path, *build->work.tables[i].def);
        if (outcome == SearchIndexOutcome::Built)
            outcome = build->outcomes[i];
    }
    if (window->isRunning())
        window->finish(outcome == SearchIndexOutcome::Built ? Response::Completed
                                                            : Response::Cancelled);
    co_return outcome;
}

} // namespace qly
