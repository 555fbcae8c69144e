/*
 * Keeps a data file's record of its sync with a server in three tables of its own (sync_items,
 * sync_collections, sync_settings), next to the notes' change journal in store::rows::kTable.
 * Every query goes through stepOnce. Every change goes through write, which joins the caller's
 * open transaction or else wraps its statements in one of its own. agree and forget update a
 * sync_items row and the journal's handed or tombstone rows in that single write. Because of this,
 * a note counts as pending (version <> handed) until its agreement is recorded.
 */
#include "sync/sync_state.h"

#include "data/note_tables.h"
#include "store/data_file.h"
#include "store/row_identity.h"

#include <sqlite3.h>

namespace qly::sync {

using store::Result;
using store::SqlValue;
using store::SqlValues;
using store::Status;

namespace {

// IF NOT EXISTS lets open run this whole script even when only some of the four objects exist. The
// unique index on href is what lets uidAt look up one item by its server path.
const char* const kTables =
    "CREATE TABLE IF NOT EXISTS sync_items (uid TEXT PRIMARY KEY NOT NULL, collection TEXT NOT "
    "NULL, href TEXT NOT NULL, etag BLOB NOT NULL, agreed BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS sync_items_href ON sync_items (href);"
    "CREATE TABLE IF NOT EXISTS sync_collections (name TEXT PRIMARY KEY NOT NULL, url TEXT NOT "
    "NULL, token BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS sync_settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT "
    "NULL);";

// A NULL column comes back as an empty string, because the length it reads is then 0.
QString text(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

QByteArray bytes(sqlite3_stmt* stmt, int column)
{
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                      sqlite3_column_bytes(stmt, column));
}

// Only the exact name "archive" maps to Archive; any other stored name, including an empty one,
// maps to Notes.
Collection collectionNamed(const QString& name)
{
    return name == QLatin1String("archive") ? Collection::Archive : Collection::Notes;
}

Collection collectionOfTable(const QString& table)
{
    // A journal row counts as archived only when its table name equals the archive table's name;
    // every other table falls under Notes.
    return table == archiveTableDef().tableName() ? Collection::Archive : Collection::Notes;
}

// Steps a prepared statement once, calling read for a row; resets it after.
template <class Read>
Status stepOnce(store::DataFile& file, const QString& sql, const SqlValues& values, Read read)
{
    // Despite its name, stepOnce hands every result row to read, so for the single-row lookups
    // below the last row is the one kept. The reset afterwards leaves the prepared statement ready
    // to be stepped again.
    Result<store::Statement> prepared = file.prepare(sql);
    if (!prepared)
        return prepared.error();
    sqlite3_stmt* stmt = prepared.value().get();
    prepared.value().bindAll(1, values);
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW) {
        read(stmt);
        rc = sqlite3_step(stmt);
    }
    sqlite3_reset(stmt);
    // Any final code other than SQLITE_DONE (a busy file, a constraint) is turned into the file's
    // error for this SQL.
    if (rc != SQLITE_DONE)
        return file.errorFrom(rc, sql);
    return {};
}

} // namespace

QString collectionName(Collection collection)
{
    return collection == Collection::Archive ? QStringLiteral("archive") : QStringLiteral("notes");
}

Result<SyncState> SyncState::open(std::shared_ptr<store::DataFile> file)
{
    // present becomes true only when all four names exist; with three of the four, the script runs
    // again and creates just the missing one.
    bool present = false;
    if (Status looked = stepOnce(
            *file,
            QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name IN ('sync_items', "
                           "'sync_items_href', 'sync_collections', 'sync_settings')"),
            {}, [&present](sqlite3_stmt* stmt) { present = sqlite3_column_int(stmt, 0) == 4; });
        !looked)
        return looked.error();
    if (!present) {
        // Waits up to two seconds for the file's write lock; the file must be open for writing
        // here.
        if (Status started = file->begin(std::chrono::seconds(2)); !started)
            return started.error();
        if (Status made = file->exec(QString::fromLatin1(kTables)); !made) {
            file->rollback();
            return made.error();
        }
        if (Status committed = file->commit(); !committed)
            return committed.error();
    }
    return SyncState(std::move(file));
}

