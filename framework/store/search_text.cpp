#include "store/search_text.h"

#include "core/fixed_text.h"

#include <QChar>
#include <sqlite3.h>

namespace qly::store {

namespace {

void searchTextFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // Only text is indexed; the columns hold nothing else.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const QString value = QString::fromUtf8(text ? text : "", sqlite3_value_bytes(arguments[0]));
    const QByteArray upper = searchText(value).toUtf8();
    sqlite3_result_text(context, upper.constData(), static_cast<int>(upper.size()),
                        SQLITE_TRANSIENT);
}

} // namespace

QString searchText(QStringView text)
{
    return withoutTrailingBlanks(text).toString().toUpper();
}

QString searchIdentity()
{
    return QStringLiteral("upper-1/trigram-1/unicode-%1")
        .arg(static_cast<int>(QChar::currentUnicodeVersion()));
}

int installSearchText(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "qly_search_text", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, searchTextFunction, nullptr, nullptr, nullptr);
}

} // namespace qly::store
