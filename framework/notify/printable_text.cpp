#include "notify/printable_text.h"

#include <algorithm>

namespace qly {

namespace {

// What breaks a line or moves along it: shown as one blank.
bool isBlankLike(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// C0, DEL and C1.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString printableLine(QStringView text)
{
    const auto unsafe = [](QChar c) { return isControl(c.unicode()) || isBlankLike(c.unicode()); };
    if (std::none_of(text.begin(), text.end(), unsafe))
        return text.toString();
    QString line;
    line.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isBlankLike(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // CRLF is one line break
            line += u' ';
        } else if (isControl(c)) {
            line += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        } else {
            line += text[i];
        }
    }
    return line;
}

} // namespace qly
