#pragma once
// The archive window, procedure "BrowseARC": the archived notes in one list, by reminder date
// (notes without one first) and topic, from which they are changed and deleted in the archived-
// note form (update_snotes1.h), printed one at a time, and found by query.
//
// The main window's "View Archive" starts one with startArchive() on a Thread of its own and
// does not wait: every press opens one more, each with its own Arcnotes buffer and position. The
// list, its buttons, keys and menu are the list window's; "&Add New Note" stays greyed, so
// neither it nor the Insert key adds anything. Type-ahead finds a topic among the notes of the
// highlighted note's reminder date.
//
// "&Find By" asks a query form of its own over four archive fields, in the family "Main" (the
// saved queries are one set with the main window's; a condition on a field only the other window
// offers is dropped with "Unsupported QBE Column"). It opens on this window's last conditions.

#include "windows/archive/update_snotes1.h"

namespace qly {

// The list's columns: "REMINDERDATE", "NOTEDATE", "TOPIC", "MAINMEMO".
std::vector<ListColumn> archiveColumns();

// Runs one archive window on thread until "Close" or its close box ends it (both Cancelled).
QCoro::Task<Response> browseArchive(ArchiveServices services, Thread& thread, Request request,
                                    QPointer<QWidget> caller);

// Starts an archive window detached on a new Thread, which lives as long as the window.
void startArchive(ArchiveServices services);

} // namespace qly
