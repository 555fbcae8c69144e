#pragma once
// What the substring-search index of a table holds for a text: the text without trailing blanks,
// upper-cased by Unicode's full rules ("straße" -> "STRASSE"), exactly as the filter function
// UPPER() gives it. "Contains" and "Begins" on UPPER(field) then find their candidates in the
// index without any case folding of the index's own, and a case-sensitive CONTAINS(field, part)
// finds its candidates under the upper-cased part (a text that holds the part holds its upper
// case once upper-cased, since upper-casing maps each character on its own).
//
// Registered on each connection as qly_search_text(text); the index's triggers call it.

#include <QString>
#include <QStringView>

struct sqlite3;

namespace qly::store {

QString searchText(QStringView text);

// Changes whenever searchText() could give another text for the same input (the Unicode tables
// below it): an index built under another identity is built again when the file is next opened
// for writing, and not used until then.
QString searchIdentity();

// Registers qly_search_text on a connection; returns an SQLite result code.
int installSearchText(sqlite3* db);

} // namespace qly::store
