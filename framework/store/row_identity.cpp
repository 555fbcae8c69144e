/*
 * Keeps one SQLite side table of row identities, shared by the tables of a data file, together
 * with each table's triggers, and reads and rewrites its entries. Each part is named with its
 * exact CREATE text: partsOf lists the parts, and partProblems and problems compare them with
 * sqlite_schema. ensure and restore recreate what differs, then give an entry to every row that
 * lacks one. carry and adopt rewrite entries inside a caller's transaction, while entryOf, uidOf
 * and placeOf look entries up.
 */
#include "store/row_identity.h"

#include "store/data_file.h"
#include "store/sql_text.h"

#include <sqlite3.h>

namespace qly::store::rows {

namespace {

// A random version 4 UUID, in SQL of SQLite's own functions only (a trigger that needs one of
// ours would stop every other program from writing the file).
const char* const kRandomUuid =
    "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (random() & 3), 1) || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))";

// Doubles each single quote and wraps the text in quotes, so a name can be written into SQL as a
// literal: it's becomes 'it''s'.
QString literal(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

QString sideTable()
{
    return sql::quoted(QString::fromLatin1(kTable));
}

// A new entry starts at version 1 and handed 0, so it counts as changed until handed over. row may
// be NULL, so a tombstone keeps its UID.
QString createSideTable()
{
    return QStringLiteral("CREATE TABLE %1 (\"uid\" TEXT PRIMARY KEY NOT NULL, \"tbl\" TEXT NOT "
                          "NULL, \"row\" INTEGER, \"version\" INTEGER NOT NULL DEFAULT 1, "
                          "\"handed\" INTEGER NOT NULL DEFAULT 0)")
        .arg(sideTable());
}

// A row id names one live row of a table; tombstones have none.
QString createRowIndex()
{
    // Rows left NULL by tombstones fall outside this partial index, so any number of tombstones of
    // one table may coexist.
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (\"tbl\", \"row\") WHERE \"row\" IS NOT "
                          "NULL")
        .arg(sql::quoted(QString::fromLatin1(kTable) + QStringLiteral("_row")), sideTable());
}

// What changed since it was last handed over, without reading the rest.
QString createPendingIndex()
{
    return QStringLiteral("CREATE INDEX %1 ON %2 (\"tbl\", \"uid\") WHERE \"version\" <> "
                          "\"handed\"")
        .arg(sql::quoted(QString::fromLatin1(kTable) + QStringLiteral("_pending")), sideTable());
}

// Builds the table's three triggers, named <table>_rows_insert, _update and _delete. Insert gives
// the new row an entry with a random UUID. Update counts the version up and follows a rowid
// change, but only when the rowid or some column differs; IS NOT lets NULLs compare, and BINARY
// collation makes a change of letter case count.
std::vector<sql::IndexText> triggersOf(const TableDef& def)
{
    const QString name = def.tableName();
    const QString table = sql::tableName(def);
    // The side table holds every table's entries, so each trigger statement limits itself to this
    // table's.
    const QString here = QStringLiteral("\"tbl\" = %1").arg(literal(name));
    QStringList changed{QStringLiteral("old.rowid IS NOT new.rowid")};
    for (int field = 0; field < def.layout->fieldCount(); ++field)
        changed << QStringLiteral("old.%1 IS NOT new.%1 COLLATE BINARY")
                       .arg(sql::quoted(def.layout->columnName(field)));
    const auto trigger = [&name](const QString& what) {
        return name + QStringLiteral("_rows_") + what;
    };
    return {
        {trigger(QStringLiteral("insert")),
         QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN INSERT INTO %3 (\"uid\", "
                        "\"tbl\", \"row\") VALUES (%4, %5, new.rowid); END")
             .arg(sql::quoted(trigger(QStringLiteral("insert"))), table, sideTable(),
                  QString::fromLatin1(kRandomUuid), literal(name))},
        {trigger(QStringLiteral("update")),
         QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN %3 BEGIN UPDATE %4 SET "
                        "\"version\" = \"version\" + 1, \"row\" = new.rowid WHERE %5 AND \"row\" "
                        "= old.rowid; END")
             .arg(sql::quoted(trigger(QStringLiteral("update"))), table,
                  changed.join(QStringLiteral(" OR ")), sideTable(), here)},
        // Never handed over: nobody needs to hear of it. Otherwise a tombstone.
        {trigger(QStringLiteral("delete")),
         QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN DELETE FROM %3 WHERE %4 AND "
                        "\"row\" = old.rowid AND \"handed\" = 0; UPDATE %3 SET \"row\" = NULL, "
                        "\"version\" = \"version\" + 1 WHERE %4 AND \"row\" = old.rowid; END")
             .arg(sql::quoted(trigger(QStringLiteral("delete"))), table, sideTable(), here)},
    };
}

// Gives the stored CREATE text of a schema object, or empty text when there is none. *failed is
// set only when the query cannot be prepared and is never cleared, so one flag can gather a whole
// loop.
QString schemaText(DataFile& file, const QString& name, bool* failed)
{
    Result<Statement> query =
        file.prepare(QStringLiteral("SELECT \"sql\" FROM sqlite_schema WHERE \"name\" = ?"));
    if (!query) {
        *failed = true;
        return {};
    }
    Statement& stmt = query.value();
    stmt.bind(1, name);
    QString text;
    if (sqlite3_step(stmt.get()) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                                 sqlite3_column_bytes(stmt.get(), 0));
    sqlite3_reset(stmt.get());
    return text;
}

// Every part as name and SQL: the side table and its indexes, then the table's triggers.
std::vector<sql::IndexText> partsOf(const TableDef& def)
{
    std::vector<sql::IndexText> parts{
        {QString::fromLatin1(kTable), createSideTable()},
        {QString::fromLatin1(kTable) + QStringLiteral("_row"), createRowIndex()},
        {QString::fromLatin1(kTable) + QStringLiteral("_pending"), createPendingIndex()},
    };
    for (sql::IndexText& trigger : triggersOf(def))
        parts.push_back(std::move(trigger));
    return parts;
}

// Texts are compared exactly, so a part written with other spacing counts as not as declared.
QStringList partProblems(DataFile& file, const TableDef& def)
{
    QStringList problems;
    bool failed = false;
    for (const sql::IndexText& part : partsOf(def)) {
        const QString found = schemaText(file, part.name, &failed);
        if (found.isEmpty())
            problems << QStringLiteral("%1 is missing").arg(part.name);
        else if (found != part.create)
            problems << QStringLiteral("%1 is not as declared").arg(part.name);
    }
    if (failed)
        problems << QStringLiteral("the schema cannot be read");
    return problems;
}

// Row ids of the table that have no entry, as SQL.
QString withoutEntry(const TableDef& def)
{
    return QStringLiteral("SELECT rowid FROM %1 WHERE rowid NOT IN (SELECT \"row\" FROM %2 WHERE "
                          "\"tbl\" = %3 AND \"row\" IS NOT NULL)")
        .arg(sql::tableName(def), sideTable(), literal(def.tableName()));
}

// The UID earlierUid gives a row, split around the row id: prefix and suffix.
std::pair<QString, QString> earlierParts(const TableDef& def, const QString& path)
{
    // With no earlierUid, or a pattern without %1, both halves are empty. For the pattern
    // note-%1.x the prefix is note- and the suffix .x.
    if (!def.identity.earlierUid)
        return {};
    const QString pattern = def.identity.earlierUid(path);
    const qsizetype at = pattern.indexOf(QStringLiteral("%1"));
    if (at < 0)
        return {};
    return {pattern.left(at), pattern.mid(at + 2)};
}

Status giveMissingUids(DataFile& file, const TableDef& def)
{
    const auto [prefix, suffix] = earlierParts(def, file.path());
    // When both halves are empty, each row gets its own random UUID. Otherwise the row id goes
    // between them, so row 42 under the pattern above gets note-42.x.
    const QString uid =
        prefix.isEmpty() && suffix.isEmpty()
            ? QString::fromLatin1(kRandomUuid)
            : QStringLiteral("%1 || rowid || %2").arg(literal(prefix), literal(suffix));
    return file.exec(QStringLiteral("INSERT INTO %1 (\"uid\", \"tbl\", \"row\") SELECT %2, %3, "
                                    "rowid FROM %4 WHERE rowid IN (%5)")
                         .arg(sideTable(), uid, literal(def.tableName()), sql::tableName(def),
                              withoutEntry(def)));
}

} // namespace

