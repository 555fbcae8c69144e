// gui_bench [--notes N] [--dir DIR] [--runs R] [--window main|archive]
//
// Opens the main notes window and then the archive window offscreen over a store of N notes and
// N archived notes (without --notes: 1,000 and then 1,000,000, with the ratios between them) and
// times what someone using them does: opening a window, each of its tabs, PageDown, End, Home, a
// line down and a typed letter in the list. Each figure is the median of R runs (default 5); a
// run lasts until the events it caused have been handled, painting included. Every line names
// its window ("main:open", "archive:end"), as does the peak memory measured over each window's
// session. The store is built in a temporary folder, or in DIR/n<N>, kept and reused on the next
// run.

#include "bench_support.h"
#include "core/clock.h"
#include "core/procedure.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_views.h"
#include "errors/builtin_messages.h"
#include "errors/error_manager.h"
#include "errors/message_presenter.h"
#include "note_store_builder.h"
#include "store/table.h"
#include "ui/list_model.h"
#include "ui/list_view.h"
#include "ui/procedure_window.h"
#include "windows/archive/browse_arc.h"
#include "windows/edit/update_snotes.h"
#include "windows/notes/main_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <vector>

using namespace qly;

namespace {

// ---- the window ----

// Answers every box with its default button, telling what it was.
class DefaultAnswers final : public MessagePresenter
{
public:
    QCoro::Task<MessageButton> present(MessageBoxSpec box) override
    {
        std::fprintf(stderr, "# box: %s: %s\n", qPrintable(box.title),
                     qPrintable(box.displayText()));
        co_return box.defaultButton;
    }
};

using Outcome = std::shared_ptr<std::optional<Response>>;

QCoro::Task<> runMain(WindowServices windows, MessagePresenter* presenter, Thread& thread,
                      Outcome result)
{
    MainServices services;
    services.windows = windows;
    services.presenter = presenter;
    const Response response =
        co_await mainNotes(std::move(services), thread, Request::None, nullptr);
    *result = response;
}

// The archive window run as a procedure on the session's thread, as startArchive() runs it on
// one of its own; its print buttons start nothing.
QCoro::Task<> runArchive(WindowServices windows, MessagePresenter*, Thread& thread, Outcome result)
{
    ArchiveServices services;
    services.windows = windows;
    const Response response =
        co_await browseArchive(std::move(services), thread, Request::None, nullptr);
    *result = response;
}

// The note form over a new note, modal to caller, as Insert opens it.
QCoro::Task<> runNoteForm(WindowServices windows, MessagePresenter* presenter, Thread& thread,
                          QPointer<QWidget> caller, Outcome result)
{
    NoteFormServices services;
    services.windows = windows;
    services.presenter = presenter;
    const Response response =
        co_await updateSNotes(std::move(services), thread, Request::Insert, caller);
    *result = response;
}

// A window the benchmark drives, and what it looks for in it.
struct WindowKind
{
    const char* name;      // before every operation's name: "main:open"
    const char* procedure; // its running window's procedure
    const char* lookup;    // the field showing what type-ahead found; nullptr: none
    int keysTab;           // the tab the keys are timed on
    std::function<QCoro::Task<>(WindowServices, MessagePresenter*, Thread&, Outcome)> run;
};

const std::vector<WindowKind>& windowKinds()
{
    static const std::vector<WindowKind> kinds{
        {"main", "Main", "?SNO:TOPIC", EverythingTab, runMain},
        {"archive", "BrowseARC", nullptr, 0, runArchive},
    };
    return kinds;
}

// Handles what is waiting, and what that posts in turn (layouts, painting).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

template <class Condition> void waitFor(const char* what, Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (timer.elapsed() > 300'000) {
            std::fprintf(stderr, "gave up waiting for %s\n", what);
            std::exit(1);
        }
    }
}

ProcedureWindow* runningWindow(const char* procedure)
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == QLatin1String(procedure))
            return window;
    }
    return nullptr;
}

ListView* listOf(ProcedureWindow* window)
{
    return window ? window->findChild<ListView*>(QStringLiteral("?BROWSE:1")) : nullptr;
}

