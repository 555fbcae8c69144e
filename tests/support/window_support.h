#pragma once
// What the window tests share: finding running windows and their controls, closing everything
// at the end of a test, and a desktop that records what it was asked to open.

#include "core/procedure.h"
#include "ui/procedure_window.h"
#include "ui/shutdown.h"
#include "windows/edit/open_document.h"

#include <memory>
#include <QApplication>
#include <QList>
#include <QTest>
#include <QUrl>

namespace qly::test {

// The running windows of procedure, oldest first.
inline QList<ProcedureWindow*> windowsOf(const QString& procedure)
{
    QList<ProcedureWindow*> found;
    for (ProcedureWindow* window : ProcedureWindow::runningWindows()) {
        if (window->procedure() == procedure)
            found.append(window);
    }
    return found;
}

// The first window of procedure once it has come up and is shown, made the active window;
// null when none comes within timeout.
inline ProcedureWindow* shownWindowOf(const QString& procedure, int timeout = 5000)
{
    if (!QTest::qWaitFor([&procedure] { return !windowsOf(procedure).isEmpty(); }, timeout))
        return nullptr;
    ProcedureWindow* window = windowsOf(procedure).front();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    window->activateWindow();
    return window;
}

template <class Control> Control* control(QWidget* window, const QString& name)
{
    return window->findChild<Control*>(name);
}

template <class Control> Control* control(QWidget* window, const char* name)
{
    return window->findChild<Control*>(QLatin1String(name));
}

// The control of window that has the focus, by its name: the focused widget or the nearest of
// its parents that is named as a control ("?BROWSE:1" for the rows inside the list); empty when
// the focus is elsewhere.
inline QString focusedControl(QWidget* window)
{
    for (QWidget* at = QApplication::focusWidget(); at && at != window; at = at->parentWidget()) {
        if (at->objectName().startsWith(u'?'))
            return at->objectName();
    }
    return QString();
}

// Presses Tab (or Shift+Tab) presses times where the focus is in window, and names the controls
// the focus stood on: where it started, then after each press.
inline QStringList walkFocus(QWidget* window, Qt::KeyboardModifiers modifiers, int presses)
{
    QStringList visited{focusedControl(window)};
    for (int press = 0; press < presses; ++press) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, Qt::Key_Tab, modifiers);
        visited << focusedControl(window);
    }
    return visited;
}

inline QCoro::Task<> closeEverything(std::shared_ptr<bool> finished)
{
    co_await closeEveryProcedure();
    *finished = true;
}

// Closes every window still open, the test's own procedures' and the detached ones', and waits
// until every detached procedure has ended.
inline bool closeEveryWindow()
{
    for (ProcedureWindow* window : ProcedureWindow::runningWindows())
        window->finish(Response::Cancelled);
    auto finished = std::make_shared<bool>(false);
    closeEverything(finished);
    return QTest::qWaitFor([&finished] { return *finished; });
}

class RecordingOpener final : public DocumentOpener
{
public:
    void openUrl(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

} // namespace qly::test
