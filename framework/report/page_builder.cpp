/*
 * TextMeasure keeps a font and its metrics per TextStyle, and measures and word-wraps text with
 * them. PageBuilder uses it to place the layout's header and footer on each new page and to stack
 * detail bands down the body, advancing m_cursor. A growing band is wrapped and placed line by
 * line, breaking onto new pages where needed. With Glyphs::Keep, each line's glyph runs are moved
 * to their place on the paper and stored in Page::shaped with the index of their text item. With a
 * sink, each page is handed on when the next one starts and at finish(), so m_pages never holds
 * more than one page; without a sink, every page stays until takePages().
 */
#include "report/page_builder.h"

#include <algorithm>
#include <cmath>
#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>

namespace qly::report {

namespace {

// Used twice per wrapped line: once to bring its glyphs to a box at (0, 0), then again to put them
// at the line's box on the paper.
void moveGlyphs(QList<QGlyphRun>& runs, QPointF offset)
{
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position += offset;
        run.setPositions(positions);
    }
}

} // namespace

// ---- TextMeasure ----

struct TextMeasure::Fonts
{
    // metrics is built from font, which is declared first and so is constructed first; swapping
    // the two members would measure with an unbuilt font.
    explicit Fonts(const TextStyle& style) : font(reportFont(style)), metrics(font) {}
    QFont font;
    QFontMetricsF metrics;
};

TextMeasure::TextMeasure() = default;
TextMeasure::~TextMeasure() = default;

TextMeasure::Fonts& TextMeasure::fonts(const TextStyle& style)
{
    // Linear search over the styles used so far; each Fonts lives on the heap, so references
    // already returned stay valid when the vector grows.
    for (auto& [key, fonts] : m_fonts) {
        if (key == style)
            return *fonts;
    }
    m_fonts.emplace_back(style, std::make_unique<Fonts>(style));
    return *m_fonts.back().second;
}

int TextMeasure::lineHeight(const TextStyle& style)
{
    // Rounded up so that lines stacked at this height never overlap; a spacing of 138.3 gives 139.
    return static_cast<int>(std::ceil(fonts(style).metrics.lineSpacing()));
}

int TextMeasure::width(const QString& text, const TextStyle& style)
{
    return static_cast<int>(std::ceil(fonts(style).metrics.horizontalAdvance(text)));
}

QStringList TextMeasure::wrap(const QString& text, int width, const TextStyle& style,
                              std::vector<QList<QGlyphRun>>* glyphs)
{
    QStringList lines;
    QString plain = text;
    // CRLF is replaced first so that it counts as one break; a lone CR left after that is a break
    // too.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFont& font = fonts(style).font;
    if (glyphs)
        glyphs->clear();
    for (const QString& paragraph : plain.split(u'\n')) {
        // A blank or whitespace-only paragraph yields one empty line and one empty glyph list,
        // keeping line i and glyphs[i] aligned.
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            if (glyphs)
                glyphs->emplace_back();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // Every line gets the same width, and the layout breaks it according to
        // WrapAtWordBoundaryOrAnywhere.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Trailing spaces at a break are dropped, so neither the line's text nor its glyph
            // runs include them.
            while (piece.endsWith(u' '))
                piece.chop(1);
            if (glyphs) {
                // Only the glyphs of the kept characters are taken, matching piece after its chop.
                QList<QGlyphRun> runs = line.glyphRuns(line.textStart(), int(piece.size()));
                // As a one-line text drawn in a box at (0, 0): its line at the box's top.
                moveGlyphs(runs, -line.position());
                glyphs->push_back(std::move(runs));
            }
            lines << piece;
        }
        layout.endLayout();
    }
    // Blank lines at the end of a memo print nothing and take no room.
    while (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
        if (glyphs)
            glyphs->pop_back();
    }
    return lines;
}

// ---- PageBuilder ----

PageBuilder::PageBuilder(const ReportLayout& layout, PageSink sink, Glyphs glyphs)
    : m_layout(layout), m_sink(std::move(sink)), m_glyphs(glyphs), m_geometry(layout.geometry()),
      m_header(layout.pageHeader())
{
}

void PageBuilder::newPage()
{
    // With a sink, the finished page is handed over and the vector emptied, so only the new page
    // remains; the first call has nothing to hand over.
    if (m_sink && !m_pages.empty()) {
        m_sink(std::move(m_pages.back()));
        m_pages.clear();
    }
    m_pages.emplace_back();
    ++m_pageCount;
    // The header band is fetched once in the constructor; the footer is asked for on each page
    // with the page number just counted.
    place(m_header.items, m_geometry.header.topLeft());
    place(m_layout.pageFooter(pageCount()).items, m_geometry.footer.topLeft());
    m_cursor = m_geometry.body.top();
}