Status ensure(DataFile& file, const TableDef& def)
{
    // Nothing is done for tables without kept identities or for a file not open for writing. When
    // every part is as declared, no rows are read.
    if (!def.identity.kept || file.access() != Access::ReadWrite)
        return {};
    if (partProblems(file, def).isEmpty())
        return {};
    return restore(file, def);
}

Status restore(DataFile& file, const TableDef& def)
{
    if (!def.identity.kept)
        return {};
    // Everything below runs in one transaction, begun with a two-second wait, so a failure part
    // way leaves the schema and entries as they were.
    if (Status started = file.begin(std::chrono::seconds(2)); !started)
        return started;
    bool failed = false;
    Status done;
    for (const sql::IndexText& part : partsOf(def)) {
        const QString found = schemaText(file, part.name, &failed);
        if (found == part.create)
            continue;
        // Only a trigger can differ (a table of another layout); the side table is the same
        // for every table and kept whatever else changes.
        if (!found.isEmpty())
            done =
                file.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(sql::quoted(part.name)));
        if (done)
            done = file.exec(part.create);
        if (!done)
            break;
    }
    // A schema that could not be read fails the whole restore, even when every statement
    // succeeded.
    if (done && failed)
        done = StoreError::fileSystem(0, QStringLiteral("the schema cannot be read"), file.path());
    // This comes after the parts, because it inserts into the side table. Rows that already have a
    // live entry are skipped.
    if (done)
        done = giveMissingUids(file, def);
    if (!done) {
        file.rollback();
        return done;
    }
    return file.commit();
}

