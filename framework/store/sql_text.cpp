/*
 * Builds, as text only, the SQL the store runs for a table a TableDef describes: the table itself,
 * its key indexes with their subset variants, the ORDER BY of a key, and every part of its FTS5
 * search index. Nothing here touches a connection; callers prepare or execute what comes back. All
 * names derive from def.tableName(): key indexes as table_key or table_key_subset, the search
 * index as table_search, its content view as table_search_text. searchIndexOf and searchContentOf
 * must agree, since the virtual table names that view as its content and kContentRowId as its row
 * id.
 */
#include "store/sql_text.h"

#include <QStringList>

namespace qly::store::sql {

// Inner double quotes are doubled, so a"b becomes "a""b" and any name is safe as an identifier.
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString tableName(const TableDef& def)
{
    return quoted(def.tableName());
}

// Left unquoted, so that it can serve as a key in sqlite_schema lookups; callers quote it in SQL.
// A table notes with key byDate gives notes_byDate.
QString indexName(const TableDef& def, const KeyDef& key)
{
    return def.tableName() + u'_' + key.name;
}

// Every column is NOT NULL with a default, so an empty text is '' and an empty number is 0, the
// values keyPresent treats as absent.
QString createTable(const TableDef& def)
{
    const RecordLayout& layout = *def.layout;
    QStringList columns;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const QString column = quoted(layout.columnName(i));
        columns << (layout.field(i).kind == FieldKind::Text
                        ? column + QStringLiteral(" TEXT NOT NULL DEFAULT '' COLLATE QNOCASE")
                        : column + QStringLiteral(" INTEGER NOT NULL DEFAULT 0"));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(tableName(def), columns.join(QStringLiteral(", ")));
}

// A negative count takes every component; a count must not exceed the number of components.
QString keyColumns(const TableDef& def, const KeyDef& key, int count)
{
    QStringList columns;
    const int n = count < 0 ? static_cast<int>(key.components.size()) : count;
    for (int i = 0; i < n; ++i)
        columns << quoted(def.layout->columnName(key.components[static_cast<size_t>(i)]));
    return columns.join(u',');
}

// backward flips each part's own direction, and rowid comes last as a tie-break so that the order
// is total. A key of date descending, read backward, gives "date",rowid DESC.
QString orderBy(const TableDef& def, const KeyDef& key, bool backward)
{
    QStringList columns;
    for (const OrderPart& part : key.orderParts()) {
        const bool descending = (part.order == SortOrder::Descending) != backward;
        columns << quoted(def.layout->columnName(part.field)) +
                       (descending ? QStringLiteral(" DESC") : QString());
    }
    columns << (backward ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    return columns.join(u',');
}

// True when any component is not empty, so a record whose key fields are all blank is left out of
// the key's index.
QString keyPresent(const TableDef& def, const KeyDef& key)
{
    QStringList terms;
    for (int field : key.components) {
        const QString column = quoted(def.layout->columnName(field));
        terms << (def.layout->field(field).kind == FieldKind::Text
                      ? column + QStringLiteral(" <> ''")
                      : column + QStringLiteral(" <> 0"));
    }
    return u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

// A partial index: SQLite uses it only for queries whose WHERE implies keyPresent.
QString createIndex(const TableDef& def, const KeyDef& key)
{
    QStringList columns;
    for (const OrderPart& part : key.orderParts())
        columns << quoted(def.layout->columnName(part.field)) +
                       (part.order == SortOrder::Descending ? QStringLiteral(" DESC") : QString());
    return QStringLiteral("CREATE INDEX %1 ON %2(%3) WHERE %4")
        .arg(quoted(indexName(def, key)), tableName(def), columns.join(u','), keyPresent(def, key));
}

// Text values are quoted with inner single quotes doubled; numbers are printed as they are. A
// Greater term on done with 0 gives "done" > 0.
QStringList subsetTerms(const TableDef& def, const KeySubset& subset)
{
    QStringList terms;
    for (const SubsetTerm& term : subset.terms) {
        QString value;
        if (const auto* number = std::get_if<std::int64_t>(&term.value)) {
            value = QString::number(*number);
        } else {
            QString text = std::get<QString>(term.value);
            text.replace(u'\'', QStringLiteral("''"));
            value = u'\'' + text + u'\'';
        }
        terms << QStringLiteral("%1 %2 %3")
                     .arg(quoted(def.layout->columnName(term.field)),
                          term.op == SubsetTerm::Op::Equal ? QStringLiteral("=")
                                                           : QStringLiteral(">"),
                          value);
    }
    return terms;
}

QString subsetIndexName(const TableDef& def, const KeyDef& key, const KeySubset& subset)
{
    return indexName(def, key) + u'_' + subset.name;
}

// The key's own index comes first; each subset copies its CREATE, puts the subset's quoted name in
// place of the key index's, and ANDs its terms onto the WHERE.
std::vector<IndexText> indexesOf(const TableDef& def, const KeyDef& key)
{
    std::vector<IndexText> indexes{{indexName(def, key), createIndex(def, key)}};
    const QString keyIndex = createIndex(def, key);
    for (const KeySubset& subset : key.subsets) {
        QString create = keyIndex;
        create.replace(quoted(indexName(def, key)), quoted(subsetIndexName(def, key, subset)));
        create += QStringLiteral(" AND ") + subsetTerms(def, subset).join(QStringLiteral(" AND "));
        indexes.push_back({subsetIndexName(def, key, subset), create});
    }
    return indexes;
}

// Empty when the table has no searched fields; the search functions below return nothing in that
// case.
QString searchTableName(const TableDef& def)
{
    return def.searchFields.empty() ? QString() : def.tableName() + QStringLiteral("_search");
}

// Empty when the field is not among the searched ones.
QString searchColumn(const TableDef& def, int field)
{
    for (int searched : def.searchFields) {
        if (searched == field)
            return def.layout->columnName(field);
    }
    return {};
}

namespace {
// The row id's column in the search index's content view: a name no table declares.
const QString kContentRowId = QStringLiteral("qly_rowid");

// ("topic","mainmemo") and (qly_search_text(new."topic"),qly_search_text(new."mainmemo"))
QString searchColumnList(const TableDef& def)
{
    QStringList columns;
    for (int field : def.searchFields)
        columns << quoted(def.layout->columnName(field));
    return columns.join(u',');
}

// An empty row gives bare column names, as fillSearchIndex's SELECT needs.
QString searchValues(const TableDef& def, const QString& row)
{
    QStringList values;
    for (int field : def.searchFields)
        values << QStringLiteral("qly_search_text(%1%2)")
                      .arg(row.isEmpty() ? QString() : row + u'.',
                           quoted(def.layout->columnName(field)));
    return values.join(u',');
}
} // namespace

// The view gives FTS5 the same upper-cased text the triggers index, and names the row id qly_rowid
// so that content_rowid can refer to a view column.
IndexText searchContentOf(const TableDef& def)
{
    if (def.searchFields.empty())
        return {};
    const QString name = def.tableName() + QStringLiteral("_search_text");
    QStringList columns{QStringLiteral("rowid AS %1").arg(quoted(kContentRowId))};
    for (int field : def.searchFields) {
        const QString column = quoted(def.layout->columnName(field));
        columns << QStringLiteral("qly_search_text(%1) AS %1").arg(column);
    }
    return {name, QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
                      .arg(quoted(name), columns.join(u','), tableName(def))};
}

// Names built from the search table's name and the five suffixes, in that order.
QStringList searchShadowTables(const TableDef& def)
{
    QStringList tables;
    if (def.searchFields.empty())
        return tables;
    for (const char* suffix : {"_data", "_idx", "_config", "_docsize", "_content"})
        tables << searchTableName(def) + QLatin1String(suffix);
    return tables;
}

// Order of the parts: the virtual table first, then its triggers, which insert into it.
std::vector<IndexText> searchIndexOf(const TableDef& def)
{
    if (def.searchFields.empty())
        return {};
    const QString name = searchTableName(def);
    const QString search = quoted(name);
    const QString table = tableName(def);
    const QString columns = searchColumnList(def);
    // With external content, FTS5's 'delete' command must be given the values it indexed, so the
    // old row's text goes through qly_search_text again.
    const QString remove =
        QStringLiteral("INSERT INTO %1(%1,rowid,%2) VALUES ('delete',old.rowid,%3);")
            .arg(search, columns, searchValues(def, QStringLiteral("old")));
    const QString add = QStringLiteral("INSERT INTO %1(rowid,%2) VALUES (new.rowid,%3);")
                            .arg(search, columns, searchValues(def, QStringLiteral("new")));
    // An update that leaves the searched text alone (a done flag, a date) leaves the index alone.
    // The text compares byte for byte: the columns' own collation calls "é" and "É" equal.
    QStringList changed{QStringLiteral("old.rowid IS NOT new.rowid")};
    for (int field : def.searchFields) {
        const QString column = quoted(def.layout->columnName(field));
        changed << QStringLiteral("old.%1 IS NOT new.%1 COLLATE BINARY").arg(column);
    }
    // The text is already upper-cased, so the trigram tokenizer is case-sensitive; detail = column
    // keeps which column holds a term but no positions.
    return {
        {name, QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram "
                              "case_sensitive 1', content = '%3', content_rowid = '%4', detail "
                              "= column)")
                   .arg(search, columns, searchContentOf(def).name, kContentRowId)},
        {name + QStringLiteral("_insert"),
         QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
             .arg(quoted(name + QStringLiteral("_insert")), table, add)},
        {name + QStringLiteral("_delete"),
         QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
             .arg(quoted(name + QStringLiteral("_delete")), table, remove)},
        {name + QStringLiteral("_update"),
         QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN %3 BEGIN %4 %5 END")
             .arg(quoted(name + QStringLiteral("_update")), table,
                  changed.join(QStringLiteral(" OR ")), remove, add)},
    };
}

// The two parameters bound the row ids, lower exclusive and upper inclusive, so a large table can
// be filled in batches: 0 and 5000 fill rows 1 to 5000.
QString fillSearchIndex(const TableDef& def)
{
    return QStringLiteral("INSERT INTO %1(rowid,%2) SELECT rowid,%3 FROM %4 WHERE rowid > ? AND "
                          "rowid <= ?")
        .arg(quoted(searchTableName(def)), searchColumnList(def), searchValues(def, {}),
             tableName(def));
}

// One parameter, the FTS5 MATCH expression; the row ids are candidates only.
QString searchCandidates(const TableDef& def)
{
    const QString search = quoted(searchTableName(def));
    return QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(search);
}

// The row id first, then each field in layout order, so result column i + 1 holds field i.
QString selectColumns(const TableDef& def)
{
    QStringList columns{QStringLiteral("rowid")};
    for (int i = 0; i < def.layout->fieldCount(); ++i)
        columns << quoted(def.layout->columnName(i));
    return columns.join(u',');
}

} // namespace qly::store::sql
