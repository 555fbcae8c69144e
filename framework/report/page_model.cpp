/*
 * Builds the report font for a text style and shifts any page item by an offset.
 */
#include "report/page_model.h"

#include <cmath>
#include <QFont>

namespace qly::report {

QFont reportFont(const TextStyle& style)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Points become mils: 10 pt gives lround(10 × 1000 / 72) = 139, used as the pixel size because
    // painters work in mils.
    font.setPixelSize(static_cast<int>(std::lround(style.pointSize * kMilsPerInch / 72.0)));
    font.setBold(style.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::ForceOutline);
    font.setKerning(false);
    return font;
}

PageItem moved(const PageItem& item, QPoint offset)
{
    return std::visit(
        [offset](auto copy) -> PageItem {
            // A line moves both of its ends; every other item kind moves its rect.
            if constexpr (std::is_same_v<decltype(copy), LineItem>) {
                copy.from += offset;
                copy.to += offset;
            } else {
                copy.rect.translate(offset);
            }
            return copy;
        },
        item);
}

} // namespace qly::report
