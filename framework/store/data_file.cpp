#include "store/data_file.h"

#include "store/collation.h"
#include "store/connection_setup.h"
#include "store/faults.h"
#include "store/search_index_names.h"
#include "store/sql_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qly::store {

namespace {

// Weak pointers: an entry never keeps a file open. A DataFile removes its own entry as it is
// destroyed.
QHash<QString, std::weak_ptr<DataFile>>& openFiles()
{
    static QHash<QString, std::weak_ptr<DataFile>> files;
    return files;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Meta-table key under which the collation identity of a table's key indexes is recorded.
QString collationKey(const TableDef& def)
{
    return QStringLiteral("collation:") + def.tableName();
}

} // namespace

// An existing file resolves to its canonical path, with links followed. A missing file resolves to
// its canonical folder plus its name, or to its absolute path when the folder is missing too. Two
// names for a file not yet made therefore still agree when their folders do.
QString realDataFilePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (QString real = info.canonicalFilePath(); !real.isEmpty())
            return real;
    }
    // Not there yet: beside the real folder.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// Looks in the current folder for "<name>.db", first exactly, then among *.db and *.DB entries by
// case-insensitive match, taking the first in name order. When none exists it proposes the
// upper-cased name with ".db": "notes" gives "NOTES.db".
QString resolveDataFilePath(const QString& dataFileName)
{
    const QDir folder = QDir::current();
    const QString wanted = dataFileName + QStringLiteral(".db");
    if (folder.exists(wanted))
        return folder.absoluteFilePath(wanted);
    const QStringList candidates = folder.entryList(
        {QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& candidate : candidates) {
        if (candidate.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.absoluteFilePath(candidate);
    }
    return folder.absoluteFilePath(dataFileName.toUpper() + QStringLiteral(".db"));
}

// ---- Statement ----

Statement::~Statement()
{
    // The handle belongs to DataFile's cache and is finalized only by disconnect. Resetting and
    // clearing bindings here lets the next user of the same cached statement start fresh.
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

void Statement::bind(int index, const SqlValue& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(m_stmt, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        sqlite3_bind_double(m_stmt, index, *d);
    } else {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is freed at the end of this
        // branch.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
}

void Statement::bindAll(int firstIndex, const SqlValues& values)
{
    // One parameter per value, numbered upward from firstIndex.
    for (const SqlValue& value : values)
        bind(firstIndex++, value);
}

// ---- DataFile ----

DataFile::DataFile(QString path, QString realPath, Access access)
    : m_path(std::move(path)), m_realPath(std::move(realPath)), m_access(access)
{
}

DataFile::~DataFile()
{
    // Disconnect first, so statements are finalized and any open transaction is rolled back before
    // the flock is released.
    disconnect();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // closing the descriptor releases the flock
    // The entry is erased only when expired, so an entry that already belongs to another live
    // DataFile for the same real path stays.
    if (const auto it = openFiles().constFind(m_realPath);
        it != openFiles().constEnd() && it->expired())
        openFiles().erase(it);
}

Result<std::shared_ptr<DataFile>> DataFile::open(const QString& path, Access access)
{
    // When Faults::take yields a fault for this operation, it is returned as the result and
    // nothing is opened.
    if (auto fault = Faults::take(Operation::Open))
        return *fault;
    // Checked before the shared lookup, so a read-only file is never upgraded to writing through a
    // shared connection.
    if (access == Access::ReadWrite && writeProtected(path))
        return StoreError::of(AccessDenied, path + QStringLiteral(" is read-only"));
    // One file, whatever name it is reached by: a link to it shares this process's connection
    // and meets the same write lock.
    const QString real = realDataFilePath(path);
    if (auto shared = openFiles().value(real).lock()) {
        // Upgrading a shared read-only file: take the lock, then reconnect read-write. Every
        // holder of the pointer then uses the new connection, and disconnect finalizes its old
        // cached statements. If the lock is refused, the shared file stays read-only and
        // connected.
        if (access == Access::ReadWrite && shared->m_access == Access::ReadOnly) {
            if (Status locked = shared->takeWriteLock(); !locked)
                return locked.error();
            shared->disconnect();
            shared->m_access = Access::ReadWrite;
            if (Status connected = shared->connect(); !connected)
                return connected.error();
        }
        return shared;
    }
    // A missing file is never created here; create() makes it first.
    if (!QFileInfo::exists(path))
        return StoreError::of(FileNotFound, path);

    std::shared_ptr<DataFile> file(new DataFile(path, real, access));
    if (access == Access::ReadWrite) {
        // The lock comes before connecting, so no two programs hold read-write connections to one
        // file at once.
        if (Status locked = file->takeWriteLock(); !locked)
            return locked.error();
    }
    Status connected = file->connect();
    // Retries once: a read-only connection refused as AccessDenied beside a non-empty journal gets
    // the journal rolled back first.
    if (!connected && access == Access::ReadOnly && connected.code() == AccessDenied &&
        QFileInfo(real + QStringLiteral("-journal")).size() > 0) {
        // A write was cut off (a crash, a full disk) and its journal waits to be rolled back,
        // which a read-only connection cannot do.
        if (Status recovered = file->recoverInterruptedWrite(); !recovered)
            return recovered.error();
        connected = file->connect();
    }
    if (!connected)
        return connected.error();
    // Registered only after a successful connect, so a failed open leaves no entry.
    openFiles().insert(real, file);
    return file;
}

bool DataFile::writeProtected(const QString& path)
{
    // The owner's write bit counts even for a user who could write anyway (root): a file the
    // user made read-only is never written.
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0)
        return false; // missing: created later, or reported by the open itself
    // Writable only when the owner's write bit is set and access() also allows writing.
    return (info.st_mode & S_IWUSR) == 0 || ::access(name.constData(), W_OK) != 0;
}

Status DataFile::recoverInterruptedWrite()
{
    // Only with the write lock: when another copy of the program holds it, that copy has the
    // file open for writing and rolls the journal back itself.
    if (Status locked = takeWriteLock(); !locked) {
        if (locked.code() == AccessDenied)
            return StoreError::of(
                AccessDenied,
                m_path + QStringLiteral(" is being recovered by the running program after an "
                                        "interrupted write; try again when it has opened it"));
        return locked;
    }
    sqlite3* db = nullptr;
    const QByteArray name = m_path.toUtf8();
    // A short-lived read-write connection kept apart from m_db, whose only job is to trigger the
    // rollback.
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // Any read rolls the journal back first.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    StoreError error;
    if (rc != SQLITE_OK)
        error = StoreError::fileSystem(
            rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
            m_path + QStringLiteral(": recovering an interrupted write"));
    sqlite3_close_v2(db);
    // A read-only DataFile gives the lock back at once, so it does not keep writers out. A
    // read-write one keeps it.
    if (m_access == Access::ReadOnly) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    if (rc != SQLITE_OK)
        return error;
    return {};
}

Result<std::shared_ptr<DataFile>> DataFile::create(const QString& path)
{
    if (auto fault = Faults::take(Operation::Create))
        return *fault;
    if (!QFileInfo::exists(path)) {
        // Made here rather than by SQLite so that only the user can read the notes; SQLite gives
        // its journal the same permissions.
        const QByteArray name = QFile::encodeName(path);
        // O_EXCL only ever creates. A file that appears in the meantime (EEXIST) is left to
        // open().
        const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return StoreError::fileSystem(errno, systemErrorText(errno), path);
        if (fd >= 0)
            ::close(fd);
    }
    return open(path, Access::ReadWrite);
}

Status DataFile::takeWriteLock()
{
    // Already held: taking it again is a no-op.
    if (m_lockFd >= 0)
        return {};
    // Beside the real file: a link to it in another folder meets the same lock.
    const QByteArray name = QFile::encodeName(m_realPath + QStringLiteral(".lock"));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EACCES || errno == EROFS || errno == EPERM)
            return StoreError::of(AccessDenied, m_path);
        return StoreError::fileSystem(errno, systemErrorText(errno), m_path);
    }
    // LOCK_NB fails at once instead of waiting. EWOULDBLOCK means another holder and becomes "in
    // use by another program".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return StoreError::of(AccessDenied,
                                  m_path + QStringLiteral(" is in use by another program"));
        return StoreError::fileSystem(error, systemErrorText(error), m_path);
    }
    m_lockFd = fd;
    // A note left by a holder that ended in the middle of its work no longer holds.
    setLockNote({});
    return {};
}

