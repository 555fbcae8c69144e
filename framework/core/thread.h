#pragma once
// A Thread is the context a window procedure runs in: not an OS thread (every widget lives on
// the GUI thread) but the owner of that thread's own state. Each Thread holds its own instance
// of every table it has used (record buffer and position) and its stack of procedure names.
//
// Services that keep per-thread state store it here with local(); when the service goes away
// first it drops its state from every live Thread with dropLocalsOf().

#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace qly {

class ThreadLocal
{
public:
    virtual ~ThreadLocal() = default;
};

class Thread
{
public:
    explicit Thread(QString name);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    const QString& name() const { return m_name; }
    quint64 id() const { return m_id; }

    // The state owner keeps in this thread, made by make() on first use.
    template <class T> T& local(const void* owner, const std::function<std::unique_ptr<T>()>& make)
    {
        auto it = m_locals.find(owner);
        if (it == m_locals.end())
            it = m_locals.emplace(owner, make()).first;
        return static_cast<T&>(*it->second);
    }
    // The state owner keeps here, or nullptr.
    ThreadLocal* findLocal(const void* owner) const;
    void dropLocal(const void* owner);

    // The name of the procedure running here, for the %Procedure token: the newest name a live
    // ProcedureScope gives this Thread.
    QString procedure() const;

    // What runs on the Thread and touches it to the end (a procedure's name, a window's open
    // tables) holds it: a Thread made for one procedure goes only once nothing holds it, so a
    // form still closing its tables outlives the list that started it.
    void hold() { ++m_holds; }
    void release() { --m_holds; }
    bool isHeld() const { return m_holds > 0; }

    // Every Thread that exists, in creation order.
    static const std::vector<Thread*>& all();
    static void dropLocalsOf(const void* owner);

private:
    friend class ProcedureScope;
    struct ProcedureEntry
    {
        quint64 id;
        QString name;
    };
    quint64 enterProcedure(const QString& name);
    // Removes that entry wherever it stands: procedures of one Thread may end out of order
    // (a box a list raised on its own, closing after a form called later).
    void leaveProcedure(quint64 entry);

    QString m_name;
    quint64 m_id;
    std::vector<ProcedureEntry> m_procedures;
    quint64 m_nextEntry = 1;
    int m_holds = 0;
    std::unordered_map<const void*, std::unique_ptr<ThreadLocal>> m_locals;
};

// Names procedure on thread for as long as the scope lives (a window's run, or a procedure that
// shows no window of its own, such as a delete that only asks). The name goes when the scope
// goes, whatever other scopes of the Thread came and went meanwhile.
class ProcedureScope
{
public:
    ProcedureScope(Thread& thread, const QString& procedure)
        : m_thread(thread), m_entry(thread.enterProcedure(procedure))
    {
        m_thread.hold();
    }
    ~ProcedureScope()
    {
        m_thread.leaveProcedure(m_entry);
        m_thread.release();
    }
    ProcedureScope(const ProcedureScope&) = delete;
    ProcedureScope& operator=(const ProcedureScope&) = delete;

private:
    Thread& m_thread;
    quint64 m_entry;
};

} // namespace qly
