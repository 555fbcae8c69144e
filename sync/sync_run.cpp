#include "sync/sync_run.h"

#include "data/note_record.h"
#include "data/note_tables.h"
#include "store/data_file.h"
#include "store/row_identity.h"
#include "store/table.h"
#include "sync/merge.h"

#include <map>

namespace qly::sync {

using store::Status;
using store::TableInstance;

namespace {

constexpr Collection kCollections[] = {Collection::Notes, Collection::Archive};
// Tries at sending one note that the server keeps changing meanwhile, in one run.
constexpr int kTriesPerNote = 3;

// Items are named by their path alone: servers write the same address in several ways.
QString hrefOf(const QUrl& url)
{
    return url.path(QUrl::FullyDecoded);
}

QUrl urlOf(const QUrl& collection, const QString& href)
{
    QUrl url = collection;
    url.setPath(href, QUrl::DecodedMode);
    return url;
}

// A new item's address in the collection: its UID, made safe for a path.
QString newHref(const QUrl& collection, const QString& uid)
{
    QString path = collection.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    QString name;
    for (const QChar c : uid)
        name += c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' ? c : u'_';
    return path + name + QStringLiteral(".ics");
}

// A value as the note record holds it: texts cut to their fields' widths.
TodoValues fitted(const TodoValues& values)
{
    NoteRecord record;
    fitIntoRecord(values, record);
    TodoValues kept = todoValuesOf(record);
    return kept;
}

// A field this side holds cut from a longer text it was given was not edited here: it stands
// for the whole text, which goes back to the server untouched.
TodoValues uncut(TodoValues here, const TodoValues& agreed)
{
    const TodoValues short_ = fitted(agreed);
    const auto restore = [](QString& field, const QString& cut, const QString& whole) {
        if (field == cut)
            field = whole;
    };
    restore(here.topic, short_.topic, agreed.topic);
    restore(here.memo, short_.memo, agreed.memo);
    restore(here.url, short_.url, agreed.url);
    restore(here.email, short_.email, agreed.email);
    return here;
}

class Run
{
public:
    explicit Run(SyncContext context) : c(context) {}

    SyncContext c;
    SyncReport report;
    std::map<QString, int> tries; // UID: sends tried this run

    TableInstance& table(Collection collection)
    {
        return collection == Collection::Archive ? *c.archive : *c.notes;
    }
    Collection collectionOfTable(const QString& name) const
    {
        return name == c.archive->def().tableName() ? Collection::Archive : Collection::Notes;
    }
    store::DataFile& file() { return *c.notes->file(); }
    QUrl collectionUrl(Collection collection) const
    {
        return QUrl(c.state->collectionUrl(collection));
    }

    bool fail(const QString& what)
    {
        if (report.error.isEmpty())
            report.error = what;
        return false;
    }
    bool fail(const store::StoreError& error)
    {
        return fail(error.describe() + u' ' + error.detail);
    }

    std::optional<TodoValues> localValues(TableInstance& table, qint64 row)
    {
        if (!table.fetchRow(row))
            return std::nullopt;
        return todoValuesOf(table.buffer());
    }

    // Writes values into the row (0: a new note, whose row this becomes).
    Status writeNote(TableInstance& table, qint64& row, const TodoValues& values)
    {
        if (row != 0) {
            if (Status fetched = table.fetchRow(row); !fetched)
                return fetched;
            fitIntoRecord(values, table.buffer());
            return table.update();
        }
        table.clearBuffer();
        fitIntoRecord(values, table.buffer());
        Status added = table.insert();
        row = table.currentRow();
        return added;
    }

    // Moves the row to the other table, keeping its UID; its row there.
    store::Result<qint64> moveNote(TableInstance& from, qint64 row, TableInstance& to)
    {
        if (Status fetched = from.fetchRow(row); !fetched)
            return fetched.error();
        to.buffer().copyFieldsByName(from.buffer());
        if (Status added = to.insert(); !added)
            return added.error();
        const qint64 moved = to.currentRow();
        if (Status carried = store::rows::carry(file(), from.def(), row, to.def(), moved); !carried)
            return carried.error();
        if (Status fetched = from.fetchRow(row); !fetched)
            return fetched.error();
        if (Status removed = from.remove(); !removed)
            return removed.error();
        return moved;
    }

    qint64 versionOf(TableInstance& table, qint64 row)
    {
        store::Result<store::rows::Entry> entry = store::rows::entryOf(file(), table.def(), row);
        return entry ? entry.value().version : 0;
    }

