#pragma once
// The print preview of a report run: the pages on screen at any zoom, one page, two facing or
// as many as fit across; "Print..." sends all or the chosen pages to the printer, only when the
// user asks; "Save as PDF..." writes the same pages to a PDF file. It keeps its place in the
// settings section named after the report with "Preview" added ("printnotePreview").
//
// The report awaits it like any window procedure's window (runWindow); the print and file
// dialogs it opens are awaited too, never exec()'d.

#include "report/page_store.h"
#include "ui/procedure_window.h"

#include <QPageSize>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;

namespace qly {
class MessagePresenter;
}

namespace qly::report {

class PageView;

// The pages stay packed in their store and are drawn only when shown, printed or saved.
class Previewer final : public ProcedureWindow
{
    Q_OBJECT

public:
    // printer: the program's printer, with its setup; nullptr for one of the previewer's own.
    // presenter: where a PDF that could not be written is reported.
    Previewer(const WindowServices& services, Thread& thread, const QString& report,
              PageStore pages, QPrinter* printer, MessagePresenter* presenter, QWidget* caller);
    ~Previewer() override;

    const PageStore& pageStore() const { return m_pages; }
    // Every page unpacked, for a look at what was printed.
    std::vector<Page> pages() const { return m_pages.all(); }
    const QString& report() const { return m_report; }
    QPrinter* printer() const { return m_printer; }
    PageView* preview() const { return m_preview; }
    MessagePresenter* presenter() const { return m_presenter; }
    // The paper the printer is set up with.
    QPageSize paper() const;

    // What the toolbar's commands do.
    void printPages();
    void saveAsPdf();

    static QString procedureFor(const QString& report);

private:
    void showZoom();
    void showPageNumber();

    QString m_report;
    PageStore m_pages;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer;
    MessagePresenter* m_presenter;
    PageView* m_preview;
    QComboBox* m_zoom = nullptr;
    QLabel* m_pageNumber = nullptr;
};

} // namespace qly::report
