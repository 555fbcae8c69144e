/*
 * Drives a form procedure. A FormTables object opens the form's tables in its constructor and
 * closes them in reverse order in its destructor, and it lives for the whole coroutine frame.
 * runWithoutWindow settles deletes, refused inserts and unknown requests without a window;
 * otherwise the form is made and run until it closes. Before returning, the coroutine yields turns
 * while stillReading reports that a step still reads the tables.
 */
#include "ui/form_procedure.h"

#include "core/procedure.h"
#include "core/thread.h"
#include "errors/builtin_messages.h"

namespace qly {

FormTables::FormTables(const FormSetup& setup, Thread& thread) : m_setup(setup), m_thread(thread)
{
    // The others open first and the primary last; the destructor closes them in exactly the
    // reverse order.
    for (RelationManager* other : m_setup.others)
        other->open(m_thread);
    m_setup.relation->open(m_thread);
}

FormTables::~FormTables()
{
    m_setup.relation->close(m_thread);
    for (auto other = m_setup.others.rbegin(); other != m_setup.others.rend(); ++other)
        (*other)->close(m_thread);
}

QCoro::Task<std::optional<Response>> runWithoutWindow(FormSetup setup, Thread& thread,
                                                      Request request)
{
    if (request == Request::Delete) {
        const ProcedureScope named(thread, setup.procedure); // never shown: asks, then deletes
        const bool removed = co_await setup.relation->remove(thread, Confirm::Yes);
        co_return removed ? Response::Completed : Response::Cancelled;
    }
    if (request == Request::Insert && setup.inserts == Inserts::Refused) {
        const ProcedureScope named(thread, setup.procedure);
        const Answer given = co_await setup.table->errors().raise(thread, msg::InvalidRequest);
        (void)given; // the form ends, nothing added
        co_return Response::Cancelled;
    }
    // Any request other than Delete, Insert or Change ends as cancelled without a window.
    if (request != Request::Insert && request != Request::Change)
        co_return Response::Cancelled;
    // No response yet means the caller must run the window.
    co_return std::nullopt;
}

QCoro::Task<Response> runFormProcedure(FormSetup setup, Thread& thread, Request request,
                                       FormMaker makeForm, StillReading stillReading)
{
    // The tables stay open until the co_return below, after the stillReading wait has ended.
    const FormTables tables(setup, thread);
    const std::optional<Response> done = co_await runWithoutWindow(setup, thread, request);
    if (done)
        co_return *done;
    OwnedWindow<FormWindow> form(makeForm());
    const Response response = co_await FormWindow::run(QPointer<FormWindow>(form.get()));
    // A step still reading the tables (the program is closing) ends, and puts the thread's
    // record back, before they close.
    while (stillReading && stillReading())
        co_await nextTurn();
    co_return response;
}

} // namespace qly
