#pragma once
// The window of a window procedure. A procedure is a coroutine that makes its window, runs it
// and reads what was entered when it closes:
//
//   QCoro::Task<Response> updateNote(WindowServices services, Thread& thread,
//                                    QPointer<QWidget> caller)
//   {
//       OwnedWindow<NoteWindow> window(new NoteWindow(services, thread, Request::Change, caller));
//       const Response response = co_await runWindow(window.get());
//       ...                                      // the window is still there to be read
//       co_return response;
//   }                                            // and is deleted here
//
// The window is a QDialog: that gives window modality to its caller (the caller takes no input
// while other windows stay usable), Esc and the title bar's close as a cancel, and Enter for
// the default button, with no event loop of its own. It is never exec()'d and never deletes
// itself: the procedure's frame owns it. While open it has the procedure's name on its Thread's
// procedure stack, and it keeps its placement in the settings section named after the procedure.
//
// The window's own area (body()) is laid out in dialog units by a Resizer; a status line below
// it shows the status text of the focused control. F1, or a button given to helpFrom(), opens
// help at the focused control's keyword, else the window's.

#include "core/request.h"
#include "settings/window_placement.h"
#include "ui/controls.h"

#include <memory>
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <vector>

class QAbstractButton;
class QStatusBar;

namespace qly {

class HelpBook;
class Resizer;
class ScreenSource;
class ProcedureScope;
class SettingsFile;
class Thread;

// What every window needs from the program, which keeps these for as long as windows exist.
struct WindowServices
{
    SettingsFile* settings = nullptr;      // none: windows open at their defaults, unsaved
    const ScreenSource* screens = nullptr; // none: the machine's screens
    HelpBook* help = nullptr;              // none: there is no help
};

class ProcedureWindow : public QDialog
{
    Q_OBJECT

public:
    // caller: the window this one is modal to (nullptr for none). design: the size of body()
    // in dialog units, which is also its minimum size.
    ProcedureWindow(const WindowServices& services, Thread& thread, QString procedure,
                    Request request, QWidget* caller, QSize design, Sizing sizing);
    ~ProcedureWindow() override;

    const QString& procedure() const { return m_procedure; }
    Request request() const { return m_request; }
    Thread& thread() const { return *m_thread; }
    Sizing sizing() const { return m_sizing; }
    // Cancelled until the window is closed with another response.
    Response response() const { return m_response; }
    bool isRunning() const { return m_state == State::Running; }

    QWidget* body() const { return m_body; }
    Resizer* resizer() const { return m_resizer; }
    QStatusBar* statusLine() const { return m_statusLine; }

    // Makes a control on body() at its design rectangle (dialog units).
    template <class Control> Control* addControl(QRect design, const ControlText& text)
    {
        auto* control = makeControl<Control>(m_body, text);
        addToBody(control, design);
        return control;
    }

    // Makes the control of row on body(); its icon, if it names one, comes from icons.
    template <class Control> Control* addControl(const ControlRow& row, IconSource icons = nullptr)
    {
        auto* control = addControl<Control>(row.design, row.text);
        if constexpr (requires { control->setIcon(icons(row.icon)); }) {
            if (icons && !row.icon.isEmpty())
                control->setIcon(icons(row.icon));
        }
        return control;
    }

    // Pressing button closes the window with response.
    void closeWith(QAbstractButton* button, Response response);
    // Pressing button opens help, as F1 does.
    void helpFrom(QAbstractButton* button);
    void setHelpKeyword(const QString& keyword);
    // The focused control's keyword, else the window's.
    QString helpKeywordInForce() const;
    void showHelp();

    // Pushes the procedure name, restores the placement and shows the window. Once.
    void start();
    // The same, laid out at its size and centred on the primary screen first (a saved
    // placement still wins).
    void startCentred();
    // Closes the window with response.
    void finish(Response response);

    void accept() override; // finishes Completed
    void reject() override; // finishes Cancelled: Esc, the close button, a shutdown
    void done(int result) override;

    // Every window started and not yet closed, oldest first.
    static QList<ProcedureWindow*> runningWindows();

    // Tab moves the focus through controls in this order and from the last round to the first
    // again, Shift+Tab the other way, passing by those that are hidden, disabled or take no
    // focus (a label). The window's controls are declared in tab order: each window hands its
    // table of controls over once they are all made.
    void setTabChain(const std::vector<const ControlRow*>& rows);

protected:
    bool focusNextPrevChild(bool next) override;
    // Enter presses this window's default button only, never one of a box standing over it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class State
    {
        Created,
        Running,
        Ended
    };

    void restorePlacement();
    void end();
    void onFocusChanged(QWidget* now);
    void addToBody(QWidget* control, QRect design);

    WindowServices m_services;
    Thread* m_thread;
    QString m_procedure;
    Request m_request;
    Sizing m_sizing;
    Response m_response = Response::Cancelled;
    State m_state = State::Created;
    QWidget* m_body;
    Resizer* m_resizer;
    QStatusBar* m_statusLine;
    std::unique_ptr<ProcedureScope> m_procedureName; // from start() to end()
    QList<QAbstractButton*> m_helpButtons;
    QPointer<QWidget> m_lastFocus;
    QList<QPointer<QWidget>> m_tabChain;
    QMetaObject::Connection m_focusWatch;
};

// Starts window if it is not running yet and resolves with its response once it closes
// (Cancelled when it is deleted first).
QCoro::Task<Response> runWindow(QPointer<ProcedureWindow> window);

// Owns a procedure's window for the procedure's frame: deletes it, if it still exists, when the
// frame ends. The window may go first (its caller deleted it); the guard then holds nothing.
template <class Window> class OwnedWindow
{
public:
    explicit OwnedWindow(Window* window) : m_window(window) {}
    ~OwnedWindow() { delete m_window.data(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    Window* get() const { return m_window.data(); }
    Window* operator->() const { return m_window.data(); }
    explicit operator bool() const { return !m_window.isNull(); }

private:
    QPointer<Window> m_window;
};

} // namespace qly
