/*
 * Implements a declared table's per-thread instance: opening and closing its data file, writing
 * the buffer as a new or existing record, reading one record by key or row id, counting, and
 * transactions over the data file. Table::on makes one TableInstance per Thread, holding the
 * buffer, the current row id and the DataFile it opened. open() must succeed before any read or
 * write. Each write checks access, then asks Faults for an error to return in its place, then runs
 * its SQL through framedWrite. Transaction begins when made and rolls back when destroyed unless
 * committed.
 */
#include "store/table.h"

#include "core/procedure.h"
#include "store/collation.h"
#include "store/faults.h"
#include "store/row_identity.h"
#include "store/sql_text.h"

#include <QStringList>
#include <sqlite3.h>

namespace qly::store {

// ---- Table ----

Table::Table(TableDef def) : m_def(std::move(def)) {}

Table::~Table()
{
    // Uses the same key, this, that on() registers each thread's instance under.
    Thread::dropLocalsOf(this);
}

TableInstance& Table::on(Thread& thread)
{
    // The factory runs only when this thread has no instance for this table yet. A declared
    // makeRecord supplies the buffer; otherwise a plain Record over the layout does.
    return thread.local<TableInstance>(this, [this] {
        auto record =
            m_def.makeRecord ? m_def.makeRecord() : std::make_unique<Record>(*m_def.layout);
        return std::make_unique<TableInstance>(*this, std::move(record));
    });
}

// ---- TableInstance ----

TableInstance::TableInstance(const Table& table, std::unique_ptr<Record> buffer)
    : m_def(table.def()), m_buffer(std::move(buffer))
{
    m_buffer->clear();
}

TableInstance::~TableInstance()
{
    close();
}

QString TableInstance::path() const
{
    // Before open the path comes from the declaration's data file name; once open, from the file
    // actually opened.
    return m_file ? m_file->path() : resolveDataFilePath(m_def.dataFileName());
}

Status TableInstance::open(Access access)
{
    // A second open without close is refused, keeping the current file, row and position.
    if (isOpen())
        return StoreError::of(FileAlreadyOpen, m_def.storeName);
    Result<std::shared_ptr<DataFile>> file = DataFile::open(path(), access);
    if (!file)
        return file.error();
    Status checked = file.value()->checkTable(m_def);
    // A copy that may not write cannot create the table either: until a copy that may does,
    // the table reads as empty.
    const bool absent =
        !checked && checked.code() == FileNotFound && file.value()->access() == Access::ReadOnly;
    if (!checked && !absent)
        return checked;
    // The instance takes the file only once the table has checked out (or is absent read-only), so
    // every failure above leaves it closed.
    m_file = std::move(file).value();
    m_access = absent ? Access::ReadOnly : access;
    m_absent = absent;
    // A file opened for writing gains the search index here (and after a change of the
    // upper-casing rules, a new one). Should that fail (a full disk), the table still opens and
    // searches read the table itself, and the next open tries again.
    // An index that fails the open's look (changed outside Quillary, found damaged) is built
    // again the same way.
    m_searchReady = false;
    m_searchBuildFailure.reset();
    // Cached page SQL is keyed only on the query's shape, so SQL written for the previous file is
    // not reused.
    m_sqlCache.clear();
    if (!absent && !m_def.searchFields.empty()) {
        m_searchReady = m_file->searchIndexReady(m_def);
        // The build runs only with write access and outside a caller's transaction. A build that
        // returns ok still counts only if the file then reports the index usable.
        if (!m_searchReady && m_file->access() == Access::ReadWrite && !m_file->inTransaction()) {
            const Status built = m_file->buildSearchIndex(m_def);
            m_searchReady = built.ok() && m_file->searchIndexUsable(m_def);
            if (!built)
                m_searchBuildFailure = built.error();
        }
    }
    // Rows that keep identities get them here, once (a file written before they were kept, or
    // by a program that took their triggers out). Should that fail, the next open tries again.
    if (!absent && m_def.identity.kept && m_file->access() == Access::ReadWrite &&
        !m_file->inTransaction())
        (void)rows::ensure(*m_file, m_def);
    // A fresh open has no current record: update() and remove() need an insert or a fetch first.
    m_current = 0;
    m_removedRow = 0;
    return {};
}

void TableInstance::close()
{
    // A transaction still open on the file is rolled back before this instance lets go of the
    // file.
    if (m_file && m_file->inTransaction())
        m_file->rollback();
    m_file.reset();
    m_absent = false;
    m_searchReady = false;
    m_searchBuildFailure.reset();
    m_current = 0;
    m_removedRow = 0;
}

Status TableInstance::create()
{
    // A table declared never to be created refuses with NoCreateAttribute (54).
    if (m_def.create == CreateWhenMissing::No)
        return StoreError::of(NoCreateAttribute, m_def.storeName);
    Result<std::shared_ptr<DataFile>> file = DataFile::create(path());
    if (!file)
        return file.error();
    // The file is made through a handle of its own: the instance stays closed and must open()
    // afterwards.
    return file.value()->createTable(m_def);
}

Status TableInstance::rebuildKeys()
{
    // Rebuilding needs write access. A closed instance, or one open read-only, opens a separate
    // ReadWrite handle just for the rebuild, which goes when this returns.
    std::shared_ptr<DataFile> file = m_file;
    if (!file || file->access() != Access::ReadWrite) {
        Result<std::shared_ptr<DataFile>> opened = DataFile::open(path(), Access::ReadWrite);
        if (!opened)
            return opened.error();
        file = std::move(opened).value();
    }
    return file->rebuildKeys(m_def);
}

Status TableInstance::recoverLocks(std::chrono::seconds)
{
    return {};
}

Status TableInstance::requireOpen() const
{
    if (!m_file)
        return StoreError::of(FileNotFound, m_def.storeName + QStringLiteral(" is not open"));
    return {};
}

Status TableInstance::requireWritable() const
{
    if (Status open = requireOpen(); !open)
        return open;
    if (m_access != Access::ReadWrite || m_file->access() != Access::ReadWrite)
        return StoreError::of(AccessDenied, m_def.storeName + QStringLiteral(" is open read-only"));
    return {};
}

void TableInstance::bindRecord(Statement& stmt, int firstIndex) const
{
    // Parameters are bound in layout order from firstIndex, the same order in which insert() and
    // update() list their columns.
    for (int i = 0; i < m_def.layout->fieldCount(); ++i)
        stmt.bind(firstIndex + i, columnValue(m_def, *m_buffer, i));
}

void TableInstance::readColumn(sqlite3_stmt* stmt, int column, int field, Record& into) const
{
    // Every field that is not text is read as a date.
    if (m_def.layout->field(field).kind == FieldKind::Text) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        into.setText(field, QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    } else {
        const sqlite3_int64 days = sqlite3_column_int64(stmt, column);
        // Day counts outside 1..lastDayCount() read as 0, the empty date: a stored -5, or a count
        // past the last day, becomes 0.
        into.setDate(field, days > 0 && days <= lastDayCount() ? static_cast<DayCount>(days) : 0);
    }
}

void TableInstance::readRecord(sqlite3_stmt* stmt, Record& into) const
{
    for (int i = 0; i < m_def.layout->fieldCount(); ++i)
        readColumn(stmt, i + 1, i, into); // column 0 is the row id
}

Status TableInstance::readRow(Row& row)
{
    Result<Statement> stmt =
        m_file->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                            .arg(sql::selectColumns(m_def), sql::tableName(m_def)));
    if (!stmt)
        return stmt.error();
    stmt.value().bind(1, std::int64_t{row.id});
    const int rc = sqlite3_step(stmt.value().get());
    // A step that ends with no row means no record has this row id.
    if (rc == SQLITE_DONE)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    if (rc != SQLITE_ROW)
        return m_file->errorFrom(rc, m_def.storeName);
    readRecord(stmt.value().get(), row.record);
    return {};
}

