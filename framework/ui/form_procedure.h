#pragma once
// The body every form procedure shares (ui/form_window.h has the form itself). A form
// procedure hands over its setup and how its window is made:
//
//   QCoro::Task<Response> updateArchived(WindowServices services, Thread& thread,
//                                        Request request, QPointer<QWidget> caller)
//   {
//       return runFormProcedure(archivedSetup(), thread, request, [=, &thread] {
//           return new ArchivedForm(services, thread, request, caller.data());
//       });
//   }
//
// and the framework opens the form's tables, does what needs no window (a delete, a refused
// insert), runs the window until it closes and closes the tables again. It never shows a
// window of its own.

#include "ui/form_window.h"

#include <functional>
#include <optional>

namespace qly {

// A form's tables, open for as long as the object lives: the others in order, then the primary.
class FormTables
{
public:
    FormTables(const FormSetup& setup, Thread& thread);
    ~FormTables();
    FormTables(const FormTables&) = delete;
    FormTables& operator=(const FormTables&) = delete;

private:
    FormSetup m_setup;
    Thread& m_thread;
};

// What a form procedure does without its window: a delete request deletes after "Confirm
// Delete" and an insert into a form that refuses inserts shows "Invalid Request"; both resolve
// with the response. Nothing for a request that needs the window.
QCoro::Task<std::optional<Response>> runWithoutWindow(FormSetup setup, Thread& thread,
                                                      Request request);

// Makes the form's window, modal to the procedure's caller; the procedure's frame owns it.
using FormMaker = std::function<FormWindow*()>;
// True while a step the form started (a report) still reads its tables after it closed.
using StillReading = std::function<bool()>;

// The whole of a form procedure: the tables open (FormTables), what needs no window
// (runWithoutWindow), else the window makeForm makes, run by FormWindow::run(). The tables close
// once the window is gone and stillReading, if given, says nothing reads them any more.
QCoro::Task<Response> runFormProcedure(FormSetup setup, Thread& thread, Request request,
                                       FormMaker makeForm, StillReading stillReading = {});

} // namespace qly
