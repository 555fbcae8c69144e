#pragma once
// Drawing the page model: the same pages go to the preview, the printer and a PDF file. The
// painter is scaled from the device's resolution to mils and moved so that (0, 0) is the
// paper's top-left corner, whatever margins the device keeps.

#include "report/page_model.h"

#include <functional>
#include <memory>
#include <QList>
#include <QString>

class QPageSize;
class QPagedPaintDevice;
class QPainter;

namespace qly::report {

// Draws page with painter, already set up in mils. Texts the page carries glyphs for are drawn
// from them.
void drawPage(QPainter& painter, const Page& page);

// The page at index (from 0) of count pages, made when it is asked for.
struct PageSource
{
    int count = 0;
    std::function<Page(int index)> page;
};

// Pages onto device, one device page each; pageNumbers (from 1) picks some, empty for all.
// False when nothing could be drawn on the device.
bool renderPages(QPagedPaintDevice& device, const std::vector<Page>& pages,
                 const QList<int>& pageNumbers = {});
bool renderPages(QPagedPaintDevice& device, const PageSource& pages,
                 const QList<int>& pageNumbers = {});

// A PDF file drawn page by page as the pages come, written atomically (a reader sees the old file
// or the whole new one) and readable by the user only. Nothing is written unless finish()
// succeeds: a stream dropped before, or one that failed, leaves any old file as it was.
class PdfStream
{
public:
    PdfStream();
    ~PdfStream();
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    // An error text for people when the file cannot be started, else empty.
    QString open(const QString& path, const QPageSize& paper, const QString& title);
    // False when the page could not be drawn; the stream then writes nothing.
    bool add(const Page& page);
    // Ends the file and puts it in place: an error text for people, else empty.
    QString finish();

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
    QString m_path;
    bool m_failed = false;
};

// Writes pages to a PDF file at path through a PdfStream. An error text for people when it
// failed, else empty.
QString writePdf(const PageSource& pages, const QPageSize& paper, const QString& path,
                 const QString& title);

// The default printer's paper (A4 or Letter, as it says), else the locale's usual paper.
QPageSize defaultPaperSize();

} // namespace qly::report