void DataFile::setLockNote(const QString& note)
{
    if (m_lockFd < 0)
        return;
    const QByteArray text = note.toUtf8();
    // Best effort: the note only explains a wait to whoever is kept waiting.
    if (::ftruncate(m_lockFd, 0) == 0 && !text.isEmpty())
        (void)!::pwrite(m_lockFd, text.constData(), static_cast<size_t>(text.size()), 0);
}

QString DataFile::lockNote(bool* heldElsewhere) const
{
    *heldElsewhere = false;
    if (m_lockFd >= 0)
        return {}; // this process holds it: whoever keeps it waiting is another program
    const QByteArray name = QFile::encodeName(m_realPath + QStringLiteral(".lock"));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QString note;
    // The shared lock is refused only while someone holds the exclusive one. Only then is the note
    // read, at most 256 bytes of it.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        *heldElsewhere = true;
        char text[256];
        const ssize_t size = ::pread(fd, text, sizeof text, 0);
        if (size > 0)
            note = QString::fromUtf8(text, static_cast<qsizetype>(size)).trimmed();
    }
    ::close(fd); // releases the shared lock taken when nobody held it
    return note;
}

// Three cases. A note names what the running writer is doing. A held lock without a note means a
// running Quillary is writing. No lock holder means some other connection, outside this lock, held
// SQLite's own lock.
QString DataFile::busyText() const
{
    bool held = false;
    const QString note = lockNote(&held);
    if (!note.isEmpty())
        return QStringLiteral("%1 is busy: Quillary is %2, which takes about a minute for a "
                              "million notes; try again when it has finished")
            .arg(m_path, note);
    if (held)
        return QStringLiteral("%1 is busy: a running Quillary is writing it; try again in a "
                              "moment")
            .arg(m_path);
    return QStringLiteral("%1 is busy: another program is using it; try again in a moment")
        .arg(m_path);
}

