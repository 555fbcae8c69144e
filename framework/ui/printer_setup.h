#pragma once
// The printer-setup dialog of the main window's "&Printer Setup": which printer the reports print
// on, on what paper, and which way up. The program keeps one QPrinter for every report; OK puts
// the choice into it, Cancel leaves it as it was. Nothing is printed here.
//
// The dialog is window-modal to the window that opens it, opened with open() (never exec()),
// and deletes itself when closed; nothing waits for it. Its controls are named for tests:
// "?PRINTER" (the printers installed; disabled, reading "No printer installed", when there are
// none), "?PAPER", "?PORTRAIT", "?LANDSCAPE".

#include <QPageSize>
#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

namespace qly {

// The printers the desktop offers, the default one first.
QStringList installedPrinters();

// Opens the dialog over parent for printer and returns it. printers: what "?PRINTER" offers.
QDialog* openPrinterSetup(QPrinter& printer, QWidget* parent,
                          const QStringList& printers = installedPrinters());

} // namespace qly
