#pragma once
// The names a table's search index goes by in a data file: its keys in the meta table and its
// parts as sqlite_schema holds them. Shared by the data file and the files that build and
// check the index; nothing outside the store includes it.

#include "store/sql_text.h"
#include "store/table_def.h"

#include <QString>
#include <vector>

namespace qly::store::search_index {

// The table of the data file's own values (collation and search identities, stamps).
inline QString metaTable()
{
    return QStringLiteral("quillary_meta");
}

// The identity of the index's build rules (DataFile::searchIdentity), by table.
inline QString identityKey(const TableDef& def)
{
    return QStringLiteral("search:") + def.tableName();
}

// The stamp of a table's search index (see DataFile::searchIndexReady), by table name.
inline QString stampKey(const QString& table)
{
    return QStringLiteral("search-stamp:") + table;
}

// Every part of a table's search index as sqlite_schema holds it: the virtual table, its
// triggers, then the view it reads its content from.
inline std::vector<sql::IndexText> partsOf(const TableDef& def)
{
    std::vector<sql::IndexText> parts = sql::searchIndexOf(def);
    if (!parts.empty())
        parts.push_back(sql::searchContentOf(def));
    return parts;
}

} // namespace qly::store::search_index
