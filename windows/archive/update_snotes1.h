#pragma once
// The archived-note form, procedure "UpdateSNotes1": changes one archived note of Arcnotes, or
// deletes one without showing itself; it never adds one.
//
// The archive window calls it on its own thread with a request and the highlighted archived note
// in the thread's archive buffer. It is a form of the framework (ui/form_window.h): topic, note
// date, reminder date (both dates editable) and memo, the checks and messages of a form. What is
// its own: an empty note date becomes today on OK, and "&Print" prints the whole archive with the
// archive report while the form stays open. The report reads Arcnotes on the same thread, so the
// form keeps its record (values, buffer and the stored note's position) across the report: a
// later OK saves the note shown and no other.
//
// An insert request shows "Invalid Request" and touches nothing. The values of the last archived
// note accepted with OK stay for the run of the program: Ctrl+' in one of the four edit controls
// brings that note's value back (a history of its own, not the note form's).

#include "core/request.h"
#include "ui/list_window.h"

#include <QPointer>

namespace qly {

class NoteRecord;
class Thread;

struct ArchiveServices
{
    WindowServices windows;
    // The archive report, run on the caller's thread: with the process request it prints the
    // archived note in the thread's archive buffer, with none every archived note. None: the
    // print buttons start nothing.
    WindowProcedure printArchived;
};

QCoro::Task<Response> updateSNotes1(ArchiveServices services, Thread& thread, Request request,
                                    QPointer<QWidget> caller);

// The last archived note accepted with OK in this run of the program, the source of Ctrl+'.
NoteRecord& archiveFormHistory();

} // namespace qly