    // A note the server has and this side does not (any more): added here under its UID.
    bool addHere(const QString& uid, const TodoValues& values, const KnownItem& item)
    {
        TableInstance& target = table(item.collection);
        store::Transaction transaction(target);
        if (!transaction.started())
            return fail(transaction.status().error());
        // A tombstone of the same note (deleted here, edited there: the edit wins) goes.
        if (Status gone = c.state->forget(uid); !gone)
            return fail(gone.error());
        qint64 row = 0;
        if (Status added = writeNote(target, row, values); !added)
            return fail(added.error());
        if (Status adopted = store::rows::adopt(file(), target.def(), row, uid); !adopted)
            return fail(adopted.error());
        if (Status agreed = c.state->agree(uid, versionOf(target, row), item); !agreed)
            return fail(agreed.error());
        if (Status committed = transaction.commit(); !committed)
            return fail(committed.error());
        ++report.received;
        return true;
    }

    // The server's item, merged into the note of the same UID here (or added here).
    bool takeItem(const CalendarItem& calendarItem, Collection collection)
    {
        const ReadTodo there = readTodo(calendarItem.data);
        if (!there.ok() || there.uid.isEmpty())
            return true; // not a to-do we can keep: left to its owner
        const KnownItem item{collection, hrefOf(calendarItem.url), calendarItem.etag.toLatin1(),
                             calendarItem.data};
        store::Result<std::optional<KnownItem>> known = c.state->known(there.uid);
        if (!known)
            return fail(known.error());
        store::Result<store::rows::Place> place = store::rows::placeOf(file(), there.uid);
        if (!place)
            return fail(place.error());
        if (place.value().table.isEmpty() || place.value().row == 0) {
            // Deleted here but not yet there, and unchanged there: the deletion goes out later.
            if (place.value().row == 0 && !place.value().table.isEmpty() && known.value() &&
                known.value()->etag == item.etag)
                return true;
            return addHere(there.uid, there.values, item);
        }
        if (known.value() && known.value()->etag == item.etag &&
            known.value()->collection == collection)
            return true; // our own copy
        const TodoValues agreed =
            known.value() ? readTodo(known.value()->agreed).values : TodoValues{};
        const Collection currentCollection = collectionOfTable(place.value().table);
        TableInstance* current = &table(currentCollection);
        // Moved to the other table here since both agreed (archived here): the move stays, and
        // goes to the server with the merged note.
        const bool movedHere = known.value() && known.value()->collection == collection &&
                               currentCollection != collection;
        qint64 row = place.value().row;
        const std::optional<TodoValues> here = localValues(*current, row);
        if (!here)
            return fail(QStringLiteral("note %1 cannot be read").arg(there.uid));
        const Merged merged = mergeTodo(agreed, uncut(*here, agreed), there.values);

        TableInstance& target = movedHere ? *current : table(collection);
        store::Transaction transaction(target);
        if (!transaction.started())
            return fail(transaction.status().error());
        if (current != &target) {
            store::Result<qint64> moved = moveNote(*current, row, target);
            if (!moved)
                return fail(moved.error());
            row = moved.value();
        }
        if (merged.toTake != 0) {
            if (Status written = writeNote(target, row, merged.values); !written)
                return fail(written.error());
        }
        if (merged.otherVersion) {
            qint64 copy = 0;
            if (Status added = writeNote(target, copy, *merged.otherVersion); !added)
                return fail(added.error());
            ++report.conflicts;
        }
        const std::optional<qint64> version = merged.toSend == 0 && !movedHere
                                                  ? std::optional<qint64>(versionOf(target, row))
                                                  : std::nullopt;
        if (Status agreedNow = c.state->agree(there.uid, version, item); !agreedNow)
            return fail(agreedNow.error());
        if (Status committed = transaction.commit(); !committed)
            return fail(committed.error());
        if (merged.toTake != 0 || current != &target)
            ++report.received;
        return true;
    }

    // Whether the item is the very version this side last agreed on.
    bool holds(const ItemTag& tag)
    {
        if (tag.etag.isEmpty())
            return false;
        store::Result<QString> uid = c.state->uidAt(hrefOf(tag.url));
        if (!uid || uid.value().isEmpty())
            return false;
        store::Result<std::optional<KnownItem>> known = c.state->known(uid.value());
        return known && known.value() && known.value()->etag == tag.etag.toLatin1();
    }

