#pragma once
// "Progress...": the window of long work the user watches, with a thermometer from 0 to 100, a
// message line, the percentage as "N% Complete" and Cancel. It shows what the work tells it and
// does no work itself.
//
// A report run shows one while it reads (report/report_procedure.cpp): there Cancel closes the
// window with the cancelled response and the run stops at its next step. The first build of the
// search index shows one before the main window opens (app/search_index_start.cpp): there the work
// runs on a thread of its own and cannot stop at once, so Cancel, Esc and the title bar's close
// only ask it to stop; the window says "Stopping..." and stays until whoever runs the work
// closes it.
//
//   ProgressWindow::Setup setup;
//   setup.procedure = report; setup.cancelToolTip = QStringLiteral("Stop the report; ...");
//   OwnedWindow<ProgressWindow> window(new ProgressWindow(services, thread, setup, icon, caller));
//   window->startCentred();
//   ... window->setPercent(done * 100 / all);

#include "ui/procedure_window.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qly {

class ProgressWindow final : public ProcedureWindow
{
    Q_OBJECT

public:
    enum class Cancel
    {
        Closes,     // the window closes with the cancelled response
        AsksToStop, // stopAsked() once, and the window stays, saying "Stopping..."
    };

    struct Setup
    {
        QString procedure;     // its placement is kept under this name, as any window's
        int width = 142;       // of the window's area, in dialog units
        QString cancelToolTip; // what Cancel does, in the user's words
        Cancel cancel = Cancel::Closes;
    };

    // icon: the window's icon (the program's); none takes the application's.
    ProgressWindow(const WindowServices& services, Thread& thread, const Setup& setup,
                   const QIcon& icon, QWidget* caller);

    // The message line (empty until set); left as it is once the user asked to stop.
    void setMessage(const QString& message);
    // The thermometer and "N% Complete" (no percentage until the first call).
    void setPercent(int percent);
    bool stopping() const { return m_stopping; }

    void reject() override;

Q_SIGNALS:
    // The user asked the work to stop (once), with Cancel::AsksToStop.
    void stopAsked();
    // The work has ended, stopped or not; sent by whoever runs it, for its own awaiting.
    void workEnded();

private:
    Cancel m_cancelMode;
    QProgressBar* m_thermometer;
    QLabel* m_message;
    QLabel* m_percentText;
    QPushButton* m_cancel;
    bool m_stopping = false;
};

} // namespace qly
