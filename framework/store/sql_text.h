#pragma once
// The SQL the store writes for a table declaration: table, key indexes and key-order queries.
// Text columns hold values without trailing blanks and declare the QNOCASE collation; date
// columns hold day counts. A key's index is partial (records with every component empty are
// left out) and every key-order query repeats the index's WHERE text verbatim so that SQLite's
// planner can use the index.

#include "store/table_def.h"

#include <QByteArray>
#include <QString>

namespace qly::store::sql {

QString quoted(const QString& identifier);
QString tableName(const TableDef& def);                    // "notes", quoted
QString indexName(const TableDef& def, const KeyDef& key); // notes_SNOT, unquoted
QString createTable(const TableDef& def);
QString createIndex(const TableDef& def, const KeyDef& key);
// The conditions of a subset as AND terms, literal values written out (they come from the
// table declaration, never from a user): "reminderdate" > 0, "done" = 'N'.
QStringList subsetTerms(const TableDef& def, const KeySubset& subset);
QString subsetIndexName(const TableDef& def, const KeyDef& key, const KeySubset& subset);

struct IndexText
{
    QString name;
    QString create;
};
// Every index a key has: its own, then one per subset.
std::vector<IndexText> indexesOf(const TableDef& def, const KeyDef& key);
// ("reminder" <> '' OR "reminderdate" <> 0 OR "topic" <> '')
QString keyPresent(const TableDef& def, const KeyDef& key);
// The substring-search index of a table with search fields: an FTS5 table "<table>_search" with
// the trigram tokenizer, case-sensitive, over qly_search_text() of each search field (see
// search_text.h). It keeps no copy of the text and no positions (detail=column, half the size):
// it tells which records hold every three-character piece of a substring in a field, a superset
// of those that hold the substring. Its content is the view "<table>_search_text", which gives
// the indexed text from the table itself: FTS5 never reads it to answer a query, only to compare
// the index with the text in an integrity-check. Three triggers keep it in step with every
// insert, update and delete, inside the same transaction. Empty for a table without search
// fields.
QString searchTableName(const TableDef& def); // notes_search, unquoted
// The virtual table, then its triggers.
std::vector<IndexText> searchIndexOf(const TableDef& def);
// The view the virtual table names as its content; made before it. Empty name without search
// fields.
IndexText searchContentOf(const TableDef& def);
// The virtual table's own tables (FTS5's "shadow" tables), unquoted.
QStringList searchShadowTables(const TableDef& def);
// Fills the freshly made (empty) index from the table's records with row ids in (?, ?].
QString fillSearchIndex(const TableDef& def);
// The row ids whose indexed text matches the full-text query bound to its one parameter.
QString searchCandidates(const TableDef& def);
// The index's column for a search field, unquoted; empty when the field is not indexed.
QString searchColumn(const TableDef& def, int field);

// "rowid", then every field's column, in layout order.
QString selectColumns(const TableDef& def);
// "reminder","reminderdate","topic" (first count components; all when count < 0)
QString keyColumns(const TableDef& def, const KeyDef& key, int count = -1);
// The ORDER BY list of reading in key order: every order column, then the row id; reversed
// when reading backward.
QString orderBy(const TableDef& def, const KeyDef& key, bool backward);

} // namespace qly::store::sql
