// report_bench [--notes N] [--preview-notes N] [--runs R]
//
// MultiNote reports written to PDF as the command line and the previewer's "Save as PDF..." write
// them, beside a plain program that makes the same report straight on QPdfWriter and QPainter:
// one SQL query, each memo laid out once with QTextLayout and drawn from it, the same texts on the
// same number of pages. The two run in turn, R times each (5 unless told), over 1,000, 10,000 and
// 100,000 notes (or N); each figure is the median, printed with its limit:
//
//   BENCH report_pdf n=<notes> ours_ms=<median> raw_ms=<median> ratio=<ours/raw> limit=1.15
//         within=<yes|no> pages=<ours> raw_pages=<plain> pages_per_s=<ours> raw_pages_per_s=<plain>
//         spread=<(slowest-fastest)/median of ours> raw_spread=<the same of the plain program>
//
// Then the preview's pages of a 300,000-note report (or N): the run packs each page into the
// preview's store as it is built; the view draws the first and the last page. Its peak memory
// beside the same pages kept whole as the page model:
//
//   BENCH report_preview n=<notes> pages=<pages> kb=<peak> limit_kb=307200 within=<yes|no>
//         store_kb=<packed pages> model_kb=<peak with every page kept whole>
//
// The machine's load average is printed first and last, as "BENCH load".

#include "bench_support.h"
#include "core/thread.h"
#include "data/note_tables.h"
#include "report/page_render.h"
#include "report/page_store.h"
#include "report/page_view.h"
#include "report/report_run.h"
#include "reports/note_layouts.h"
#include "reports/note_reports.h"
#include "store/connection_setup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>
#include <sqlite3.h>

using namespace qly;

namespace {

constexpr double kPdfLimit = 1.15; // our time over the plain program's
constexpr long kPreviewLimitKb = 300 * 1024;

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void printLoad()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly | QIODevice::Text))
        std::printf("BENCH load %s", load.readAll().constData());
    std::fflush(stdout);
}

double spread(const std::vector<double>& times)
{
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    return (*most - *least) / bench::median(times);
}

bool fill(qint64 count)
{
    store::Table table(notesTableDef());
    Thread filler(QStringLiteral("filler"));
    store::TableInstance& notes = table.on(filler);
    const bool filled = notes.create().ok() && notes.open(store::Access::ReadWrite).ok() &&
                        bench::fillNotes(notes, count, 12);
    notes.close();
    return filled;
}

// ---- the plain program ----

// The query layout's page, in mils, as a plain program would write it out.
struct PlainPage
{
    QPainter& painter;
    const QFont& regular;
    const QFont& bold;
    const QFont& small;

    void header()
    {
        painter.setFont(bold);
        painter.drawText(QRect(1000, 1020, 6000, 220), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Quillary: MultiNote Report"));
        painter.fillRect(QRect(1000, 1260, 6000, 460), QColor(0xC0, 0xC0, 0xC0));
        painter.setPen(QPen(Qt::black, 10));
        for (int x : {2500, 4000, 5500})
            painter.drawLine(x, 1260, x, 1720);
        painter.setFont(regular);
        const std::pair<QPoint, const char*> labels[] = {{{1050, 1310}, "TOPIC"},
                                                         {{2552, 1313}, "DONE"},
                                                         {{4050, 1310}, "NOTEDATE"},
                                                         {{5550, 1310}, "REMINDERDATE"},
                                                         {{1050, 1490}, "MAINMEMO"}};
        for (const auto& [at, label] : labels)
            painter.drawText(QRect(at, QSize(1400, 170)), Qt::AlignLeft | Qt::AlignTop,
                             QLatin1String(label));
    }
    void footer(int number)
    {
        painter.setFont(small);
        painter.drawText(QRect(1125, 9031, 5000, 135), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Quillary ") + makerLine());
        painter.drawText(QRect(6250, 9030, 700, 135), Qt::AlignLeft | Qt::AlignTop,
                         printedPageNumber(number));
    }
};

// Prints every note with a topic, in the report's order, to path; the number of pages.
int plainReport(const QString& data, const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(data).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return 0;
    store::setUpConnection(db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT topic,done,notedate,reminderdate,mainmemo FROM notes WHERE "
                       "(reminder <> '' OR reminderdate <> 0 OR topic <> '') AND topic <> '' "
                       "ORDER BY reminder,reminderdate,topic,rowid",
                       -1, &select, nullptr);

    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    QPainter painter(&writer);
    painter.scale(1.2, 1.2); // mils
    const QFont regular = report::reportFont({});
    const QFont bold = report::reportFont({10, true});
    const QFont small = report::reportFont({8, false});
    const int lineHeight = int(std::ceil(QFontMetricsF(regular).lineSpacing()));
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    PlainPage page{painter, regular, bold, small};

    int pages = 1;
    page.header();
    page.footer(pages);
    int y = 1720;
    const auto text = [select](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, column)),
                                 sqlite3_column_bytes(select, column));
    };
    while (sqlite3_step(select) == SQLITE_ROW) {
        QTextLayout memo(text(4), regular);
        memo.setTextOption(wrap);
        memo.beginLayout();
        int lines = 0;
        for (QTextLine line = memo.createLine(); line.isValid(); line = memo.createLine()) {
            line.setLineWidth(5906);
            line.setPosition(QPointF(0, lines++ * lineHeight));
        }
        memo.endLayout();
        // The band's nominal 531 mils keep 41 below the memo's first box.
        const int height = std::max(531, 313 + std::max(177, lines * lineHeight) + 41);
        if (y + height > 9001) {
            writer.newPage();
            page.header();
            page.footer(++pages);
            y = 1720;
        }
        painter.setFont(regular);
        painter.save();
        painter.setClipRect(QRect(1060, y + 50, 1400, 170));
        painter.drawText(QRect(1060, y + 50, 1400, 170), Qt::AlignLeft | Qt::AlignTop, text(0));
        painter.restore();
        painter.setPen(QPen(Qt::black, 10));
        painter.drawRect(QRect(2562, y + 72, 130, 130));
        painter.drawText(QRect(4060, y + 50, 1400, 170), Qt::AlignRight | Qt::AlignTop,
                         printedDate(DayCount(sqlite3_column_int64(select, 2))));
        painter.drawText(QRect(5560, y + 50, 1400, 170), Qt::AlignRight | Qt::AlignTop,
                         printedDate(DayCount(sqlite3_column_int64(select, 3))));
        memo.draw(&painter, QPointF(1020, y + 313));
        y += height;
    }
    painter.end();
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    return pages;
}

