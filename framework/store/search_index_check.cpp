// The data file's side of a table's search index being sound: the stamp written with every
// change that keeps it, the look at the stamp that tells whether anything else changed the
// file since, and what the index's problems are when an integrity check asks.

#include "store/connection_setup.h"
#include "store/data_file.h"
#include "store/search_index_names.h"
#include "store/search_text.h"
#include "store/sql_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>
#include <QTemporaryFile>
#include <sqlite3.h>

namespace qly::store {

namespace {

QString searchTableOf(const QString& table)
{
    return table + QStringLiteral("_search");
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

} // namespace

// ---- the search index's stamp ----

qint64 DataFile::dataVersion()
{
    Result<Statement> version = prepare(QStringLiteral("PRAGMA data_version"));
    if (!version || sqlite3_step(version.value().get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(version.value().get(), 0);
}

Result<QString> DataFile::searchStamp(const QString& table, bool* busy)
{
    // One statement, so that all of it is read in one snapshot of the file.
    const QString search = searchTableOf(table);
    Result<Statement> query = prepare(
        QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT block FROM %2 WHERE id = 1), "
                       "(SELECT block FROM %2 WHERE id = 10), (SELECT group_concat(k || '=' || "
                       "quote(v), ';') FROM (SELECT k, v FROM %3 ORDER BY k))")
            .arg(sql::quoted(search + QStringLiteral("_idx")),
                 sql::quoted(search + QStringLiteral("_data")),
                 sql::quoted(search + QStringLiteral("_config"))));
    if (!query)
        return query.error();
    sqlite3_stmt* stmt = query.value().get();
    const int rc = sqlite3_step(stmt);
    if (busy)
        *busy = (rc & 0xff) == SQLITE_BUSY;
    if (rc != SQLITE_ROW)
        return errorFrom(rc, m_path);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (int column = 1; column <= 3; ++column) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        digest.addData(QByteArrayView(bytes, size));
        digest.addData(QByteArrayView("\n", 1));
    }
    return QStringLiteral("entries %1, %2")
        .arg(sqlite3_column_int64(stmt, 0))
        .arg(QString::fromLatin1(digest.result().toHex().left(32)));
}

DataFile::StampLook DataFile::lookAtStamp(const QString& table)
{
    const QString stored = metaValue(search_index::stampKey(table));
    bool busy = false;
    const Result<QString> stamp = searchStamp(table, &busy);
    if (busy)
        return StampLook::Unknown; // kept waiting: nothing said either way
    if (stored.isEmpty() || !stamp)
        return StampLook::Differs;
    return stamp.value() == stored ? StampLook::Matches : StampLook::Differs;
}

bool DataFile::stampMatches(const QString& table)
{
    return lookAtStamp(table) == StampLook::Matches;
}

void DataFile::recheckSearchIndexes()
{
    const qint64 version = dataVersion();
    if (version < 0 || version == m_checkedVersion)
        return; // unchanged, or the file cannot be read just now (a read will say so)
    bool looked = true;
    const QSet<QString> sound = m_soundSearch;
    for (const QString& table : sound) {
        switch (lookAtStamp(table)) {
        case StampLook::Matches:
            break;
        case StampLook::Differs:
            m_soundSearch.remove(table);
            break;
        case StampLook::Unknown:
            looked = false; // looked at again next time
            break;
        }
    }
    if (looked)
        m_checkedVersion = version;
}

Status DataFile::restampSearchIndexes()
{
    if (m_access != Access::ReadWrite)
        return {};
    const bool changed = sqlite3_total_changes64(m_db) != m_changesAtBegin;
    Status done;
    if (changed && !m_soundSearch.isEmpty()) {
        // FTS5 keeps what a statement wrote to an index in memory until the next savepoint or
        // the commit: a savepoint writes it out, so that the stamp sees it.
        done = exec(QStringLiteral("SAVEPOINT qly_stamp"));
        if (done)
            done = exec(QStringLiteral("RELEASE qly_stamp"));
        for (auto table = m_soundSearch.cbegin(); done && table != m_soundSearch.cend(); ++table) {
            if (m_builtSearch.contains(*table))
                continue; // stamped by its build
            const Result<QString> stamp = searchStamp(*table);
            done = stamp ? setMetaValue(search_index::stampKey(*table), stamp.value())
                         : stamp.status();
        }
    }
    for (auto table = m_stampsToForget.cbegin(); done && table != m_stampsToForget.cend();
         ++table) {
        if (m_builtSearch.contains(*table))
            continue;
        Result<Statement> forget = prepare(
            QStringLiteral("DELETE FROM %1 WHERE \"key\" = ?").arg(search_index::metaTable()));
        if (!forget)
            return forget.error();
        forget.value().bind(1, search_index::stampKey(*table));
        if (const int rc = sqlite3_step(forget.value().get()); rc != SQLITE_DONE)
            done = errorFrom(rc, m_path);
    }
    return done;
}

void DataFile::forgetDamagedStamps()
{
    if (m_stampsToForget.isEmpty() || m_access != Access::ReadWrite || m_inTransaction || !m_db ||
        m_forgettingStamps)
        return;
    // A transaction of its own; should it fail (busy, a full disk), the next open still finds a
    // stamp that may match and the reads of this process still go without the index. Tried
    // once here (the rollback of a failed commit comes back here).
    m_forgettingStamps = true;
    if (startTransaction(std::chrono::seconds(2)))
        (void)commit();
    m_forgettingStamps = false;
}

bool DataFile::searchIndexUsable(const TableDef& def)
{
    const QString table = def.tableName();
    if (!m_soundSearch.contains(table))
        return false;
    recheckSearchIndexes();
    return m_soundSearch.contains(table);
}

void DataFile::searchIndexDamaged(const TableDef& def)
{
    const QString table = def.tableName();
    m_soundSearch.remove(table);
    m_damagedSearch.insert(table);
    m_stampsToForget.insert(table);
    postponeSearchIndex(m_realPath, def);
    forgetDamagedStamps();
}

bool DataFile::isSearchIndexDamage(const StoreError& error)
{
    // FTS5 says SQLITE_CORRUPT_VTAB; a plain SQLITE_CORRUPT may be the table's own damage.
    if (error.code != FileSystemError)
        return false;
    return error.osCode == SQLITE_CORRUPT_VTAB ||
           error.osText.contains(QLatin1String("fts5"), Qt::CaseInsensitive) ||
           error.osText.contains(QLatin1String("vtable constructor failed"));
}

QStringList DataFile::searchIndexProblems(const TableDef& def, Depth depth)
{
    const std::vector<sql::IndexText> expected = search_index::partsOf(def);
    if (expected.empty())
        return {};
    const QString table = def.tableName();
    const QStringList found = searchIndexParts(def);
    // Not built yet (a view left by an index dropped since counts for nothing): the next open
    // for writing builds it.
    if (std::all_of(found.begin(), found.end() - 1,
                    [](const QString& part) { return part.isEmpty(); }))
        return {};
    QStringList problems;
    for (size_t i = 0; i < expected.size(); ++i) {
        const QString& part = found[static_cast<qsizetype>(i)];
        if (part.isEmpty())
            problems << QStringLiteral("the search index of %1 is missing %2")
                            .arg(table, expected[i].name);
        else if (part != expected[i].create)
            problems << QStringLiteral("the search index of %1 is not defined as expected (%2)")
                            .arg(table, expected[i].name);
    }
    if (!problems.isEmpty())
        return problems;
    if (const QString identity = metaValue(search_index::identityKey(def));
        identity != searchIdentity())
        return {QStringLiteral("the search index of %1 was built under \"%2\", not \"%3\"; the "
                               "next open for writing builds it again")
                    .arg(table, identity, searchIdentity())};
    if (!stampMatches(table))
        problems << QStringLiteral("the search index of %1 was changed since Quillary last wrote "
                                   "it (by another program, or by an older Quillary): Quillary "
                                   "reads without it until it is built again")
                        .arg(table);
    // Every record has its entry, and nothing else has one: FTS5 keeps one row of sizes per
    // entry (a scan of the index itself would read its content, the records).
    const QString sizes = sql::quoted(sql::searchTableName(def) + QStringLiteral("_docsize"));
    Result<Statement> counts = prepare(
        QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT count(*) FROM %2), (SELECT "
                       "count(*) FROM %2 WHERE id NOT IN (SELECT rowid FROM %1))")
            .arg(sql::tableName(def), sizes));
    if (!counts)
        return problems << counts.error().describe();
    const int rc = sqlite3_step(counts.value().get());
    if (rc != SQLITE_ROW)
        return problems << QStringLiteral("the search index of %1 cannot be read: %2")
                               .arg(table, errorFrom(rc, m_path).describe());
    const qint64 records = sqlite3_column_int64(counts.value().get(), 0);
    const qint64 entries = sqlite3_column_int64(counts.value().get(), 1);
    const qint64 strays = sqlite3_column_int64(counts.value().get(), 2);
    sqlite3_reset(counts.value().get());
    if (records != entries || strays != 0)
        problems << QStringLiteral("the search index of %1 is out of step with the table (%2 "
                                   "records, %3 entries, %4 for no record)")
                        .arg(table)
                        .arg(records)
                        .arg(entries)
                        .arg(strays);
    if (depth == Depth::Full)
        problems << deepSearchProblems(def);
    return problems;
}