template <class Write> Status TableInstance::framedWrite(Write write)
{
    // Whether the caller already has a transaction open decides both the framing and the recovery
    // below.
    const bool callersTransaction = m_file->inTransaction();
    Status written;
    // Without a caller's transaction and with a live index, the write runs in a transaction of its
    // own that waits up to 2 seconds to start. It is committed on success and rolled back on
    // failure.
    if (callersTransaction || !m_searchReady || !m_file->searchIndexUsable(m_def)) {
        written = write();
    } else if (written = m_file->startTransaction(std::chrono::seconds(2)); written) {
        written = write();
        if (written)
            written = m_file->commit();
        else
            m_file->rollback();
    }
    // The triggers write the search index too: one too damaged to take the change would fail
    // every write. Outside the caller's transaction it is taken out of the file at once and
    // the write goes ahead without it; the next start builds it again. Inside, the write fails
    // and the index is built again at the next open for writing.
    if (!written && !m_def.searchFields.empty() && DataFile::isSearchIndexDamage(written.error())) {
        // The retry runs write() bare and only once. If the file cannot drop the index, the
        // original error is returned.
        dropSearch();
        if (!callersTransaction && m_file->dropSearchIndex(m_def))
            written = write();
    }
    return written;
}

Status TableInstance::changeOneRow(Statement& stmt)
{
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE)
        return m_file->errorFrom(rc, m_def.storeName);
    // No row changed: another window or program took the record away meanwhile.
    if (sqlite3_changes(m_file->handle()) == 0)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    return {};
}

