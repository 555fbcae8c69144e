#pragma once
// Tables and their per-thread instances.
//
// A Table is the process-wide handle of one declared table. Every Thread that uses it gets its
// own TableInstance: its own record buffer, its own position in a key's order and its own open
// state, so a window on one thread never disturbs the buffer of another.
//
// Opening follows the outcomes the table managers need: ok, FileAlreadyOpen, FileNotFound (the
// data file or the table is missing: create() it), AccessDenied (another program holds the data
// file for writing: open read-only), KeyFileMustBeRebuilt (rebuildKeys(), then open again), or
// another failure. The store never shows anything; callers report.
//
// Reading in key order is keyset pagination: a position is the key values of the last record
// read plus its row id, so next and previous pages cost the same anywhere in a million notes.
// What a list or report reads (its order, filter, range, search) comes with every read as a
// store::Read, from its own store::Position (read.h); the instance keeps none of it, so two
// lists of one thread cannot disturb each other's reads. The read path is table_reads.cpp.

#include "core/thread.h"
#include "store/data_file.h"
#include "store/read.h"
#include "store/record.h"
#include "store/sql_value.h"
#include "store/store_error.h"
#include "store/table_def.h"

#include <chrono>
#include <memory>
#include <optional>
#include <QStringList>
#include <vector>

namespace qly {
class NoSuspendScope;
}

namespace qly::store {

struct KeyStretch;
class TableInstance;

class Table
{
public:
    explicit Table(TableDef def);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const TableDef& def() const { return m_def; }
    // This thread's instance, made on first use with a cleared buffer.
    TableInstance& on(Thread& thread);

private:
    TableDef m_def;
};

// The whole position of an instance, to go back to after a lookup.
struct SavedState
{
    Record buffer;
    qint64 current;
    int order;
    int positionKind;
    SqlValues positionValues;
    qint64 positionRow;
};

class TableInstance final : public ThreadLocal
{
public:
    TableInstance(const Table& table, std::unique_ptr<Record> buffer);
    ~TableInstance() override;

    const TableDef& def() const { return m_def; }
    Record& buffer() { return *m_buffer; }
    const Record& buffer() const { return *m_buffer; }

    // ---- opening ----
    Status open(Access access);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    Access access() const { return m_access; }
    // Creates the data file when missing and the table in it; leaves the instance closed.
    Status create();
    Status rebuildKeys();
    // Locks left by programs that ended vanish with them (the lock is an flock), so there is
    // never a stale lock to recover; kept so the open sequence reads as the managers describe it.
    Status recoverLocks(std::chrono::seconds olderThan);
    QString path() const;

    // ---- the buffer ----
    void clearBuffer() { m_buffer->clear(); }

    // ---- changes ----
    Status insert(); // adds the buffer as a new record, which becomes the current one
    Status update(); // writes the buffer back over the current record
    Status remove(); // deletes the current record
    qint64 currentRow() const { return m_current; }

    // ---- reading ----
    // Exact match on the buffer's values of key's components; the first such record in key order.
    Status fetch(int key);
    // Reads the record with this row id into the buffer.
    Status fetchRow(qint64 id);
    // ---- reading in key order ----
    // Pages are read for a Read (see read.h) from a Position, both the caller's own; the page
    // read moves the position past it. The instance has an order and a position of its own too,
    // for next() and previous() and the plain pages read through them: a record at a time, as
    // forms step through a table.
    //
    // Reads up to count records of read from position in direction, moving position past them;
    // the buffer is left alone. Backward pages are returned in the order read (last first).
    Result<std::vector<Row>> readPage(const Read& read, Position& position, Direction direction,
                                      int count);
    // The same, walking no further than limit through records the filter leaves out; the
    // position moves past the last record walked. Without a filter every record walked is read,
    // and reads through the search index's candidates are short anyway: the limit is not needed.
    Result<Slice> readSlice(const Read& read, Position& position, Direction direction, int count,
                            const WalkLimit& limit);
    // The SQL the next readPage in direction runs (one or two queries), for checking query plans.
    QStringList readQueries(const Read& read, const Position& position, Direction direction) const;