Status DataFile::connect()
{
    // NOMUTEX: SQLite adds no locking of its own on this connection, so each DataFile must be used
    // by one thread at a time.
    const int flags =
        (m_access == Access::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;
    const QByteArray name = m_path.toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // errorFrom reads m_db's message before disconnect closes the handle, which SQLite may
        // have set even on failure.
        const StoreError error = errorFrom(rc, m_path);
        disconnect();
        return error;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // An unknown name in double quotes must be an error, never the text of that name: a table
    // with other columns would otherwise read as notes made of its column names.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if ((rc = setUpConnection(m_db)) != SQLITE_OK) {
        const StoreError error = errorFrom(rc, m_path);
        disconnect();
        return error;
    }
    // Reading the schema here tells at once whether the file is a database at all.
    QStringList pragmas{QStringLiteral("PRAGMA synchronous=FULL"),
                        QStringLiteral("PRAGMA foreign_keys=OFF")};
    if (m_access == Access::ReadWrite)
        pragmas.prepend(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // Statements wait up to 2000 ms on a locked file before SQLITE_BUSY. startTransaction changes
    // this only for BEGIN.
    sqlite3_busy_timeout(m_db, 2000);
    for (const QString& pragma : pragmas) {
        if (Status done = exec(pragma); !done) {
            disconnect();
            return done;
        }
    }
    // The statement is finished with before anything can disconnect (which finalizes it).
    const Result<int> found = schemaVersion();
    if (!found) {
        disconnect();
        return found.error();
    }
    // Versions up to kSchemaVersion pass, including 0 for a file with no tables yet.
    if (found.value() > kSchemaVersion) {
        disconnect();
        return StoreError::fileSystem(
            0, QStringLiteral("%1 was written by a newer version of Quillary").arg(m_path), m_path);
    }
    return {};
}

Result<int> DataFile::schemaVersion()
{
    Result<Statement> version = prepare(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return version.error();
    const int rc = sqlite3_step(version.value().get());
    if (rc != SQLITE_ROW)
        return errorFrom(rc, m_path);
    return sqlite3_column_int(version.value().get(), 0);
}

Result<DataFile::ChangeMark> DataFile::changeMark()
{
    Result<Statement> version = prepare(QStringLiteral("PRAGMA data_version"));
    if (!version)
        return version.error();
    const int rc = sqlite3_step(version.value().get());
    if (rc != SQLITE_ROW)
        return errorFrom(rc, m_path);
    // written counts this connection's changes. committed is SQLite's data_version, which moves
    // when another connection commits. Two marks differ if either side has changed the file.
    return ChangeMark{.written = sqlite3_total_changes64(m_db),
                      .committed = sqlite3_column_int64(version.value().get(), 0)};
}

void DataFile::disconnect()
{
    // Every cached statement is finalized before closing; sqlite3_close_v2 would otherwise put off
    // the real close until they were.
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db) {
        if (m_inTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_inTransaction = false;
    // Search indexes built in a transaction that never committed no longer count.
    m_builtSearch.clear();
}

StoreError DataFile::errorFrom(int rc, const QString& detail) const
{
    const QString message =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // Extended codes are reduced to their primary code; for example, SQLITE_READONLY_DIRECTORY is
    // handled as SQLITE_READONLY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
        // Another connection held the file for longer than the wait: say who, not "database is
        // locked", and when to try again. In our own words (no code), as a refusal of ours.
        return StoreError::fileSystem(0, busyText(), detail);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreError::of(AccessDenied, detail + QStringLiteral(": ") + message);
    case SQLITE_CANTOPEN: {
        const int error = m_db ? sqlite3_system_errno(m_db) : 0;
        if (error == ENOENT)
            return StoreError::of(FileNotFound, detail);
        if (error == EACCES || error == EPERM || error == EROFS)
            return StoreError::of(AccessDenied, detail);
        break;
    }
    default:
        break;
    }
    // An I/O error with an OS errno is described by that errno's text. Everything else keeps
    // SQLite's own code and message.
    const int error = m_db ? sqlite3_system_errno(m_db) : 0;
    if (error != 0 && (rc & 0xff) == SQLITE_IOERR)
        return StoreError::fileSystem(error, systemErrorText(error),
                                      detail + QStringLiteral(": ") + message);
    return StoreError::fileSystem(rc, message, detail);
}

Result<Statement> DataFile::prepare(const QString& sql)
{
    if (!m_db)
        return StoreError::of(FileNotFound, m_path);
    // Keyed by exact SQL text. Statements made from the same text share one handle, so one must be
    // done with it before the next uses it.
    if (sqlite3_stmt* cached = m_statements.value(sql))
        return Statement(cached);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // On failure the SQL text is the error's detail.
    if (rc != SQLITE_OK)
        return errorFrom(rc, sql);
    m_statements.insert(sql, stmt);
    return Statement(stmt);
}

Status DataFile::exec(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return errorFrom(rc, sql);
    return {};
}

Status DataFile::begin(std::chrono::milliseconds wait)
{
    if (auto fault = Faults::take(Operation::Begin))
        return *fault;
    return startTransaction(wait);
}

Status DataFile::startTransaction(std::chrono::milliseconds wait)
{
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
    if (m_inTransaction)
        return StoreError::fileSystem(0, QStringLiteral("a transaction is already in progress"),
                                      m_path);
    // BEGIN IMMEDIATE takes the write lock at once, so waiting for other writers happens here
    // rather than at the first write. The timeout is restored to 2000 ms whatever the outcome.
    sqlite3_busy_timeout(m_db, static_cast<int>(wait.count()));
    const Status started = exec(QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_busy_timeout(m_db, 2000);
    if (!started)
        return started;
    m_inTransaction = true;
    m_changesAtBegin = sqlite3_total_changes64(m_db);
    // Before anything is written: an index another program changed since it was last looked
    // at must not have that change stamped as ours at the commit.
    recheckSearchIndexes();
    return {};
}

Status DataFile::commit()
{
    if (!m_inTransaction)
        return StoreError::fileSystem(0, QStringLiteral("no transaction is in progress"), m_path);
    // Search-index stamps are written inside the transaction, before COMMIT. A failure in either
    // step rolls the whole transaction back.
    if (Status stamped = restampSearchIndexes(); !stamped) {
        rollback();
        return stamped;
    }
    if (Status done = exec(QStringLiteral("COMMIT")); !done) {
        rollback();
        return done;
    }
    m_inTransaction = false;
    m_stampsToForget.clear(); // taken out in the transaction
    // Only after a successful COMMIT do the search indexes built in it count as sound and no
    // longer damaged.
    for (const QString& table : std::as_const(m_builtSearch)) {
        m_soundSearch.insert(table);
        m_damagedSearch.remove(table);
    }
    m_builtSearch.clear();
    return {};
}

void DataFile::rollback()
{
    if (m_inTransaction && m_db) {
        // SQLite may already have ended the transaction after some errors, which autocommit
        // reports. ROLLBACK is sent only when one is still open.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // After a failed write (a full disk) SQLite may keep the journal until the next read:
        // read now, so that the file is whole again and no larger than before the write.
        sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    m_inTransaction = false;
    m_builtSearch.clear();
    forgetDamagedStamps();
}

Status DataFile::ensureMeta()
{
    // A key/value text table kept beside the data; writeKeys creates it before recording collation
    // identities.
    return exec(
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1(\"key\" TEXT PRIMARY KEY, \"value\" TEXT NOT NULL)")
            .arg(search_index::metaTable()));
}

QString DataFile::metaValue(const QString& key)
{
    Result<Statement> query = prepare(QStringLiteral("SELECT \"value\" FROM %1 WHERE \"key\" = ?")
                                          .arg(search_index::metaTable()));
    // A failed query and a missing key both give an empty string. The statement is left mid-result
    // and is reset by Statement's destructor.
    if (!query)
        return {};
    query.value().bind(1, key);
    if (sqlite3_step(query.value().get()) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_column_text(query.value().get(), 0)));
}

Status DataFile::setMetaValue(const QString& key, const QString& value)
{
    Result<Statement> query =
        prepare(QStringLiteral("INSERT OR REPLACE INTO %1(\"key\", \"value\") VALUES (?, ?)")
                    .arg(search_index::metaTable()));
    if (!query)
        return query.error();
    query.value().bind(1, key);
    query.value().bind(2, value);
    // INSERT OR REPLACE overwrites an existing key.
    const int rc = sqlite3_step(query.value().get());
    if (rc != SQLITE_DONE)
        return errorFrom(rc, m_path);
    return {};
}

QStringList DataFile::keyProblems(const TableDef& def)
{
    QStringList problems;
    Result<Statement> query = prepare(QStringLiteral(
        "SELECT \"sql\" FROM sqlite_schema WHERE \"type\" = 'index' AND \"name\" = ?"));
    if (!query)
        return {query.error().describe()};
    // One cached query serves every index. Resetting after each step lets the next bind and step
    // start over.
    for (const KeyDef& key : def.keys) {
        for (const sql::IndexText& index : sql::indexesOf(def, key)) {
            Statement& stmt = query.value();
            stmt.bind(1, index.name);
            const int rc = sqlite3_step(stmt.get());
            const QString found = rc == SQLITE_ROW
                                      ? QString::fromUtf8(reinterpret_cast<const char*>(
                                            sqlite3_column_text(stmt.get(), 0)))
                                      : QString();
            sqlite3_reset(stmt.get());
            // A missing index and one whose stored CREATE text differs from the expected text in
            // any way are reported separately.
            if (rc != SQLITE_ROW)
                problems << QStringLiteral("key %1 of %2 is missing index %3")
                                .arg(key.description, def.tableName(), index.name);
            else if (found != index.create)
                problems << QStringLiteral("key %1 of %2 is not defined as expected (%3)")
                                .arg(key.description, def.tableName(), index.name);
        }
    }
    const QString identity = metaValue(collationKey(def));
    // A table with no recorded identity reads as empty and so is reported too.
    if (identity != collationIdentity())
        problems << QStringLiteral("keys of %1 were built under text order \"%2\", not \"%3\"")
                        .arg(def.tableName(), identity, collationIdentity());
    return problems;
}

QStringList DataFile::columnProblems(const TableDef& def)
{
    // def.layout must be set.
    const RecordLayout& layout = *def.layout;
    Result<Statement> query =
        prepare(QStringLiteral("SELECT \"name\", upper(\"type\") FROM pragma_table_info(?)"));
    if (!query)
        return {query.error().describe()};
    query.value().bind(1, def.tableName());
    QStringList found;
    QStringList types;
    int rc;
    while ((rc = sqlite3_step(query.value().get())) == SQLITE_ROW) {
        found << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(query.value().get(), 0)));
        types << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(query.value().get(), 1)));
    }
    if (rc != SQLITE_DONE)
        return {errorFrom(rc, m_path).describe()};
    QStringList expected;
    for (int i = 0; i < layout.fieldCount(); ++i)
        expected << layout.columnName(i);
    const QString table = def.tableName();
    // A count mismatch is reported alone, because the columns cannot be paired.
    if (found.size() != expected.size())
        return {
            QStringLiteral("table %1 has the columns (%2), not (%3)")
                .arg(table, found.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")))};
    QStringList problems;
    const QByteArray tableName = table.toUtf8();
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const bool text = layout.field(i).kind == FieldKind::Text;
        // Text fields must be declared TEXT, every other kind INTEGER. upper() in the query lets
        // "text" match.
        const QString wantedType = text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
        if (found[i].compare(expected[i], Qt::CaseInsensitive) != 0) {
            problems << QStringLiteral("column %1 of table %2 is \"%3\", not \"%4\"")
                            .arg(i + 1)
                            .arg(table, found[i], expected[i]);
            continue;
        }
        if (types[i] != wantedType) {
            problems << QStringLiteral("column %1 of table %2 holds %3, not %4")
                            .arg(expected[i], table, types[i], wantedType);
            continue;
        }
        if (text) {
            const char* collation = nullptr;
            const QByteArray column = expected[i].toUtf8();
            // A text column must also declare the QNOCASE collation, matched case-insensitively. A
            // column with no collation fails.
            if (sqlite3_table_column_metadata(m_db, "main", tableName.constData(),
                                              column.constData(), nullptr, &collation, nullptr,
                                              nullptr, nullptr) != SQLITE_OK ||
                !collation || qstricmp(collation, "QNOCASE") != 0)
                problems << QStringLiteral("column %1 of table %2 does not compare text as "
                                           "Quillary does")
                                .arg(expected[i], table);
        }
    }
    return problems;
}

