#pragma once
// Printed pages as data: what a report run lays out, what the previewer, the printer and a PDF
// draw, and what tests inspect. Every length is in thousandths of an inch (mils) from the
// top-left corner of the paper; every text is in the report font, Arial (Liberation Sans on
// this desktop), at a point size.

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <variant>
#include <vector>

class QFont;

namespace qly::report {

inline constexpr int kMilsPerInch = 1000;

struct TextStyle
{
    int pointSize = 10;
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

enum class Align
{
    Left,
    Center,
    Right
};

enum class Clip
{
    No,
    AtBox // cut at the box's edges (a topic cut at its column's right edge)
};

// A text in a box. A box of no width or height takes the text's natural size at its place.
struct TextItem
{
    QRect rect;
    QString text;
    TextStyle style = {};
    Align align = Align::Left;
    Clip clip = Clip::No;
};

struct LineItem
{
    QPoint from;
    QPoint to;
};

struct BoxItem
{
    QRect rect;
    QColor fill;
};

// A check box without text, ticked or not.
struct CheckItem
{
    QRect rect;
    bool checked = false;
};

using PageItem = std::variant<TextItem, LineItem, BoxItem, CheckItem>;

// The glyphs of one text item as they were laid out when the page was built, on the paper:
// drawing them lays nothing out again. Only pages drawn as they are built carry them.
struct ShapedText
{
    size_t item; // index in Page::items
    QList<QGlyphRun> glyphs;
};

struct Page
{
    std::vector<PageItem> items;
    std::vector<ShapedText> shaped = {}; // in the order of their items
};

// The report font at style, sized in mils (pixels of the mil scale), laid out without hinting
// so that measuring and drawing agree at every resolution.
QFont reportFont(const TextStyle& style);

// item moved by offset.
PageItem moved(const PageItem& item, QPoint offset);

} // namespace qly::report