    // The server no longer has href of collection.
    bool takeRemoval(const QUrl& url, Collection collection)
    {
        const QString href = hrefOf(url);
        store::Result<QString> uid = c.state->uidAt(href);
        if (!uid)
            return fail(uid.error());
        if (uid.value().isEmpty())
            return true;
        store::Result<std::optional<KnownItem>> known = c.state->known(uid.value());
        if (!known)
            return fail(known.error());
        if (!known.value() || known.value()->href != href ||
            known.value()->collection != collection)
            return true; // moved to the other collection meanwhile
        store::Result<store::rows::Place> place = store::rows::placeOf(file(), uid.value());
        if (!place)
            return fail(place.error());
        if (place.value().table.isEmpty() || place.value().row == 0) {
            const Status forgotten = c.state->forget(uid.value());
            return forgotten.ok() || fail(forgotten.error());
        }
        TableInstance& current = table(collectionOfTable(place.value().table));
        store::Result<store::rows::Entry> entry =
            store::rows::entryOf(file(), current.def(), place.value().row);
        if (!entry)
            return fail(entry.error());
        store::Transaction transaction(current);
        if (!transaction.started())
            return fail(transaction.status().error());
        // Changed here since both agreed: the edit wins, and goes to the server as a new item.
        const bool keep = entry.value().version != entry.value().handed;
        if (!keep) {
            if (Status fetched = current.fetchRow(place.value().row); !fetched)
                return fail(fetched.error());
            if (Status removed = current.remove(); !removed)
                return fail(removed.error());
        }
        if (Status forgotten = c.state->forget(uid.value()); !forgotten)
            return fail(forgotten.error());
        if (Status committed = transaction.commit(); !committed)
            return fail(committed.error());
        if (!keep)
            ++report.deletedHere;
        return true;
    }
};

QCoro::Task<bool> fetchAndTake(Run* run, QUrl collectionUrl, std::vector<QUrl> urls,
                               Collection collection)
{
    for (size_t at = 0; at < urls.size(); at += CalDavClient::fetchBatch) {
        const size_t end = std::min(urls.size(), at + CalDavClient::fetchBatch);
        std::vector<QUrl> batch(urls.begin() + static_cast<std::ptrdiff_t>(at),
                                urls.begin() + static_cast<std::ptrdiff_t>(end));
        const DavAnswer<std::vector<CalendarItem>> items =
            co_await run->c.client->fetch(collectionUrl, std::move(batch));
        if (!items.ok())
            co_return run->fail(items.error);
        for (const CalendarItem& item : items.value) {
            if (!run->takeItem(item, collection))
                co_return false;
        }
    }
    co_return true;
}

// What changed on the server since the last run: first every change of both collections (so
// that a note moved between them is seen arriving before it is seen leaving), then the
// removals, then the new tokens.
QCoro::Task<bool> receive(Run* run)
{
    std::vector<std::pair<Collection, CollectionChanges>> all;
    for (const Collection collection : kCollections) {
        const QUrl url = run->collectionUrl(collection);
        if (url.isEmpty())
            continue;
        const QString token = QString::fromLatin1(run->c.state->token(collection));
        DavAnswer<CollectionChanges> changes = co_await run->c.client->changesSince(url, token);
        if (!changes.ok())
            co_return run->fail(changes.error);
        if (changes.value.tokenRefused) {
            // Read everything again: what differs from what is known is a change, what is known
            // and not listed a removal.
            const DavAnswer<std::vector<ItemTag>> tags = co_await run->c.client->tags(url);
            if (!tags.ok())
                co_return run->fail(tags.error);
            changes.value.changed.clear();
            changes.value.removed.clear();
            changes.value.changed = tags.value;
            // Removals are not listed; an item known and gone shows when sending to it.
            DavAnswer<CollectionChanges> fresh = co_await run->c.client->changesSince(url, {});
            if (fresh.ok())
                changes.value.token = fresh.value.token;
        }
        // What this side holds already (its own sends since the last token among them) is not
        // fetched again.
        std::vector<QUrl> urls;
        for (const ItemTag& tag : changes.value.changed) {
            if (!run->holds(tag))
                urls.push_back(tag.url);
        }
        if (!co_await fetchAndTake(run, url, std::move(urls), collection))
            co_return false;
        all.emplace_back(collection, std::move(changes.value));
    }
    for (const auto& [collection, changes] : all) {
        for (const QUrl& removed : changes.removed) {
            if (!run->takeRemoval(removed, collection))
                co_return false;
        }
    }
    for (const auto& [collection, changes] : all) {
        const QUrl url = run->collectionUrl(collection);
        if (Status saved =
                run->c.state->setCollection(collection, url.toString(), changes.token.toLatin1());
            !saved)
            co_return run->fail(saved.error());
    }
    co_return true;
}

// Fetches the item at href and merges it here: the server changed it since this side knew it.
QCoro::Task<bool> takeCurrent(Run* run, QUrl collectionUrl, QString href, Collection collection)
{
    std::vector<QUrl> one{urlOf(collectionUrl, href)};
    co_return co_await fetchAndTake(run, collectionUrl, std::move(one), collection);
}

// One note changed or deleted here, to the server.
QCoro::Task<bool> sendOne(Run* run, LocalChange change)
{
    CalDavClient& client = *run->c.client;
    SyncState& state = *run->c.state;
    if (change.row == 0) {
        if (!change.known) {
            const Status forgotten = state.forget(change.uid);
            co_return forgotten.ok() || run->fail(forgotten.error());
        }
        const QUrl url = urlOf(run->collectionUrl(change.known->collection), change.known->href);
        const DavAnswer<Stored> removed =
            co_await client.remove(url, QString::fromLatin1(change.known->etag));
        if (!removed.ok())
            co_return run->fail(removed.error);
        if (removed.value.conflict) // changed there since: the edit wins, the note comes back
            co_return co_await takeCurrent(run, run->collectionUrl(change.known->collection),
                                           change.known->href, change.known->collection);
        const Status forgotten = state.forget(change.uid);
        if (!forgotten)
            co_return run->fail(forgotten.error());
        ++run->report.deletedThere;
        co_return true;
    }
    if (run->collectionUrl(change.collection).isEmpty())
        co_return true; // no collection for it on the server: it stays to be sent
    TableInstance& table = run->table(change.collection);
    const std::optional<TodoValues> here = run->localValues(table, change.row);
    if (!here)
        co_return run->fail(QStringLiteral("note %1 cannot be read").arg(change.uid));
    const QUrl collectionUrl = run->collectionUrl(change.collection);
    const bool moving = change.known && change.known->collection != change.collection;
    const TodoValues agreed = change.known ? readTodo(change.known->agreed).values : TodoValues{};
    const TodoValues values = uncut(*here, agreed);
    const TodoFields changed = change.known ? differingFields(agreed, values) : AllTodoFields;
    const QByteArray data =
        writeTodo(change.uid, values, change.known ? change.known->agreed : QByteArray(), changed,
                  run->c.now);
    const QString href =
        change.known && !moving ? change.known->href : newHref(collectionUrl, change.uid);
    const QString etag =
        change.known && !moving ? QString::fromLatin1(change.known->etag) : QString();
    const DavAnswer<Stored> stored = co_await client.put(urlOf(collectionUrl, href), data, etag);
    if (!stored.ok())
        co_return run->fail(stored.error);
    if (stored.value.conflict) {
        // Changed there meanwhile (or sent before a stop): merge, and send again if need be.
        co_return co_await takeCurrent(run, collectionUrl, href, change.collection);
    }
    QString newEtag = stored.value.etag;
    QByteArray held = data;
    if (newEtag.isEmpty()) {
        std::vector<QUrl> one{urlOf(collectionUrl, href)};
        const DavAnswer<std::vector<CalendarItem>> items =
            co_await client.fetch(collectionUrl, std::move(one));
        if (!items.ok() || items.value.empty())
            co_return run->fail(items.ok() ? QStringLiteral("the server lost %1").arg(href)
                                           : items.error);
        newEtag = items.value.front().etag;
        held = items.value.front().data;
    }
    if (moving) {
        // Out of the collection it was in; a copy changed there meanwhile is merged first.
        const QUrl old = urlOf(run->collectionUrl(change.known->collection), change.known->href);
        const DavAnswer<Stored> removed =
            co_await client.remove(old, QString::fromLatin1(change.known->etag));
        if (!removed.ok())
            co_return run->fail(removed.error);
    }
    const KnownItem item{change.collection, href, newEtag.toLatin1(), held};
    if (const Status agreedNow = state.agree(change.uid, change.version, item); !agreedNow)
        co_return run->fail(agreedNow.error());
    ++run->report.sent;
    co_return true;
}

QCoro::Task<bool> send(Run* run)
{
    for (;;) {
        store::Result<std::vector<LocalChange>> changes = run->c.state->localChanges(200);
        if (!changes)
            co_return run->fail(changes.error());
        bool any = false;
        for (LocalChange& change : changes.value()) {
            int& tried = run->tries[change.uid];
            if (tried >= kTriesPerNote)
                continue;
            ++tried;
            any = true;
            if (!co_await sendOne(run, std::move(change)))
                co_return false;
        }
        if (!any)
            co_return true;
    }
}

} // namespace

QCoro::Task<SyncReport> syncNotes(SyncContext context)
{
    Run run(context);
    if (co_await receive(&run))
        (void)co_await send(&run);
    co_return run.report;
}

} // namespace qly::sync