Status DataFile::checkTable(const TableDef& def)
{
    Result<Statement> query = prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE \"type\" = 'table' AND \"name\" = ?"));
    if (!query)
        return query.error();
    query.value().bind(1, def.tableName());
    const int rc = sqlite3_step(query.value().get());
    if (rc != SQLITE_ROW)
        return errorFrom(rc, m_path);
    const bool present = sqlite3_column_int(query.value().get(), 0) != 0;
    sqlite3_reset(query.value().get());
    if (!present)
        return StoreError::of(FileNotFound, def.storeName);
    // A table of another shape is not ours: refused before anything is written to the file.
    if (const QStringList problems = columnProblems(def); !problems.isEmpty())
        return StoreError::fileSystem(0, problems.join(QStringLiteral("; ")), m_path);
    // Key problems come back only as KeyFileMustBeRebuilt, and their text is dropped; rebuildKeys
    // writes the keys again.
    if (!keyProblems(def).isEmpty())
        return StoreError::of(KeyFileMustBeRebuilt, def.storeName);
    return {};
}

Status DataFile::writeKeys(const TableDef& def)
{
    // Each step runs only while the ones before it succeeded, and the first failure is returned.
    // Every index is dropped and recreated, so a differing definition under the same name is
    // replaced.
    Status done = ensureMeta();
    for (const KeyDef& key : def.keys) {
        for (const sql::IndexText& index : sql::indexesOf(def, key)) {
            if (done)
                done = exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(sql::quoted(index.name)));
            if (done)
                done = exec(index.create);
        }
    }
    // The identity is recorded last, only once every index has been rebuilt under the current
    // order.
    if (done)
        done = setMetaValue(collationKey(def), collationIdentity());
    return done;
}

