// sync_bench [--notes N] [--dir DIR] [--upload U]
//
// Syncs data files with a Radicale of its own (started here on a free port) and prints:
//
//   sync_first_upload     the first sync of a data file of U notes (default 10,000) into empty
//                         collections, beside a plain loop that reads the same notes and stores
//                         each one's to-do with CalDavClient::put into another empty collection
//   sync_nothing_changed  a sync right after that one, nothing changed on either side: its HTTP
//                         requests and its time (the requests by verb on a line of its own)
//   sync_ten_changed      10 notes changed in a data file of N notes (default 1,000,000), the
//                         others already agreed with the server: the sync's time and requests
//
// The N-note file is built in a temporary folder, or in DIR/n<N>, kept and reused on the next
// run. Its notes are recorded as agreed straight in the data file (uploading a million notes
// would take hours), with the collections' current sync tokens, so that the run reads the same
// as after a long life of syncs: the server has nothing new, and 10 notes are to be sent.
// --upload 0 leaves out the first two lines.

#include "bench_support.h"
#include "core/thread.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "note_store_builder.h"
#include "store/data_file.h"
#include "store/row_identity.h"
#include "store/table.h"
#include "support/radicale_server.h"
#include "support/task_runner.h"
#include "sync/sync_run.h"
#include "sync/todo_mapping.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <vector>

using namespace qly;
using namespace qly::store;
using namespace qly::sync;

namespace {

constexpr int kChanged = 10;
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 30), Qt::UTC);

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "sync_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// Counts the requests made through it, by verb.
class CountingNetwork final : public QNetworkAccessManager
{
public:
    int requests() const { return m_requests; }
    void reset()
    {
        m_requests = 0;
        m_verbs.clear();
    }
    // "PUT 10 REPORT 2", the verbs in order of name.
    QString verbs() const
    {
        QStringList parts;
        for (const auto& [verb, count] : m_verbs)
            parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(verb)).arg(count);
        return parts.join(u' ');
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override
    {
        ++m_requests;
        ++m_verbs[verbOf(op, request)];
        return QNetworkAccessManager::createRequest(op, request, data);
    }

private:
    static QByteArray verbOf(Operation op, const QNetworkRequest& request)
    {
        switch (op) {
        case HeadOperation:
            return "HEAD";
        case GetOperation:
            return "GET";
        case PutOperation:
            return "PUT";
        case PostOperation:
            return "POST";
        case DeleteOperation:
            return "DELETE";
        default:
            return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        }
    }

    int m_requests = 0;
    std::map<QByteArray, int> m_verbs;
};

