/*
 * Turns a record's fields into the SQL values the store binds: one column's value, a key's leading
 * components, or every column a key orders by. The two Position makers wrap these for a seek or
 * for reading on past a row.
 */
#include "store/read.h"

#include "store/table_def.h"

namespace qly::store {

SqlValue columnValue(const TableDef& def, const Record& record, int field)
{
    // Text comes back without trailing blanks, and a date as its day count widened to 64 bits.
    if (def.layout->field(field).kind == FieldKind::Text)
        return record.text(field);
    return std::int64_t{record.date(field)};
}

SqlValues keyValues(const TableDef& def, const Record& record, int key, int components)
{
    const KeyDef& keyDef = def.keys.at(static_cast<size_t>(key));
    const int n = components < 0 ? static_cast<int>(keyDef.components.size()) : components;
    SqlValues values;
    for (int i = 0; i < n; ++i)
        values.push_back(columnValue(def, record, keyDef.components[static_cast<size_t>(i)]));
    return values;
}

SqlValues orderValues(const TableDef& def, const Record& record, int key)
{
    SqlValues values;
    for (const OrderPart& part : def.keys.at(static_cast<size_t>(key)).orderParts())
        values.push_back(columnValue(def, record, part.field));
    return values;
}

Position Position::at(const TableDef& def, int order, const Record& values, int components)
{
    // Insertion order has no key to seek in.
    if (order < 0)
        return {};
    return Position{Kind::Seek, keyValues(def, values, order, components), 0};
}

Position Position::after(const TableDef& def, int order, const Row& row)
{
    return Position{Kind::After, order < 0 ? SqlValues{} : orderValues(def, row.record, order),
                    row.id};
}

} // namespace qly::store
