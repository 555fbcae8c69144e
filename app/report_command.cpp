/*
 * Runs the "report" subcommand. It sets up a GUI application that never shows a window, so pages
 * can be laid out with fonts. It then parses the report name, --filter and --pdf, and hands them
 * with the default paper size to writeNoteReportPdf. The outcome becomes the exit code: 0 when
 * written, 1 when there are no records or writing failed, 2 for usage errors. Every message goes
 * to the error stream.
 */
#include "app/report_command.h"

#include "app/tool_output.h"
#include "notify/printable_text.h"
#include "report/page_render.h"
#include "reports/note_reports.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QStringList>
#include <QTextStream>

namespace qly {

namespace {

constexpr const char* kUsage =
    "usage: quillary-data report printnote|printnote1|MultiNote [--filter EXPR] --pdf FILE\n"
    "\n"
    "Prints every note of the report's order (notes in sno:SNOT order for printnote and\n"
    "MultiNote, archived notes in arc:SNOT order for printnote1) that passes the --filter, which\n"
    "MultiNote requires, from the data file QLY.db in the current folder to a PDF file.\n";

QTextStream& err()
{
    return qly::toolErrors();
}

int usage()
{
    err() << kUsage;
    err().flush();
    return 2;
}

} // namespace

int reportCommand(int argc, char** argv)
{
    // Pages are laid out with fonts, which need a GUI application; it never shows anything.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst(); // the program
    args.removeFirst(); // "report"

    QString name, filter, pdf;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--filter") || arg == QLatin1String("--pdf")) {
            if (i + 1 >= args.size()) {
                err() << "quillary-data: " << arg << " needs a value\n";
                return usage();
            }
            (arg == QLatin1String("--filter") ? filter : pdf) = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || !name.isEmpty()) {
            err() << "quillary-data: unexpected " << arg << '\n';
            return usage();
        } else {
            name = arg;
        }
    }
    // The filter may stay empty, but a name and a PDF file are both required.
    if (name.isEmpty() || pdf.isEmpty())
        return usage();

    const PdfReportOutcome outcome =
        writeNoteReportPdf(name, filter, pdf, report::defaultPaperSize());
    switch (outcome.kind) {
    case PdfReportOutcome::Kind::Written:
        err() << "printed " << counted(outcome.printed, "note", "notes") << " on "
              << counted(outcome.pages, "page", "pages") << " to " << pdf << '\n';
        return 0;
    case PdfReportOutcome::Kind::NoRecords:
        err() << "There are no records available to process.\n";
        return 1;
    case PdfReportOutcome::Kind::Failed:
        break;
    }
    // Reached only by Failed, which breaks out of the switch to print its error.
    err() << "quillary-data: " << printableLine(outcome.error) << '\n';
    return 1;
}

} // namespace qly
