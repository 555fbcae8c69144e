/*
 * Runs the three note reports by name, either as a preview procedure on a caller's Thread or
 * straight into a PDF file. The fixed table kReports gives each report name its data file (live
 * notes or archive), its printed layout and its wait-cursor choice. reportNamed looks a name up,
 * and specFor turns an entry into a ReportSpec over the SNOT key, with the reminder date as the
 * progress field. The preview entry points add a selection, either the buffer's key range or a
 * filter, and hand the spec to report::runReport. writeNoteReportPdf drives the same layout by
 * hand: it opens the run over a store table, opens the PDF stream, reads records in batches while
 * finished pages stream out, then finishes the file.
 */
#include "reports/note_reports.h"

#include "core/clock.h"
#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_tables.h"
#include "report/page_render.h"
#include "reports/note_layouts.h"
#include "store/table.h"

#include <QPageSize>

namespace qly {

namespace {

using report::ProgressDisplay;
using report::ReportSpec;
using report::Selection;
using report::WaitCursor;

// The three fields of the SNOT keys: archive mark, reminder date, topic.
constexpr int kSnotComponents = 3;

// One row of kReports: the report's name as callers and the command line give it, whether it reads
// the archive rather than the live notes, and which layout prints it.
struct ReportTable
{
    const char* name;
    bool archive;
    NoteLayout layout;
    WaitCursor waitCursor; // under the process request
};

// noteReportNames lists the reports in this order, and names must stay unique because reportNamed
// returns the first match.
const ReportTable kReports[] = {
    {"printnote", false, NoteLayout::OneNote, WaitCursor::Yes},
    {"printnote1", true, NoteLayout::ArchivedNote, WaitCursor::No},
    {"MultiNote", false, NoteLayout::Query, WaitCursor::No},
};

// Exact, case-sensitive match against kReports; any other name gives nullptr, which
// writeNoteReportPdf checks for.
const ReportTable* reportNamed(const QString& name)
{
    for (const ReportTable& report : kReports) {
        if (name == QLatin1String(report.name))
            return &report;
    }
    return nullptr;
}

// The archive flag picks manager, table and key together, so an archived report never pairs the
// archive table with the notes key. Selection, display and cursor keep ReportSpec's defaults here.
ReportSpec specFor(const ReportTable& report)
{
    const NoteManagers& managers = noteManagers();
    ReportSpec setup;
    setup.name = QLatin1String(report.name);
    setup.manager = report.archive ? managers.archive : managers.notes;
    setup.table = report.archive ? managers.archiveTable : managers.notesTable;
    // Both keys are cast to int so the two branches of the conditional share one type.
    setup.key = report.archive ? int(ArcSnot) : int(SnoSnot);
    setup.progressField = NoteRecord::Reminder;
    setup.layout = noteLayout(report.layout);
    return setup;
}

// printnote and printnote1: the highlighted note and its equals under the process request,
// hidden; every record otherwise.
ReportSpec oneNoteSpec(const ReportTable& report, Thread& thread, Request request)
{
    ReportSpec setup = specFor(report);
    if (request == Request::Process) {
        // The static_casts give both branches the common type const Record&, whichever concrete
        // buffer type each accessor returns.
        const Record& buffer = report.archive ? static_cast<const Record&>(archiveBuffer(thread))
                                              : static_cast<const Record&>(notesBuffer(thread));
        // The range is built from the first kSnotComponents key fields of the buffer's current
        // record, so the selection spans its equals rather than just the one record.
        setup.selection = Selection::range(buffer, kSnotComponents);
        setup.display = ProgressDisplay::Hidden;
        setup.waitCursor = report.waitCursor;
    }
    return setup;
}

} // namespace

// The literal must match a kReports name exactly, because the result of reportNamed is
// dereferenced without a check.
QCoro::Task<Response> printNote(report::ReportServices services, Thread& thread, Request request,
                                QPointer<QWidget> caller)
{
    return report::runReport(
        std::move(services), thread,
        oneNoteSpec(*reportNamed(QStringLiteral("printnote")), thread, request), std::move(caller));
}

QCoro::Task<Response> printNote1(report::ReportServices services, Thread& thread, Request request,
                                 QPointer<QWidget> caller)
{
    return report::runReport(
        std::move(services), thread,
        oneNoteSpec(*reportNamed(QStringLiteral("printnote1")), thread, request),
        std::move(caller));
}

// This function has no process-request branch: the selection is the filter, and display and cursor
// stay at their defaults.
QCoro::Task<Response> multiNote(report::ReportServices services, Thread& thread, QString filter,
                                QPointer<QWidget> caller)
{
    ReportSpec setup = specFor(*reportNamed(QStringLiteral("MultiNote")));
    setup.selection = Selection::filtered(std::move(filter));
    return report::runReport(std::move(services), thread, std::move(setup), std::move(caller));
}

// Built from kReports, so this list and reportNamed accept the same names; the unknown-report
// message uses it.
QStringList noteReportNames()
{
    QStringList names;
    for (const ReportTable& report : kReports)
        names << QLatin1String(report.name);
    return names;
}

PdfReportOutcome writeNoteReportPdf(const QString& name, const QString& filter, const QString& path,
                                    const QPageSize& paper)
{
    const ReportTable* report = reportNamed(name);
    // An unknown name fails with the valid names listed, e.g. "bogus" gives: unknown report
    // "bogus" (printnote, printnote1, MultiNote).
    if (!report)
        return {PdfReportOutcome::Kind::Failed,
                QStringLiteral("unknown report \"%1\" (%2)")
                    .arg(name, noteReportNames().join(QStringLiteral(", ")))};
    // Only MultiNote demands a filter, and a filter of blanks counts as none.
    if (QLatin1String(report->name) == QLatin1String("MultiNote") && filter.trimmed().isEmpty())
        return {PdfReportOutcome::Kind::Failed, QStringLiteral("MultiNote needs a --filter")};

    // The table is built from its definition rather than taken from noteManagers as the previews
    // do.
    store::Table table(report->archive ? archiveTableDef() : notesTableDef());
    const std::shared_ptr<const report::ReportLayout> layout = noteLayout(report->layout);
    // Each page is drawn into the file as soon as it is finished, from the glyphs its lines were
    // measured with, and then let go.
    report::PdfStream pdf;
    // Once any page fails to be added, this stays false: the && keeps an earlier failure from
    // being overwritten by a later success, and the read loop stops on it.
    bool drawn = true;
    report::ReportRun run(
        *layout, [&pdf, &drawn](report::Page&& page) { drawn = pdf.add(page) && drawn; },
        report::Glyphs::Keep);
    report::RunSource source;
    source.table = &table;
    source.key = report->archive ? int(ArcSnot) : int(SnoSnot);
    source.progressField = NoteRecord::Reminder;
    // today is read once, so every record of the run is judged against the same day.
    source.today = clock().todayCount();
    if (!filter.trimmed().isEmpty())
        source.selection = Selection::filtered(filter);
    // The run is opened before the PDF stream, so a bad filter or an unreadable table fails before
    // any output is opened.
    if (const std::optional<report::RunError> error = run.open(source)) {
        if (error->kind == report::RunError::Kind::Filter)
            return {PdfReportOutcome::Kind::Failed,
                    QStringLiteral("bad filter: %1").arg(error->filterText)};
        return {PdfReportOutcome::Kind::Failed,
                QStringLiteral("cannot read %1: %2")
                    .arg(table.def().storeName, error->store.describe())};
    }
    // pdf.open reports failure as a non-empty message, which is passed on unchanged.
    if (const QString error = pdf.open(path, paper, QLatin1String(report->name)); !error.isEmpty())
        return {PdfReportOutcome::Kind::Failed, error};
    // Records are read in batches of 256. The loop also ends as soon as a page fails to draw, and
    // that case falls through to the checks below.
    while (!run.atEnd() && drawn) {
        const store::Result<int> read = run.read(256);
        if (!read)
            return {PdfReportOutcome::Kind::Failed,
                    QStringLiteral("cannot read %1: %2")
                        .arg(table.def().storeName, read.error().describe())};
    }
    // A run that selected nothing returns NoRecords without calling pdf.finish.
    if (run.printed() == 0)
        return {PdfReportOutcome::Kind::NoRecords};
    // The count is kept before finish, so a failed finish still reports how many records were
    // printed.
    const qint64 printed = run.printed();
    const QString error = pdf.finish();
    if (!error.isEmpty())
        return {PdfReportOutcome::Kind::Failed, error, printed};
    return {PdfReportOutcome::Kind::Written, {}, printed, run.pageCount()};
}

} // namespace qly
