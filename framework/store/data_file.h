#pragma once
// One open data file: the SQLite connection every table instance of the process shares, the
// sidecar lock that denies other processes write access, the statement cache and transactions.
// Used only by the store's own table code; it never shows anything and reports errors as values.

#include "store/sql_value.h"
#include "store/store_error.h"
#include "store/table_def.h"

#include <chrono>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace qly::store {

enum class Access
{
    ReadWrite,
    ReadOnly
};

// The file a data-file name stands for in the current working folder: an existing "<name>.db"
// whose name matches without regard to case, else "<NAME>.db" (upper case) to be created.
QString resolveDataFilePath(const QString& dataFileName);

// The file path names with every symbolic link resolved (in the folder too when the file does
// not exist yet): the write lock, the journal and the sharing of one connection in the process
// go by it, so that a second name for the same file (a link in another folder) cannot pass the
// lock of the first.
QString realDataFilePath(const QString& path);

// A prepared statement from the cache; reset and unbound when the handle goes away.
class Statement
{
public:
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept : m_stmt(std::exchange(other.m_stmt, nullptr)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    void bind(int index, const SqlValue& value);
    void bindAll(int firstIndex, const SqlValues& values);

private:
    sqlite3_stmt* m_stmt;
};

// Told how far long work on a data file has come (building a search index at open: a minute
// for a million notes): what is being done, how much of it is done, out of how much. Called
// between slices of the work, on the thread that asked for it, inside its transaction; it may
// paint (a progress window's repaint()) but must not use the store or run an event loop.
// Returning false stops the work: it is rolled back, and tried again at the next open.
using ProgressObserver = std::function<bool(const QString& work, qint64 done, qint64 total)>;

class DataFile
{
public:
    // One observer for the process; empty for none.
    static void setProgressObserver(ProgressObserver observer);
    // Records indexed between two reports of progress (and two looks at whether to stop);
    // 0 restores the default. For tests, which build small tables in several slices.
    static void setSearchBuildSlice(qint64 records);
    // From now on, for the rest of the process, buildSearchIndex does nothing for the table of
    // the file at path and fails: the user stopped that build, or it failed, before the tables
    // opened, and an open must not start it again (on the window's thread, for a minute). The
    // table's searches read the table itself; the next start tries again.
    static void postponeSearchIndex(const QString& path, const TableDef& def);
    // Lets every postponed build run again; for tests.
    static void resumeSearchIndexes();

    // The file at path, opened (or shared when already open in this process) for access.
    static Result<std::shared_ptr<DataFile>> open(const QString& path, Access access);
    // Creates an empty data file at path (readable by the user only) and opens it for writing.
    static Result<std::shared_ptr<DataFile>> create(const QString& path);
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    const QString& path() const { return m_path; }
    Access access() const { return m_access; }
    sqlite3* handle() const { return m_db; }

    Result<Statement> prepare(const QString& sql);
    Status exec(const QString& sql);
    StoreError errorFrom(int rc, const QString& detail) const;

    // A mark that differs once anything in the file has changed: written through this
    // connection (by any Thread) or committed by another process. A list compares it with the
    // mark of its last read to learn, without reading a record, whether it may show stale rows.
    struct ChangeMark
    {
        qint64 written = 0;   // rows written through this connection
        qint64 committed = 0; // SQLite's data_version: commits by other connections
        bool operator==(const ChangeMark&) const = default;
    };
    Result<ChangeMark> changeMark();