void PageBuilder::place(const std::vector<PageItem>& items, QPoint origin)
{
    for (const PageItem& item : items)
        placeItem(moved(item, origin));
}

void PageBuilder::placeItem(const PageItem& item)
{
    // A text box with no width or height gets the text's measured width and one line height; every
    // other item is stored as it is.
    if (const auto* text = std::get_if<TextItem>(&item);
        text && (text->rect.width() <= 0 || text->rect.height() <= 0)) {
        TextItem sized = *text;
        sized.rect.setSize(
            {m_measure.width(text->text, text->style), m_measure.lineHeight(text->style)});
        m_pages.back().items.push_back(std::move(sized));
        return;
    }
    m_pages.back().items.push_back(item);
}

void PageBuilder::addDetail(const Band& band)
{
    // The first page opens lazily with the first detail band.
    if (m_pages.empty())
        newPage();
    const QRect& body = m_geometry.body;
    const int left = body.left() + m_geometry.detailShift;
    const int bottom = body.top() + body.height();

    if (!band.growing) {
        // A band that would overflow moves to a fresh page, unless the cursor is already at the
        // body's top; there it is placed whatever its height.
        if (m_cursor + band.height > bottom && m_cursor > body.top())
            newPage();
        place(band.items, {left, m_cursor});
        m_cursor += band.height;
        return;
    }

    const GrowingText& growing = *band.growing;
    const bool keepGlyphs = m_glyphs == Glyphs::Keep;
    const QStringList lines = m_measure.wrap(growing.text, growing.area.width(), growing.style,
                                             keepGlyphs ? &m_lineGlyphs : nullptr);
    const int lineHeight = m_measure.lineHeight(growing.style);
    // The text is never shorter than the area's first height; with area height 200 and 5 lines of
    // 139, the text height is 695.
    const int textHeight = std::max(growing.area.height(), int(lines.size()) * lineHeight);
    // The part of the nominal band below the growing area stays below the grown text; for a band
    // of 400 with an area at 50 and 200 high, below is 150, and the height becomes max(400, 50 +
    // 695 + 150) = 895.
    const int below = std::max(0, band.height - (growing.area.top() + growing.area.height()));
    const int height = std::max(band.height, growing.area.top() + textHeight + below);

    // A band that fits on the page goes there, or whole on a fresh page. One taller than the body
    // starts where at least its first line fits and runs on over the following pages.
    if (m_cursor + height > bottom && m_cursor > body.top()) {
        // A fresh page is started if the band fits on one, or if not even its first line fits
        // here.
        if (height <= body.height() ||
            m_cursor + growing.area.top() + std::min(lineHeight, textHeight) > bottom)
            newPage();
    }
    const int top = m_cursor;
    place(band.items, {left, top});
    int y = top + growing.area.top();
    bool continued = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The check on y > body.top() stops a line taller than the whole body from starting new
        // pages forever.
        if (y + lineHeight > bottom && y > body.top()) {
            newPage();
            y = m_cursor;
            continued = true;
        }
        const QRect box(left + growing.area.left(), y, growing.area.width(), lineHeight);
        if (!lines[i].isEmpty()) {
            placeItem(TextItem{box, lines[i], growing.style});
            if (keepGlyphs) {
                Page& page = m_pages.back();
                // Line i's glyphs are at index i because wrap() pushes one entry per line; each is
                // used once, so it is moved out.
                QList<QGlyphRun> runs = std::move(m_lineGlyphs[size_t(i)]);
                moveGlyphs(runs, box.topLeft());
                // The text item was pushed just before, so its index is the last one.
                page.shaped.push_back({page.items.size() - 1, std::move(runs)});
            }
        }
        y += lineHeight;
    }
    // When the band ran on to later pages, the cursor follows the last line plus the room below;
    // otherwise the band takes at least its nominal height.
    if (continued) {
        m_cursor = y + below;
    } else {
        const int textEnd = std::max(y, top + growing.area.top() + growing.area.height());
        m_cursor = std::max(top + band.height, textEnd + below);
    }
}

void PageBuilder::finish()
{
    // Without a sink this does nothing, and the pages stay for pages() and takePages().
    if (m_sink && !m_pages.empty()) {
        m_sink(std::move(m_pages.back()));
        m_pages.clear();
    }
}

std::vector<Page> PageBuilder::takePages()
{
    // Cleared after the move so the builder is left with a known empty vector.
    std::vector<Page> pages = std::move(m_pages);
    m_pages.clear();
    return pages;
}

} // namespace qly::report
