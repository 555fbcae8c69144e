#pragma once
// Drawing the page model: the same pages go to the preview, the printer and a PDF file. The
// painter is scaled from the device's resolution to mils and moved so that (0, 0) is the
// paper's top-left corner, whatever margins the device keeps.

#include "report/page_model.h"

#include <QList>
#include <QString>

class QPageSize;
class QPagedPaintDevice;
class QPainter;

namespace qly::report {

// Draws page with painter, already set up in mils.
void drawPage(QPainter& painter, const Page& page);

// Pages onto device, one device page each; pageNumbers (from 1) picks some, empty for all.
// False when nothing could be drawn on the device.
bool renderPages(QPagedPaintDevice& device, const std::vector<Page>& pages,
                 const QList<int>& pageNumbers = {});

// Writes pages to a PDF file at path, atomically (a reader sees the old file or the whole new
// one) and readable by the user only. An error text for people when it failed, else empty.
QString writePdf(const std::vector<Page>& pages, const QPageSize& paper, const QString& path,
                 const QString& title);

// The default printer's paper (A4 or Letter, as it says), else the locale's usual paper.
QPageSize defaultPaperSize();

} // namespace qly::report