    // Transactions over the whole file; begin waits at most wait for other processes' locks.
    // A lock that the wait outlasts gives an error that says who holds the file (a running
    // Quillary building its search index or writing, or another program) and when to try
    // again, as does every statement that waits in vain.
    Status begin(std::chrono::milliseconds wait);
    // The same, past the fault-injection seam: for the store's own framing of a single write.
    Status startTransaction(std::chrono::milliseconds wait);
    Status commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Is the table there, are its keys as declared and built under this collation?
    // ok, FileNotFound or KeyFileMustBeRebuilt, or another failure.
    Status checkTable(const TableDef& def);
    Status createTable(const TableDef& def);
    Status rebuildKeys(const TableDef& def);
    // Differences between a table's columns and the declared ones (names, kinds, text order).
    QStringList columnProblems(const TableDef& def);
    // Problems with a table's key definitions (missing, different, built under another order).
    QStringList keyProblems(const TableDef& def);
    // The table's substring-search index (sql::searchIndexOf): whether it is there, as declared,
    // built under today's upper-casing rules, and sound as far as a cheap look can tell: its
    // stamp (the number of entries of its lookup table and a digest of its structure, averages
    // and configuration records, written with every change Quillary makes to it) matches. A
    // change made to the index by anything else, or by an older Quillary, fails the look, and
    // the index is then read without and built again like a missing one. Cheap (milliseconds
    // for a million notes): for every open. Damage the look cannot see (a lost page of the
    // index) shows as an error of a read, which then goes without the index
    // (searchIndexDamaged), or in searchIndexProblems.
    bool searchIndexReady(const TableDef& def);
    // Whether an index found ready here (or built here) may still be read: not once a read found
    // it damaged, nor when another connection has changed it since without its stamp (looked at
    // again whenever the file has been written by another connection since the last look).
    bool searchIndexUsable(const TableDef& def);
    // A read or a write of the table found its index damaged: from now on, for this process,
    // it is not read, nor built again at an open (postponeSearchIndex), and the file forgets its
    // stamp (at once, or when the open transaction ends) so that the next start builds it again.
    void searchIndexDamaged(const TableDef& def);
    // Whether an error of SQLite says the search index is damaged (FTS5 found it malformed, or
    // cannot open it).
    static bool isSearchIndexDamage(const StoreError& error);
    // Takes the index out of the file (its triggers, the index, its view, its stamp), in a
    // transaction of its own: for one too damaged to take a write, so that the writes go on
    // without it. The next open for writing (the next start) builds it again, as a missing one.
    Status dropSearchIndex(const TableDef& def);
    // The table's highest row id (0 when empty): how much work building its search index is,
    // in the units a ProgressObserver is told.
    Result<qint64> lastRowId(const TableDef& def);
    // Drops the index and builds it again from the table, triggers included, in one transaction;
    // the index reads nothing until this has committed. Fails at once while postponed. An index
    // so damaged that SQLite cannot drop it is taken out of the file's schema first.
    Status buildSearchIndex(const TableDef& def);
    // What is wrong with a table's search index: missing parts, parts not as declared, built
    // under other rules, changed outside Quillary (its stamp), damaged, not holding every
    // record, holding other text than the records' (FTS5's integrity-check against the
    // records' text), or not finding its own entries. Empty when sound, when the table has none
    // declared, and when it simply has not been built yet (a file only ever opened read-only):
    // the next open for writing builds it. Reads the whole index and every record: about a
    // minute for a million notes. Changes nothing: the integrity-check runs on a connection of
    // its own in a transaction that is rolled back, or on a copy when the file is read-only.
    enum class Depth
    {
        Full,
        Quick // without reading the index and the records (for just after a build)
    };
    QStringList searchIndexProblems(const TableDef& def, Depth depth = Depth::Full);
    // SQLite's own integrity check; empty when the file is sound.
    QStringList integrityProblems();

    // 2: tables may have a search index whose triggers need qly_search_text on every connection
    // that writes; an older program must not write such a file.
    static constexpr int kSchemaVersion = 2;

private:
    // Drops the search index of def, its triggers and its content view, within the caller's
    // transaction.
    Status dropSearchParts(const TableDef& def);
    DataFile(QString path, QString realPath, Access access);
    Status connect();
    Result<int> schemaVersion();
    static bool writeProtected(const QString& path);
    Status recoverInterruptedWrite();
    Status takeWriteLock();
    void disconnect();
    Status ensureMeta();
    Status writeKeys(const TableDef& def);
    Status writeSearchIndex(const TableDef& def);
    Status fillSearchIndex(const TableDef& def);
    // Takes a search index that SQLite cannot even open out of the schema (its triggers, its
    // entry and its own tables), in a transaction of its own, and connects again.
    Status forgetSearchIndex(const TableDef& def);
    // The index's stamp as the file's tables give it now (see searchIndexReady).
    Result<QString> searchStamp(const QString& table, bool* busy = nullptr);
    enum class StampLook
    {
        Matches,
        Differs, // or missing, or the index's tables cannot be read
        Unknown  // kept waiting by another connection
    };
    StampLook lookAtStamp(const QString& table);
    bool stampMatches(const QString& table);
    // Re-reads the stamps of the indexes found sound when another connection has written the
    // file since the last look.
    void recheckSearchIndexes();
    // Inside the open transaction, before it commits: the stamps of the sound indexes it
    // changed, and none for those found damaged.
    Status restampSearchIndexes();
    // Outside a transaction: forgets the stamps of the indexes found damaged.
    void forgetDamagedStamps();
    qint64 dataVersion();
    // What the process holding the write lock says it is doing (empty when none holds it or
    // it says nothing), and whether another process holds it.
    QString lockNote(bool* heldElsewhere) const;
    void setLockNote(const QString& note);
    QString busyText() const;
    // FTS5's integrity-check of the index against the records' text, and a look up of every
    // term the index holds, on a connection of its own that changes nothing.
    QStringList deepSearchProblems(const TableDef& def);
    // The SQL of each part of the table's search index as the file has it, by name (empty when
    // the part is missing).
    QStringList searchIndexParts(const TableDef& def);
    QString metaValue(const QString& key);
    Status setMetaValue(const QString& key, const QString& value);

    QString m_path;
    QString m_realPath; // the lock, the journal and the sharing go by it
    Access m_access;
    sqlite3* m_db = nullptr;
    int m_lockFd = -1;
    bool m_inTransaction = false;
    QHash<QString, sqlite3_stmt*> m_statements;
    // Search indexes by table name: found sound (stamp matched at open, or built here), and
    // found damaged since.
    QSet<QString> m_soundSearch;
    QSet<QString> m_damagedSearch;
    QSet<QString> m_builtSearch;    // built in the open transaction: sound once it commits
    QSet<QString> m_stampsToForget; // damaged, their stamps not yet taken out of the file
    bool m_forgettingStamps = false;
    qint64 m_checkedVersion = -1; // PRAGMA data_version when the stamps were last read
    qint64 m_changesAtBegin = 0;  // sqlite3_total_changes64 when the transaction began
};

} // namespace qly::store
