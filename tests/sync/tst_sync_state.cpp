// The sync state kept in the data file: a note changed here is to be sent until the server's
// copy of that very version is agreed on; a deletion is to be sent only for a note the server
// has; a note moved into the archive is the same note in the other collection; the
// collections, tokens and settings belong to the data file.
#include "data/note_record.h"
#include "data/note_tables.h"
#include "store/data_file.h"
#include "store/row_identity.h"
#include "store/table.h"
#include "support/temp_workdir.h"
#include "sync/sync_state.h"

#include <QTest>

using namespace qly;
using namespace qly::store;
using namespace qly::sync;

// Each test function gets a new temporary folder with a notes table and an archive table, plus a
// SyncState opened on the notes table's data file.
class SyncStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aChangeIsToBeSentUntilItsVersionIsAgreed();
    void aDeletionIsToBeSentOnlyForANoteTheServerHas();
    void anArchivedNoteMovesToTheOtherCollection();
    void collectionsAndSettingsBelongToTheDataFile();

private:
    std::unique_ptr<test::TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_notes;
    std::unique_ptr<Table> m_archive;
    // Held in an optional so init can move it out of its Result and cleanup can drop it before the
    // tables close.
    std::optional<SyncState> m_state;

    TableInstance& notes() { return m_notes->on(*m_thread); }
    TableInstance& archive() { return m_archive->on(*m_thread); }
    // Clearing the buffer first keeps fields of the row inserted before from carrying over. A
    // failed insert returns row 0, which later lookups by row cannot find.
    qint64 add(const QString& topic)
    {
        notes().clearBuffer();
        static_cast<NoteRecord&>(notes().buffer()).setTopic(topic);
        static_cast<NoteRecord&>(notes().buffer()).setDone(u"N");
        return notes().insert() ? notes().currentRow() : 0;
    }
    // The update runs only if the fetch succeeded, and its result is the one returned; the comma
    // operator sets the memo in the fetched buffer first.
    bool edit(qint64 row, const QString& memo)
    {
        return notes().fetchRow(row) &&
               (static_cast<NoteRecord&>(notes().buffer()).setMainMemo(memo), notes().update());
    }
    // A row without a uid gives an empty string, so the comparison fails visibly rather than the
    // test crashing.
    QString uidOf(TableInstance& table, qint64 row)
    {
        Result<QString> uid = rows::uidOf(*table.file(), table.def(), row);
        return uid ? uid.value() : QString();
    }
    // The pending changes as "uid collection row version known-href".
    QStringList pending()
    {
        // An error becomes the only line of the list, so a failed comparison shows its
        // description.
        Result<std::vector<LocalChange>> changes = m_state->localChanges(100);
        if (!changes)
            return {changes.error().describe()};
        QStringList lines;
        for (const LocalChange& change : changes.value())
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(change.uid, collectionName(change.collection))
                         .arg(change.row)
                         .arg(change.version)
                         .arg(change.known ? change.known->href : QStringLiteral("-"));
        // Sorted so that the order of localChanges does not matter to the comparisons.
        lines.sort();
        return lines;
    }
    // Only the href varies; the collection, etag and body are the same for every item the tests
    // agree on.
    static KnownItem item(const QString& href)
    {
        return {Collection::Notes, href, "\"etag-1\"", "BEGIN:VCALENDAR..."};
    }
};

void SyncStateTest::init()
{
    m_dir = std::make_unique<test::TempWorkdir>();
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_notes = std::make_unique<Table>(notesTableDef());
    m_archive = std::make_unique<Table>(archiveTableDef());
    for (TableInstance* table : {&notes(), &archive()}) {
        QVERIFY(table->create());
        QVERIFY(table->open(Access::ReadWrite));
    }
    Result<SyncState> state =
        SyncState::open(DataFile::open(notes().path(), Access::ReadWrite).value());
    QVERIFY2(state, state ? "" : qPrintable(state.error().describe()));
    m_state.emplace(std::move(state).value());
}

void SyncStateTest::cleanup()
{
    // The state goes first, before the tables and the folder holding the data file are removed.
    m_state.reset();
    m_archive.reset();
    m_notes.reset();
    m_thread.reset();
    m_dir.reset();
}

