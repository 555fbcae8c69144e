#pragma once
// Pages kept for the preview: each page packed into a few bytes of its own (positions as short
// numbers, texts as UTF-8) and unpacked when it is shown or printed. A report of hundreds of
// thousands of notes keeps its pages in a small share of what the page model takes, and no
// drawing of any page is kept.

#include "report/page_render.h"

#include <QByteArray>
#include <vector>

namespace qly::report {

class PageStore
{
public:
    // The page's items; glyphs it carries are not kept.
    void append(const Page& page);

    int count() const { return static_cast<int>(m_pages.size()); }
    // The page at index, from 0.
    Page page(int index) const;
    // Every page, unpacked.
    std::vector<Page> all() const;
    // The pages to draw, read from this store while it lives.
    PageSource source() const;
    // Bytes the packed pages take.
    qint64 bytes() const;

private:
    std::vector<QByteArray> m_pages;
};

} // namespace qly::report