// A row without an entry gives an Entry with an empty UID and row 0. A step error is reported
// after the statement is reset.
Result<Entry> entryOf(DataFile& file, const TableDef& def, qint64 row)
{
    Result<Statement> query = file.prepare(
        QStringLiteral("SELECT \"uid\", \"version\", \"handed\" FROM %1 WHERE \"tbl\" = ? AND "
                       "\"row\" = ?")
            .arg(sideTable()));
    if (!query) {
        // A file no program that keeps identities has written: no entries yet.
        bool failed = false;
        if (schemaText(file, QString::fromLatin1(kTable), &failed).isEmpty() && !failed)
            return Entry{};
        return query.error();
    }
    Statement& stmt = query.value();
    stmt.bind(1, def.tableName());
    stmt.bind(2, std::int64_t{row});
    Entry entry;
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        entry.uid =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                              sqlite3_column_bytes(stmt.get(), 0));
        entry.row = row;
        entry.version = sqlite3_column_int64(stmt.get(), 1);
        entry.handed = sqlite3_column_int64(stmt.get(), 2);
    }
    sqlite3_reset(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return file.errorFrom(rc, def.tableName());
    return entry;
}

Result<QString> uidOf(DataFile& file, const TableDef& def, qint64 row)
{
    Result<Entry> entry = entryOf(file, def, row);
    if (!entry)
        return entry.error();
    if (!entry.value().uid.isEmpty())
        return entry.value().uid;
    // With no stored UID, this gives what giveMissingUids would derive from earlierUid: row 7
    // under pattern n%1 gives n7. Without a pattern the result is empty.
    const auto [prefix, suffix] = earlierParts(def, file.path());
    if (prefix.isEmpty() && suffix.isEmpty())
        return QString();
    return prefix + QString::number(row) + suffix;
}

