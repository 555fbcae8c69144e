// Building a table's search index in a data file: creating its parts, filling them in slices
// (telling a progress observer how far it has come), taking them out again, and the builds
// postponed to the next start. The index's soundness is search_index_check.cpp's.

#include "store/data_file.h"
#include "store/faults.h"
#include "store/search_index_names.h"
#include "store/search_text.h"
#include "store/sql_text.h"

#include <atomic>
#include <QMutex>
#include <QSet>
#include <sqlite3.h>

namespace qly::store {

namespace {

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// What a build says it is doing in the lock file, for a program kept waiting meanwhile.
QString buildingNote(const TableDef& def)
{
    return QStringLiteral("building the search index of %1").arg(def.tableName());
}

ProgressObserver& progressObserver()
{
    static ProgressObserver observer;
    return observer;
}

// Records indexed between two reports of progress: half a second's work, so that a window
// moves on smoothly and a stop takes effect soon.
constexpr qint64 kSearchBuildSlice = 10'000;
std::atomic<qint64> g_searchBuildSlice{kSearchBuildSlice};

// The builds postponed for this process, as "path" + '\n' + table name.
struct Postponed
{
    QMutex mutex;
    QSet<QString> builds;
};
Postponed& postponed()
{
    static Postponed list;
    return list;
}
QString postponedName(const QString& path, const TableDef& def)
{
    return realDataFilePath(path) + u'\n' + def.tableName();
}

} // namespace

void DataFile::setProgressObserver(ProgressObserver observer)
{
    progressObserver() = std::move(observer);
}

void DataFile::setSearchBuildSlice(qint64 records)
{
    g_searchBuildSlice = records > 0 ? records : kSearchBuildSlice;
}

void DataFile::postponeSearchIndex(const QString& path, const TableDef& def)
{
    QMutexLocker lock(&postponed().mutex);
    postponed().builds.insert(postponedName(path, def));
}

void DataFile::resumeSearchIndexes()
{
    QMutexLocker lock(&postponed().mutex);
    postponed().builds.clear();
}

QStringList DataFile::searchIndexParts(const TableDef& def)
{
    QStringList parts;
    Result<Statement> query =
        prepare(QStringLiteral("SELECT \"sql\" FROM sqlite_schema WHERE \"name\" = ?"));
    if (!query)
        return parts;
    for (const sql::IndexText& part : search_index::partsOf(def)) {
        Statement& stmt = query.value();
        stmt.bind(1, part.name);
        parts << (sqlite3_step(stmt.get()) == SQLITE_ROW ? columnText(stmt.get(), 0) : QString());
        sqlite3_reset(stmt.get());
    }
    return parts;
}

bool DataFile::searchIndexReady(const TableDef& def)
{
    const std::vector<sql::IndexText> expected = search_index::partsOf(def);
    if (expected.empty())
        return false;
    const QString table = def.tableName();
    m_soundSearch.remove(table);
    if (m_damagedSearch.contains(table))
        return false; // found damaged by this process: not read again until built again
    const QStringList found = searchIndexParts(def);
    for (size_t i = 0; i < expected.size(); ++i) {
        if (found.value(static_cast<qsizetype>(i)) != expected[i].create)
            return false;
    }
    if (metaValue(search_index::identityKey(def)) != searchIdentity())
        return false;
    recheckSearchIndexes(); // the others first, so that one look at the version covers all
    if (!stampMatches(table))
        return false;
    m_soundSearch.insert(table);
    return true;
}

Status DataFile::writeSearchIndex(const TableDef& def)
{
    const std::vector<sql::IndexText> parts = sql::searchIndexOf(def);
    if (parts.empty())
        return {};
    const sql::IndexText content = sql::searchContentOf(def);
    Status done = ensureMeta();
    if (done)
        done = dropSearchParts(def);
    if (done)
        done = exec(content.create);
    for (const sql::IndexText& part : parts) {
        if (done)
            done = exec(part.create);
    }
    if (done)
        done = fillSearchIndex(def);
    if (done)
        done = setMetaValue(search_index::identityKey(def), searchIdentity());
    if (done)
        done = exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    // The stamp of what was just built, once FTS5 has written out what it holds in memory.
    if (done)
        done = exec(QStringLiteral("SAVEPOINT qly_stamp"));
    if (done)
        done = exec(QStringLiteral("RELEASE qly_stamp"));
    if (done) {
        const Result<QString> stamp = searchStamp(def.tableName());
        done = stamp ? setMetaValue(search_index::stampKey(def.tableName()), stamp.value())
                     : stamp.status();
    }
    if (done)
        m_builtSearch.insert(def.tableName());
    return done;
}

Result<qint64> DataFile::lastRowId(const TableDef& def)
{
    Result<Statement> highest =
        prepare(QStringLiteral("SELECT max(rowid) FROM %1").arg(sql::tableName(def)));
    if (!highest)
        return highest.error();
    if (const int rc = sqlite3_step(highest.value().get()); rc != SQLITE_ROW)
        return errorFrom(rc, m_path);
    return qint64{sqlite3_column_int64(highest.value().get(), 0)};
}

Status DataFile::fillSearchIndex(const TableDef& def)
{
    const Result<qint64> highest = lastRowId(def);
    if (!highest)
        return highest.error();
    const qint64 last = highest.value();
    const QString work = QStringLiteral("building the search index of %1").arg(def.tableName());
    const qint64 slice = g_searchBuildSlice;
    // In slices of row ids, so that a window can show how far it has come.
    for (qint64 from = 0; from < last; from += slice) {
        Result<Statement> fill = prepare(sql::fillSearchIndex(def));
        if (!fill)
            return fill.error();
        fill.value().bind(1, std::int64_t{from});
        fill.value().bind(2, std::int64_t{from + slice});
        if (const int rc = sqlite3_step(fill.value().get()); rc != SQLITE_DONE)
            return errorFrom(rc, m_path);
        const ProgressObserver& observer = progressObserver();
        if (observer && !observer(work, std::min(from + slice, last), last))
            return StoreError::fileSystem(0, QStringLiteral("stopped"), work);
    }
    return {};
}

Status DataFile::buildSearchIndex(const TableDef& def)
{
    if (auto fault = Faults::take(Operation::BuildSearchIndex))
        return *fault;
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
    {
        QMutexLocker lock(&postponed().mutex);
        if (postponed().builds.contains(postponedName(m_realPath, def)))
            return StoreError::of(AccessDenied,
                                  QStringLiteral("the search index of %1 is postponed to the next "
                                                 "start")
                                      .arg(def.tableName()));
    }
    // Whoever is kept waiting meanwhile learns what is going on.
    setLockNote(buildingNote(def));
    const auto buildOnce = [this, &def]() -> Status {
        if (Status started = begin(std::chrono::seconds(2)); !started)
            return started;
        if (Status done = writeSearchIndex(def); !done) {
            rollback();
            return done;
        }
        return commit();
    };
    Status built = buildOnce();
    if (!built && !searchIndexParts(def).value(0).isEmpty() &&
        !exec(QStringLiteral("SELECT 1 FROM %1 WHERE 0")
                  .arg(sql::quoted(sql::searchTableName(def))))) {
        // So damaged that SQLite cannot open it, and so cannot drop it either.
        if (Status forgotten = forgetSearchIndex(def); forgotten)
            built = buildOnce();
    }
    setLockNote({});
    return built;
}

Status DataFile::forgetSearchIndex(const TableDef& def)
{
    if (m_inTransaction)
        return StoreError::fileSystem(0, QStringLiteral("a transaction is already in progress"),
                                      m_path);
    if (Status writable = exec(QStringLiteral("PRAGMA writable_schema = ON")); !writable)
        return writable;
    Status done = startTransaction(std::chrono::seconds(2));
    const bool started = done.ok();
    const std::vector<sql::IndexText> parts = sql::searchIndexOf(def);
    for (auto part = parts.rbegin(); done && part + 1 != parts.rend(); ++part)
        done = exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(sql::quoted(part->name)));
    if (done) {
        Result<Statement> forget = prepare(
            QStringLiteral("DELETE FROM sqlite_schema WHERE \"type\" = 'table' AND \"name\" = ?"));
        done = forget.status();
        if (done) {
            forget.value().bind(1, sql::searchTableName(def));
            if (const int rc = sqlite3_step(forget.value().get()); rc != SQLITE_DONE)
                done = errorFrom(rc, m_path);
        }
    }
    for (const QString& shadow : sql::searchShadowTables(def)) {
        if (done)
            done = exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(sql::quoted(shadow)));
    }
    if (done)
        done = commit();
    else if (started)
        rollback();
    (void)exec(QStringLiteral("PRAGMA writable_schema = OFF"));
    if (!done)
        return done;
    // The connection still has the forgotten table in its schema: a new one reads it afresh.
    disconnect();
    return connect();
}

