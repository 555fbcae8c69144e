#pragma once
// One sync of a data file's notes with its two collections on a calendar server (live notes,
// archived notes): first what changed on the server since the last run comes here (merged
// field by field with what changed here), then what changed here goes there.
//
// Every step that changes the data file is one short transaction that also records what both
// sides now agree on (sync_state.h), so the run may stop anywhere (a kill, a lost connection, a
// server that goes away) and the next run goes on from there: nothing is lost, nothing is sent
// twice as two notes. A note deleted on one side and edited on the other comes back; a note both
// sides changed differently keeps this side's edit and gets the other side's version as a
// conflict note beside it (merge.h).
//
// Called by the program (off the window's way: the network on the event loop, writes in short
// transactions) and by the tool's sync command.
//
//   const SyncReport report = co_await syncNotes({&client, &state, &notes, &archive, now});

#include "sync/caldav_client.h"
#include "sync/sync_state.h"

#include <QDateTime>

namespace qly::store {
class TableInstance;
}

namespace qly::sync {

struct SyncReport
{
    int received = 0;    // notes added or changed here
    int sent = 0;        // notes added or changed on the server
    int deletedHere = 0; // notes the server no longer had
    int deletedThere = 0;
    int conflicts = 0; // conflict notes added
    QString error;     // why the run stopped; what was done before stays done
    bool ok() const { return error.isEmpty(); }
};

// What a run works with; each must outlive the run.
struct SyncContext
{
    CalDavClient* client = nullptr;
    SyncState* state = nullptr;
    store::TableInstance* notes = nullptr;   // open for writing
    store::TableInstance* archive = nullptr; // open for writing
    QDateTime now;
};

QCoro::Task<SyncReport> syncNotes(SyncContext context);

} // namespace qly::sync
