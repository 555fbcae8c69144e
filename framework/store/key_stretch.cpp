/*
 * Builds the SQL that counts or lists one stretch of a key's index, and runs it for a
 * TableInstance. stretchFrom writes the FROM and WHERE that both queries share. stretchParams
 * gives the values for its placeholders in the same order. The TableInstance methods prepare the
 * query through the data file, bind those values from index 1 and step through the rows. An absent
 * table gives zero or no ids without reading the file.
 */
#include "store/key_stretch.h"

#include "store/data_file.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "store/table_def.h"

#include <sqlite3.h>

namespace qly::store {

namespace sql {

namespace {

// FROM and WHERE: the key's partial index condition verbatim, so that the planner takes the
// index, then the equal components and the bounded one. An equal component is sought as the
// index compares it and then compared exactly, as filters compare text.
QString stretchFrom(const TableDef& def, const KeyStretch& stretch)
{
    // stretch.key indexes def.keys, and equal must hold fewer values than the key has components,
    // since the component after them is the bounded one.
    const KeyDef& key = def.keys[static_cast<size_t>(stretch.key)];
    QStringList terms{keyPresent(def, key)};
    const size_t bounded = stretch.equal.size();
    // Example: two equal values give the partial condition, two "= ? AND = ? COLLATE BINARY" pairs
    // and one BETWEEN, six placeholders in all, the order stretchParams follows.
    for (size_t i = 0; i < bounded; ++i)
        terms << QStringLiteral("%1 = ? AND %1 = ? COLLATE BINARY")
                     .arg(quoted(def.layout->columnName(key.components[i])));
    terms << quoted(def.layout->columnName(key.components[bounded])) +
                 QStringLiteral(" BETWEEN ? AND ?");
    return QStringLiteral(" FROM %1 WHERE %2")
        .arg(tableName(def), terms.join(QStringLiteral(" AND ")));
}

} // namespace

QString countStretch(const TableDef& def, const KeyStretch& stretch)
{
    return QStringLiteral("SELECT count(*)") + stretchFrom(def, stretch);
}

QString firstInStretch(const TableDef& def, const KeyStretch& stretch)
{
    QStringList columns;
    for (const int field : stretch.order)
        columns << quoted(def.layout->columnName(field));
    // The row id breaks ties among the order fields, so LIMIT takes the same records every time.
    columns << QStringLiteral("rowid");
    return QStringLiteral("SELECT rowid") + stretchFrom(def, stretch) +
           QStringLiteral(" ORDER BY %1 LIMIT ?").arg(columns.join(QStringLiteral(", ")));
}

SqlValues stretchParams(const KeyStretch& stretch)
{
    SqlValues params;
    for (const SqlValue& value : stretch.equal) {
        // Each value is bound twice, once for each placeholder of its term.
        params.push_back(value); // sought
        params.push_back(value); // and compared exactly
    }
    params.push_back(stretch.from);
    params.push_back(stretch.through);
    return params;
}

} // namespace sql

Result<qint64> TableInstance::countStretch(const KeyStretch& stretch)
{
    if (Status open = requireOpen(); !open)
        return open.error();
    if (m_absent)
        return qint64{0};
    Result<Statement> stmt = m_file->prepare(sql::countStretch(m_def, stretch));
    if (!stmt)
        return stmt.error();
    stmt.value().bindAll(1, sql::stretchParams(stretch));
    const int rc = sqlite3_step(stmt.value().get());
    // count(*) yields exactly one row, so any other result is a failure of the step.
    if (rc != SQLITE_ROW)
        return m_file->errorFrom(rc, m_def.storeName);
    return qint64{sqlite3_column_int64(stmt.value().get(), 0)};
}

Result<std::vector<qint64>> TableInstance::firstInStretch(const KeyStretch& stretch, int count)
{
    if (Status open = requireOpen(); !open)
        return open.error();
    std::vector<qint64> ids;
    if (m_absent || count <= 0)
        return ids;
    Result<Statement> stmt = m_file->prepare(sql::firstInStretch(m_def, stretch));
    if (!stmt)
        return stmt.error();
    SqlValues params = sql::stretchParams(stretch);
    // The LIMIT is the last placeholder, after the stretch's own.
    params.push_back(std::int64_t{count});
    stmt.value().bindAll(1, params);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt.value().get())) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt.value().get(), 0));
    // rc keeps the last step's result, which tells a finished read from a failed one.
    if (rc != SQLITE_DONE)
        return m_file->errorFrom(rc, m_def.storeName);
    return ids;
}

} // namespace qly::store
