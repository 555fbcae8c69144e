#pragma once
// The three note reports, each a procedure run on its caller's Thread while the caller waits:
//
//   printNote   "printnote"   notes in sno:SNOT order. Under the process request it prints the
//                             note in the thread's notes buffer and every note equal to it in
//                             archive mark, reminder date and topic (case ignored), with the
//                             progress window hidden and the wait cursor shown; otherwise every
//                             note of the order.
//   printNote1  "printnote1"  the same over Arcnotes in arc:SNOT order, from the thread's archive
//                             buffer, without the wait cursor.
//   multiNote   "MultiNote"   every note in sno:SNOT order for which filter holds.
//
// Each resolves Completed when it printed at least one note into its preview, Cancelled when
// nothing was selected ("No Records") or the user pressed Cancel.
//
// writeNoteReportPdf() gives the command line the same pages straight to a PDF file.

#include "core/request.h"
#include "report/report_procedure.h"

#include <optional>
#include <QPointer>
#include <QString>
#include <QStringList>

class QPageSize;

namespace qly {

class Thread;

QCoro::Task<Response> printNote(report::ReportServices services, Thread& thread, Request request,
                                QPointer<QWidget> caller);
QCoro::Task<Response> printNote1(report::ReportServices services, Thread& thread, Request request,
                                 QPointer<QWidget> caller);
QCoro::Task<Response> multiNote(report::ReportServices services, Thread& thread, QString filter,
                                QPointer<QWidget> caller);

// The reports by name, as the command line names them.
QStringList noteReportNames();

struct PdfReportOutcome
{
    enum class Kind
    {
        Written,
        NoRecords, // nothing selected: no file written
        Failed,    // error says why: an unknown report, a bad filter, an unreadable data file
    };
    Kind kind = Kind::Failed;
    QString error = {};
    qint64 printed = 0;
    int pages = 0;
};

// Prints report ("printnote", "printnote1" or "MultiNote") over every record of its key's order
// that passes filter (none when empty; MultiNote needs one) from the data file in the current
// folder, to a PDF file at path on paper.
PdfReportOutcome writeNoteReportPdf(const QString& report, const QString& filter,
                                    const QString& path, const QPageSize& paper);

} // namespace qly