Status carry(DataFile& file, const TableDef& from, qint64 fromRow, const TableDef& to, qint64 toRow)
{
    if (!from.identity.kept || !to.identity.kept)
        return {};
    const QString old =
        QStringLiteral("\"tbl\" = %1 AND \"row\" = %2").arg(literal(from.tableName())).arg(fromRow);
    // The insert trigger already gave toRow a fresh entry. That entry is deleted first, and only
    // when fromRow has an entry to replace it, because the unique index on table and row would
    // reject the moved entry beside it. If fromRow has no entry, the fresh one stays.
    Status done = file.exec(
        QStringLiteral("DELETE FROM %1 WHERE \"tbl\" = %2 AND \"row\" = %3 AND EXISTS (SELECT 1 "
                       "FROM %1 WHERE %4)")
            .arg(sideTable(), literal(to.tableName()))
            .arg(toRow)
            .arg(old));
    // The old entry now names the new table and row; its UID is kept and its version counted up.
    if (done)
        done = file.exec(QStringLiteral("UPDATE %1 SET \"tbl\" = %2, \"row\" = %3, \"version\" = "
                                        "\"version\" + 1 WHERE %4")
                             .arg(sideTable(), literal(to.tableName()))
                             .arg(toRow)
                             .arg(old));
    return done;
}

Result<Place> placeOf(DataFile& file, const QString& uid)
{
    Result<Statement> query =
        file.prepare(QStringLiteral("SELECT \"tbl\", ifnull(\"row\", 0) FROM %1 WHERE \"uid\" = ?")
                         .arg(sideTable()));
    if (!query)
        return query.error();
    Statement& stmt = query.value();
    stmt.bind(1, uid);
    Place place;
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        place.table =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)),
                              sqlite3_column_bytes(stmt.get(), 0));
        place.row = sqlite3_column_int64(stmt.get(), 1);
    }
    sqlite3_reset(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return file.errorFrom(rc, uid);
    return place;
}

// The UID is the side table's primary key, so a UID already held fails at the step and is
// reported. A row with no entry is left unchanged, and the call succeeds.
Status adopt(DataFile& file, const TableDef& def, qint64 row, const QString& uid)
{
    Result<Statement> update =
        file.prepare(QStringLiteral("UPDATE %1 SET \"uid\" = ? WHERE \"tbl\" = ? AND \"row\" = ?")
                         .arg(sideTable()));
    if (!update)
        return update.error();
    Statement& stmt = update.value();
    stmt.bind(1, uid);
    stmt.bind(2, def.tableName());
    stmt.bind(3, std::int64_t{row});
    const int rc = sqlite3_step(stmt.get());
    sqlite3_reset(stmt.get());
    if (rc != SQLITE_DONE)
        return file.errorFrom(rc, uid);
    return {};
}

QStringList problems(DataFile& file, const TableDef& def)
{
    if (!def.identity.kept)
        return {};
    // Not made yet (a file only ever opened read-only since): the next open for writing makes
    // it, as it would have made it at the start.
    bool failed = false;
    if (schemaText(file, QString::fromLatin1(kTable), &failed).isEmpty() && !failed)
        return {};
    // Rows are counted only when every part is as declared.
    QStringList found = partProblems(file, def);
    if (!found.isEmpty())
        return found;
    Result<Statement> count =
        file.prepare(QStringLiteral("SELECT count(*) FROM (%1)").arg(withoutEntry(def)));
    if (!count)
        return {count.error().describe()};
    const int rc = sqlite3_step(count.value().get());
    // A step that gives no row counts as none missing.
    const qint64 missing = rc == SQLITE_ROW ? sqlite3_column_int64(count.value().get(), 0) : 0;
    sqlite3_reset(count.value().get());
    if (missing > 0)
        found << QStringLiteral("%1 records of %2 have no UID").arg(missing).arg(def.tableName());
    return found;
}

} // namespace qly::store::rows
