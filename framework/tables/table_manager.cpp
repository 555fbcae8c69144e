/*
 * Gives each Thread its own view of one shared table. A ThreadState counts the windows that opened
 * the table and records whether the real open has happened. Every operation first awaits use(),
 * which runs openSequence only once and caches the result. Failures are noted on the ErrorManager
 * and then raised as message numbers. RelationManager writes its updates and deletes through
 * writeFramed, whose optional transaction has already ended before any message is awaited. The
 * last close() on a thread closes the instance and clears the usable flag, so a later open() and
 * use() open the table again.
 */
#include "tables/table_manager.h"

#include "core/procedure.h"
#include "errors/builtin_messages.h"

#include <optional>

// GCC 12 leaks a coroutine frame when co_await stands in an if or loop condition, so every
// awaited result here is taken into a local first.

namespace qly {

using store::Access;
using store::Status;

namespace {

// One change written inside its own transaction (when framed). A plain function, not a
// coroutine: the transaction has ended, committed or rolled back, before anyone can await.
struct FramedWrite
{
    // Done means the change was written, and committed when a transaction framed it; the other two
    // values name where it stopped.
    enum Step
    {
        Done,
        Begin, // the transaction could not be started
        Write  // the change or its commit failed; nothing was written
    };
    // Done is the default, so the bare return {} in writeFramed reports success.
    Step failed = Done;
    store::StoreError error;
};

// change is a TableInstance member such as &store::TableInstance::update; each return lets the
// optional transaction go out of scope before the caller can await anything.
FramedWrite writeFramed(store::TableInstance& table, Transactions transactions,
                        Status (store::TableInstance::*change)())
{
    std::optional<store::Transaction> transaction;
    if (transactions == Transactions::On) {
        transaction.emplace(table, RelationManager::kTransactionWait);
        if (!transaction->started())
            return {FramedWrite::Begin, transaction->status().error()};
    }
    Status written = (table.*change)();
    // The commit runs only after the change succeeded, and a failed commit replaces written, so
    // both kinds of failure report as Write.
    if (written && transaction)
        written = transaction->commit();
    if (!written)
        return {FramedWrite::Write, written.error()};
    return {};
}

} // namespace

// One per thread and manager, made the first time state() is called for that pair.
struct TableManager::ThreadState : ThreadLocal
{
    int opens = 0;       // windows on this thread that announced the table
    bool usable = false; // the deferred open has happened
};

TableManager::TableManager(store::Table& table, ErrorManager& errors, TableManagerConfig config)
    : m_table(table), m_errors(errors), m_config(config)
{
}

TableManager::~TableManager()
{
    // state() keys each thread's ThreadState by this, so those states are dropped along with the
    // manager.
    Thread::dropLocalsOf(this);
}

TableManager::ThreadState& TableManager::state(Thread& thread)
{
    return thread.local<ThreadState>(this, [] { return std::make_unique<ThreadState>(); });
}

void TableManager::open(Thread& thread)
{
    // Every open holds the thread once, and each close that gets past its guard releases it once,
    // so holds and releases stay paired.
    ++state(thread).opens;
    thread.hold(); // until the matching close
}

void TableManager::close(Thread& thread)
{
    ThreadState& s = state(thread);
    // A close without a matching open is ignored, so opens never goes below zero and release is
    // never called unpaired.
    if (s.opens == 0)
        return;
    thread.release();
    // Only the last close closes the instance: opens going 2 to 1 leaves it open, 1 to 0 closes it
    // and clears usable so the next use reopens it.
    if (--s.opens == 0) {
        instance(thread).close();
        s.usable = false;
    }
}

bool TableManager::isOpenedBy(Thread& thread)
{
    return state(thread).opens > 0;
}

void TableManager::noteError(const store::StoreError& error)
{
    m_errors.setTableError({name(), error.code, error.text, error.osCode, error.osText});
}

QCoro::Task<bool> TableManager::use(Thread& thread)
{
    // Every operation starts here and may show a box: never inside a transaction.
    checkMaySuspend("TableManager::use");
    ThreadState& s = state(thread);
    // Using a table this thread never opened is reported as file not found under FileUsageError.
    if (s.opens == 0) {
        noteError(store::StoreError::of(store::FileNotFound));
        co_await m_errors.raise(thread, msg::FileUsageError);
        co_return false;
    }
    if (s.usable)
        co_return true;
    // openSequence may show boxes, so state is read again after the await; a close during a box
    // leaves opens at 0 and usable false even when the open worked.
    const bool opened = co_await openSequence(thread);
    // The thread may have closed the table while a box was up.
    state(thread).usable = opened && state(thread).opens > 0;
    co_return state(thread).usable;
}

QCoro::Task<bool> TableManager::openSequence(Thread& thread)
{
    store::TableInstance& table = instance(thread);
    Access access = m_config.access;
    Status last;
    // At most two attempts. A create, a key rebuild or a drop to read-only spends the first; if
    // the second needs one too, the loop ends and the code below reports FileAccessError with that
    // attempt's status.
    for (int attempt = 0; attempt < 2; ++attempt) {
        last = table.open(access);
        // The recoverLocks result is ignored; only the status of the repeated open, after stale
        // locks older than lockRecoverTime are recovered, decides the switch.
        if (last.code() == store::AccessDenied || last.code() == store::RecordIsAlreadyHeld) {
            (void)table.recoverLocks(m_config.lockRecoverTime);
            last = table.open(access);
        }
        switch (last.code()) {
        case store::NoError:
        case store::FileAlreadyOpen:
            co_return true;
        case store::FileNotFound:
            // A failed create ends the sequence with its own message instead of FileAccessError.
            if (Status created = table.create(); !created) {
                noteError(created.error());
                co_await m_errors.raise(thread, msg::FileCreationError);
                co_return false;
            }
            continue;
        case store::KeyFileMustBeRebuilt:
            noteError(last.error());
            // The InvalidKey box is shown before the rebuild is tried.
            co_await m_errors.raise(thread, msg::InvalidKey);
            if (Status rebuilt = table.rebuildKeys(); !rebuilt) {
                noteError(rebuilt.error());
                co_await m_errors.raise(thread, msg::KeyWasNotBuilt);
                co_return false;
            }
            continue;
        case store::AccessDenied:
            // Read-write is dropped to read-only once; a denial while already read-only falls to
            // FileAccessError.
            if (access == Access::ReadWrite) {
                access = Access::ReadOnly;
                noteError(last.error());
                co_await m_errors.raise(thread, msg::AccessDenied);
                continue;
            }
            break;
        default:
            break;
        }
        break;
    }
    // An ok status here is reported as FileSystemError, so the noted error is never a success.
    noteError(last.ok() ? store::StoreError::of(store::FileSystemError) : last.error());
    co_await m_errors.raise(thread, msg::FileAccessError);
    co_return false;
}

QCoro::Task<bool> TableManager::primeRecord(Thread& thread)
{
    const bool usable = co_await use(thread);
    if (!usable)
        co_return false;
    // The buffer is cleared first, so any field that primeFields leaves alone starts empty.
    instance(thread).clearBuffer();
    primeFields(instance(thread).buffer());
    co_return true;
}

QCoro::Task<bool> TableManager::insert(Thread& thread)
{
    const bool usable = co_await use(thread);
    if (!usable)
        co_return false;
    if (Status added = instance(thread).insert(); !added) {
        noteError(added.error());
        co_await m_errors.raise(thread, msg::RecordInsertError);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> TableManager::fetch(Thread& thread, int key)
{
    const bool usable = co_await use(thread);
    if (!usable)
        co_return false;
    const Status found = instance(thread).fetch(key);
    // Only RecordNotAvailable returns false with no message, so a false result alone does not show
    // whether a box appeared.
    if (found.code() == store::RecordNotAvailable)
        co_return false; // not there is an answer, not a failure
    if (!found) {
        noteError(found.error());
        co_await m_errors.raise(thread, msg::RecordRetrievalError);
        co_return false;
    }
    co_return true;
}

QCoro::Task<ReadOutcome> TableManager::read(Thread& thread, store::Direction direction)
{
    const bool usable = co_await use(thread);
    if (!usable)
        co_return ReadOutcome::Failed;
    store::TableInstance& table = instance(thread);
    // An error result is a failure; a false value means no further record lies in that direction.
    const store::Result<bool> read =
        direction == store::Direction::Forward ? table.next() : table.previous();
    if (!read) {
        noteError(read.error());
        co_await m_errors.raise(thread, msg::RecordRetrievalError);
        co_return ReadOutcome::Failed;
    }
    co_return read.value() ? ReadOutcome::Record : ReadOutcome::EndOfTable;
}

QCoro::Task<ReadOutcome> TableManager::next(Thread& thread)
{
    return read(thread, store::Direction::Forward);
}

QCoro::Task<ReadOutcome> TableManager::previous(Thread& thread)
{
    return read(thread, store::Direction::Backward);
}

RelationManager::RelationManager(TableManager& table, Transactions transactions)
    : m_table(table), m_transactions(transactions)
{
}

QCoro::Task<bool> RelationManager::update(Thread& thread)
{
    const bool usable = co_await m_table.use(thread);
    if (!usable)
        co_return false;
    // writeFramed returns only after the transaction has ended, so the message awaited below is
    // never shown inside it.
    const FramedWrite written =
        writeFramed(m_table.instance(thread), m_transactions, &store::TableInstance::update);
    if (written.failed == FramedWrite::Done)
        co_return true;
    m_table.noteError(written.error);
    // Begin means the transaction never started and is cancelled; Write means the update itself or
    // its commit failed.
    const int message =
        written.failed == FramedWrite::Begin ? msg::TransactionCancelled : msg::RecordWasNotUpdated;
    co_await m_table.errors().raise(thread, message);
    co_return false;
}

QCoro::Task<bool> RelationManager::remove(Thread& thread, Confirm confirm)
{
    const bool usable = co_await m_table.use(thread);
    if (!usable)
        co_return false;
    ErrorManager& errors = m_table.errors();
    // Any answer other than Continue cancels before anything is deleted.
    if (confirm == Confirm::Yes) {
        const Answer sure = co_await errors.raise(thread, msg::ConfirmDelete);
        if (sure != Answer::Continue)
            co_return false;
    }
    // Repeats until the delete succeeds, the transaction cannot begin, or the user declines to try
    // again.
    for (;;) {
        // A failed delete leaves the instance on the record, so Yes below tries it again.
        const FramedWrite removed =
            writeFramed(m_table.instance(thread), m_transactions, &store::TableInstance::remove);
        if (removed.failed == FramedWrite::Done)
            co_return true;
        m_table.noteError(removed.error);
        // A transaction that cannot begin ends the delete with no offer to retry.
        if (removed.failed == FramedWrite::Begin) {
            co_await errors.raise(thread, msg::TransactionCancelled);
            co_return false;
        }
        co_await errors.raise(thread, msg::RecordWasNotDeleted);
        // RecordWasNotDeleted is reported first; only the answer to RecordDeleteError decides
        // whether to retry.
        const Answer again = co_await errors.raise(thread, msg::RecordDeleteError);
        if (again != Answer::Continue)
            co_return false;
    }
}

} // namespace qly