Status TableInstance::insert()
{
    if (Status writable = requireWritable(); !writable)
        return writable;
    // When Faults::take yields an error for Insert, that error is returned and nothing is written.
    if (auto fault = Faults::take(Operation::Insert))
        return *fault;
    const RecordLayout& layout = *m_def.layout;
    // Every field is written, one placeholder per column: a three-field layout gives INSERT INTO
    // "notes"("a","b","c") VALUES (?,?,?).
    QStringList columns, marks;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        columns << sql::quoted(layout.columnName(i));
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                            .arg(sql::tableName(m_def), columns.join(u','), marks.join(u','));
    // The new row id becomes current only after framedWrite succeeds, including its own commit
    // when it opened one.
    qint64 added = 0;
    const Status written = framedWrite([&]() -> Status {
        Result<Statement> stmt = m_file->prepare(sql);
        if (!stmt)
            return stmt.error();
        bindRecord(stmt.value(), 1);
        const int rc = sqlite3_step(stmt.value().get());
        if (rc != SQLITE_DONE)
            return m_file->errorFrom(rc, m_def.storeName);
        added = sqlite3_last_insert_rowid(m_file->handle());
        return {};
    });
    if (!written)
        return written;
    m_current = added;
    return {};
}

Status TableInstance::update()
{
    if (Status writable = requireWritable(); !writable)
        return writable;
    // 0 means no current record.
    if (m_current == 0)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    if (auto fault = Faults::take(Operation::Update))
        return *fault;
    const RecordLayout& layout = *m_def.layout;
    QStringList assignments;
    for (int i = 0; i < layout.fieldCount(); ++i)
        assignments << sql::quoted(layout.columnName(i)) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                            .arg(sql::tableName(m_def), assignments.join(u','));
    return framedWrite([&]() -> Status {
        Result<Statement> stmt = m_file->prepare(sql);
        if (!stmt)
            return stmt.error();
        bindRecord(stmt.value(), 1);
        // The row id is the parameter after the last field: with three fields it is bound at 4.
        stmt.value().bind(layout.fieldCount() + 1, std::int64_t{m_current});
        return changeOneRow(stmt.value());
    });
}

Status TableInstance::remove()
{
    if (Status writable = requireWritable(); !writable)
        return writable;
    if (m_current == 0)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    if (auto fault = Faults::take(Operation::Delete))
        return *fault;
    // Inside the caller's transaction the record is gone only once it commits: until then the
    // instance still names it, so that a failed commit can be tried again.
    const bool callersTransaction = m_file->inTransaction();
    const Status written = framedWrite([&]() -> Status {
        Result<Statement> stmt = m_file->prepare(
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(sql::tableName(m_def)));
        if (!stmt)
            return stmt.error();
        stmt.value().bind(1, std::int64_t{m_current});
        return changeOneRow(stmt.value());
    });
    if (!written)
        return written;
    // Inside the caller's transaction the row is remembered instead, and commit() clears m_current
    // only if it still names this row.
    if (callersTransaction)
        m_removedRow = m_current;
    else
        m_current = 0;
    return {};
}

Status TableInstance::fetch(int key)
{
    if (Status open = requireOpen(); !open)
        return open;
    if (auto fault = Faults::take(Operation::Read))
        return *fault;
    if (m_absent)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    const KeyDef& keyDef = m_def.keys.at(static_cast<size_t>(key));
    // Starting with keyPresent keeps the query within the key's partial index. A buffer whose key
    // components are all empty therefore finds nothing: the equality terms demand empty values,
    // while keyPresent demands at least one non-empty one.
    QStringList terms{sql::keyPresent(m_def, keyDef)};
    for (int field : keyDef.components)
        terms << sql::quoted(m_def.layout->columnName(field)) + QStringLiteral(" = ?");
    Result<Statement> stmt = m_file->prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
            .arg(sql::selectColumns(m_def), sql::tableName(m_def),
                 terms.join(QStringLiteral(" AND ")), sql::orderBy(m_def, keyDef, false)));
    if (!stmt)
        return stmt.error();
    // Values of all the key's components (-1) are bound from parameter 1, since keyPresent writes
    // its literals into the text and takes no parameters.
    const SqlValues values = keyValues(m_def, *m_buffer, key, -1);
    stmt.value().bindAll(1, values);
    const int rc = sqlite3_step(stmt.value().get());
    if (rc == SQLITE_DONE)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    if (rc != SQLITE_ROW)
        return m_file->errorFrom(rc, m_def.storeName);
    // Column 0 is the row id, which selectColumns puts first.
    m_current = sqlite3_column_int64(stmt.value().get(), 0);
    readRecord(stmt.value().get(), *m_buffer);
    // A fetch also sets the instance's own order to this key and its position just after the
    // record found, so next() continues from there.
    m_order = key;
    m_position = Position{Position::Kind::After, orderValues(m_def, *m_buffer, key), m_current};
    return {};
}