Result<std::vector<LocalChange>> SyncState::localChanges(int limit) const
{
    std::vector<LocalChange> changes;
    // The LEFT JOIN keeps changes that were never agreed on. ifnull turns a tombstone's NULL row
    // into 0, which callers read as a deleted note. The LIMIT is bound as an integer, so a limit
    // of 0 returns nothing.
    const QString sql =
        QStringLiteral(
            "SELECT r.uid, r.tbl, ifnull(r.row, 0), r.version, s.collection, s.href, s.etag, "
            "s.agreed FROM %1 AS r LEFT JOIN sync_items AS s ON s.uid = r.uid WHERE r.version <> "
            "r.handed LIMIT ?")
            .arg(QString::fromLatin1(store::rows::kTable));
    const Status read =
        stepOnce(*m_file, sql, {std::int64_t{limit}}, [&changes](sqlite3_stmt* stmt) {
            LocalChange change;
            change.uid = text(stmt, 0);
            change.collection = collectionOfTable(text(stmt, 1));
            change.row = sqlite3_column_int64(stmt, 2);
            change.version = sqlite3_column_int64(stmt, 3);
            // href is NOT NULL in sync_items, so a NULL in column 5 can only come from the join
            // finding no item; known then stays empty.
            if (sqlite3_column_type(stmt, 5) != SQLITE_NULL)
                change.known = KnownItem{collectionNamed(text(stmt, 4)), text(stmt, 5),
                                         bytes(stmt, 6), bytes(stmt, 7)};
            changes.push_back(std::move(change));
        });
    if (!read)
        return read.error();
    return changes;
}

Result<qint64> SyncState::pendingCount() const
{
    qint64 count = 0;
    // Counts the same rows localChanges returns, but with no limit.
    const Status read =
        stepOnce(*m_file,
                 QStringLiteral("SELECT count(*) FROM %1 WHERE version <> handed")
                     .arg(QString::fromLatin1(store::rows::kTable)),
                 {}, [&count](sqlite3_stmt* stmt) { count = sqlite3_column_int64(stmt, 0); });
    if (!read)
        return read.error();
    return count;
}

Result<std::optional<KnownItem>> SyncState::known(const QString& uid) const
{
    std::optional<KnownItem> item;
    // uid is the table's primary key, so at most one row matches; with no match the optional stays
    // empty.
    const Status read = stepOnce(
        *m_file,
        QStringLiteral("SELECT collection, href, etag, agreed FROM sync_items WHERE uid = ?"),
        {uid}, [&item](sqlite3_stmt* stmt) {
            item = KnownItem{collectionNamed(text(stmt, 0)), text(stmt, 1), bytes(stmt, 2),
                             bytes(stmt, 3)};
        });
    if (!read)
        return read.error();
    return item;
}

Result<QString> SyncState::uidAt(const QString& href) const
{
    // An empty UID means no item is known at href.
    QString uid;
    const Status read =
        stepOnce(*m_file, QStringLiteral("SELECT uid FROM sync_items WHERE href = ?"), {href},
                 [&uid](sqlite3_stmt* stmt) { uid = text(stmt, 0); });
    if (!read)
        return read.error();
    return uid;
}

Status SyncState::write(const std::vector<std::pair<QString, SqlValues>>& statements)
{
    // Inside the caller's transaction, as part of its write; else in one of its own.
    const bool own = !m_file->inTransaction();
    if (own) {
        if (Status started = m_file->begin(std::chrono::seconds(2)); !started)
            return started;
    }
    for (const auto& [sql, values] : statements) {
        if (Status done = stepOnce(*m_file, sql, values, [](sqlite3_stmt*) {}); !done) {
            if (own)
                m_file->rollback();
            return done;
        }
    }
    return own ? m_file->commit() : Status();
}