Status DataFile::createTable(const TableDef& def)
{
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
    if (Status started = begin(std::chrono::seconds(2)); !started)
        return started;
    // Every "CREATE TABLE" in the generated text becomes IF NOT EXISTS. An existing table is kept,
    // and only its keys, search index and version are written again.
    Status done = exec(sql::createTable(def).replace(QStringLiteral("CREATE TABLE"),
                                                     QStringLiteral("CREATE TABLE IF NOT EXISTS")));
    if (done)
        done = writeKeys(def);
    if (done)
        done = writeSearchIndex(def);
    // connect refuses files whose version is above kSchemaVersion.
    if (done)
        done = exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    // Any failure rolls everything back, table creation included.
    if (!done) {
        rollback();
        return done;
    }
    // commit rolls back by itself when stamping or COMMIT fails.
    return commit();
}

Status DataFile::rebuildKeys(const TableDef& def)
{
    if (auto fault = Faults::take(Operation::RebuildKeys))
        return *fault;
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
    // Waits up to two seconds for another writer to finish.
    if (Status started = begin(std::chrono::seconds(2)); !started)
        return started;
    if (Status done = writeKeys(def); !done) {
        rollback();
        return done;
    }
    return commit();
}

QStringList DataFile::integrityProblems()
{
    QStringList problems;
    Result<Statement> query = prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!query)
        return {query.error().describe()};
    int rc;
    while ((rc = sqlite3_step(query.value().get())) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(query.value().get(), 0)));
        // integrity_check returns the single row "ok" for a sound file; every other row describes
        // one problem.
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE)
        problems << errorFrom(rc, m_path).describe();
    return problems;
}

} // namespace qly::store
