/*
 * Lays the store's pages out as a grid of white sheets in a scroll area and paints only the sheets
 * that the repainted region touches. pagePixels turns the paper's size in mils into pixels at the
 * current zoom. relayout derives a fit zoom and the scroll ranges from it, and paintEvent and
 * pageAtTop use the same row arithmetic. The current page is kept apart from the scroll position:
 * setCurrentPage sets it exactly, and otherwise it follows the row at the top.
 */
#include "report/page_view.h"

#include "report/page_store.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

namespace qly::report {

namespace {

constexpr int kGap = 10; // pixels between pages and around them
constexpr double kZoomStep = 1.25;
// 1% to 10000%, the same bounds the previewer's zoom field accepts.
constexpr double kLeastZoom = 0.01;
constexpr double kMostZoom = 100;

} // namespace

PageView::PageView(const PageStore& pages, QSizeF paper, QWidget* parent)
    : QAbstractScrollArea(parent), m_pages(pages), m_paper(paper)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    relayout();
}

int PageView::pageCount() const
{
    return m_pages.count();
}

QSize PageView::pagePixels() const
{
    // Pixels per mil across. At zoom 1 and 96 dpi, an 8.5-inch sheet is 816 pixels wide. The
    // height uses the vertical resolution instead, and neither side is ever less than 1 pixel.
    const double perMil = m_zoom * logicalDpiX() / kMilsPerInch;
    return QSize(std::max(1, int(std::lround(m_paper.width() * perMil))),
                 std::max(1, int(std::lround(m_paper.height() * perMil * logicalDpiY() /
                                             std::max(1, logicalDpiX())))));
}

int PageView::columnCount() const
{
    switch (m_columns) {
    case Columns::One:
        return 1;
    case Columns::Facing:
        return 2;
    case Columns::AsManyAsFit:
        break;
    }
    // Counts how many page widths with their gaps fit after the leading gap: a 1000-pixel view
    // with 300-pixel pages gives 990 / 310 = 3 columns, and never fewer than 1.
    return std::max(1, (viewport()->width() - kGap) / (pagePixels().width() + kGap));
}

void PageView::relayout()
{
    const QSize viewSize = viewport()->size();
    const int columns = columnCount();
    // The zoom is worked back from the space a page gets: across, the width left after every gap,
    // split over the columns; down, the height less the top and bottom gaps. The column count is
    // taken at the old zoom. With no viewport width the old zoom stays.
    if (m_fit != Fit::None && viewSize.width() > 0) {
        const double across = double(viewSize.width() - (columns + 1) * kGap) / columns *
                              kMilsPerInch / (m_paper.width() * logicalDpiX());
        const double down = double(viewSize.height() - 2 * kGap) * kMilsPerInch /
                            (m_paper.height() * logicalDpiY());
        m_zoom = std::clamp(m_fit == Fit::Width ? across : std::min(across, down), kLeastZoom,
                            kMostZoom);
    }
    const QSize page = pagePixels();
    // Rounded up, so 5 pages in 2 columns need 3 rows.
    const int rows = (pageCount() + columns - 1) / columns;
    const int width = columns * (page.width() + kGap) + kGap;
    const int height = rows * (page.height() + kGap) + kGap;
    // The range is how far the grid is wider or taller than the view. A smaller grid gets 0 and is
    // centred when painted.
    horizontalScrollBar()->setRange(0, std::max(0, width - viewSize.width()));
    horizontalScrollBar()->setPageStep(viewSize.width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewSize.height()));
    verticalScrollBar()->setPageStep(viewSize.height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
    viewport()->update();
    Q_EMIT changed();
}

int PageView::pageAtTop() const
{
    // The first row at least half in sight.
    const int rowHeight = pagePixels().height() + kGap;
    // Adding half a row makes a row current once half of it is in sight: with rows of 1010 pixels
    // and a scroll of 600, (600 + 505) / 1010 gives the second row.
    const int row = (verticalScrollBar()->value() + rowHeight / 2) / rowHeight;
    return std::clamp(row * columnCount() + 1, 1, std::max(1, pageCount()));
}

void PageView::setCurrentPage(int page)
{
    // Pages out of range are ignored, so Previous on the first page and Next on the last do
    // nothing.
    if (page < 1 || page > pageCount())
        return;
    const int row = (page - 1) / columnCount();
    // Setting the scroll bar calls scrollContentsBy at once. m_going keeps that call from
    // replacing m_current, so page 2 stays current in facing columns even though its row starts
    // with page 1.
    m_going = true;
    verticalScrollBar()->setValue(row * (pagePixels().height() + kGap));
    m_going = false;
    m_current = page;
    Q_EMIT changed();
}

void PageView::setZoomFactor(double zoom)
{
    // relayout can move the scroll bar, and through scrollContentsBy that resets the current page.
    // So the page is read first and gone back to afterwards. Choosing a zoom also drops any fit.
    const int page = currentPage();
    m_fit = Fit::None;
    m_zoom = std::clamp(zoom, kLeastZoom, kMostZoom);
    relayout();
    setCurrentPage(page);
}

void PageView::zoomIn()
{
    setZoomFactor(m_zoom * kZoomStep);
}

void PageView::zoomOut()
{
    setZoomFactor(m_zoom / kZoomStep);
}

void PageView::fitToWidth()
{
    const int page = currentPage();
    m_fit = Fit::Width;
    relayout();
    setCurrentPage(page);
}

void PageView::fitInView()
{
    const int page = currentPage();
    m_fit = Fit::Page;
    relayout();
    setCurrentPage(page);
}

void PageView::setColumns(Columns columns)
{
    const int page = currentPage();
    m_columns = columns;
    relayout();
    setCurrentPage(page);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A fit zoom is worked out again for the new size, and the same page is kept in view.
    const int page = currentPage();
    relayout();
    setCurrentPage(page);
}

// The offsets go unused because paintEvent places every page from the scroll bars' values, so the
// whole viewport is repainted.
void PageView::scrollContentsBy(int, int)
{
    if (!m_going)
        m_current = pageAtTop();
    viewport()->update();
    Q_EMIT changed();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QSize page = pagePixels();
    const int columns = columnCount();
    const int width = columns * (page.width() + kGap) + kGap;
    // Narrower than the view: the pages stand in the middle.
    const int left =
        std::max(0, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
    const int top = -verticalScrollBar()->value();
    const QRect dirty = event->rect();
    const int rowHeight = page.height() + kGap;
    // Only rows the dirty rectangle crosses are visited: with a scroll of 2500, rows of 1010
    // pixels and a dirty top of 0, the first is (2500 - 10) / 1010 = 2.
    const int firstRow = std::max(0, (dirty.top() - top - kGap) / rowHeight);
    const int lastRow = (dirty.bottom() - top) / rowHeight;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            // Indices only grow through the loops, so the first index past the last page ends the
            // painting.
            if (index >= pageCount())
                return;
            const QRect paper(left + kGap + column * (page.width() + kGap),
                              top + kGap + row * rowHeight, page.width(), page.height());
            if (!paper.intersects(dirty))
                continue;
            painter.fillRect(paper.translated(2, 2), palette().shadow());
            painter.fillRect(paper, Qt::white);
            painter.save();
            painter.setClipRect(paper);
            painter.translate(paper.topLeft());
            // The scale turns mils into pixels, so drawPage works in paper units. Each page in
            // sight is unpacked from the store again on every paint.
            painter.scale(page.width() / m_paper.width(), page.height() / m_paper.height());
            drawPage(painter, m_pages.page(index));
            painter.restore();
        }
    }
}

} // namespace qly::report
