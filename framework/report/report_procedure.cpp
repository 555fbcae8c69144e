/*
 * Runs a report as a coroutine. It makes the table usable through its manager and opens a
 * ReportRun whose finished pages go into a PageStore. It then reads on a timer in batches sized by
 * the services' BatchRule, splitting each batch into pieces and yielding to the event loop once a
 * stretch of reading has held it 30 ms. A Cancel, a destroyed window or a failed await sets one
 * shared cancelled flag that every loop tests; a read error ends the loops through failed. Window,
 * input blocker and cursor are cleared before any message or the previewer.
 */
#include "report/report_procedure.h"

#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "errors/builtin_messages.h"
#include "report/previewer.h"
#include "tables/table_manager.h"
#include "ui/progress_window.h"

#include <chrono>
#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace qly::report {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the run keeps the event loop before handing it back.
constexpr Milliseconds kPieceTime{30};
// Records read at a time within a batch.
constexpr int kPieceRecords = 64;
// The run reads a batch at each tick of its timer, every hundredth of a second.
constexpr Milliseconds kTimerMilliseconds{10};

// "Progress...", where the report's settings say it was last, else centred.
ProgressWindow* progressWindow(const ReportServices& services, Thread& thread,
                               const QString& report, QWidget* caller)
{
    ProgressWindow::Setup setup;
    setup.procedure = report;
    setup.cancelToolTip = QStringLiteral("Stop the report; nothing is printed");
    return new ProgressWindow(services.windows, thread, setup, services.icon, caller);
}

// Keeps user input away from a window while a report with a hidden progress window runs: what
// window modality does for a shown one.
class InputBlocker final : public QObject
{
public:
    // With no window to block, no filter is installed and every event passes.
    explicit InputBlocker(QWidget* blocked) : m_blocked(blocked)
    {
        if (m_blocked)
            qApp->installEventFilter(this);
    }
    ~InputBlocker() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    // This filter is application-wide. It swallows only input, shortcut, context-menu and close
    // events aimed at widgets whose top-level window is the blocked one. Every other event returns
    // false, so timers and painting carry on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !m_blocked || widget->window() != m_blocked)
            return false;
        event->ignore();
        return true;
    }

private:
    // As a QPointer this reads null once the blocked window is destroyed, and the filter then lets
    // everything through.
    QPointer<QWidget> m_blocked;
};

class CursorGuard
{
public:
    explicit CursorGuard(bool wait) : m_set(wait)
    {
        if (m_set)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorGuard() { restore(); }
    void restore()
    {
        // Because of std::exchange, calling restore() early and then destroying the guard pops the
        // override cursor only once.
        if (std::exchange(m_set, false))
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_set;
};

Milliseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
}

QCoro::Task<> reportReadFailure(ErrorManager& errors, TableManager& manager, Thread& thread,
                                store::StoreError error)
{
    manager.noteError(error);
    (void)co_await errors.raise(thread, msg::RecordRetrievalError);
}

} // namespace

