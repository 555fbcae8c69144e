/*
 * Builds a fixed-size window whose area is setup.width by kHeight dialog units, holding a
 * thermometer, a centred message, a centred percentage and a default Cancel button. The window
 * only shows what the work reports through setMessage() and setPercent(). Cancel takes one of two
 * paths, chosen by the cancel mode. With Closes, the button ends the window as cancelled. With
 * AsksToStop, the button, Esc and the title bar's close all go through reject(), which sets the
 * stopping flag once, freezes the message and emits stopAsked.
 */
#include "ui/progress_window.h"

#include "ui/dialog_units.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace qly {

namespace {

// Cancel's row ends at 41 + 14 = 55, so this leaves a small margin under it.
constexpr int kHeight = 59;
constexpr int kCancelWidth = 50;

ControlRow thermometerRow(int width)
{
    // The bar is inset 8 units on each side: the default width of 142 gives a bar 126 wide.
    return {{8, 6, width - 16, 12}, {.name = QStringLiteral("?PROGRESS:THERMOMETER")}};
}

ControlRow messageRow(int width)
{
    return {{0, 21, width, 9}, {.name = QStringLiteral("?PROGRESS:USERSTRING")}};
}

ControlRow percentRow(int width)
{
    return {{0, 30, width, 9}, {.name = QStringLiteral("?PROGRESS:PCTTEXT")}};
}

ControlRow cancelRow(int width, const QString& toolTip)
{
    // Centred: with width 142, Cancel starts at (142 - 50) / 2 = 46.
    return {{(width - kCancelWidth) / 2, 41, kCancelWidth, 14},
            {.name = QStringLiteral("?PROGRESS:CANCEL"),
             .text = QStringLiteral("Cancel"),
             .toolTip = toolTip}};
}

} // namespace

ProgressWindow::ProgressWindow(const WindowServices& services, Thread& thread, const Setup& setup,
                               const QIcon& icon, QWidget* caller)
    : ProcedureWindow(services, thread, setup.procedure, Request::None, caller,
                      QSize(setup.width, kHeight), Sizing::Fixed),
      m_cancelMode(setup.cancel)
{
    setWindowTitle(QStringLiteral("Progress..."));
    setFont(windowFont());
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    statusLine()->hide();

    m_thermometer = addControl<QProgressBar>(thermometerRow(setup.width));
    m_thermometer->setRange(0, 100);
    m_thermometer->setValue(0);
    m_thermometer->setTextVisible(false);
    m_message = addControl<QLabel>(messageRow(setup.width));
    m_message->setAlignment(Qt::AlignCenter);
    m_percentText = addControl<QLabel>(percentRow(setup.width));
    m_percentText->setAlignment(Qt::AlignCenter);
    m_cancel = addControl<QPushButton>(cancelRow(setup.width, setup.cancelToolTip));
    // Enter presses Cancel, as the window has no other button.
    m_cancel->setDefault(true);
    if (m_cancelMode == Cancel::Closes)
        closeWith(m_cancel, Response::Cancelled);
    else
        connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
}

void ProgressWindow::setMessage(const QString& message)
{
    if (!m_stopping)
        m_message->setText(message);
}

void ProgressWindow::setPercent(int percent)
{
    // QProgressBar ignores a value outside 0..100, while the text still shows it: 120 leaves the
    // bar as it was but reads "120% Complete".
    m_thermometer->setValue(percent);
    m_percentText->setText(QStringLiteral("%1% Complete").arg(percent));
}

void ProgressWindow::reject()
{
    if (m_cancelMode == Cancel::Closes) {
        ProcedureWindow::reject();
        return;
    }
    // A second Esc or close after asking does nothing. The window stays until whoever runs the
    // work finishes it, so stopAsked is sent at most once.
    if (m_stopping)
        return;
    m_stopping = true;
    m_message->setText(QStringLiteral("Stopping..."));
    m_cancel->setEnabled(false);
    Q_EMIT stopAsked();
}

} // namespace qly