Status TableInstance::fetchRow(qint64 id)
{
    if (Status open = requireOpen(); !open)
        return open;
    if (auto fault = Faults::take(Operation::Read))
        return *fault;
    if (m_absent)
        return StoreError::of(RecordNotAvailable, m_def.storeName);
    // The record is read into a fresh Record first, so on failure the buffer and current row are
    // unchanged.
    Row row{id, Record(*m_def.layout)};
    if (Status read = readRow(row); !read)
        return read;
    m_current = id;
    *m_buffer = std::move(row.record);
    return {};
}

Result<qint64> TableInstance::count()
{
    if (Status open = requireOpen(); !open)
        return open.error();
    // A read-only copy without the table counts as empty.
    if (m_absent)
        return qint64{0};
    Result<Statement> stmt =
        m_file->prepare(QStringLiteral("SELECT count(*) FROM %1").arg(sql::tableName(m_def)));
    if (!stmt)
        return stmt.error();
    const int rc = sqlite3_step(stmt.value().get());
    if (rc != SQLITE_ROW)
        return m_file->errorFrom(rc, m_def.storeName);
    return qint64{sqlite3_column_int64(stmt.value().get(), 0)};
}

SavedState TableInstance::saveState() const
{
    // Position::Kind is kept as an int and cast back in restoreState, so the two must agree.
    return SavedState{*m_buffer,         m_current,     m_order, static_cast<int>(m_position.kind),
                      m_position.values, m_position.row};
}

void TableInstance::restoreState(const SavedState& state)
{
    *m_buffer = state.buffer;
    m_current = state.current;
    m_order = state.order;
    m_position = Position{static_cast<Position::Kind>(state.positionKind), state.positionValues,
                          state.positionRow};
}

Status TableInstance::begin(std::chrono::milliseconds wait)
{
    if (Status writable = requireWritable(); !writable)
        return writable;
    return m_file->begin(wait);
}

Status TableInstance::commit()
{
    if (Status open = requireOpen(); !open)
        return open;
    // The transaction is rolled back before the fault is returned, so none stays open.
    if (auto fault = Faults::take(Operation::Commit)) {
        rollback();
        return *fault;
    }
    if (Status done = m_file->commit(); !done) {
        // After a failed commit the removed row is forgotten, and m_current keeps naming it.
        m_removedRow = 0;
        return done;
    }
    // The current record stops being current only when it is still the one removed in the
    // transaction. If another row was fetched after the remove, that row stays current.
    if (m_removedRow != 0 && m_removedRow == m_current)
        m_current = 0;
    m_removedRow = 0;
    return {};
}

void TableInstance::rollback()
{
    m_removedRow = 0;
    if (m_file)
        m_file->rollback();
}

// ---- Transaction ----

Transaction::Transaction(TableInstance& table, std::chrono::milliseconds wait) : m_table(table)
{
    // m_started keeps why begin failed. The no-suspend scope exists only while the transaction is
    // open, and its presence is what commit() and rollback() test.
    m_started = table.begin(wait);
    if (m_started)
        m_scope = std::make_unique<NoSuspendScope>();
}

Transaction::~Transaction()
{
    rollback();
}

Status Transaction::commit()
{
    // With nothing open, a failed begin returns its own error. An ended transaction returns a
    // file-system error with OS code 0, which describe() shows as just its words.
    if (!m_scope)
        return m_started.ok()
                   ? StoreError::fileSystem(0, QStringLiteral("the transaction has ended"))
                   : m_started;
    const Status done = m_table.commit();
    // The scope ends whatever the result, so a second commit fails and the destructor's rollback
    // does nothing.
    m_scope.reset();
    return done;
}

void Transaction::rollback()
{
    // Returns at once when nothing is open, which lets the destructor call it after a commit.
    if (!m_scope)
        return;
    m_table.rollback();
    m_scope.reset();
}

} // namespace qly::store
