#include "store/data_file.h"

#include "store/collation.h"
#include "store/connection_setup.h"
#include "store/faults.h"
#include "store/search_text.h"
#include "store/sql_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qly::store {

namespace {

constexpr auto kMetaTable = "quillary_meta";

QHash<QString, std::weak_ptr<DataFile>>& openFiles()
{
    static QHash<QString, std::weak_ptr<DataFile>> files;
    return files;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString collationKey(const TableDef& def)
{
    return QStringLiteral("collation:") + def.tableName();
}

QString searchKey(const TableDef& def)
{
    return QStringLiteral("search:") + def.tableName();
}

// The stamp of a table's search index (see searchIndexReady), by table name.
QString stampKey(const QString& table)
{
    return QStringLiteral("search-stamp:") + table;
}

QString searchTableOf(const QString& table)
{
    return table + QStringLiteral("_search");
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Every part of a table's search index as sqlite_schema holds it: the virtual table, its
// triggers, then the view it reads its content from.
std::vector<sql::IndexText> searchPartsOf(const TableDef& def)
{
    std::vector<sql::IndexText> parts = sql::searchIndexOf(def);
    if (!parts.empty())
        parts.push_back(sql::searchContentOf(def));
    return parts;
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
        sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT);
    }
}

void Statement::bindAll(int firstIndex, const SqlValues& values)
{
    for (const SqlValue& value : values)
        bind(firstIndex++, value);
}

// ---- DataFile ----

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

DataFile::DataFile(QString path, QString realPath, Access access)
    : m_path(std::move(path)), m_realPath(std::move(realPath)), m_access(access)
{
}

DataFile::~DataFile()
{
    disconnect();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // closing the descriptor releases the flock
    if (const auto it = openFiles().constFind(m_realPath);
        it != openFiles().constEnd() && it->expired())
        openFiles().erase(it);
}

Result<std::shared_ptr<DataFile>> DataFile::open(const QString& path, Access access)
{
    if (auto fault = Faults::take(Operation::Open))
        return *fault;
    if (access == Access::ReadWrite && writeProtected(path))
        return StoreError::of(AccessDenied, path + QStringLiteral(" is read-only"));
    // One file, whatever name it is reached by: a link to it shares this process's connection
    // and meets the same write lock.
    const QString real = realDataFilePath(path);
    if (auto shared = openFiles().value(real).lock()) {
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
    if (!QFileInfo::exists(path))
        return StoreError::of(FileNotFound, path);

    std::shared_ptr<DataFile> file(new DataFile(path, real, access));
    if (access == Access::ReadWrite) {
        if (Status locked = file->takeWriteLock(); !locked)
            return locked.error();
    }
    Status connected = file->connect();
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
    const int flags =
        (m_access == Access::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;
    const QByteArray name = m_path.toUtf8();
    int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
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
    return ChangeMark{.written = sqlite3_total_changes64(m_db),
                      .committed = sqlite3_column_int64(version.value().get(), 0)};
}

void DataFile::disconnect()
{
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
    m_builtSearch.clear();
}

StoreError DataFile::errorFrom(int rc, const QString& detail) const
{
    const QString message =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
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
    if (sqlite3_stmt* cached = m_statements.value(sql))
        return Statement(cached);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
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
    const QString stored = metaValue(stampKey(table));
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
            done = stamp ? setMetaValue(stampKey(*table), stamp.value()) : stamp.status();
        }
    }
    for (auto table = m_stampsToForget.cbegin(); done && table != m_stampsToForget.cend();
         ++table) {
        if (m_builtSearch.contains(*table))
            continue;
        Result<Statement> forget = prepare(QStringLiteral("DELETE FROM %1 WHERE \"key\" = ?")
                                               .arg(QString::fromLatin1(kMetaTable)));
        if (!forget)
            return forget.error();
        forget.value().bind(1, stampKey(*table));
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

Status DataFile::ensureMeta()
{
    return exec(
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1(\"key\" TEXT PRIMARY KEY, \"value\" TEXT NOT NULL)")
            .arg(QString::fromLatin1(kMetaTable)));
}

QString DataFile::metaValue(const QString& key)
{
    Result<Statement> query = prepare(QStringLiteral("SELECT \"value\" FROM %1 WHERE \"key\" = ?")
                                          .arg(QString::fromLatin1(kMetaTable)));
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
                    .arg(QString::fromLatin1(kMetaTable)));
    if (!query)
        return query.error();
    query.value().bind(1, key);
    query.value().bind(2, value);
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
            if (rc != SQLITE_ROW)
                problems << QStringLiteral("key %1 of %2 is missing index %3")
                                .arg(key.description, def.tableName(), index.name);
            else if (found != index.create)
                problems << QStringLiteral("key %1 of %2 is not defined as expected (%3)")
                                .arg(key.description, def.tableName(), index.name);
        }
    }
    const QString identity = metaValue(collationKey(def));
    if (identity != collationIdentity())
        problems << QStringLiteral("keys of %1 were built under text order \"%2\", not \"%3\"")
                        .arg(def.tableName(), identity, collationIdentity());
    return problems;
}