Status SyncState::agree(const QString& uid, std::optional<qint64> version, const KnownItem& item)
{
    // The upsert replaces every column, so moving a note between collections also moves its href
    // and ETag.
    std::vector<std::pair<QString, SqlValues>> statements{
        {QStringLiteral("INSERT INTO sync_items (uid, collection, href, etag, agreed) VALUES (?, "
                        "?, ?, ?, ?) ON CONFLICT (uid) DO UPDATE SET collection = "
                        "excluded.collection, href = excluded.href, etag = excluded.etag, agreed "
                        "= excluded.agreed"),
         {uid, collectionName(item.collection), item.href, QString::fromLatin1(item.etag),
          QString::fromUtf8(item.agreed)}},
    };
    // Example: a note at version 7 with handed 5 is pending; agree(uid, 7, item) sets handed to 7,
    // so it no longer appears in localChanges. Without a version, only the item changes and the
    // note stays pending.
    if (version)
        statements.push_back({QStringLiteral("UPDATE %1 SET handed = ? WHERE uid = ?")
                                  .arg(QString::fromLatin1(store::rows::kTable)),
                              {std::int64_t{*version}, uid}});
    return write(statements);
}

Status SyncState::forget(const QString& uid)
{
    // Only journal rows with a NULL row are deleted, so a live note sharing the UID keeps its
    // journal entry.
    return write({
        {QStringLiteral("DELETE FROM sync_items WHERE uid = ?"), {uid}},
        {QStringLiteral("DELETE FROM %1 WHERE uid = ? AND row IS NULL")
             .arg(QString::fromLatin1(store::rows::kTable)),
         {uid}},
    });
}

Status SyncState::reset()
{
    const QString rows = QString::fromLatin1(store::rows::kTable);
    // Setting handed to 0 makes every journal row whose version is not 0 pending again. Tombstones
    // are removed, so deletions made before the reset are not sent to the next server.
    return write({
        {QStringLiteral("DELETE FROM sync_items"), {}},
        {QStringLiteral("DELETE FROM sync_collections"), {}},
        {QStringLiteral("DELETE FROM sync_settings"), {}},
        {QStringLiteral("DELETE FROM %1 WHERE row IS NULL").arg(rows), {}},
        {QStringLiteral("UPDATE %1 SET handed = 0 WHERE handed <> 0").arg(rows), {}},
    });
}

QByteArray SyncState::token(Collection collection) const
{
    QByteArray token;
    (void)stepOnce(*m_file, QStringLiteral("SELECT token FROM sync_collections WHERE name = ?"),
                   {collectionName(collection)},
                   [&token](sqlite3_stmt* stmt) { token = bytes(stmt, 0); });
    // Returns an empty token when no collection row exists or the read fails; the same holds for
    // collectionUrl and setting below.
    return token;
}

QString SyncState::collectionUrl(Collection collection) const
{
    QString url;
    (void)stepOnce(*m_file, QStringLiteral("SELECT url FROM sync_collections WHERE name = ?"),
                   {collectionName(collection)},
                   [&url](sqlite3_stmt* stmt) { url = text(stmt, 0); });
    return url;
}

Status SyncState::setCollection(Collection collection, const QString& url, const QByteArray& token)
{
    // OR REPLACE swaps the whole row keyed by name, so the URL and the token are always set
    // together.
    return write({{QStringLiteral("INSERT OR REPLACE INTO sync_collections (name, url, token) "
                                  "VALUES (?, ?, ?)"),
                   {collectionName(collection), url, QString::fromLatin1(token)}}});
}

QString SyncState::setting(const QString& key) const
{
    QString value;
    (void)stepOnce(*m_file, QStringLiteral("SELECT value FROM sync_settings WHERE key = ?"), {key},
                   [&value](sqlite3_stmt* stmt) { value = text(stmt, 0); });
    return value;
}

Status SyncState::setSetting(const QString& key, const QString& value)
{
    return write(
        {{QStringLiteral("INSERT OR REPLACE INTO sync_settings (key, value) VALUES (?, ?)"),
          {key, value}}});
}

} // namespace qly::sync
