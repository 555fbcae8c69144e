/*
 * Provides the base dialog of procedure windows: a body whose controls a Resizer places by design
 * rectangles, a status line showing the focused control's status text, help from F1 or Help
 * buttons for the last focused control, and a tab chain in the setup's row order. A window moves
 * from Created to Running to Ended: start() opens a ProcedureScope on the thread and restores the
 * saved placement, and end(), reached from done() or the destructor, saves the placement once and
 * closes the scope. finish() records the response before closing. Every constructed window joins a
 * static list that runningWindows() filters, and runWindow() awaits the finished signal to yield
 * the response.
 */
#include "ui/procedure_window.h"

#include "core/procedure.h"
#include "core/thread.h"
#include "settings/settings_file.h"
#include "ui/help_window.h"
#include "ui/resizer.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qly {

namespace {

// Constructed on first use; the constructor appends each window and the destructor removes it.
QList<ProcedureWindow*>& everyWindow()
{
    static QList<ProcedureWindow*> windows;
    return windows;
}

// Used whenever the services give no screen source; made once and shared by every window.
const ScreenSource& systemScreens()
{
    static const SystemScreens screens;
    return screens;
}

} // namespace

ProcedureWindow::ProcedureWindow(const WindowServices& services, Thread& thread, QString procedure,
                                 Request request, QWidget* caller, QSize design, Sizing sizing)
    : QDialog(caller ? caller->window() : nullptr), m_services(services), m_thread(&thread),
      m_procedure(std::move(procedure)), m_request(request), m_sizing(sizing),
      m_body(new QWidget(this)), m_resizer(new Resizer(design, m_body)),
      m_statusLine(new QStatusBar(this))
{
    everyWindow().append(this);
    setObjectName(m_procedure);
    m_statusLine->setSizeGripEnabled(sizing == Sizing::Resizable);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_statusLine);
    if (sizing == Sizing::Fixed)
        layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &ProcedureWindow::showHelp);
    // Kept so the destructor can cut this connection before the controls go.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { onFocusChanged(now); });
}

ProcedureWindow::~ProcedureWindow()
{
    // The focus moves while the controls are destroyed, when this is no longer a ProcedureWindow.
    disconnect(m_focusWatch);
    // end() acts only while Running, so a window deleted before start() or after done() saves
    // nothing here.
    end(); // deleted while open: its caller went away
    everyWindow().removeAll(this);
}

void ProcedureWindow::addToBody(QWidget* control, QRect design)
{
    m_resizer->addControl(control, design);
}

void ProcedureWindow::closeWith(QAbstractButton* button, Response response)
{
    connect(button, &QAbstractButton::clicked, this, [this, response] { finish(response); });
}

void ProcedureWindow::helpFrom(QAbstractButton* button)
{
    m_helpButtons.append(button);
    connect(button, &QAbstractButton::clicked, this, &ProcedureWindow::showHelp);
}

void ProcedureWindow::setHelpKeyword(const QString& keyword)
{
    qly::setHelpKeyword(this, keyword);
}

QString ProcedureWindow::helpKeywordInForce() const
{
    // The last control focused here: a Help button clicked takes the focus, not the topic.
    return helpKeywordOf(m_lastFocus ? m_lastFocus.data() : this);
}

void ProcedureWindow::showHelp()
{
    if (m_services.help)
        m_services.help->show(helpKeywordInForce());
}

void ProcedureWindow::onFocusChanged(QWidget* now)
{
    // Focus changes in other windows, including boxes opened over this one, leave the status line
    // and help topic as they are; the help buttons are skipped so the topic stays with the control
    // focused before them.
    if (!now || now->window() != this)
        return;
    for (const QAbstractButton* button : m_helpButtons) {
        if (button == now)
            return;
    }
    m_lastFocus = now;
    const QString text = statusTextOf(now);
    if (text.isEmpty())
        m_statusLine->clearMessage();
    else
        m_statusLine->showMessage(text);
}

void ProcedureWindow::startCentred()
{
    ensurePolished();
    // The layout is activated and the size adjusted before measuring, so the centring uses the
    // window's final size; restorePlacement() may still move it when a position was saved.
    layout()->activate();
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    start();
}

void ProcedureWindow::start()
{
    // Only a Created window starts: a second call, or one after end(), changes nothing.
    if (m_state != State::Created)
        return;
    m_state = State::Running;
    m_procedureName = std::make_unique<ProcedureScope>(*m_thread, m_procedure);
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::NonModal);
    restorePlacement();
}