Status DataFile::dropSearchParts(const TableDef& def)
{
    // Triggers first: they name the index, and no write may reach the table between. Then the
    // index, then the view it reads its content from.
    const std::vector<sql::IndexText> parts = sql::searchIndexOf(def);
    Status done;
    for (auto part = parts.rbegin(); done && part != parts.rend(); ++part) {
        const bool table = part + 1 == parts.rend();
        done = exec(QStringLiteral("DROP %1 IF EXISTS %2")
                        .arg(table ? QStringLiteral("TABLE") : QStringLiteral("TRIGGER"),
                             sql::quoted(part->name)));
    }
    if (done)
        done = exec(QStringLiteral("DROP VIEW IF EXISTS %1")
                        .arg(sql::quoted(sql::searchContentOf(def).name)));
    return done;
}

Status DataFile::dropSearchIndex(const TableDef& def)
{
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
    const std::vector<sql::IndexText> parts = sql::searchIndexOf(def);
    if (parts.empty())
        return {};
    m_soundSearch.remove(def.tableName());
    m_stampsToForget.insert(def.tableName()); // taken out with it, by the commit
    Status done = startTransaction(std::chrono::seconds(2));
    if (!done)
        return done;
    done = dropSearchParts(def);
    if (!done) {
        rollback();
        // So damaged that SQLite cannot open it, and so cannot drop it either.
        return forgetSearchIndex(def);
    }
    return commit();
}

} // namespace qly::store