namespace {

// A connection of its own to a data file, closed when it goes.
struct ScratchConnection
{
    sqlite3* db = nullptr;
    ScratchConnection() = default;
    ScratchConnection(const ScratchConnection&) = delete;
    ScratchConnection& operator=(const ScratchConnection&) = delete;
    ~ScratchConnection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

} // namespace

QStringList DataFile::deepSearchProblems(const TableDef& def)
{
    const QString table = def.tableName();
    const QString search = sql::searchTableName(def);
    const auto cannot = [&table](const QString& why) {
        return QStringLiteral("the search index of %1 could not be checked: %2").arg(table, why);
    };
    // FTS5's integrity-check is written as an INSERT: it needs a connection that may write, in
    // a transaction that is rolled back; it writes nothing. (A read-only connection refuses
    // it.) A file the user made read-only is checked in a private copy. Declared first: the
    // copy goes after the connection to it.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/quillary-check-XXXXXX.db"));
    ScratchConnection scratch;
    int rc = sqlite3_open_v2(m_realPath.toUtf8().constData(), &scratch.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(scratch.db, 2000);
    if (rc == SQLITE_OK && sqlite3_db_readonly(scratch.db, "main") == 1) {
        if (!copy.open())
            return {cannot(copy.errorString())};
        copy.close();
        ScratchConnection target;
        rc = sqlite3_open_v2(copy.fileName().toUtf8().constData(), &target.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return {cannot(target.message())};
        sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", scratch.db, "main");
        if (!backup)
            return {cannot(target.message())};
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            return {cannot((rc & 0xff) == SQLITE_BUSY ? busyText()
                                                      : QString::fromUtf8(sqlite3_errstr(rc)))};
        std::swap(scratch.db, target.db);
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        return {cannot(scratch.db ? scratch.message() : QString::fromUtf8(sqlite3_errstr(rc)))};
    sqlite3_extended_result_codes(scratch.db, 1);
    if ((rc = setUpConnection(scratch.db)) != SQLITE_OK)
        return {cannot(scratch.message())};
    if ((rc = sqlite3_exec(scratch.db, "BEGIN", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return {cannot(scratch.message())};

    QStringList problems;
    const auto failed = [&](int code, const QString& what) {
        if ((code & 0xff) == SQLITE_BUSY)
            problems << cannot(busyText());
        else
            problems << QStringLiteral("the search index of %1 %2 (%3)")
                            .arg(table, what, scratch.message());
    };
    // The index against the records' text (rank 1: through the content view), and its own
    // structures.
    const QByteArray integrity =
        QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('integrity-check', 1)")
            .arg(sql::quoted(search))
            .toUtf8();
    rc = sqlite3_exec(scratch.db, integrity.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        failed(rc, QStringLiteral("is damaged or does not hold the text of the records"));

    // The integrity-check walks the index from end to end; a search looks each term up through
    // the index's lookup table instead. Every term the walk finds must be found by a look up,
    // in as many records.
    if (rc == SQLITE_OK || (rc & 0xff) != SQLITE_BUSY) {
        const QByteArray vocabulary =
            QStringLiteral("CREATE VIRTUAL TABLE temp.qly_check_terms USING fts5vocab('main', %1, "
                           "'row')")
                .arg(sql::quoted(search))
                .toUtf8();
        sqlite3_stmt* terms = nullptr;
        sqlite3_stmt* lookup = nullptr;
        rc = sqlite3_exec(scratch.db, vocabulary.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(scratch.db, "SELECT term, doc FROM temp.qly_check_terms", -1,
                                    &terms, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(scratch.db,
                                    QStringLiteral("SELECT count(*) FROM main.%1 WHERE %1 MATCH ?")
                                        .arg(sql::quoted(search))
                                        .toUtf8()
                                        .constData(),
                                    -1, &lookup, nullptr);
        qint64 all = 0;
        qint64 astray = 0;
        QStringList examples;
        while (rc == SQLITE_OK && (rc = sqlite3_step(terms)) == SQLITE_ROW) {
            ++all;
            const QString term = columnText(terms, 0);
            const qint64 holding = sqlite3_column_int64(terms, 1);
            QString phrase = term;
            phrase.replace(u'"', QStringLiteral("\"\""));
            const QByteArray match = (u'"' + phrase + u'"').toUtf8();
            sqlite3_bind_text(lookup, 1, match.constData(), static_cast<int>(match.size()),
                              SQLITE_TRANSIENT);
            rc = sqlite3_step(lookup);
            const qint64 found = rc == SQLITE_ROW ? sqlite3_column_int64(lookup, 0) : -1;
            sqlite3_reset(lookup);
            if (rc != SQLITE_ROW)
                break;
            rc = SQLITE_OK;
            if (found != holding) {
                ++astray;
                if (examples.size() < 3)
                    examples << QStringLiteral("\"%1\" in %2 records, found in %3")
                                    .arg(term)
                                    .arg(holding)
                                    .arg(found);
            }
        }
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            failed(rc, QStringLiteral("cannot be read from end to end"));
        else if (astray > 0)
            problems << QStringLiteral("the search index of %1 does not find %2 of its %3 terms "
                                       "where it holds them (%4): its look-up table is damaged")
                            .arg(table)
                            .arg(astray)
                            .arg(all)
                            .arg(examples.join(QStringLiteral("; ")));
        sqlite3_finalize(lookup);
        sqlite3_finalize(terms);
    }
    sqlite3_exec(scratch.db, "ROLLBACK", nullptr, nullptr, nullptr);
    problems.removeDuplicates();
    return problems;
}

} // namespace qly::store
