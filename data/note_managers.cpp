#include "data/note_managers.h"

#include "data/note_tables.h"
#include "store/data_file.h"
#include "store/row_identity.h"

namespace qly {

namespace {

struct Owned
{
    std::unique_ptr<store::Table> notesTable;
    std::unique_ptr<store::Table> archiveTable;
    std::unique_ptr<TableManager> notes;
    std::unique_ptr<TableManager> archive;
    std::unique_ptr<RelationManager> notesRelation;
    std::unique_ptr<RelationManager> archiveRelation;
};

Owned g_owned;
NoteManagers g_refs;

} // namespace

const NoteManagers& noteManagers()
{
    return g_refs;
}

void setUpNoteManagers(ErrorManager& errors)
{
    Owned& o = g_owned;
    o.notesTable = std::make_unique<store::Table>(notesTableDef());
    o.archiveTable = std::make_unique<store::Table>(archiveTableDef());
    o.notes = std::make_unique<NotesTableManager>(*o.notesTable, errors);
    o.notesRelation = std::make_unique<RelationManager>(*o.notes, Transactions::On);
    o.archive = std::make_unique<TableManager>(*o.archiveTable, errors);
    o.archiveRelation = std::make_unique<RelationManager>(*o.archive, Transactions::On);
    g_refs = {o.notesTable.get(), o.archiveTable.get(),  o.notes.get(),
              o.archive.get(),    o.notesRelation.get(), o.archiveRelation.get()};
}

void tearDownNoteManagers()
{
    Owned& o = g_owned;
    g_refs = {};
    // notes first, then Arcnotes; each relation manager after the table manager it holds.
    o.notes.reset();
    o.notesRelation.reset();
    o.archive.reset();
    o.archiveRelation.reset();
    o.notesTable.reset();
    o.archiveTable.reset();
}

NoteRecord& notesBuffer(Thread& thread)
{
    return static_cast<NoteRecord&>(g_refs.notes->buffer(thread));
}

NoteRecord& archiveBuffer(Thread& thread)
{
    return static_cast<NoteRecord&>(g_refs.archive->buffer(thread));
}

namespace {

// The move's writes in one transaction. A plain function, not a coroutine: the transaction has
// ended before the caller can await anything.
ArchiveMoveOutcome writeArchiveMove(store::TableInstance& current, store::TableInstance& archived,
                                    NoteOrigin origin)
{
    const auto fail = [](ArchiveMoveStep step, const store::StoreError& error) {
        return ArchiveMoveOutcome{step, error};
    };
    store::Transaction transaction(current, RelationManager::kTransactionWait);
    if (!transaction.started())
        return fail(ArchiveMoveStep::AddToArchive, transaction.status().error());
    archived.buffer().copyFieldsByName(current.buffer());
    if (store::Status added = archived.insert(); !added)
        return fail(ArchiveMoveStep::AddToArchive, added.error());
    if (origin == NoteOrigin::Stored) {
        // The archived note is the same note: it keeps its UID.
        if (store::Status carried =
                store::rows::carry(*current.file(), current.def(), current.currentRow(),
                                   archived.def(), archived.currentRow());
            !carried)
            return fail(ArchiveMoveStep::AddToArchive, carried.error());
        if (store::Status removed = current.remove(); !removed)
            return fail(ArchiveMoveStep::RemoveFromNotes, removed.error());
    }
    if (store::Status committed = transaction.commit(); !committed)
        return fail(ArchiveMoveStep::Commit, committed.error());
    return {};
}

} // namespace

QCoro::Task<ArchiveMoveOutcome> moveToArchive(Thread& thread, NoteOrigin origin)
{
    TableManager& notes = *g_refs.notes;
    TableManager& archive = *g_refs.archive;
    // The archive is opened on this thread for the move; being open already is fine.
    archive.open(thread);
    // Each awaited on its own line: an await inside a condition leaks its frame on this compiler.
    const bool notesUsable = co_await notes.use(thread);
    bool archiveUsable = false;
    if (notesUsable)
        archiveUsable = co_await archive.use(thread);
    ArchiveMoveOutcome outcome;
    if (!archiveUsable) {
        archive.close(thread);
        outcome.failedStep = ArchiveMoveStep::OpenFailed;
        co_return outcome;
    }
    outcome = writeArchiveMove(notes.instance(thread), archive.instance(thread), origin);
    archive.close(thread);
    co_return outcome;
}

} // namespace qly
