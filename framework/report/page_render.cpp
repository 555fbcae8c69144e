/*
 * Draws Page data with a QPainter on paged devices whose coordinates have been set to mils from
 * the paper's top-left corner. drawPage() goes through the items in order, drawing the stored
 * glyphs in place of each shaped text item and sending every other item to Drawer by kind.
 * renderPages() draws a chosen set of pages on any paged device. PdfStream writes pages one at a
 * time into a PDF through a save file, which is committed only if every step succeeded; calls go
 * open(), then add() per page, then finish(). writePdf() drives that sequence from a PageSource.
 */
#include "report/page_render.h"

#include "core/owner_only_file.h"

#include <QFont>
#include <QGlyphRun>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace qly::report {

namespace {

constexpr int kPenWidth = 10; // a hundredth of an inch

// The paint rect's origin minus the full rect's origin is the printable margin in device pixels;
// translating back by it first makes (0, 0) the paper's corner. The scale then maps mils to
// pixels, for example 1.2 pixels per mil at 1200 dpi.
void setUpMils(QPainter& painter, const QPagedPaintDevice& device)
{
    const QPageLayout layout = device.pageLayout();
    const int dpi = device.logicalDpiX();
    const QPoint margin =
        layout.paintRectPixels(dpi).topLeft() - layout.fullRectPixels(dpi).topLeft();
    painter.translate(-margin);
    painter.scale(qreal(device.logicalDpiX()) / kMilsPerInch,
                  qreal(device.logicalDpiY()) / kMilsPerInch);
}

int alignmentFlags(Align align)
{
    switch (align) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

struct Drawer
{
    QPainter& painter;
    // A point size of 0 matches no style in use, so the first text item always sets the font.
    TextStyle style{0, false}; // none yet

    void shaped(const QList<QGlyphRun>& glyphs)
    {
        for (const QGlyphRun& run : glyphs)
            painter.drawGlyphRun(QPointF(), run);
    }

    void operator()(const TextItem& text)
    {
        // The font is rebuilt only when the style changes between consecutive text items.
        if (!(style == text.style)) {
            painter.setFont(reportFont(text.style));
            style = text.style;
        }
        const int flags = alignmentFlags(text.align) | Qt::AlignTop | Qt::TextSingleLine;
        // The clip is saved and restored so that it does not apply to later items; unclipped text
        // may run past its box.
        if (text.clip == Clip::AtBox) {
            painter.save();
            painter.setClipRect(text.rect);
            painter.drawText(text.rect, flags, text.text);
            painter.restore();
        } else {
            painter.drawText(text.rect, flags | Qt::TextDontClip, text.text);
        }
    }
    void operator()(const LineItem& line)
    {
        painter.setPen(QPen(Qt::black, kPenWidth));
        painter.drawLine(line.from, line.to);
    }
    void operator()(const BoxItem& box) { painter.fillRect(box.rect, box.fill); }
    void operator()(const CheckItem& check)
    {
        // A square the height of a line of text at the box's left, ticked when checked.
        const int side = std::min(check.rect.height(), 130);
        const QRect square(check.rect.left(), check.rect.top() + (check.rect.height() - side) / 2,
                           side, side);
        painter.setPen(QPen(Qt::black, kPenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(square);
        if (check.checked) {
            // The tick's three points are fractions of the side, so the tick scales with the
            // square.
            const QPointF a(square.left() + side * 0.2, square.top() + side * 0.55);
            const QPointF b(square.left() + side * 0.42, square.top() + side * 0.78);
            const QPointF c(square.left() + side * 0.82, square.top() + side * 0.22);
            painter.setPen(QPen(Qt::black, kPenWidth * 2));
            painter.drawPolyline(QList<QPointF>{a, b, c});
        }
    }
};

} // namespace

void drawPage(QPainter& painter, const Page& page)
{
    painter.setPen(Qt::black);
    Drawer drawer{painter};
    // Page::shaped is in item order, so one iterator that advances with i finds each entry.
    auto shaped = page.shaped.begin();
    for (size_t i = 0; i < page.items.size(); ++i) {
        // Line and check items leave a thick pen behind, so the pen is reset before each item.
        painter.setPen(Qt::black);
        if (shaped != page.shaped.end() && shaped->item == i) {
            drawer.shaped(shaped->glyphs);
            ++shaped;
            continue;
        }
        std::visit(drawer, page.items[i]);
    }
}

bool renderPages(QPagedPaintDevice& device, const PageSource& pages, const QList<int>& pageNumbers)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    setUpMils(painter, device);
    // The mils transform is kept and restored before each page, so no page's drawing can shift the
    // next one.
    const QTransform mils = painter.transform();
    bool first = true;
    for (int number = 1; number <= pages.count; ++number) {
        // An empty list means every page; numbers are 1-based.
        if (!pageNumbers.isEmpty() && !pageNumbers.contains(number))
            continue;
        // The device starts with a page, so newPage() comes only before the second and later drawn
        // pages.
        if (!first && !device.newPage())
            return false;
        first = false;
        painter.setTransform(mils);
        drawPage(painter, pages.page(number - 1));
    }
    return painter.end();
}

bool renderPages(QPagedPaintDevice& device, const std::vector<Page>& pages,
                 const QList<int>& pageNumbers)
{
    return renderPages(device,
                       PageSource{static_cast<int>(pages.size()),
                                  [&pages](int index) { return pages[size_t(index)]; }},
                       pageNumbers);
}

// ---- PdfStream ----

struct PdfStream::Writer
{
    explicit Writer(const QString& path) : file(path) {}
    QSaveFile file;
    std::unique_ptr<QPdfWriter> pdf;
    QPainter painter;
    QTransform mils;
    int pages = 0;
};

PdfStream::PdfStream() = default;

PdfStream::~PdfStream()
{
    // An unfinished stream ends its painter here; the save file is never committed, so the target
    // stays as it was.
    if (m_writer && m_writer->painter.isActive())
        m_writer->painter.end();
}

QString PdfStream::open(const QString& path, const QPageSize& paper, const QString& title)
{
    m_path = path;
    // Each open() starts a new Writer, replacing any previous one.
    m_writer = std::make_unique<Writer>(path);
    QSaveFile& file = m_writer->file;
    // The notes are private: the file is the user's alone, whatever it replaces.
    if (const QString why = openOwnerOnly(file); !why.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(path, why);
    // The PDF writer writes into the save file, not straight to the path.
    m_writer->pdf = std::make_unique<QPdfWriter>(&file);
    QPdfWriter& pdf = *m_writer->pdf;
    pdf.setPageSize(paper);
    // Zero margins make the paint rect the whole paper; at 1200 dpi setUpMils() scales by 1.2
    // pixels per mil.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(1200);
    pdf.setCreator(QStringLiteral("Quillary"));
    pdf.setTitle(title);
    return QString();
}

bool PdfStream::add(const Page& page)
{
    if (!m_writer || !m_writer->pdf || m_failed)
        return false;
    Writer& w = *m_writer;
    // Beginning the painter gives the first page; every later page needs newPage().
    if (w.pages == 0) {
        if (!w.painter.begin(w.pdf.get())) {
            // m_failed stops every later add() and makes finish() report the failure.
            m_failed = true;
            return false;
        }
        setUpMils(w.painter, *w.pdf);
        w.mils = w.painter.transform();
    } else if (!w.pdf->newPage()) {
        m_failed = true;
        return false;
    }
    ++w.pages;
    w.painter.setTransform(w.mils);
    drawPage(w.painter, page);
    return true;
}

QString PdfStream::finish()
{
    const QString undrawn = QStringLiteral("cannot write %1: the pages could not be drawn");
    // A stream with no pages also counts as undrawn, and nothing is committed.
    if (!m_writer || !m_writer->pdf || m_failed || m_writer->pages == 0)
        return undrawn.arg(m_path);
    Writer& w = *m_writer;
    const bool ended = w.painter.end();
    // The writer is released before the file is committed or cancelled, so nothing writes to the
    // file after that.
    w.pdf.reset();
    if (!ended) {
        // Cancelling leaves any existing file at the path untouched.
        w.file.cancelWriting();
        return undrawn.arg(m_path);
    }
    if (!w.file.commit())
        return QStringLiteral("cannot write %1: %2").arg(m_path, w.file.errorString());
    return QString();
}

QString writePdf(const PageSource& pages, const QPageSize& paper, const QString& path,
                 const QString& title)
{
    PdfStream stream;
    if (QString error = stream.open(path, paper, title); !error.isEmpty())
        return error;
    for (int i = 0; i < pages.count; ++i) {
        // Adding stops at the first page that fails; finish() then reports it and discards the
        // file.
        if (!stream.add(pages.page(i)))
            break;
    }
    return stream.finish();
}

QPageSize defaultPaperSize()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // Uses the default printer's paper when it has a valid one, otherwise A4 under a metric locale
    // and Letter under any other.
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        return printer.defaultPageSize();
    return QPageSize(QLocale().measurementSystem() == QLocale::MetricSystem ? QPageSize::A4
                                                                            : QPageSize::Letter);
}

} // namespace qly::report
