/*
 * Shows a fixed-size progress window, 210 units wide, with a thermometer, a message line, a
 * percent line and a Cancel button, all placed from ControlRow constants. Cancel does not close
 * the window: reject puts it into a stopping state, shows "Stopping...", disables the button and
 * emits stopAsked. From then on setMessage is ignored, while setPercent still updates.
 */
#include "app/search_index_window.h"

#include "ui/dialog_units.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace qly {

namespace {

// As a report's progress window, wide enough for the longest line.
constexpr int kWidth = 210;
// There is an 8-unit margin on each side, so the bar is 210 - 16 = 194 units wide.
const ControlRow kThermometer{{8, 6, kWidth - 16, 12},
                              {.name = QStringLiteral("?PROGRESS:THERMOMETER")}};
const ControlRow kMessage{{0, 21, kWidth, 9}, {.name = QStringLiteral("?PROGRESS:USERSTRING")}};
const ControlRow kPercentText{{0, 30, kWidth, 9}, {.name = QStringLiteral("?PROGRESS:PCTTEXT")}};
// (210 - 50) / 2 = 80 centres the 50-unit button.
const ControlRow kCancel{
    {(kWidth - 50) / 2, 41, 50, 14},
    {.name = QStringLiteral("?PROGRESS:CANCEL"),
     .text = QStringLiteral("Cancel"),
     .toolTip = QStringLiteral("Stop preparing; the notes open now, and searching them takes "
                               "longer until the next start")}};

} // namespace

SearchIndexWindow::SearchIndexWindow(const WindowServices& services, Thread& thread,
                                     const QIcon& icon)
    : ProcedureWindow(services, thread, kProcedure, Request::None, nullptr, QSize(kWidth, 59),
                      Sizing::Fixed)
{
    setWindowTitle(QStringLiteral("Progress..."));
    setFont(windowFont());
    // A null icon falls back to the application's icon.
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    statusLine()->hide();

    m_thermometer = addControl<QProgressBar>(kThermometer);
    m_thermometer->setRange(0, 100);
    m_thermometer->setValue(0);
    m_thermometer->setTextVisible(false);
    m_message = addControl<QLabel>(kMessage);
    m_message->setAlignment(Qt::AlignCenter);
    m_percentText = addControl<QLabel>(kPercentText);
    m_percentText->setAlignment(Qt::AlignCenter);
    m_cancel = addControl<QPushButton>(kCancel);
    // As the default button, Cancel is pressed by Enter, which also leads to reject.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &SearchIndexWindow::reject);
    setPercent(0);
}

void SearchIndexWindow::setMessage(const QString& message)
{
    // Once a stop is asked, later messages cannot overwrite "Stopping...".
    if (!m_stopping)
        m_message->setText(message);
}

void SearchIndexWindow::setPercent(int percent)
{
    m_thermometer->setValue(percent);
    m_percentText->setText(QStringLiteral("%1% Complete").arg(percent));
}

void SearchIndexWindow::reject()
{
    // Repeated cancels emit stopAsked only once.
    if (m_stopping)
        return;
    m_stopping = true;
    m_message->setText(QStringLiteral("Stopping..."));
    m_cancel->setEnabled(false);
    Q_EMIT stopAsked();
}

} // namespace qly
