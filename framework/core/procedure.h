#pragma once
// Window procedures are coroutines (QCoro::Task<T>). This header holds the two things every
// procedure needs and QCoro does not give safely:
//
// - awaitSignal(sender, &Sender::signal): resumes the awaiting procedure when the signal fires
//   (true) or when sender is destroyed first (false). The resumption always comes through a
//   queued call, never from inside the signal's emission, and if the awaiting frame is destroyed
//   first nothing is resumed. Use it for windows and message boxes: never exec() or a nested
//   event loop.
// - spawn(task): starts a procedure detached, counts it while it runs and catches what it throws.
// - startOnNewThread(name, procedure): runs a procedure detached on a Thread of its own (the
//   archive or an About window), made for it and gone with it:
//
//     startOnNewThread(QStringLiteral("about"), [services](Thread& thread) {
//         return aboutDetached(services, thread); // a coroutine taking its arguments by value
//     });

// Qt's headers come first: moc follows these includes and cannot read the standard library's
// <concepts>, which QCoro brings in, unless Qt's own headers were read before it.
#include <QObject>
#include <QPointer>

// The rest.
#include <coroutine>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace qly {

class Thread;

class SignalAwaiter
{
public:
    template <class Sender, class Signal>
    SignalAwaiter(Sender* sender, Signal signal) : m_state(std::make_shared<State>())
    {
        m_state->sender = sender;
        State* state = m_state.get();
        m_state->connect = [state, sender, signal] {
            QObject::connect(sender, signal, &state->context, [state] { state->finish(true); });
        };
    }

    bool await_ready() const noexcept { return m_state->sender.isNull(); }
    void await_suspend(std::coroutine_handle<> handle);
    // true when the signal fired, false when the sender went away first.
    bool await_resume() const noexcept { return m_state->fired; }

private:
    // Shared so that the awaiter can be copied into the coroutine machinery; lives as long as
    // the awaiting frame holds it.
    struct State
    {
        void finish(bool fired);

        QPointer<QObject> sender;
        QObject context; // connections and the queued resumption die with the awaiting frame
        std::function<void()> connect;
        std::coroutine_handle<> handle;
        bool fired = false;
        bool finished = false;
    };
    std::shared_ptr<State> m_state;
};

template <class Sender, class Signal> SignalAwaiter awaitSignal(Sender* sender, Signal signal)
{
    return SignalAwaiter(sender, signal);
}

// Scopes in which no procedure may suspend. A store transaction is one: every Thread shares the
// one connection, so whatever another Thread wrote while this one waited would land inside the
// transaction. Suspending inside such a scope is a programming error; checkMaySuspend() (called
// by every awaiter of ours, and by code about to await) ends the program with a message, or
// calls the handler a test has set.
class NoSuspendScope
{
public:
    NoSuspendScope();
    ~NoSuspendScope();
    NoSuspendScope(const NoSuspendScope&) = delete;
    NoSuspendScope& operator=(const NoSuspendScope&) = delete;
};
bool maySuspend();
void checkMaySuspend(const char* where);
// Replaces the program-ending reaction (empty restores it); for tests.
void setSuspendViolationHandler(std::function<void(const char* where)> handler);

// Resumes on the next turn of the event loop.
SignalAwaiter nextTurn();

// Starts task detached.
void spawn(QCoro::Task<> task);
// Detached procedures still running.
int liveProcedures();
// Called whenever the count of live procedures drops to zero.
void onAllProceduresFinished(std::function<void()> callback);

// What runs on a new Thread: called once with it, and the Thread lives until the task it returns
// has finished. Not itself a coroutine: it hands its captures to one as arguments.
using ThreadProcedure = std::function<QCoro::Task<>(Thread&)>;
// Makes a Thread named name and starts procedure on it through spawn(); the caller does not wait.
void startOnNewThread(const QString& name, ThreadProcedure procedure);

} // namespace qly
