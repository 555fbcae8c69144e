/*
 * Builds the fixed-size "Progress..." dialog of a report run from four control rows: a bar from 0
 * to 100, an empty message line, a percentage line and a default Cancel button that closes the
 * window as cancelled. setPercent keeps the bar and the percentage text in step. The window's
 * timer gets its interval here, but whoever drives the run starts it.
 */
#include "report/progress_window.h"

#include "ui/dialog_units.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace qly::report {

namespace {

const ControlRow kThermometer{{8, 6, 126, 12}, {.name = QStringLiteral("?PROGRESS:THERMOMETER")}};
const ControlRow kUserString{{0, 21, 142, 9}, {.name = QStringLiteral("?PROGRESS:USERSTRING")}};
const ControlRow kPercentText{{0, 30, 142, 9}, {.name = QStringLiteral("?PROGRESS:PCTTEXT")}};
const ControlRow kCancel{{46, 41, 50, 14},
                         {.name = QStringLiteral("?PROGRESS:CANCEL"),
                          .text = QStringLiteral("Cancel"),
                          .toolTip = QStringLiteral("Stop the report; nothing is printed")}};

} // namespace

ProgressWindow::ProgressWindow(const WindowServices& services, Thread& thread,
                               const QString& report, const QIcon& icon, QWidget* caller)
    : ProcedureWindow(services, thread, report, Request::None, caller, QSize(142, 59),
                      Sizing::Fixed),
      m_timer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Progress..."));
    setFont(windowFont());
    // A null icon falls back to the application's own icon.
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    statusLine()->hide();

    m_thermometer = addControl<QProgressBar>(kThermometer);
    m_thermometer->setRange(0, 100);
    m_thermometer->setValue(0);
    m_thermometer->setTextVisible(false);
    m_userString = addControl<QLabel>(kUserString);
    m_userString->setAlignment(Qt::AlignCenter);
    m_userString->clear();
    m_percentText = addControl<QLabel>(kPercentText);
    m_percentText->setAlignment(Qt::AlignCenter);
    m_cancel = addControl<QPushButton>(kCancel);
    // As the default button, Cancel is what Enter presses.
    m_cancel->setDefault(true);
    closeWith(m_cancel, Response::Cancelled);

    m_timer->setInterval(kTimerMilliseconds);
}

void ProgressWindow::setPercent(int percent)
{
    m_thermometer->setValue(percent);
    // For 42 the bar sits at 42 and the text reads "42% Complete".
    m_percentText->setText(QStringLiteral("%1% Complete").arg(percent));
}

} // namespace qly::report
