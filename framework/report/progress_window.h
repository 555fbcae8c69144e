#pragma once
// The progress window of a report run, "Progress...": a bar from 0 to 100, a message line the
// program leaves empty, the percentage as "N% Complete" and Cancel, which closes the window
// with the cancelled response. It opens centred on the screen unless the settings section of its
// report says where it was last.

#include "ui/procedure_window.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qly::report {

class ProgressWindow final : public ProcedureWindow
{
    Q_OBJECT

public:
    // icon: the window's icon when it has none of its own (the program's).
    ProgressWindow(const WindowServices& services, Thread& thread, const QString& report,
                   const QIcon& icon, QWidget* caller);

    void setPercent(int percent);

    QTimer* timer() const { return m_timer; }

    static constexpr int kTimerMilliseconds = 10; // a hundredth of a second

private:
    QProgressBar* m_thermometer;
    QLabel* m_userString;
    QLabel* m_percentText;
    QPushButton* m_cancel;
    QTimer* m_timer;
};

} // namespace qly::report
