/*
 * Builds and undoes the notes world and reads the archive table. The constructor switches the
 * locale, clock and error manager in, starts the note managers and makes sure both tables exist.
 * store() and archived() each open a table on a Thread of their own, do their work and close it
 * again, so no table is left open between calls.
 */
#include "support/notes_world.h"

#include "core/thread.h"
#include "data/note_managers.h"
#include "data/note_record.h"
#include "errors/builtin_messages.h"

namespace qly::test {

namespace {

// Returns the default locale from before the switch; m_locale is initialised from it first, so the
// destructor can put it back.
QLocale settingUnitedStates()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return previous;
}

} // namespace

NotesWorld::NotesWorld(QDate today, MessagePresenter& presenter)
    : m_locale(settingUnitedStates()), m_clock(today),
      m_errors(presenter, [this](int code) { m_terminated << code; })
{
    setClock(&m_clock);
    m_errors.addRows(builtinMessages());
    m_errors.setCategory(builtinCategory());
    setUpNoteManagers(m_errors);
    Thread maker(QStringLiteral("maker"));
    for (store::Table* table : {noteManagers().notesTable, noteManagers().archiveTable}) {
        store::TableInstance& instance = table->on(maker);
        // Each table is opened once on the maker thread; when read-write opening fails, create()
        // is tried and its result is not checked.
        if (!instance.open(store::Access::ReadWrite).ok())
            (void)instance.create(); // a test that needs the table finds it missing
        instance.close();
    }
}

qint64 NotesWorld::store(const Record& note)
{
    Thread writer(QStringLiteral("writer"));
    store::TableInstance& notes = noteManagers().notesTable->on(writer);
    if (!notes.open(store::Access::ReadWrite).ok())
        return 0;
    notes.buffer() = note;
    // After a successful insert, currentRow() is taken as the new row's id.
    const qint64 id = notes.insert().ok() ? notes.currentRow() : 0;
    notes.close();
    return id;
}

NotesWorld::~NotesWorld()
{
    // Undoes the constructor in reverse: managers first, then the clock, then the locale saved at
    // construction.
    tearDownNoteManagers();
    setClock(nullptr);
    QLocale::setDefault(m_locale);
}

QList<NoteRecord> archived()
{
    Thread reader(QStringLiteral("reader"));
    store::TableInstance& table = noteManagers().archiveTable->on(reader);
    QList<NoteRecord> notes;
    if (!table.open(store::Access::ReadOnly).ok())
        return notes;
    table.setOrder(-1);
    // Only one forward page of at most 100 rows is read, so with more archived notes than that,
    // only the first 100 are returned.
    auto rows = table.readPage(store::Direction::Forward, 100);
    for (const store::Row& row : rows.value()) {
        // Each row's record is copied into a NoteRecord that has the archive layout.
        NoteRecord note(NoteRecord::archiveLayout());
        static_cast<Record&>(note) = row.record;
        notes << note;
    }
    table.close();
    return notes;
}

} // namespace qly::test