    // The instance's own order (key -1: the order records were added). Positions before the
    // first record for reading forward and after the last for reading backward.
    void setOrder(int key);
    int order() const { return m_order; }
    // Positions at the buffer's values of the first `components` components of the order's key
    // (all when -1): next() reads the first record at or after them, previous() the last at or
    // before them (see Position::at).
    void setPosition(int components = -1);
    // The same, at values's key values, leaving the buffer alone.
    void setPosition(const Record& values, int components);
    // Positions on a row read earlier (next() reads the record after it).
    void setPositionAfter(const Row& row);
    // Read one record into the buffer; false at the end of the table.
    Result<bool> next();
    Result<bool> previous();
    // A page of the instance's order from its position, which moves past it.
    Result<std::vector<Row>> readPage(Direction direction, int count);
    // How many records a stretch of a key's index holds, and the row ids of the first count of
    // them in the stretch's order (key_stretch.h); the position plays no part.
    Result<qint64> countStretch(const KeyStretch& stretch);
    Result<std::vector<qint64>> firstInStretch(const KeyStretch& stretch, int count);
    QStringList readQueries(Direction direction) const;
    Result<qint64> count();

    SavedState saveState() const;
    void restoreState(const SavedState& state);

    // ---- transactions over the whole data file (use Transaction) ----
    Status begin(std::chrono::milliseconds wait = std::chrono::seconds(2));
    Status commit();
    void rollback();

    // ---- substring search ----
    // Whether the table's search index can be read: declared, built, current and sound as far as
    // the open's cheap look tells (DataFile::searchIndexReady). A file opened for writing gains
    // it at open (and an unsound one is built again); a read-only copy of a file without it reads
    // without it. A read that finds the index damaged goes without it from then on.
    bool searchReady() const { return m_searchReady; }
    // Why the open could not build the search index (a full disk, a stop), when it tried; the
    // table opened all the same and its searches read the table itself.
    const std::optional<StoreError>& searchBuildFailure() const { return m_searchBuildFailure; }
    // How many records (at most limit) the index finds for a full-text query. Fails with
    // RecordNotAvailable without a usable index; an index found damaged here is not used again.
    Result<qint64> countSearchCandidates(const QString& match, qint64 limit);
    // The file this instance has open, for maintenance (integrity checks); null when closed.
    DataFile* file() const { return m_file.get(); }

private:
    // After a record, a page first reads the rest of that record's group of equal order values
    // (by row id, which the index holds last), then what lies beyond the group one order column
    // at a time, from the last column to the first. Each part is a seek into the index: a single
    // row-value comparison would make SQLite seek on a prefix and step through every duplicate,
    // and cannot express columns of mixed direction.
    enum class Part
    {
        FromPosition,
        RestOfGroup,
        Beyond
    };
    enum class Side
    {
        Inside,
        Before,
        After
    };
    // Which of the first component's bounds a read states: both from the start or end, else the
    // one it reads towards (readPage keeps positions inside the bounds).
    enum class Bounds
    {
        Both,
        Lower,
        Upper
    };
    // A walk in progress: the limit, the records walked so far and where it stopped.
    struct Walk
    {
        const WalkLimit& limit;
        qint64 walked = 0;
        std::optional<Row> stoppedAt;
    };
    // One page being read: what, from where, and the walk when the filter is a column of the
    // read rather than a condition (every record walked comes back).
    struct PageRead
    {
        const Read& read;
        const Position& position;
        Direction direction;
        Walk* walk = nullptr;
        bool walking() const { return walk != nullptr; }
    };
    // What a page's SQL depends on: pages are read often, and their SQL is written once.
    struct SqlShape
    {
        QString filter;
        int order;
        size_t range;
        bool bounded;
        int subset;
        bool searching;
        bool walking;
        Position::Kind position;
        size_t positionValues;
        Direction direction;
        Part part;
        int level;
        bool operator==(const SqlShape&) const = default;
        friend size_t qHash(const SqlShape& shape, size_t seed = 0)
        {
            return qHashMulti(seed, shape.filter, shape.order, shape.range, shape.bounded,
                              shape.subset, shape.searching, shape.walking,
                              static_cast<int>(shape.position), shape.positionValues,
                              static_cast<int>(shape.direction), static_cast<int>(shape.part),
                              shape.level);
        }
    };