void SyncStateTest::aChangeIsToBeSentUntilItsVersionIsAgreed()
{
    const qint64 rent = add(QStringLiteral("Rent"));
    const qint64 milk = add(QStringLiteral("Milk"));
    const QString rentUid = uidOf(notes(), rent);
    const QString milkUid = uidOf(notes(), milk);
    // Each note was inserted once, so it is at version 1. Rent is row 1 and Milk row 2, and no
    // href is known yet, hence "-".
    QStringList both{rentUid + QStringLiteral(" notes 1 1 -"),
                     milkUid + QStringLiteral(" notes 2 1 -")};
    both.sort();
    QCOMPARE(pending(), both);

    // Agreeing on Rent's version 1 takes it off the list and records its href, which uidAt maps
    // back to Rent's uid.
    QVERIFY(m_state->agree(rentUid, 1, item(QStringLiteral("/c/rent.ics"))));
    QCOMPARE(pending(), QStringList{milkUid + QStringLiteral(" notes 2 1 -")});
    Result<QString> at = m_state->uidAt(QStringLiteral("/c/rent.ics"));
    QVERIFY(at);
    QCOMPARE(at.value(), rentUid);

    // Changed while version 2 was on its way: agreeing on version 2 leaves version 3 to send.
    QVERIFY(edit(rent, QStringLiteral("by the 15th")));
    QVERIFY(edit(rent, QStringLiteral("by the 14th")));
    QVERIFY(m_state->agree(rentUid, 2, item(QStringLiteral("/c/rent.ics"))));
    QVERIFY(pending().contains(rentUid + QStringLiteral(" notes 1 3 /c/rent.ics")));
}

void SyncStateTest::aDeletionIsToBeSentOnlyForANoteTheServerHas()
{
    const qint64 sent = add(QStringLiteral("On the server"));
    const qint64 unsent = add(QStringLiteral("Never sent"));
    const QString sentUid = uidOf(notes(), sent);
    QVERIFY(m_state->agree(sentUid, 1, item(QStringLiteral("/c/a.ics"))));
    // Both notes are removed, but only the one the server has stays pending.
    for (qint64 row : {sent, unsent}) {
        QVERIFY(notes().fetchRow(row));
        QVERIFY(notes().remove());
    }
    // The expected line has row 0, the row being gone, and version 2: inserted at 1, removed at 2,
    // with the href the server knows.
    QCOMPARE(pending(), QStringList{sentUid + QStringLiteral(" notes 0 2 /c/a.ics")});

    // Forgetting the uid clears both the pending deletion and its known item.
    QVERIFY(m_state->forget(sentUid));
    QCOMPARE(pending(), QStringList{});
    Result<std::optional<KnownItem>> known = m_state->known(sentUid);
    QVERIFY(known);
    QVERIFY(!known.value().has_value());
}

void SyncStateTest::anArchivedNoteMovesToTheOtherCollection()
{
    const qint64 row = add(QStringLiteral("Old news"));
    const QString uid = uidOf(notes(), row);
    QVERIFY(m_state->agree(uid, 1, item(QStringLiteral("/c/old.ics"))));
    {
        // Copy, carry and remove happen in one transaction, so the note is never in both tables at
        // once, nor in neither.
        Transaction transaction(notes());
        QVERIFY(transaction.started());
        QVERIFY(notes().fetchRow(row));
        archive().buffer().copyFieldsByName(notes().buffer());
        QVERIFY(archive().insert());
        // rows::carry takes the notes row's identity over to the new archive row, which is why the
        // uid is the same afterwards.
        QVERIFY(rows::carry(*notes().file(), notes().def(), row, archive().def(),
                            archive().currentRow()));
        QVERIFY(notes().remove());
        QVERIFY(transaction.commit());
    }
    Result<std::vector<LocalChange>> changes = m_state->localChanges(10);
    QVERIFY(changes);
    // One change, not a deletion plus a new note: the same uid in the Archive collection.
    QCOMPARE(changes.value().size(), size_t{1});
    const LocalChange& moved = changes.value().front();
    QCOMPARE(moved.uid, uid);
    QCOMPARE(moved.collection, Collection::Archive);
    QCOMPARE(moved.row, archive().currentRow());
    QVERIFY(moved.known);
    QCOMPARE(moved.known->collection, Collection::Notes); // where the server has it still
}

void SyncStateTest::collectionsAndSettingsBelongToTheDataFile()
{
    QVERIFY(m_state->setSetting(QStringLiteral("server"), QStringLiteral("https://dav.example/")));
    QVERIFY(m_state->setCollection(Collection::Archive, QStringLiteral("https://dav.example/a/"),
                                   "token-7"));
    // The state is dropped and both tables closed, so the values checked next must come from the
    // data file itself.
    m_state.reset();
    notes().close();
    archive().close();

    QVERIFY(notes().open(Access::ReadWrite));
    Result<SyncState> again =
        SyncState::open(DataFile::open(notes().path(), Access::ReadWrite).value());
    QVERIFY(again);
    QCOMPARE(again.value().setting(QStringLiteral("server")),
             QStringLiteral("https://dav.example/"));
    QCOMPARE(again.value().collectionUrl(Collection::Archive),
             QStringLiteral("https://dav.example/a/"));
    QCOMPARE(again.value().token(Collection::Archive), QByteArray("token-7"));
    // Notes never had a token set, so its token reads empty.
    QCOMPARE(again.value().token(Collection::Notes), QByteArray());
}

int runSyncStateTests(int argc, char** argv)
{
    SyncStateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sync_state.moc"
