#pragma once
// A report procedure: the run of a report from its call to its response, for the reports to
// configure. For example:
//
//   QCoro::Task<Response> printSomething(ReportServices services, Thread& thread,
//                                        QPointer<QWidget> caller)
//   {
//       ReportSpec setup{.name = "Something", .manager = ..., .table = ..., .key = ...,
//                       .layout = std::make_shared<SomethingLayout>()};
//       co_return co_await runReport(services, thread, setup, caller);
//   }
//
// In order: the report's name becomes the thread's procedure name; the table is opened through
// its manager; the progress window opens (or stays hidden, the caller taking no input all the
// same); the run reads in timed batches on the window's timer (batch_rule.h), handing control
// back between pieces so that the window repaints and Cancel is seen at once; at the end the
// window closes and the pages show in the previewer. Cancel ends the run at once and discards
// the pages; nothing selected shows "No Records". The response is Completed when at least one
// record was printed and the run reached its end, Cancelled otherwise.

#include "core/request.h"
#include "report/batch_rule.h"
#include "report/report_run.h"
#include "ui/procedure_window.h"

#include <functional>
#include <memory>
#include <QIcon>
#include <QPointer>

class QPrinter;

namespace qly {
class ErrorManager;
class TableManager;
class Thread;
} // namespace qly

namespace qly::report {

struct ReportServices
{
    WindowServices windows;
    ErrorManager* errors = nullptr; // "No Records" and failures; required
    // The program's printer and its setup, made when first asked for; none: the previewer's own.
    std::function<QPrinter*()> printer;
    QIcon icon = {};     // the progress window's icon when it has none (the program's)
    BatchRule rule = {}; // how much each tick reads; tests slow it down
};

enum class ProgressDisplay
{
    Shown,
    Hidden // for the whole run
};

enum class WaitCursor
{
    No,
    Yes // while the progress window is hidden
};

struct ReportSpec
{
    QString name; // procedure name and settings section: "printnote"
    TableManager* manager = nullptr;
    store::Table* table = nullptr;
    int key = 0;
    int progressField = 0;
    Selection selection = {};
    ProgressDisplay display = ProgressDisplay::Shown;
    WaitCursor waitCursor = WaitCursor::No;
    std::shared_ptr<const ReportLayout> layout = {};
};

QCoro::Task<Response> runReport(ReportServices services, Thread& thread, ReportSpec setup,
                                QPointer<QWidget> caller);

} // namespace qly::report
