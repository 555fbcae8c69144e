/*
 * Keeps a process-wide list of live Threads and, for each Thread, owner-keyed locals and a stack
 * of procedure entries. Construction registers a Thread under a fresh id and destruction
 * unregisters it, so all() and dropLocalsOf() reach only Threads that still exist.
 */
#include "core/thread.h"

#include <algorithm>

namespace qly {

namespace {
std::vector<Thread*>& registry()
{
    // Made on first call, so Threads built during static initialisation still find it.
    static std::vector<Thread*> threads;
    return threads;
}
quint64 g_nextId = 1;
} // namespace

Thread::Thread(QString name) : m_name(std::move(name)), m_id(g_nextId++)
{
    registry().push_back(this);
}

Thread::~Thread()
{
    // Locals may refer to services that outlive the thread; drop them while the thread is whole.
    m_locals.clear();
    auto& threads = registry();
    threads.erase(std::remove(threads.begin(), threads.end(), this), threads.end());
}

ThreadLocal* Thread::findLocal(const void* owner) const
{
    const auto it = m_locals.find(owner);
    return it == m_locals.end() ? nullptr : it->second.get();
}

void Thread::dropLocal(const void* owner)
{
    m_locals.erase(owner);
}

quint64 Thread::enterProcedure(const QString& procedureName)
{
    m_procedures.push_back({m_nextEntry, procedureName});
    return m_nextEntry++;
}

void Thread::leaveProcedure(quint64 entry)
{
    // Entry ids are unique within a Thread, so at most one entry goes; an unknown id removes
    // nothing.
    std::erase_if(m_procedures, [entry](const ProcedureEntry& e) { return e.id == entry; });
}

QString Thread::procedure() const
{
    return m_procedures.empty() ? QString() : m_procedures.back().name;
}

const std::vector<Thread*>& Thread::all()
{
    return registry();
}

void Thread::dropLocalsOf(const void* owner)
{
    for (Thread* thread : registry())
        thread->dropLocal(owner);
}

} // namespace qly