QCoro::Task<Response> runReport(ReportServices services, Thread& thread, ReportSpec setup,
                                QPointer<QWidget> caller)
{
    ProcedureScope named(thread, setup.name);
    ErrorManager& errors = *services.errors;
    TableManager& manager = *setup.manager;
    manager.open(thread);
    const bool usable = co_await manager.use(thread);
    // If the manager cannot make the table usable, it is closed again and nothing runs.
    if (!usable) {
        manager.close(thread);
        co_return Response::Cancelled;
    }

    // The pages go packed into the preview's store as they are finished.
    auto pages = std::make_unique<PageStore>();
    auto run = std::make_unique<ReportRun>(
        *setup.layout, [store = pages.get()](Page&& page) { store->append(page); });
    const RunSource source{setup.table, setup.key, setup.progressField, setup.selection,
                           clock().todayCount()};
    if (const std::optional<RunError> error = run->open(source)) {
        if (error->kind == RunError::Kind::Store) {
            co_await reportReadFailure(errors, manager, thread, error->store);
        } else {
            // Printing every note instead of those the filter picks would be worse than nothing.
            errors.setTableError({manager.name(), 0, error->filterText, 0, QString()});
            (void)co_await errors.raise(thread, msg::ViewOpenError);
        }
        manager.close(thread);
        co_return Response::Cancelled;
    }

    // The window is made even when the display is hidden: it then owns the timer and still sends
    // finished, but it is never started.
    OwnedWindow<ProgressWindow> window(progressWindow(services, thread, setup.name, caller.data()));
    // The run reads on this timer, a batch at each tick.
    auto* timer = new QTimer(window.get());
    timer->setInterval(kTimerMilliseconds);
    bool cancelled = false;
    // Any finish other than Accepted sets the flag the loops test. The lambda lives no longer than
    // the window, and the coroutine frame holds both the window and the flag.
    QObject::connect(window.get(), &QDialog::finished, window.get(), [&cancelled](int result) {
        if (result != QDialog::Accepted)
            cancelled = true;
    });
    const bool hidden = setup.display == ProgressDisplay::Hidden;
    std::unique_ptr<InputBlocker> blocker;
    CursorGuard cursor(hidden && setup.waitCursor == WaitCursor::Yes);
    if (hidden)
        blocker = std::make_unique<InputBlocker>(caller ? caller->window() : nullptr);
    else
        window->startCentred();
    timer->start();

    std::optional<store::StoreError> failed;
    int size = BatchRule::kFirstSize;
    while (!run->atEnd() && !cancelled && !failed) {
        // A failed wait or a destroyed window counts as a cancel; the inner loops then do nothing
        // and the outer one ends.
        if (!co_await awaitSignal(timer, &QTimer::timeout) || !window)
            cancelled = true;
        const Clock::time_point tickStart = Clock::now();
        Clock::time_point handedBack = tickStart;
        bool tickEnds = false;
        while (!tickEnds && !cancelled && !failed && !run->atEnd()) {
            // One batch of size records, in pieces, handing the event loop back between them.
            for (int left = size; left > 0 && !cancelled && !run->atEnd();) {
                // Pieces hold at most 64 records: a batch of 200 reads 64, 64, 64 and 8, checking
                // the clock after each.
                const store::Result<int> read = run->read(std::min(left, kPieceRecords));
                if (!read) {
                    failed = read.error();
                    break;
                }
                left -= read.value();
                // The loop is handed back only once 30 ms have passed since the last hand-back, so
                // short pieces run back to back.
                if (since(handedBack) >= kPieceTime) {
                    if (!hidden)
                        window->setPercent(run->percent());
                    if (!co_await nextTurn() || !window)
                        cancelled = true;
                    handedBack = Clock::now();
                }
            }
            // The rule takes the batch size and the tick's elapsed time and returns the next size
            // and whether this tick stops reading.
            const BatchRule::AfterBatch next = services.rule.afterBatch(size, since(tickStart));
            size = next.size;
            tickEnds = next.tickEnds;
        }
        size = services.rule.afterTick(size, since(tickStart));
        if (window && !hidden)
            window->setPercent(run->percent());
    }

    // This is taken before any path below resets the run.
    const qint64 printed = run->printed();
    if (window) {
        timer->stop();
        // A window still running ends with the run's response; one that no longer runs is only
        // hidden.
        if (window->isRunning())
            window->finish(cancelled ? Response::Cancelled : Response::Completed);
        else
            window->hide();
    }
    // The input filter is removed before any message or preview, so the user can answer them.
    blocker.reset();

    // The response stays Cancelled for a read failure, a cancel and an empty selection; only a
    // shown preview makes it Completed.
    Response response = Response::Cancelled;
    if (failed) {
        run.reset();
        // Each path that shows the user something restores the normal cursor first, and the
        // guard's destructor then does nothing.
        cursor.restore();
        co_await reportReadFailure(errors, manager, thread, *failed);
    } else if (cancelled) {
        run.reset(); // the pages built so far go
    } else if (printed == 0) {
        run.reset();
        cursor.restore();
        (void)co_await errors.raise(thread, msg::NoRecords);
    } else {
        OwnedWindow<Previewer> preview(new Previewer(
            services.windows, thread, setup.name, std::move(*pages),
            services.printer ? services.printer() : nullptr, &errors.presenter(), caller.data()));
        run.reset();
        cursor.restore();
        response = Response::Completed; // leaving the preview without printing changes nothing
        (void)co_await runWindow(preview.get());
    }
    // Every path past the early returns closes the manager here.
    manager.close(thread);
    co_return response;
}

} // namespace qly::report
