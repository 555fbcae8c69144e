#include "report/page_render.h"

#include "core/owner_only_file.h"

#include <QFont>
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
    TextStyle style{0, false}; // none yet

    void operator()(const TextItem& text)
    {
        if (!(style == text.style)) {
            painter.setFont(reportFont(text.style));
            style = text.style;
        }
        const int flags = alignmentFlags(text.align) | Qt::AlignTop | Qt::TextSingleLine;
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
    for (const PageItem& item : page.items) {
        painter.setPen(Qt::black);
        std::visit(drawer, item);
    }
}

bool renderPages(QPagedPaintDevice& device, const std::vector<Page>& pages,
                 const QList<int>& pageNumbers)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    setUpMils(painter, device);
    const QTransform mils = painter.transform();
    bool first = true;
    for (int number = 1; number <= static_cast<int>(pages.size()); ++number) {
        if (!pageNumbers.isEmpty() && !pageNumbers.contains(number))
            continue;
        if (!first && !device.newPage())
            return false;
        first = false;
        painter.setTransform(mils);
        drawPage(painter, pages[static_cast<size_t>(number - 1)]);
    }
    return painter.end();
}

QString writePdf(const std::vector<Page>& pages, const QPageSize& paper, const QString& path,
                 const QString& title)
{
    QSaveFile file(path);
    if (const QString why = openOwnerOnly(file); !why.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(path, why);
    {
        QPdfWriter writer(&file);
        writer.setPageSize(paper);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Quillary"));
        writer.setTitle(title);
        if (!renderPages(writer, pages)) {
            file.cancelWriting();
            return QStringLiteral("cannot write %1: the pages could not be drawn").arg(path);
        }
    }
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return QString();
}

QPageSize defaultPaperSize()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        return printer.defaultPageSize();
    return QPageSize(QLocale().measurementSystem() == QLocale::MetricSystem ? QPageSize::A4
                                                                            : QPageSize::Letter);
}

} // namespace qly::report
