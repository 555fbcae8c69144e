/*
 * Builds a printer-setup dialog over a shared QPrinter and writes the choice back into it only on
 * OK. The constructor fills the printer list, seeds the orientation from the printer's page layout
 * and fills the paper list from the chosen printer's sizes. It refills the paper list whenever the
 * printer choice changes, keeping the size that was chosen. m_sizes mirrors the paper combo entry
 * for entry, so chosenPaper() turns a combo index back into a QPageSize. installedPrinters()
 * orders the names for the combo, and openPrinterSetup() opens the dialog without waiting for it.
 */
#include "ui/printer_setup.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qly {

namespace {

// Offered when the printer tells no sizes of its own (or there is no printer): the common ones.
const QList<QPageSize::PageSizeId> commonPaper = {
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid, QPageSize::A3,
    QPageSize::A4,     QPageSize::A5,    QPageSize::B5,        QPageSize::Comm10E, QPageSize::DLE,
};

// An empty name (the disabled combo when no printer is installed) or a printer that reports no
// sizes falls back to commonPaper, so the result is never empty; fillPaper relies on that when it
// reads m_sizes.at(selected).
QList<QPageSize> paperOf(const QString& printerName)
{
    QList<QPageSize> sizes;
    if (!printerName.isEmpty())
        sizes = QPrinterInfo::printerInfo(printerName).supportedPageSizes();
    if (sizes.isEmpty()) {
        for (QPageSize::PageSizeId id : commonPaper)
            sizes.append(QPageSize(id));
    }
    return sizes;
}

class PrinterSetupDialog final : public QDialog
{
public:
    PrinterSetupDialog(QPrinter& printer, QWidget* parent, const QStringList& printers)
        : QDialog(parent), m_printer(&printer)
    {
        setObjectName(QStringLiteral("?PRINTERSETUPDIALOG"));
        setWindowTitle(QStringLiteral("Printer Setup"));
        setAttribute(Qt::WA_DeleteOnClose);
        // Without a parent there is no window to be modal to, so the whole application is blocked
        // instead.
        setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

        auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
        m_name = new QComboBox(printerBox);
        m_name->setObjectName(QStringLiteral("?PRINTER"));
        if (printers.isEmpty()) {
            m_name->addItem(QStringLiteral("No printer installed"));
            m_name->setEnabled(false);
        } else {
            m_name->addItems(printers);
            // A current printer name that is not in printers gives -1 and selects the first entry,
            // which is the default printer when the list comes from installedPrinters().
            const qsizetype current = printers.indexOf(printer.printerName());
            m_name->setCurrentIndex(current < 0 ? 0 : int(current));
        }
        auto* printerForm = new QFormLayout(printerBox);
        printerForm->addRow(QStringLiteral("&Name:"), m_name);

        auto* paperBox = new QGroupBox(QStringLiteral("Paper"), this);
        m_paper = new QComboBox(paperBox);
        m_paper->setObjectName(QStringLiteral("?PAPER"));
        auto* paperForm = new QFormLayout(paperBox);
        paperForm->addRow(QStringLiteral("Si&ze:"), m_paper);

        auto* orientationBox = new QGroupBox(QStringLiteral("Orientation"), this);
        m_portrait = new QRadioButton(QStringLiteral("P&ortrait"), orientationBox);
        m_portrait->setObjectName(QStringLiteral("?PORTRAIT"));
        m_landscape = new QRadioButton(QStringLiteral("&Landscape"), orientationBox);
        m_landscape->setObjectName(QStringLiteral("?LANDSCAPE"));
        // Only a Landscape layout checks the landscape button; any other orientation starts on
        // Portrait.
        const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        (landscape ? m_landscape : m_portrait)->setChecked(true);
        auto* orientationRow = new QVBoxLayout(orientationBox);
        orientationRow->addWidget(m_portrait);
        orientationRow->addWidget(m_landscape);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("?OK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("?CANCEL"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* paperAndOrientation = new QHBoxLayout;
        paperAndOrientation->addWidget(paperBox, 1);
        paperAndOrientation->addWidget(orientationBox);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(printerBox);
        layout->addLayout(paperAndOrientation);
        layout->addWidget(buttons);

        // The first fill keeps the printer's own page size; later printer changes keep whichever
        // size the paper combo shows at that moment.
        fillPaper(printer.pageLayout().pageSize());
        connect(m_name, &QComboBox::currentIndexChanged, this,
                [this] { fillPaper(chosenPaper()); });
    }

    void accept() override
    {
        // The printer first: choosing one gives the printer its own paper defaults.
        const QString name = chosenPrinter();
        // An empty name (no printer installed) or the same name leaves the printer's name
        // untouched.
        if (!name.isEmpty() && name != m_printer->printerName())
            m_printer->setPrinterName(name);
        m_printer->setPageSize(chosenPaper());
        m_printer->setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
        QDialog::accept();
    }

private:
    QString chosenPrinter() const
    {
        // The disabled combo reads "No printer installed", which is no printer's name, so an empty
        // string stands for none.
        return m_name->isEnabled() ? m_name->currentText() : QString();
    }

    QPageSize chosenPaper() const
    {
        const int index = m_paper->currentIndex();
        // An index out of range (-1 while the combo is empty) gives an invalid QPageSize, which
        // fillPaper treats as nothing to keep.
        return index >= 0 && index < int(m_sizes.size()) ? m_sizes.at(index) : QPageSize();
    }

    // The sizes the chosen printer takes, with keep selected (else the first).
    void fillPaper(const QPageSize& keep)
    {
        m_sizes = paperOf(chosenPrinter());
        m_paper->clear();
        int selected = 0;
        for (int i = 0; i < int(m_sizes.size()); ++i) {
            m_paper->addItem(m_sizes.at(i).name());
            if (keep.isValid() && m_sizes.at(i).isEquivalentTo(keep))
                selected = i;
        }
        // selected stays 0 when nothing matched, so entry 0 is tested again to tell a match there
        // from no match. With keep A4 and sizes Letter, Legal: selected stays 0, Letter is not A4,
        // A4 is appended as entry 2 and selected.
        if (keep.isValid() && !m_sizes.at(selected).isEquivalentTo(keep)) {
            // A size of the printer's own that the list lacks stays on offer.
            m_sizes.append(keep);
            m_paper->addItem(keep.name());
            selected = int(m_sizes.size()) - 1;
        }
        m_paper->setCurrentIndex(selected);
    }

    QPrinter* m_printer; // the program's, which outlives every window
    QComboBox* m_name;
    QComboBox* m_paper;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QList<QPageSize> m_sizes;
};

} // namespace

QStringList installedPrinters()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString byDefault = QPrinterInfo::defaultPrinterName();
    // removeAll returns how many entries matched, so only a default that is actually listed moves
    // to the front: [A, B, C] with default B gives [B, A, C]; an empty or unlisted default adds
    // nothing.
    if (names.removeAll(byDefault) > 0)
        names.prepend(byDefault);
    return names;
}

QDialog* openPrinterSetup(QPrinter& printer, QWidget* parent, const QStringList& printers)
{
    // open() returns at once, and the dialog deletes itself on close, so the returned pointer is
    // good only until then.
    auto* dialog = new PrinterSetupDialog(printer, parent, printers);
    dialog->open();
    return dialog;
}

} // namespace qly