// ---- ours ----

int ourReport(const QString& path)
{
    const PdfReportOutcome outcome =
        writeNoteReportPdf(QStringLiteral("MultiNote"), QStringLiteral("sno:topic <> ''"), path,
                           QPageSize(QPageSize::Letter));
    if (outcome.kind != PdfReportOutcome::Kind::Written) {
        std::fprintf(stderr, "report_bench: %s\n", qPrintable(outcome.error));
        std::exit(1);
    }
    return outcome.pages;
}

void benchPdf(qint64 count, int runs)
{
    const QString pdf = QDir::current().filePath(QStringLiteral("multinote.pdf"));
    const QString data = QDir::current().filePath(QStringLiteral("QLY.db"));
    std::vector<double> ours;
    std::vector<double> plain;
    int ourPages = 0;
    int plainPages = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        ourPages = ourReport(pdf);
        ours.push_back(elapsedMs(start));
        start = std::chrono::steady_clock::now();
        plainPages = plainReport(data, pdf);
        plain.push_back(elapsedMs(start));
    }
    const double oursMs = bench::median(ours);
    const double plainMs = bench::median(plain);
    std::printf("BENCH report_pdf n=%lld ours_ms=%.0f raw_ms=%.0f ratio=%.2f limit=%.2f within=%s "
                "pages=%d raw_pages=%d pages_per_s=%.0f raw_pages_per_s=%.0f spread=%.2f "
                "raw_spread=%.2f\n",
                static_cast<long long>(count), oursMs, plainMs, oursMs / plainMs, kPdfLimit,
                oursMs / plainMs <= kPdfLimit ? "yes" : "no", ourPages, plainPages,
                ourPages * 1000.0 / oursMs, plainPages * 1000.0 / plainMs, spread(ours),
                spread(plain));
    std::fflush(stdout);
}

// ---- the preview's pages ----

// Peak memory of building the report's pages into keep, from a trimmed start.
template <class Keep> long peakOfRun(Keep keep)
{
    bench::resetPeakMemory();
    store::Table table(notesTableDef());
    const auto layout = noteLayout(NoteLayout::Query);
    report::ReportRun run(*layout, keep);
    report::RunSource source{&table, int(SnoSnot), NoteRecord::Reminder,
                             report::Selection::filtered(QStringLiteral("sno:topic <> ''")), 0};
    if (run.open(source))
        return -1;
    while (!run.atEnd()) {
        if (!run.read(256))
            return -1;
    }
    return bench::peakMemorySinceResetKb();
}

void benchPreview(qint64 count)
{
    long model = 0;
    {
        std::vector<report::Page> pages;
        model = peakOfRun([&pages](report::Page&& page) { pages.push_back(std::move(page)); });
    }
    report::PageStore store;
    long peak = peakOfRun([&store](report::Page&& page) { store.append(page); });
    {
        // Shown as the previewer shows it: the first page, then the last.
        report::PageView view(store, QSizeF(8500, 11000), nullptr);
        view.resize(900, 760);
        view.fitToWidth();
        view.grab();
        view.setCurrentPage(store.count());
        view.grab();
        peak = std::max(peak, bench::peakMemorySinceResetKb());
    }
    std::printf("BENCH report_preview n=%lld pages=%d kb=%ld limit_kb=%ld within=%s store_kb=%lld "
                "model_kb=%ld\n",
                static_cast<long long>(count), store.count(), peak, kPreviewLimitKb,
                peak >= 0 && peak <= kPreviewLimitKb ? "yes" : "no", store.bytes() / 1024, model);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<qint64> counts = {1000, 10000, 100000};
    qint64 previewCount = 300000;
    int runs = 5;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--notes"))
            counts = {args[i + 1].toLongLong()};
        else if (args[i] == QLatin1String("--preview-notes"))
            previewCount = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    const QString home = QDir::currentPath();
    printLoad();
    for (const qint64 count : counts) {
        if (count <= 0)
            continue;
        QTemporaryDir folder;
        QDir::setCurrent(folder.path());
        if (!fill(count)) {
            std::fprintf(stderr, "report_bench: cannot fill the notes\n");
            return 1;
        }
        benchPdf(count, runs);
        QDir::setCurrent(home);
    }
    if (previewCount > 0) {
        QTemporaryDir folder;
        QDir::setCurrent(folder.path());
        if (!fill(previewCount)) {
            std::fprintf(stderr, "report_bench: cannot fill the notes\n");
            return 1;
        }
        benchPreview(previewCount);
        QDir::setCurrent(home);
    }
    printLoad();
    return 0;
}
