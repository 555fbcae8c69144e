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
    const int size = sqlite3_value_bytes(arguments[0]);
    // Most text is plain ASCII, whose upper case is a-z to A-Z: done on the bytes, which makes
    // building the index for a large file several times faster.
    thread_local QByteArray ascii;
    ascii.resize(size);
    bool plain = true;
    int end = 0;
    for (int i = 0; i < size && plain; ++i) {
        const char c = text[i];
        plain = (c & 0x80) == 0;
        ascii[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
        if (c != ' ')
            end = i + 1;
    }
    if (plain) {
        sqlite3_result_text(context, ascii.constData(), end, SQLITE_TRANSIENT);
        return;
    }
    const QString value = QString::fromUtf8(text ? text : "", size);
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