// The task's result, the event loop running meanwhile.
template <class T> T await(QCoro::Task<T> task)
{
    test::TaskRunner<T> runner(std::move(task));
    while (!runner.done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return runner.result();
}

// The server, its account, and empty collections made on it as asked.
class Server
{
public:
    Server()
    {
        if (!m_radicale.problem().isEmpty())
            fail(m_radicale.problem());
    }
    CalDavClient client(QNetworkAccessManager& network) const
    {
        return CalDavClient(network,
                            {m_radicale.address(), QLatin1String(test::RadicaleServer::user),
                             QLatin1String(test::RadicaleServer::password)});
    }
    QUrl makeCollection(const QString& slug)
    {
        CalDavClient dav = client(m_network);
        if (m_home.isEmpty()) {
            const DavAnswer<QUrl> home = await(dav.calendarHome());
            if (!home.ok())
                fail(home.error);
            m_home = home.value;
        }
        const DavAnswer<QUrl> made = await(dav.makeTodoCollection(
            m_home, slug + QString::number(++m_made), QStringLiteral("Quillary")));
        if (!made.ok())
            fail(made.error);
        return made.value;
    }
    // The collection's current sync token.
    QByteArray token(const QUrl& collection)
    {
        CalDavClient dav = client(m_network);
        const DavAnswer<CollectionChanges> changes = await(dav.changesSince(collection, {}));
        if (!changes.ok())
            fail(changes.error);
        return changes.value.token.toLatin1();
    }

private:
    test::RadicaleServer m_radicale;
    QNetworkAccessManager m_network;
    QUrl m_home;
    int m_made = 0;
};

// The data file in the current folder (buildStore's), open for writing, and its sync state.
class Machine
{
public:
    Machine() : m_thread(QStringLiteral("sync")) {}

    void open(const QUrl& notesCollection, const QUrl& archiveCollection,
              const QByteArray& notesToken = {}, const QByteArray& archiveToken = {})
    {
        for (TableInstance* table : {&notes(), &archive()}) {
            if (const Status opened = table->open(Access::ReadWrite); !opened)
                fail(opened.error().describe());
        }
        Result<std::shared_ptr<DataFile>> file = DataFile::open(notes().path(), Access::ReadWrite);
        if (!file)
            fail(file.error().describe());
        m_file = file.value();
        Result<SyncState> state = SyncState::open(m_file);
        if (!state)
            fail(state.error().describe());
        m_state.emplace(std::move(state).value());
        if (!m_state->setCollection(Collection::Notes, notesCollection.toString(), notesToken) ||
            !m_state->setCollection(Collection::Archive, archiveCollection.toString(),
                                    archiveToken))
            fail(QStringLiteral("cannot record the collections"));
    }

    TableInstance& notes() { return m_notes.on(m_thread); }
    TableInstance& archive() { return m_archive.on(m_thread); }
    DataFile& file() { return *m_file; }

    SyncReport sync(CalDavClient& client)
    {
        SyncReport report = await(syncNotes({&client, &*m_state, &notes(), &archive(), kNow}));
        if (!report.ok())
            fail(QStringLiteral("the sync stopped: ") + report.error);
        return report;
    }

    void exec(const QString& sql)
    {
        if (const Status done = m_file->exec(sql); !done)
            fail(sql + QStringLiteral(": ") + done.error().describe());
    }

    // UID and row of every live note, in row order.
    std::vector<std::pair<QString, qint64>> liveNotes()
    {
        Result<Statement> query = m_file->prepare(
            QStringLiteral("SELECT uid, row FROM %1 WHERE tbl = ? AND row IS NOT NULL ORDER BY row")
                .arg(QString::fromLatin1(rows::kTable)));
        if (!query)
            fail(query.error().describe());
        query.value().bind(1, notes().def().tableName());
        std::vector<std::pair<QString, qint64>> found;
        sqlite3_stmt* stmt = query.value().get();
        while (sqlite3_step(stmt) == SQLITE_ROW)
            found.emplace_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                sqlite3_column_int64(stmt, 1));
        sqlite3_reset(stmt);
        return found;
    }

private:
    Thread m_thread;
    Table m_notes{notesTableDef()};
    Table m_archive{archiveTableDef()};
    std::shared_ptr<DataFile> m_file;
    std::optional<SyncState> m_state;
};

// The same to-dos as the sync's first upload, stored one by one with nothing else around them.
QCoro::Task<int> putEach(CalDavClient* client, Machine* machine, QUrl collection)
{
    QString path = collection.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    int stored = 0;
    for (const auto& [uid, row] : machine->liveNotes()) {
        if (!machine->notes().fetchRow(row))
            co_return -1;
        const QByteArray data =
            writeTodo(uid, todoValuesOf(machine->notes().buffer()), {}, AllTodoFields, kNow);
        QUrl item = collection;
        item.setPath(path + uid + QStringLiteral(".ics"));
        const DavAnswer<Stored> answer = co_await client->put(item, data, {});
        if (!answer.ok() || answer.value.conflict)
            co_return -1;
        ++stored;
    }
    co_return stored;
}

void firstUploadAndNothingChanged(Server& server, qint64 count)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    bench::buildStore(count, 0);
    CountingNetwork network;
    CalDavClient client = server.client(network);

    Machine machine;
    machine.open(server.makeCollection(QStringLiteral("notes")),
                 server.makeCollection(QStringLiteral("archive")));
    QElapsedTimer timer;
    timer.start();
    const SyncReport first = machine.sync(client);
    const double syncMs = double(timer.nsecsElapsed()) / 1e6;
    if (first.sent != count)
        fail(QStringLiteral("the first sync sent %1 notes").arg(first.sent));
    const int firstRequests = network.requests();

    const QUrl plainCollection = server.makeCollection(QStringLiteral("plain"));
    timer.restart();
    const int stored = await(putEach(&client, &machine, plainCollection));
    const double plainMs = double(timer.nsecsElapsed()) / 1e6;
    if (stored != count)
        fail(QStringLiteral("the plain loop stored %1 to-dos").arg(stored));
    std::printf("BENCH sync_first_upload n=%lld ms=%.0f plain_ms=%.0f ratio=%.2f\n",
                static_cast<long long>(count), syncMs, plainMs, syncMs / plainMs);
    std::printf("# the first sync made %d requests\n", firstRequests);
    std::fflush(stdout);

    for (const char* which : {"right after the first", "after that"}) {
        network.reset();
        timer.restart();
        const SyncReport again = machine.sync(client);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (again.received || again.sent || again.conflicts)
            fail(QStringLiteral("a sync with nothing changed moved notes"));
        if (which == std::string_view("right after the first"))
            std::printf("BENCH sync_nothing_changed requests=%d ms=%.0f\n", network.requests(), ms);
        std::printf("# the sync %s: %d requests (%s) in %.0f ms\n", which, network.requests(),
                    qPrintable(network.verbs()), ms);
        std::fflush(stdout);
    }
}

