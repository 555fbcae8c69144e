#pragma once
// Laying bands out on pages. A report's layout gives a page header, a page footer and one detail
// band per record; the builder prints the header and footer on every page and the detail bands
// one below the other down the body area, in mils (page_model.h).
//
// A detail band may hold one growing text (a memo): word-wrapped to its width, it grows downward
// so that the whole text prints, and the band grows with it. A band that does not fit below the
// previous one starts a new page; a band taller than a page's body continues its text on the
// following pages, line by line, so nothing is ever cut.
//
// Pages either collect in the builder (pages(), takePages()) or go to a sink one by one as each
// is finished, so that a long report is drawn while it is built and never held whole. A builder
// that feeds a drawing sink can keep each wrapped line's glyphs from the measuring (Glyphs::Keep):
// the line is then drawn from them, never laid out a second time.

#include "report/page_model.h"

#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QStringList>

namespace qly {
class Record;
}

namespace qly::report {

struct GrowingText
{
    QRect area; // where it starts, relative to its band: its width and its height at first
    QString text;
    TextStyle style = {};
};

struct Band
{
    int height = 0;              // nominal height
    std::vector<PageItem> items; // relative to the band's top-left corner
    std::optional<GrowingText> growing = {};
};

struct PageGeometry
{
    QRect header; // on the paper
    QRect body;   // the area detail bands go down
    QRect footer;
    int detailShift = 0; // detail bands stand this far right of the body's left edge
};

class ReportLayout
{
public:
    virtual ~ReportLayout() = default;
    virtual PageGeometry geometry() const = 0;
    virtual Band pageHeader() const = 0;
    virtual Band pageFooter(int pageNumber) const = 0;
    virtual Band detail(const Record& record) const = 0;
};

// Text measured in the report font, in mils.
class TextMeasure
{
public:
    TextMeasure();
    ~TextMeasure();
    int lineHeight(const TextStyle& style);
    int width(const QString& text, const TextStyle& style);
    // text broken into lines no wider than width: at its line breaks, then between words, and
    // inside a word only when the word alone is wider. glyphs, when given, receives each line's
    // glyphs placed as a one-line text drawn at the top-left of a box at (0, 0) would have them.
    QStringList wrap(const QString& text, int width, const TextStyle& style,
                     std::vector<QList<QGlyphRun>>* glyphs = nullptr);

private:
    struct Fonts;
    Fonts& fonts(const TextStyle& style);
    std::vector<std::pair<TextStyle, std::unique_ptr<Fonts>>> m_fonts;
};

// Where finished pages go, in order.
using PageSink = std::function<void(Page&& page)>;

enum class Glyphs
{
    Drop,
    Keep // wrapped lines carry their glyphs (Page::shaped)
};

class PageBuilder
{
public:
    // Without a sink the pages collect in the builder.
    explicit PageBuilder(const ReportLayout& layout, PageSink sink = {},
                         Glyphs glyphs = Glyphs::Drop);

    void addDetail(const Band& band);
    // Hands the last page to the sink; nothing to do without one.
    void finish();

    int pageCount() const { return m_pageCount; }
    // The pages collected so far, the last still growing; without a sink only.
    const std::vector<Page>& pages() const { return m_pages; }
    std::vector<Page> takePages();

private:
    void newPage();
    void place(const std::vector<PageItem>& items, QPoint origin);
    void placeItem(const PageItem& item);

    const ReportLayout& m_layout;
    PageSink m_sink;
    Glyphs m_glyphs;
    PageGeometry m_geometry;
    Band m_header;
    TextMeasure m_measure;
    std::vector<Page> m_pages; // with a sink, only the page being built
    std::vector<QList<QGlyphRun>> m_lineGlyphs;
    int m_pageCount = 0;
    int m_cursor = 0; // where the next detail band starts on the last page
};

} // namespace qly::report