    static Side positionSide(const Read& read, const Position& position);
    static Bounds boundsStated(const PageRead& page, Part part);
    bool searching(const Read& read) const { return m_searchReady && !read.search.isEmpty(); }
    // Stops using the index when the file says it may no longer be read.
    void refreshSearch();
    // The index failed a read or a write: not used again (DataFile::searchIndexDamaged).
    void dropSearch();
    // A write outside any transaction runs in one of its own while the table's index is sound,
    // so that the index's stamp is written with it (DataFile::commit). A write the index is too
    // damaged to take drops the index (outside the caller's transaction) and goes ahead.
    template <class Write> Status framedWrite(Write write);
    // Runs an UPDATE or DELETE of the current record; RecordNotAvailable when it is gone.
    Status changeOneRow(Statement& stmt);
    Result<Slice> readSliceOnce(const Read& read, Position& position, Direction direction,
                                int count, const WalkLimit& limit);
    Status requireOpen() const;
    Status requireWritable() const;
    void bindRecord(Statement& stmt, int firstIndex) const;
    void readColumn(sqlite3_stmt* stmt, int column, int field, Record& into) const;
    void readRecord(sqlite3_stmt* stmt, Record& into) const;
    // The whole record of row.id into row.record.
    Status readRow(Row& row);
    QString readSql(const PageRead& page, Part part, int level) const;
    const QString& cachedReadSql(const PageRead& page, Part part, int level);
    Result<bool> readOne(Direction direction);
    Status readInto(std::vector<Row>& rows, const PageRead& page, Part part, int level, int count);
    Read ownRead() const { return Read{.order = m_order}; }

    const TableDef& m_def;
    std::unique_ptr<Record> m_buffer;
    std::shared_ptr<DataFile> m_file;
    Access m_access = Access::ReadWrite;
    qint64 m_current = 0;
    int m_order = -1;
    Position m_position;
    bool m_searchReady = false;
    std::optional<StoreError> m_searchBuildFailure;
    QHash<SqlShape, QString> m_sqlCache;
    bool m_absent = false;   // opened read-only where the table does not exist yet: reads empty
    qint64 m_removedRow = 0; // deleted inside the open transaction, still current until commit
};

// A transaction over the data file of table, begun when made and rolled back when it goes
// without a commit. All Threads share one connection, so a transaction must never stay open
// across a co_await: whatever another Thread wrote meanwhile would join it. Make one inside a
// plain (non-coroutine) function, and report after it has gone; a suspension while one is
// open ends the program (see NoSuspendScope).
//
//     store::Transaction transaction(table, wait);
//     if (!transaction.started())
//         return transaction.status();
//     if (Status removed = table.remove(); !removed)
//         return removed; // rolled back here
//     return transaction.commit();
class Transaction
{
public:
    explicit Transaction(TableInstance& table,
                         std::chrono::milliseconds wait = std::chrono::seconds(2));
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool started() const { return m_started.ok(); }
    // Why it could not begin.
    const Status& status() const { return m_started; }
    // On failure the transaction has been rolled back.
    Status commit();
    void rollback();

private:
    TableInstance& m_table;
    Status m_started;
    std::unique_ptr<NoSuspendScope> m_scope; // while open: no procedure may suspend
};

} // namespace qly::store
