#pragma once
// The window of the first build of the search index, before the main window opens: titled
// "Progress..." like a report's, with the thermometer from 0 to 100, a line saying in plain
// words what is being prepared, the percentage as "N% Complete" and Cancel. Cancel, Esc and the
// title bar's close ask the build to stop: the window then says "Stopping..." and stays until
// the build has been rolled back; whoever runs the build closes it when the build has ended.
// It keeps no placement: it always opens centred.

#include "ui/procedure_window.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qly {

class SearchIndexWindow final : public ProcedureWindow
{
    Q_OBJECT

public:
    // icon: the window's icon (the program's).
    SearchIndexWindow(const WindowServices& services, Thread& thread, const QIcon& icon);

    void setMessage(const QString& message);
    void setPercent(int percent);
    bool stopping() const { return m_stopping; }

    void reject() override; // asks for the stop; the window stays

    static inline const QString kProcedure = QStringLiteral("SearchIndex");

Q_SIGNALS:
    // The user asked the build to stop (once).
    void stopAsked();
    // The build has ended, stopped or not; sent to the window's thread by the build.
    void buildEnded();

private:
    QProgressBar* m_thermometer;
    QLabel* m_message;
    QLabel* m_percentText;
    QPushButton* m_cancel;
    bool m_stopping = false;
};

} // namespace qly
