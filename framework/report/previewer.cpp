/*
 * Builds the preview window: a toolbar above a PageView that shows the window's own PageStore on
 * the printer's paper. Print and Save as PDF each start a coroutine. The coroutine opens a dialog,
 * awaits its finished signal, and then draws the pages from the store through renderPages or
 * writePdf. The coroutines hold the previewer by QPointer and check it after each await, since the
 * window can close while a dialog is open. The view's changed signal refreshes the page label and
 * the zoom field.
 */
#include "report/previewer.h"

#include "core/procedure.h"
#include "errors/message_presenter.h"
#include "report/page_render.h"
#include "report/page_view.h"
#include "ui/resizer.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace qly::report {

namespace {

// The window's design size, which is also the rectangle the resizer gives the page view.
constexpr QSize kDesign{320, 220};

// Percentages offered in the list. Any other value typed between 1 and 10000 is taken too.
const int kZooms[] = {12, 25, 50, 75, 100, 125, 150, 200, 400, 800};

// Owns a dialog for a coroutine's frame.
template <class Dialog> struct Owned
{
    explicit Owned(Dialog* dialog) : pointer(dialog) {}
    // Runs on every way out of the coroutine, early co_return included. The QPointer is null if
    // the dialog was already destroyed, for example with its parent, and deleting null does
    // nothing.
    ~Owned() { delete pointer.data(); }
    QPointer<Dialog> pointer;
};

QCoro::Task<> printFrom(QPointer<Previewer> previewer)
{
    Owned<QPrintDialog> dialog(new QPrintDialog(previewer->printer(), previewer));
    dialog.pointer->setObjectName(QStringLiteral("?PREVIEW:PRINTDIALOG"));
    const int count = previewer->pageStore().count();
    // Page numbers run from 1 to the store's count, with the whole document preselected.
    dialog.pointer->setMinMax(1, count);
    dialog.pointer->setFromTo(1, count);
    dialog.pointer->setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.pointer->open();
    const bool closed = co_await awaitSignal(dialog.pointer.data(), &QDialog::finished);
    // The dialog and the previewer may both be gone after the await, so both are checked before
    // use. A cancelled dialog prints nothing.
    if (!closed || !dialog.pointer || !previewer || dialog.pointer->result() != QDialog::Accepted)
        co_return;
    QPrinter* printer = previewer->printer();
    QList<int> chosen;
    // Keeps only pages that are both in the document and in the chosen ranges, in ascending order;
    // ranges that name no existing page print nothing. For any other print range, chosen stays
    // empty, which renderPages takes as every page.
    if (printer->printRange() == QPrinter::PageRange) {
        for (int page = 1; page <= count; ++page) {
            if (printer->pageRanges().contains(page))
                chosen << page;
        }
        if (chosen.isEmpty())
            co_return;
    } else if (printer->printRange() == QPrinter::CurrentPage) {
        // The view's current page, which after a jump may differ from the first page of the top
        // row.
        chosen << previewer->preview()->currentPage();
    }
    // When drawing fails and there is a presenter, the message is shown and the preview stays
    // open. Otherwise the preview is finished as completed.
    if (!renderPages(*printer, previewer->pageStore().source(), chosen) && previewer->presenter()) {
        MessageBoxSpec box{QStringLiteral("Print"),
                           QStringLiteral("The pages could not be sent to the printer."),
                           MessageIcon::Exclamation};
        (void)co_await previewer->presenter()->present(box);
        co_return;
    }
    if (previewer)
        previewer->finish(Response::Completed);
}

QCoro::Task<> savePdfFrom(QPointer<Previewer> previewer)
{
    Owned<QFileDialog> dialog(new QFileDialog(previewer, QStringLiteral("Save as PDF")));
    dialog.pointer->setObjectName(QStringLiteral("?PREVIEW:PDFDIALOG"));
    dialog.pointer->setAcceptMode(QFileDialog::AcceptSave);
    dialog.pointer->setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.pointer->setDefaultSuffix(QStringLiteral("pdf"));
    // Suggests the report's name as the file name. The default suffix adds .pdf when the user
    // types a name without one.
    dialog.pointer->selectFile(previewer->report() + QStringLiteral(".pdf"));
    dialog.pointer->open();
    const bool closed = co_await awaitSignal(dialog.pointer.data(), &QDialog::finished);
    if (!closed || !dialog.pointer || !previewer || dialog.pointer->result() != QDialog::Accepted ||
        dialog.pointer->selectedFiles().isEmpty())
        co_return;
    const QString path = dialog.pointer->selectedFiles().front();
    // Written on the printer's paper, with the report's name as the document's title. Whether it
    // succeeds or fails, the preview stays open.
    const QString error =
        writePdf(previewer->pageStore().source(), previewer->paper(), path, previewer->report());
    if (!error.isEmpty() && previewer && previewer->presenter()) {
        MessageBoxSpec box{QStringLiteral("Save as PDF"), error, MessageIcon::Exclamation};
        (void)co_await previewer->presenter()->present(box);
    }
}

} // namespace

QString Previewer::procedureFor(const QString& report)
{
    return report + QStringLiteral("Preview");
}