void press(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

QString currentTopic(const ListView* list)
{
    const store::Row* row = list->model()->currentEntry();
    return row ? row->record.text(NoteRecord::Topic) : QStringLiteral("(none)");
}

// Counts the paints of the widgets it watches, to show that a run drew what it changed.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Figure
{
    QString operation;
    double ms;
};

class Session
{
public:
    Session(const WindowKind& kind, qint64 n, int runs)
        : m_kind(kind), m_n(n), m_runs(runs), m_errors(m_presenter, [](int code) {
              std::fprintf(stderr, "the window ended the program (%d)\n", code);
              std::exit(1);
          })
    {
        m_errors.addRows(builtinMessages());
        m_errors.setCategory(builtinCategory());
        setUpNoteManagers(m_errors);
    }

    ~Session() { tearDownNoteManagers(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::vector<Figure> measure()
    {
        measureOpen();
        m_window->resize(900, 600);
        settle();
        measureTabs();
        measureKeys();
        if (m_kind.lookup) // the main window: its note form
            measureMemoPaste();
        close();
        return m_figures;
    }

private:
    void record(const QString& step, const std::vector<double>& times)
    {
        const double ms = bench::median(times);
        const QString operation = QLatin1String(m_kind.name) + u':' + step;
        m_figures.push_back({operation, ms});
        std::printf("BENCH %s n=%lld ms=%.3f\n", qPrintable(operation), static_cast<long long>(m_n),
                    ms);
        if (step != QLatin1String("open"))
            std::printf("# %s: the rows were painted %d times in %zu timed runs\n",
                        qPrintable(operation), m_timedPaints, times.size());
        m_timedPaints = 0;
        std::fflush(stdout);
    }

    // Starts the window and waits until its list shows a row.
    void open()
    {
        m_result = std::make_shared<std::optional<Response>>();
        spawn(m_kind.run(m_windows, &m_presenter, m_thread, m_result));
        waitFor("the window's rows", [this] {
            const ListView* list = listOf(runningWindow(m_kind.procedure));
            return (list && list->model()->currentRow() >= 0) || m_result->has_value();
        });
        if (m_result->has_value()) {
            std::fprintf(stderr, "the %s window closed at once\n", m_kind.name);
            std::exit(1);
        }
        settle();
        m_window = runningWindow(m_kind.procedure);
        m_list = listOf(m_window);
        m_list->rows()->viewport()->installEventFilter(&m_paints);
        m_tabs = m_window->findChild<QTabBar*>(QStringLiteral("?CURRENTTAB"));
        m_lookup = m_kind.lookup
                       ? m_window->findChild<QLineEdit*>(QString::fromLatin1(m_kind.lookup))
                       : nullptr;
        if (!m_tabs || (m_kind.lookup && !m_lookup)) {
            std::fprintf(stderr, "the %s window lacks its tab bar or %s\n", m_kind.name,
                         m_kind.lookup);
            std::exit(1);
        }
    }

    void close()
    {
        m_window->finish(Response::Cancelled);
        waitFor("the window to close", [this] { return m_result->has_value(); });
        settle();
        m_window = nullptr;
        m_list = nullptr;
    }

    void measureOpen()
    {
        std::vector<double> times;
        for (int run = 0; run < m_runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            open();
            times.push_back(msSince(start));
            if (run + 1 < m_runs)
                close();
        }
        record(QStringLiteral("open"), times);
        std::printf("# open: %d rows held, first topic %s\n", m_list->model()->rowCount(),
                    qPrintable(currentTopic(m_list)));
    }

    // Each tab, entered from the one after it; nothing for a window of one tab.
    void measureTabs()
    {
        const int tabs = m_tabs->count();
        if (tabs < 2)
            return;
        for (int tab = 0; tab < tabs; ++tab) {
            std::vector<double> times;
            for (int run = 0; run < m_runs; ++run) {
                m_tabs->setCurrentIndex((tab + 1) % tabs);
                settle();
                m_paints.paints = 0;
                const auto start = std::chrono::steady_clock::now();
                m_tabs->setCurrentIndex(tab);
                settle();
                times.push_back(msSince(start));
                m_timedPaints += m_paints.paints;
            }
            const QString name = m_tabs->tabText(tab).remove(u'&').toLower().replace(u' ', u'_');
            record(QStringLiteral("tab:") + name, times);
            std::printf("# tab %s: %d rows held, first topic %s\n", qPrintable(name),
                        m_list->model()->rowCount(), qPrintable(currentTopic(m_list)));
        }
        m_tabs->setCurrentIndex(m_kind.keysTab);
        settle();
    }

    // Times key after before, both pressed in the list's rows.
    void timeKey(const QString& operation, int key, const QString& text, int before,
                 const QString& beforeText = {})
    {
        QTableView* rows = m_list->rows();
        std::vector<double> times;
        for (int run = 0; run < m_runs; ++run) {
            if (before != 0) {
                press(rows, before, beforeText);
                settle();
            }
            m_paints.paints = 0;
            const auto start = std::chrono::steady_clock::now();
            press(rows, key, text);
            settle();
            times.push_back(msSince(start));
            m_timedPaints += m_paints.paints;
        }
        record(operation, times);
        std::printf("# %s: on %s (top row %d of %d held)\n", qPrintable(operation),
                    qPrintable(currentTopic(m_list)), m_list->model()->topRow(),
                    m_list->model()->rowCount());
    }

    void measureKeys()
    {
        press(m_list->rows(), Qt::Key_Home);
        settle();
        timeKey(QStringLiteral("page_down"), Qt::Key_PageDown, {}, 0);
        timeKey(QStringLiteral("end"), Qt::Key_End, {}, Qt::Key_Home);
        timeKey(QStringLiteral("home"), Qt::Key_Home, {}, Qt::Key_End);
        timeKey(QStringLiteral("line_down"), Qt::Key_Down, {}, 0);
        press(m_list->rows(), Qt::Key_Home);
        settle();
        // Backspace before each letter takes the one before away again.
        timeKey(QStringLiteral("type_ahead"), Qt::Key_M, QStringLiteral("m"), Qt::Key_Backspace,
                QStringLiteral("\b"));
        if (m_lookup)
            std::printf("# type_ahead: %s reads \"%s\"\n", m_kind.lookup,
                        qPrintable(m_lookup->text()));
    }

    // Ctrl+V of 5,000 characters into the memo of a new note's form, until shown.
    void measureMemoPaste()
    {
        QString text;
        while (text.size() < 5000)
            text += QStringLiteral("A line of the pasted memo, number %1.\n").arg(text.size());
        text.truncate(5000);
        QApplication::clipboard()->setText(text);
        std::vector<double> times;
        qsizetype shown = 0;
        for (int run = 0; run < m_runs; ++run) {
            // A new note, as the list's Insert primes it.
            noteManagers().notes->instance(m_thread).clearBuffer();
            Outcome result = std::make_shared<std::optional<Response>>();
            spawn(runNoteForm(m_windows, &m_presenter, m_thread, m_window.data(), result));
            waitFor("the note form", [] { return runningWindow("UpdateSNotes") != nullptr; });
            ProcedureWindow* form = runningWindow("UpdateSNotes");
            auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("?SNO:MAINMEMO"));
            if (!memo) {
                std::fprintf(stderr, "the note form has no memo\n");
                std::exit(1);
            }
            memo->setFocus();
            settle();
            const auto start = std::chrono::steady_clock::now();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::sendEvent(memo, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::sendEvent(memo, &up);
            settle();
            times.push_back(msSince(start));
            shown = memo->toPlainText().size();
            form->finish(Response::Cancelled);
            waitFor("the note form to close", [&result] { return result->has_value(); });
            settle();
        }
        record(QStringLiteral("memo_paste"), times);
        std::printf("# memo_paste: the memo shows %lld of 5000 characters\n",
                    static_cast<long long>(shown));
    }

    const WindowKind& m_kind;
    qint64 m_n;
    int m_runs;
    DefaultAnswers m_presenter;
    ErrorManager m_errors;
    Thread m_thread{QString::fromLatin1(m_kind.name)};
    WindowServices m_windows;
    Outcome m_result;
    QPointer<ProcedureWindow> m_window;
    ListView* m_list = nullptr;
    QTabBar* m_tabs = nullptr;
    QLineEdit* m_lookup = nullptr;
    std::vector<Figure> m_figures;
    PaintCounter m_paints;
    int m_timedPaints = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    std::vector<qint64> sizes{1'000, 1'000'000};
    int runs = 5;
    QString keepDir;
    std::vector<const WindowKind*> windows;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--notes") && i + 1 < args.size())
            sizes = {args[++i].toLongLong()};
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            keepDir = args[++i];
        else if (args[i] == QLatin1String("--window") && i + 1 < args.size()) {
            const QString name = args[++i];
            for (const WindowKind& kind : windowKinds()) {
                if (name == QLatin1String(kind.name))
                    windows.push_back(&kind);
            }
            if (windows.empty()) {
                std::fprintf(stderr, "gui_bench: no window \"%s\"\n", qPrintable(name));
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: gui_bench [--notes N] [--dir DIR] [--runs R]"
                                 " [--window main|archive]\n");
            return 2;
        }
    }
    if (windows.empty()) {
        for (const WindowKind& kind : windowKinds())
            windows.push_back(&kind);
    }

    const QString startFolder = QDir::currentPath();
    std::map<qint64, std::vector<Figure>> results;
    for (const qint64 n : sizes) {
        const bench::DataFolder data(keepDir, n);
        const QString folder = data.path();
        QDir::setCurrent(folder);
        bench::buildStore(n);
        for (const WindowKind* kind : windows) {
            // Each window's memory counts from what the process holds when it starts.
            const bool counted = bench::resetPeakMemory();
            {
                Session session(*kind, n, runs);
                const std::vector<Figure> figures = session.measure();
                results[n].insert(results[n].end(), figures.begin(), figures.end());
            }
            std::printf("BENCH %s:peak_memory n=%lld kb=%ld\n", kind->name,
                        static_cast<long long>(n),
                        counted ? bench::peakMemorySinceResetKb() : bench::peakMemoryKb());
            std::fflush(stdout);
        }
        QDir::setCurrent(startFolder);
    }

    if (results.size() == 2) {
        const std::vector<Figure>& small = results.begin()->second;
        const std::vector<Figure>& large = results.rbegin()->second;
        for (size_t i = 0; i < small.size() && i < large.size(); ++i) {
            const double ratio = small[i].ms > 0 ? large[i].ms / small[i].ms : 0.0;
            std::printf("BENCH ratio %s n=%lld/%lld ratio=%.2f\n", qPrintable(small[i].operation),
                        static_cast<long long>(results.rbegin()->first),
                        static_cast<long long>(results.begin()->first), ratio);
        }
    }
    return 0;
}
