#pragma once
// Lasting row identities: for tables declared with TableDef::identity, every row has a UID that
// never changes (it lives in the data file, so moving or copying the file keeps it, and a row
// moved to another such table of the file takes it along), and a version that every change to
// the row counts up. Whoever hands rows to another copy of them (a calendar export, a sync with
// a server) names them by UID and learns from the versions what changed since it last looked.
//
// One side table, "quillary_rows", holds them for every such table of the file: UID, table,
// row id, version, and the version last handed over (0: never). Triggers keep it in the same
// transaction as each insert, update and delete, whoever writes (they use nothing but SQLite's
// own functions, so a write by another program is counted too). A row deleted after it was
// handed over leaves a tombstone (no row id, its version counted up) until the receiver has
// learnt of the deletion; one never handed over leaves nothing.
//
// The side table and its triggers are made at the first open for writing; the rows already
// there then get their UIDs (TableDef::Identity::earlierUid, or random UUIDs). Callers are the
// table instance's open and whoever moves rows between tables or hands them over; this never
// shows anything.

#include "store/store_error.h"
#include "store/table_def.h"

#include <QString>
#include <QStringList>

namespace qly::store {

class DataFile;

namespace rows {

// The side table, unquoted.
inline constexpr const char* kTable = "quillary_rows";

// Makes the side table and the table's triggers when any is missing or not as declared, and
// gives the rows that have no UID one, in a transaction of its own. Cheap when all is there.
Status ensure(DataFile& file, const TableDef& def);
// The same, whatever the cheap look says: also gives UIDs to rows that lost theirs (the side
// table's entries deleted by another program). Reads every row id of the table.
Status restore(DataFile& file, const TableDef& def);

// The UID of the row; for a row without one yet (a file not yet opened for writing by a
// program that keeps identities), the one it will get (earlierUid), or an empty text.
Result<QString> uidOf(DataFile& file, const TableDef& def, qint64 row);

struct Entry
{
    QString uid;
    qint64 row = 0; // 0 once deleted
    qint64 version = 0;
    qint64 handed = 0;
};
// The row's entry; an empty UID when it has none.
Result<Entry> entryOf(DataFile& file, const TableDef& def, qint64 row);

// Inside the caller's transaction, after the row was added to `to` and before it leaves `from`:
// the added row takes the identity of the one it copies (whose version counts up), and the
// fresh identity the insert gave it goes.
Status carry(DataFile& file, const TableDef& from, qint64 fromRow, const TableDef& to,
             qint64 toRow);

// Where the row with this UID lives: its table's name and row id (0 for a tombstone); an empty
// table name when no row has it.
struct Place
{
    QString table;
    qint64 row = 0;
};
Result<Place> placeOf(DataFile& file, const QString& uid);

// Inside the caller's transaction: the row, just added, takes the UID it has elsewhere (another
// copy of the same note) in place of the fresh one. Fails when another row has that UID.
Status adopt(DataFile& file, const TableDef& def, qint64 row, const QString& uid);

// What is missing or not as declared: a trigger, rows without a UID. Nothing when the side table
// has not been made yet (no open for writing since identities were kept): the next one makes it.
QStringList problems(DataFile& file, const TableDef& def);

} // namespace rows
} // namespace qly::store