// Every live note agreed with the server as it is now, but for the rows given, which are to be
// sent; the items the server is said to hold are never asked for.
void agreeAllBut(Machine& machine, const QUrl& collection, const std::vector<qint64>& pending)
{
    QStringList rowList;
    for (const qint64 row : pending)
        rowList << QString::number(row);
    const QString side = QString::fromLatin1(rows::kTable);
    const QString tbl = machine.notes().def().tableName();
    QString path = collection.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    machine.exec(QStringLiteral("BEGIN"));
    machine.exec(QStringLiteral("DELETE FROM sync_items"));
    machine.exec(QStringLiteral("INSERT INTO sync_items (uid, collection, href, etag, agreed) "
                                "SELECT uid, '%1', '%2' || uid || '.ics', CAST('\"agreed\"' AS "
                                "BLOB), CAST('' AS BLOB) FROM %3 WHERE tbl = '%4' AND row NOT "
                                "IN (%5)")
                     .arg(collectionName(Collection::Notes), path, side, tbl, rowList.join(u',')));
    machine.exec(QStringLiteral("UPDATE %1 SET handed = CASE WHEN row IN (%2) THEN 0 ELSE "
                                "version END")
                     .arg(side, rowList.join(u',')));
    machine.exec(QStringLiteral("COMMIT"));
}

void tenChanged(Server& server, qint64 count, const QString& keepDir)
{
    const bench::DataFolder data(keepDir, count);
    const QString folder = data.path();
    QDir::setCurrent(folder);
    bench::buildStore(count, 0);

    const QUrl live = server.makeCollection(QStringLiteral("notes"));
    const QUrl archived = server.makeCollection(QStringLiteral("archive"));
    Machine machine;
    machine.open(live, archived, server.token(live), server.token(archived));
    std::vector<qint64> rows;
    for (int i = 0; i < kChanged; ++i)
        rows.push_back(1 + i * (count / kChanged));
    QElapsedTimer timer;
    timer.start();
    agreeAllBut(machine, live, rows);
    std::printf("# recorded %lld notes as agreed in %.1f s\n", static_cast<long long>(count),
                double(timer.elapsed()) / 1000.0);

    CountingNetwork network;
    CalDavClient client = server.client(network);
    // The changed notes reach the server, and come back as its own changes on the next run.
    if (machine.sync(client).sent != kChanged || machine.sync(client).received != 0)
        fail(QStringLiteral("the notes to change did not reach the server"));

    for (const qint64 row : rows) {
        TableInstance& notes = machine.notes();
        if (!notes.fetchRow(row))
            fail(QStringLiteral("note %1 is missing").arg(row));
        auto& note = static_cast<NoteRecord&>(notes.buffer());
        note.setTopic(
            QStringLiteral("Changed %1 at %2").arg(row).arg(QTime::currentTime().toString()));
        if (const Status updated = notes.update(); !updated)
            fail(updated.error().describe());
    }
    network.reset();
    timer.restart();
    const SyncReport report = machine.sync(client);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (report.sent != kChanged)
        fail(QStringLiteral("the sync sent %1 notes").arg(report.sent));
    std::printf("BENCH sync_ten_changed n=%lld ms=%.0f requests=%d\n",
                static_cast<long long>(count), ms, network.requests());
    std::printf("# the requests: %s\n", qPrintable(network.verbs()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 notes = 1'000'000;
    qint64 upload = 10'000;
    QString keepDir;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--notes") && i + 1 < args.size())
            notes = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--upload") && i + 1 < args.size())
            upload = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            keepDir = QDir(args[++i]).absolutePath();
        else {
            std::fprintf(stderr, "usage: sync_bench [--notes N] [--dir DIR] [--upload U]\n");
            return 2;
        }
    }
    if (notes < kChanged) {
        std::fprintf(stderr, "sync_bench: --notes must be at least %d\n", kChanged);
        return 2;
    }
    Server server;
    if (upload > 0)
        firstUploadAndNothingChanged(server, upload);
    tenChanged(server, notes, keepDir);
    return 0;
}
