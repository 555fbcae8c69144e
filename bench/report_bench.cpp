// MultiNote reports of 1,000, 10,000 and 100,000 notes written to PDF, as the command line and
// the previewer's "Save as PDF..." write them: the run reads and lays out every note, then the
// pages are drawn into the file.
//
//   BENCH report_pdf n=<notes> ms=<time> pages=<pages> kb=<peak memory>
//   BENCH report_pdf per_note_ratio=<time per note at 100,000 / at 1,000>

#include "bench_support.h"
#include "data/note_tables.h"
#include "report/page_render.h"
#include "reports/note_reports.h"

#include <chrono>
#include <cstdio>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString home = QDir::currentPath();
    double firstPerNote = 0;
    double lastPerNote = 0;
    for (const qint64 count : {1000LL, 10000LL, 100000LL}) {
        QTemporaryDir folder;
        QDir::setCurrent(folder.path());
        {
            qly::store::Table table(qly::notesTableDef());
            qly::Thread filler(QStringLiteral("filler"));
            qly::store::TableInstance& notes = table.on(filler);
            if (!notes.create().ok() || !notes.open(qly::store::Access::ReadWrite).ok() ||
                !qly::bench::fillNotes(notes, count, 12)) {
                std::fprintf(stderr, "report_bench: cannot fill the notes\n");
                return 1;
            }
            notes.close();
        }
        const QString pdf = folder.filePath(QStringLiteral("multinote.pdf"));
        const auto start = std::chrono::steady_clock::now();
        const qly::PdfReportOutcome outcome =
            qly::writeNoteReportPdf(QStringLiteral("MultiNote"), QStringLiteral("sno:topic <> ''"),
                                    pdf, QPageSize(QPageSize::Letter));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (outcome.kind != qly::PdfReportOutcome::Kind::Written) {
            std::fprintf(stderr, "report_bench: %s\n", qPrintable(outcome.error));
            return 1;
        }
        std::printf("BENCH report_pdf n=%lld ms=%.0f pages=%d kb=%ld pdf_kb=%lld\n",
                    static_cast<long long>(count), ms, outcome.pages, qly::bench::peakMemoryKb(),
                    static_cast<long long>(QFileInfo(pdf).size() / 1024));
        std::fflush(stdout);
        const double perNote = ms / static_cast<double>(count);
        if (count == 1000)
            firstPerNote = perNote;
        lastPerNote = perNote;
        QDir::setCurrent(home);
    }
    std::printf("BENCH report_pdf per_note_ratio=%.2f\n", lastPerNote / firstPerNote);
    return 0;
}