QStringList DataFile::columnProblems(const TableDef& def)
{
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
    if (found.size() != expected.size())
        return {
            QStringLiteral("table %1 has the columns (%2), not (%3)")
                .arg(table, found.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")))};
    QStringList problems;
    const QByteArray tableName = table.toUtf8();
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const bool text = layout.field(i).kind == FieldKind::Text;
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
    if (!keyProblems(def).isEmpty())
        return StoreError::of(KeyFileMustBeRebuilt, def.storeName);
    return {};
}

Status DataFile::writeKeys(const TableDef& def)
{
    Status done = ensureMeta();
    for (const KeyDef& key : def.keys) {
        for (const sql::IndexText& index : sql::indexesOf(def, key)) {
            if (done)
                done = exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(sql::quoted(index.name)));
            if (done)
                done = exec(index.create);
        }
    }
    if (done)
        done = setMetaValue(collationKey(def), collationIdentity());
    return done;
}

QStringList DataFile::searchIndexParts(const TableDef& def)
{
    QStringList parts;
    Result<Statement> query =
        prepare(QStringLiteral("SELECT \"sql\" FROM sqlite_schema WHERE \"name\" = ?"));
    if (!query)
        return parts;
    for (const sql::IndexText& part : searchPartsOf(def)) {
        Statement& stmt = query.value();
        stmt.bind(1, part.name);
        parts << (sqlite3_step(stmt.get()) == SQLITE_ROW ? columnText(stmt.get(), 0) : QString());
        sqlite3_reset(stmt.get());
    }
    return parts;
}

bool DataFile::searchIndexReady(const TableDef& def)
{
    const std::vector<sql::IndexText> expected = searchPartsOf(def);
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
    if (metaValue(searchKey(def)) != searchIdentity())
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
        done = setMetaValue(searchKey(def), searchIdentity());
    if (done)
        done = exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    // The stamp of what was just built, once FTS5 has written out what it holds in memory.
    if (done)
        done = exec(QStringLiteral("SAVEPOINT qly_stamp"));
    if (done)
        done = exec(QStringLiteral("RELEASE qly_stamp"));
    if (done) {
        const Result<QString> stamp = searchStamp(def.tableName());
        done = stamp ? setMetaValue(stampKey(def.tableName()), stamp.value()) : stamp.status();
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

QStringList DataFile::searchIndexProblems(const TableDef& def, Depth depth)
{
    const std::vector<sql::IndexText> expected = searchPartsOf(def);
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
    if (const QString identity = metaValue(searchKey(def)); identity != searchIdentity())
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

Status DataFile::createTable(const TableDef& def)
{
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
    if (Status started = begin(std::chrono::seconds(2)); !started)
        return started;
    Status done = exec(sql::createTable(def).replace(QStringLiteral("CREATE TABLE"),
                                                     QStringLiteral("CREATE TABLE IF NOT EXISTS")));
    if (done)
        done = writeKeys(def);
    if (done)
        done = writeSearchIndex(def);
    if (done)
        done = exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    if (!done) {
        rollback();
        return done;
    }
    return commit();
}

Status DataFile::rebuildKeys(const TableDef& def)
{
    if (auto fault = Faults::take(Operation::RebuildKeys))
        return *fault;
    if (m_access != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_path);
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
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (rc != SQLITE_DONE)
        problems << errorFrom(rc, m_path).describe();
    return problems;
}

} // namespace qly::store
