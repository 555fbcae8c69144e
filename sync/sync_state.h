#pragma once
// What a data file knows of its sync with a calendar server, kept in the data file beside the
// notes (so that two data folders never share it by accident, and a copy of the file takes it
// along):
//
//   sync_items        per note UID: its collection ("notes" or "archive"), href, ETag, and the
//                     calendar object both sides last agreed on (the three-way merge's base;
//                     what another client keeps there is sent back untouched)
//   sync_collections  per collection: its URL and the sync token of the last run
//   sync_settings     key/value: the server address, the user name, on or off (never the
//                     password: that is in the desktop's secret store)
//
// What changed here since the last agreement comes from the notes' own change journal
// (store/row_identity.h, "quillary_rows"): a note whose version differs from the version
// handed over is to be sent. Recording an agreement sets both in one transaction, so a run
// stopped at any point (a kill, a lost connection) leaves every note either agreed or still
// to be sent, never lost and never sent twice as two notes.
//
// Used by the sync run and the tool's sync commands; it never talks to the network.

#include "store/sql_value.h"
#include "store/store_error.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>
#include <vector>

namespace qly::store {
class DataFile;
}

namespace qly::sync {

// Where a note lives on the server: live notes in one collection, archived ones in another.
enum class Collection
{
    Notes,
    Archive
};

// The server's copy of a note as both sides last agreed on it.
struct KnownItem
{
    Collection collection = Collection::Notes;
    QString href;
    QByteArray etag;
    QByteArray agreed; // the calendar object
};

// A note changed here since it was last agreed on (or never sent).
struct LocalChange
{
    QString uid;
    Collection collection = Collection::Notes; // where it lives now
    qint64 row = 0;                            // its row id in that table; 0 once deleted
    qint64 version = 0;
    std::optional<KnownItem> known; // none when never agreed on
};

class SyncState
{
public:
    // The state of the open data file; its tables are made when missing (the file must be open
    // for writing then).
    static store::Result<SyncState> open(std::shared_ptr<store::DataFile> file);

    // Up to limit notes changed here, deleted ones included, in no particular order. Reads
    // only the changed notes' entries (an index of its own), however many notes there are.
    store::Result<std::vector<LocalChange>> localChanges(int limit) const;

    // How many notes are to be sent; reads only their entries.
    store::Result<qint64> pendingCount() const;

    store::Result<std::optional<KnownItem>> known(const QString& uid) const;
    // The UID of the item at href, if known.
    store::Result<QString> uidAt(const QString& href) const;

    // The server holds item for the note uid; at version, the note is what the server holds
    // (its handed-over version becomes version); without one, the note still differs and is
    // to be sent. For a deleted note (a tombstone) agreed to be gone, use forget instead.
    // These writes join the caller's transaction when there is one (so that a note written
    // here and its agreement are one change); else each is one of its own.
    store::Status agree(const QString& uid, std::optional<qint64> version, const KnownItem& item);
    // The note and its server copy are gone on both sides: its tombstone and item go.
    store::Status forget(const QString& uid);

    // Forgets the server: its settings, collections, tokens and items, and what was handed to
    // it. Every note is then new to the next server, whose first sync merges both sets.
    store::Status reset();

    QByteArray token(Collection collection) const;
    QString collectionUrl(Collection collection) const;
    store::Status setCollection(Collection collection, const QString& url, const QByteArray& token);

    QString setting(const QString& key) const;
    store::Status setSetting(const QString& key, const QString& value);

private:
    explicit SyncState(std::shared_ptr<store::DataFile> file) : m_file(std::move(file)) {}
    store::Status write(const std::vector<std::pair<QString, store::SqlValues>>& statements);

    std::shared_ptr<store::DataFile> m_file;
};

QString collectionName(Collection collection); // "notes", "archive"

} // namespace qly::sync