Previewer::Previewer(const WindowServices& services, Thread& thread, const QString& report,
                     PageStore pages, QPrinter* printer, MessagePresenter* presenter,
                     QWidget* caller)
    : ProcedureWindow(services, thread, procedureFor(report), Request::None, caller, kDesign,
                      Sizing::Resizable),
      m_report(report), m_pages(std::move(pages)),
      m_ownPrinter(printer ? nullptr : std::make_unique<QPrinter>()),
      m_printer(printer ? printer : m_ownPrinter.get()), m_presenter(presenter),
      m_preview(new PageView(
          m_pages, m_printer->pageLayout().fullRect(QPageLayout::Inch).size() * kMilsPerInch,
          body()))
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    m_preview->setObjectName(QStringLiteral("?PREVIEW:PAGES"));
    resizer()->addControl(m_preview, QRect(QPoint(), kDesign));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("?PREVIEW:TOOLBAR"));
    // Index 0 of the window's layout, so the toolbar sits above the body.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
    // Makes a toolbar action with its shortcut, and a tooltip with '&' and '...' stripped that
    // ends with the shortcut: "&Print..." becomes "Print (Ctrl+P)" where the platform's Print key
    // is Ctrl+P.
    const auto command = [this, bar](const char* name, const QString& text,
                                     const QKeySequence& keys, auto act) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setToolTip(keys.isEmpty()
                               ? text
                               : QStringLiteral("%1 (%2)").arg(
                                     QString(text).remove(u'&').remove(QLatin1String("...")),
                                     keys.toString(QKeySequence::NativeText)));
        connect(action, &QAction::triggered, this, act);
        return action;
    };
    command("?PREVIEW:PRINT", QStringLiteral("&Print..."), QKeySequence::Print,
            [this] { printPages(); });
    command("?PREVIEW:PDF", QStringLiteral("Save as &PDF..."), QKeySequence::Save,
            [this] { saveAsPdf(); });
    bar->addSeparator();
    command("?PREVIEW:FITWIDTH", QStringLiteral("Fit &Width"), QKeySequence(), [this] {
        m_preview->fitToWidth();
        showZoom();
    });
    command("?PREVIEW:FITPAGE", QStringLiteral("Fit P&age"), QKeySequence(), [this] {
        m_preview->fitInView();
        showZoom();
    });
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("?PREVIEW:ZOOM"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setToolTip(QStringLiteral("Zoom: any percentage"));
    for (int zoom : kZooms)
        m_zoom->addItem(QStringLiteral("%1%").arg(zoom));
    bar->addWidget(m_zoom);
    // Takes a number with or without a percent sign. Text that is not a number, or lies outside 1
    // to 10000, leaves the zoom as it was.
    const auto applyZoom = [this] {
        QString text = m_zoom->currentText().trimmed();
        text.remove(u'%');
        bool ok = false;
        const double percent = text.toDouble(&ok);
        if (ok && percent >= 1 && percent <= 10000) {
            // The view's zoom 1 is the page at the screen's resolution.
            m_preview->setZoomFactor(percent / 100.0);
        }
        showZoom();
    };
    connect(m_zoom->lineEdit(), &QLineEdit::returnPressed, this, applyZoom);
    connect(m_zoom, &QComboBox::activated, this, applyZoom);
    command("?PREVIEW:ZOOMIN", QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, [this] {
        m_preview->zoomIn();
        showZoom();
    });
    command("?PREVIEW:ZOOMOUT", QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, [this] {
        m_preview->zoomOut();
        showZoom();
    });
    bar->addSeparator();
    command("?PREVIEW:FIRST", QStringLiteral("First"), QKeySequence(Qt::CTRL | Qt::Key_Home),
            [this] { m_preview->setCurrentPage(1); });
    command("?PREVIEW:PREVIOUS", QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp),
            [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    m_pageNumber = new QLabel(bar);
    m_pageNumber->setObjectName(QStringLiteral("?PREVIEW:PAGE"));
    bar->addWidget(m_pageNumber);
    command("?PREVIEW:NEXT", QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown),
            [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    command("?PREVIEW:LAST", QStringLiteral("Last"), QKeySequence(Qt::CTRL | Qt::Key_End),
            [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    bar->addSeparator();
    command("?PREVIEW:SINGLE", QStringLiteral("One Page"), QKeySequence(),
            [this] { m_preview->setColumns(PageView::Columns::One); });
    command("?PREVIEW:FACING", QStringLiteral("Facing Pages"), QKeySequence(),
            [this] { m_preview->setColumns(PageView::Columns::Facing); });
    command("?PREVIEW:ALL", QStringLiteral("All Pages"), QKeySequence(),
            [this] { m_preview->setColumns(PageView::Columns::AsManyAsFit); });
    bar->addSeparator();
    command("?PREVIEW:CLOSE", QStringLiteral("&Close"), QKeySequence(),
            [this] { finish(Response::Completed); });

    connect(m_preview, &PageView::changed, this, [this] {
        showPageNumber();
        showZoom();
    });
    // Comes after the changed connection, so the first fit also fills in the page label and the
    // zoom field.
    m_preview->fitToWidth();
}

Previewer::~Previewer() = default;

QPageSize Previewer::paper() const
{
    return m_printer->pageLayout().pageSize();
}

void Previewer::printPages()
{
    // The coroutine holds only a QPointer, so a window closed while the dialog is open is noticed
    // after the await.
    spawn(printFrom(QPointer<Previewer>(this)));
}

void Previewer::saveAsPdf()
{
    spawn(savePdfFrom(QPointer<Previewer>(this)));
}

void Previewer::showZoom()
{
    // Left alone while the field has focus, so text the user is typing is not overwritten.
    if (m_zoom && !m_zoom->lineEdit()->hasFocus())
        m_zoom->setEditText(QStringLiteral("%1%").arg(qRound(m_preview->zoomFactor() * 100)));
}

void Previewer::showPageNumber()
{
    m_pageNumber->setText(QStringLiteral(" Page %1 of %2 ")
                              .arg(m_preview->currentPage())
                              .arg(m_preview->pageCount()));
}

} // namespace qly::report
