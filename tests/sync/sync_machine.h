#pragma once
// One machine for the whole-sync tests: a data file in a folder of its own and its sync state.
// It can let go of its data file (close) so that the tool's sync runs on it, and take it back.

#include "core/dates.h"
#include "core/thread.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "radicale_server.h"
#include "store/data_file.h"
#include "store/read.h"
#include "store/row_identity.h"
#include "store/table.h"
#include "sync/sync_run.h"

#include <functional>
#include <optional>
#include <QDir>
#include <QTemporaryDir>

namespace qly::test {

inline const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 30), Qt::UTC);

class Machine
{
public:
    explicit Machine(const QString& name) : m_thread(name) {}

    bool open(const QUrl& notesCollection, const QUrl& archiveCollection)
    {
        const QString here = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        bool created = true;
        for (store::TableInstance* table : {&notes(), &archive()})
            created = created && table->create();
        QDir::setCurrent(here);
        if (!created || !reopen())
            return false;
        return m_state->setCollection(sync::Collection::Notes, notesCollection.toString(), {}) &&
               m_state->setCollection(sync::Collection::Archive, archiveCollection.toString(), {});
    }

    // Lets go of the data file, for another program (the tool) to sync it.
    void close()
    {
        m_state.reset();
        notes().close();
        archive().close();
    }

    bool reopen()
    {
        const QString here = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        bool opened = true;
        for (store::TableInstance* table : {&notes(), &archive()})
            opened = opened && table->open(store::Access::ReadWrite);
        QDir::setCurrent(here);
        if (!opened)
            return false;
        store::Result<std::shared_ptr<store::DataFile>> file =
            store::DataFile::open(notes().path(), store::Access::ReadWrite);
        if (!file)
            return false;
        store::Result<sync::SyncState> state = sync::SyncState::open(file.value());
        if (!state)
            return false;
        m_state.emplace(std::move(state).value());
        return true;
    }

    QString folder() const { return m_dir.path(); }
    store::TableInstance& notes() { return m_notes.on(m_thread); }
    store::TableInstance& archive() { return m_archive.on(m_thread); }
    sync::SyncState& state() { return *m_state; }

    sync::SyncReport sync(sync::CalDavClient& client)
    {
        return await(sync::syncNotes({&client, &*m_state, &notes(), &archive(), kNow}));
    }

    QString add(const QString& topic, const QString& memo = {})
    {
        notes().clearBuffer();
        auto& note = static_cast<NoteRecord&>(notes().buffer());
        note.setTopic(topic);
        note.setMainMemo(memo);
        note.setDone(u"N");
        note.setReminderDate(fromQDate(QDate(2026, 12, 20)));
        if (!notes().insert())
            return {};
        return store::rows::uidOf(*notes().file(), notes().def(), notes().currentRow()).value();
    }

    // The note with this UID, in the buffer of its table; null when there is none.
    NoteRecord* find(const QString& uid)
    {
        store::TableInstance* table = tableOf(uid);
        if (!table)
            return nullptr;
        return &static_cast<NoteRecord&>(table->buffer());
    }

    bool change(const QString& uid, const std::function<void(NoteRecord&)>& edit)
    {
        store::TableInstance* table = tableOf(uid);
        if (!table)
            return false;
        edit(static_cast<NoteRecord&>(table->buffer()));
        return table->update().ok();
    }

    bool remove(const QString& uid)
    {
        store::TableInstance* table = tableOf(uid);
        return table && table->remove().ok();
    }

    bool moveToArchive(const QString& uid)
    {
        if (tableOf(uid) != &notes())
            return false;
        const qint64 row = notes().currentRow();
        store::Transaction transaction(notes());
        archive().buffer().copyFieldsByName(notes().buffer());
        return transaction.started() && archive().insert() &&
               store::rows::carry(*notes().file(), notes().def(), row, archive().def(),
                                  archive().currentRow()) &&
               notes().fetchRow(row) && notes().remove() && transaction.commit();
    }

    // Every note as "table: topic | memo | done", sorted.
    QStringList contents()
    {
        QStringList lines;
        for (store::TableInstance* table : {&notes(), &archive()}) {
            table->setOrder(-1);
            table->setPosition();
            const store::Result<std::vector<store::Row>> rows =
                table->readPage(store::Direction::Forward, 1000);
            for (const store::Row& row : rows.value())
                lines << QStringLiteral("%1: %2 | %3 | %4")
                             .arg(table->def().tableName(), row.record.text(NoteRecord::Topic),
                                  row.record.text(NoteRecord::MainMemo).left(40),
                                  row.record.text(NoteRecord::Done));
        }
        lines.sort();
        return lines;
    }

    // Every note as "UID|place|topic|memo|done|reminder date", place "notes" or "archive".
    QStringList notesByUid()
    {
        QStringList lines;
        for (store::TableInstance* table : {&notes(), &archive()}) {
            table->setOrder(-1);
            table->setPosition();
            const store::Result<std::vector<store::Row>> rows =
                table->readPage(store::Direction::Forward, 5000);
            for (const store::Row& row : rows.value()) {
                const store::Result<QString> uid =
                    store::rows::uidOf(*table->file(), table->def(), row.id);
                lines << QStringList{uid ? uid.value() : QStringLiteral("?"),
                                     table == &notes() ? QStringLiteral("notes")
                                                       : QStringLiteral("archive"),
                                     row.record.text(NoteRecord::Topic),
                                     row.record.text(NoteRecord::MainMemo),
                                     row.record.text(NoteRecord::Done),
                                     toQDate(row.record.date(NoteRecord::ReminderDate))
                                         .toString(Qt::ISODate)}
                             .join(u'|');
            }
        }
        lines.sort();
        return lines;
    }

private:
    // The table holding the note with this UID, its buffer on the note; null when there is none.
    store::TableInstance* tableOf(const QString& uid)
    {
        const store::Result<store::rows::Place> place = store::rows::placeOf(*notes().file(), uid);
        if (!place || place.value().row == 0)
            return nullptr;
        store::TableInstance& table =
            place.value().table == archive().def().tableName() ? archive() : notes();
        return table.fetchRow(place.value().row) ? &table : nullptr;
    }

    QTemporaryDir m_dir;
    Thread m_thread;
    store::Table m_notes{notesTableDef()};
    store::Table m_archive{archiveTableDef()};
    std::optional<sync::SyncState> m_state;
};

} // namespace qly::test
