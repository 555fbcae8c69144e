// The printer-setup dialog over a window, as a user meets it, and the one QPrinter it sets.

#include "ui/printer_setup.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace qly;

// Tests the printer-setup dialog that openPrinterSetup opens over a window, acting the way a user
// does: key presses and mouse clicks sent through the window. The first test checks how the dialog
// is placed and built: its parent, window modality, delete-on-close, the three settings and the OK
// and Cancel buttons. It also checks that Escape leaves the QPrinter unchanged. The data-driven
// test picks A5 landscape and then clicks OK or Cancel: OK must write the choice into the
// QPrinter, while Cancel must leave A4 portrait. Controls are found by their object names. Each
// test waits for the dialog's QPointer to go null, which its delete-on-close allows.
class PrinterSetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOverItsWindowWithoutPrinting();
    void okPutsTheChoiceIntoThePrinter_data();
    void okPutsTheChoiceIntoThePrinter();
};

namespace {

// Shows and activates a window, and reports whether it became active within QTest's timeout.
bool showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Clicks the middle of widget through its window, as the mouse would.
void clickAsUser(QWidget* widget)
{
    // The click is sent to the window's QWindow at the mapped point, so Qt delivers it the way it
    // delivers a real mouse click, not straight to the widget.
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::KeyboardModifiers(),
                      widget->mapTo(window, widget->rect().center()));
}

// Finds a dialog child by object name and type. It returns nullptr when there is none.
template <class Control> Control* control(QDialog* dialog, const char* name)
{
    return dialog->findChild<Control*>(QLatin1String(name));
}

// Looks up the paper by the name QPageSize gives it. It returns false when the combo does not list
// that size, so the caller fails instead of setting index -1.
bool choosePaper(QDialog* dialog, QPageSize::PageSizeId id)
{
    QComboBox* paper = control<QComboBox>(dialog, "?PAPER");
    const int index = paper->findText(QPageSize(id).name());
    if (index < 0)
        return false;
    paper->setCurrentIndex(index);
    return true;
}

} // namespace

void PrinterSetupTest::opensOverItsWindowWithoutPrinting()
{
    QWidget window;
    QVERIFY(showActive(&window));
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QPointer<QDialog> dialog = openPrinterSetup(printer, &window, {});
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Printer Setup"));
    QCOMPARE(dialog->objectName(), QStringLiteral("?PRINTERSETUPDIALOG"));
    QCOMPARE(dialog->parentWidget(), &window);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    // Delete-on-close is what turns the QPointer null after Escape, OK or Cancel, which the tests
    // wait for.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // The three things it sets, and no button that would print.
    QComboBox* printers = control<QComboBox>(dialog, "?PRINTER");
    QVERIFY(printers && !printers->isEnabled());
    QCOMPARE(printers->currentText(), QStringLiteral("No printer installed"));
    QCOMPARE(control<QComboBox>(dialog, "?PAPER")->currentText(),
             QPageSize(QPageSize::Letter).name());
    QVERIFY(control<QRadioButton>(dialog, "?PORTRAIT")->isChecked());
    QStringList captions;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        captions << button->text().remove(u'&');
    captions.sort();
    QCOMPARE(captions, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));

    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
    // Escape closes the dialog without changing the printer: it keeps Letter.
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
}

void PrinterSetupTest::okPutsTheChoiceIntoThePrinter_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK: A5 landscape is what the reports get") << true;
    QTest::newRow("Cancel: the printer stays as it was") << false;
}

void PrinterSetupTest::okPutsTheChoiceIntoThePrinter()
{
    QFETCH(bool, ok);
    QWidget window;
    QVERIFY(showActive(&window));
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPointer<QDialog> dialog = openPrinterSetup(printer, &window, {});
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(choosePaper(dialog, QPageSize::A5));
    // Clicked through the window rather than set with setChecked, so the radio button's own click
    // handling runs.
    clickAsUser(control<QRadioButton>(dialog, "?LANDSCAPE"));
    QVERIFY(control<QRadioButton>(dialog, "?LANDSCAPE")->isChecked());
    clickAsUser(control<QPushButton>(dialog, ok ? "?OK" : "?CANCEL"));
    QTRY_VERIFY(!dialog);
    QCOMPARE(printer.pageLayout().pageSize().id(), ok ? QPageSize::A5 : QPageSize::A4);
    QCOMPARE(printer.pageLayout().orientation(),
             ok ? QPageLayout::Landscape : QPageLayout::Portrait);
}

QTEST_MAIN(PrinterSetupTest)
#include "tst_printer_setup.moc"