void ProcedureWindow::restorePlacement()
{
    ensurePolished();
    layout()->activate();
    const ScreenSource& screens = m_services.screens ? *m_services.screens : systemScreens();
    const PlacementRules rules{m_sizing, sizeHint(), screens.availableGeometries()};
    // Without settings the window takes the rules' default size at Qt's own position, not
    // maximized.
    const WindowPlacement placement = m_services.settings
                                          ? readPlacement(*m_services.settings, m_procedure, rules)
                                          : WindowPlacement{false, std::nullopt, rules.defaultSize};
    // A fixed window keeps the size its layout gives; only a resizable one takes the saved size.
    if (m_sizing == Sizing::Resizable)
        resize(placement.size);
    if (placement.position)
        move(*placement.position);
    if (placement.maximized)
        showMaximized();
    else
        show();
}

void ProcedureWindow::finish(Response response)
{
    m_response = response;
    // Only Completed accepts; every other response rejects.
    done(response == Response::Completed ? QDialog::Accepted : QDialog::Rejected);
}

void ProcedureWindow::accept()
{
    finish(Response::Completed);
}

void ProcedureWindow::reject()
{
    finish(Response::Cancelled);
}

void ProcedureWindow::done(int result)
{
    // end() runs before QDialog::done hides the window, so the saved position, size and maximized
    // state are those of the window as it stood.
    end();
    QDialog::done(result);
}

void ProcedureWindow::end()
{
    if (m_state != State::Running)
        return;
    m_state = State::Ended;
    if (m_services.settings) {
        // On disk at once: a fatal message later ends the program without closing the file.
        const WriteThrough now(*m_services.settings);
        writePlacement(*m_services.settings, m_procedure, m_sizing, {isMaximized(), pos(), size()});
    }
    m_procedureName.reset();
}

void ProcedureWindow::setTabChain(const std::vector<const ControlRow*>& rows)
{
    m_tabChain.clear();
    QWidget* before = nullptr;
    for (const ControlRow* row : rows) {
        // A row whose named control is not in the body is skipped and the chain joins its
        // neighbours.
        auto* control = m_body->findChild<QWidget*>(row->text.name);
        if (!control)
            continue;
        // Qt's own chain in the same order, for whatever else walks it.
        if (before)
            QWidget::setTabOrder(before, control);
        before = control;
        m_tabChain.append(control);
    }
}

namespace {

bool takesTabFocus(const QWidget* control)
{
    const QWidget* taking = control;
    // Focus proxies are followed to the widget that actually takes the focus, while visibility and
    // enabled state are checked on the chain's own control.
    while (taking->focusProxy())
        taking = taking->focusProxy();
    return control->isVisible() && control->isEnabled() &&
           (taking->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

bool ProcedureWindow::focusNextPrevChild(bool next)
{
    // Where the focus stands: a control of the chain, or a part of one (the rows of a list).
    const QWidget* focused = QApplication::focusWidget();
    qsizetype at = -1;
    // The first chain control that is or contains the focused widget gives the position; focus
    // outside the chain falls back to Qt's own order.
    for (qsizetype i = 0; focused && i < m_tabChain.size() && at < 0; ++i) {
        const QWidget* control = m_tabChain[i];
        if (control && (control == focused || control->isAncestorOf(focused)))
            at = i;
    }
    if (at < 0)
        return QDialog::focusNextPrevChild(next);
    const qsizetype count = m_tabChain.size();
    for (qsizetype step = 1; step < count; ++step) {
        // The index wraps both ways and never returns to at: with 4 controls at 3, forward tries
        // 0, 1, 2; backward from 0 tries 3, 2, 1 through count - step.
        QWidget* control = m_tabChain[(at + (next ? step : count - step)) % count];
        if (control && takesTabFocus(control)) {
            control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true; // the only control that takes the focus keeps it
}

void ProcedureWindow::keyPressEvent(QKeyEvent* event)
{
    // QDialog would press the first default button among all its children, and a box opened
    // over the window is one of them: the Enter that set off the box would answer it at once.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is stripped so keypad Enter counts as plain Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier)
        return QDialog::keyPressEvent(event);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // The first visible default button of this window takes Enter even when disabled, so a
        // disabled default swallows the key rather than passing it to another button.
        if (button->window() == this && button->isDefault() && button->isVisible()) {
            if (button->isEnabled())
                button->click();
            return;
        }
    }
}

QList<ProcedureWindow*> ProcedureWindow::runningWindows()
{
    QList<ProcedureWindow*> running;
    for (ProcedureWindow* window : everyWindow()) {
        // Windows not yet started or already ended are left out.
        if (window->isRunning())
            running.append(window);
    }
    return running;
}

QCoro::Task<Response> runWindow(QPointer<ProcedureWindow> window)
{
    if (!window)
        co_return Response::Cancelled;
    window->start();
    if (window->isRunning()) {
        // A window deleted while waiting, or a wait that reports no close, resolves Cancelled; a
        // window not running after start() yields its recorded response at once.
        const bool closed = co_await awaitSignal(window.data(), &QDialog::finished);
        if (!closed || !window)
            co_return Response::Cancelled;
    }
    co_return window->response();
}

} // namespace qly
