#pragma once
// The previewer's pages on screen: paper-white pages down a scrolling area, one column, two
// facing or as many as fit across, at any zoom. Only the pages in sight are drawn, from the
// page store, each time they are painted; nothing drawn is kept.

#include <QAbstractScrollArea>
#include <QSizeF>

namespace qly::report {

class PageStore;

class PageView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Columns
    {
        One,
        Facing,
        AsManyAsFit
    };

    // paper: the page's size in mils. pages stays the caller's and outlives the view.
    PageView(const PageStore& pages, QSizeF paper, QWidget* parent);

    int pageCount() const;
    // The page last gone to, or the one at the top of the view after a scroll; from 1.
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);

    // 1: the page at the screen's resolution.
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double zoom);
    void zoomIn();
    void zoomOut();
    // Zooms so that a page's width, or the whole page, fills the view, and keeps it so as the view
    // is resized until the zoom is set otherwise.
    void fitToWidth();
    void fitInView();
    void setColumns(Columns columns);

Q_SIGNALS:
    // The zoom, the columns or the current page changed.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit
    {
        None,
        Width,
        Page
    };
    QSize pagePixels() const;
    int pageAtTop() const;
    int columnCount() const;
    void relayout();

    const PageStore& m_pages;
    QSizeF m_paper;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    Columns m_columns = Columns::One;
    int m_current = 1;
    bool m_going = false; // scrolling to m_current
};

} // namespace qly::report
