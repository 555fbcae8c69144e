#pragma once
// The start and end every window test over the notes shares. A test class derives from it (after
// QObject) and calls startWorld() from init() and endWorld() from cleanup():
//
//   class NoteFormTest : public QObject, protected WindowFixture { ... };
//   void NoteFormTest::init() { startWorld(kToday); }
//   void NoteFormTest::cleanup() { QVERIFY(endWorld()); }
//
// startWorld() gives a fresh notes world (folder, settings, clock, locale, managers), an empty
// presenter and desktop, and the Thread the test runs its procedures on ("main" unless named);
// endWorld() disarms every injected fault, closes every window, waits for the procedure under test
// and undoes the world, newest first.

#include "core/request.h"
#include "core/thread.h"
#include "store/faults.h"
#include "support/notes_world.h"
#include "support/scripted_presenter.h"
#include "support/task_runner.h"
#include "support/window_support.h"

#include <optional>
#include <QDate>

namespace qly::test {

class WindowFixture
{
protected:
    void startWorld(QDate today, const QString& threadName = QStringLiteral("main"))
    {
        m_presenter.clear();
        m_opener.opened.clear();
        m_world.emplace(today, m_presenter);
        m_thread.emplace(threadName);
    }

    // False when a window would not close or the procedure under test did not end.
    bool endWorld()
    {
        store::Faults::disarmAll();
        bool ended = closeEveryWindow();
        if (m_run)
            ended = QTest::qWaitFor([this] { return m_run->done(); }) && ended;
        m_run.reset();
        m_thread.reset();
        m_world.reset();
        return ended;
    }

    ScriptedPresenter m_presenter;
    std::optional<NotesWorld> m_world;
    std::optional<Thread> m_thread;
    std::optional<TaskRunner<Response>> m_run; // the procedure under test
    RecordingOpener m_opener;                  // what the desktop was asked to open
};

} // namespace qly::test
