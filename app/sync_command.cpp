/*
 * Runs the data tool's sync subcommands. syncCommand parses the arguments and rejects bad ones
 * before touching any file, then opens both tables read-write through Opened, which also loads the
 * SyncState kept in the data file. setup, show and remove work on that state; setup and a plain
 * sync also read the password and talk to the CalDAV server through coroutines that runToEnd
 * drives on a local event loop.
 */
#include "app/sync_command.h"

#include "app/tool_output.h"
#include "core/clock.h"
#include "core/thread.h"
#include "data/note_tables.h"
#include "notify/printable_text.h"
#include "store/data_file.h"
#include "store/table.h"
#include "sync/sync_run.h"

#include <optional>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace qly {

// The switches listed here are the ones parse accepts.
const char* const kSyncUsage =
    "Notes on a calendar server:\n"
    "       quillary-data sync setup SERVER USER [--create] [--password-file FILE]\n"
    "       quillary-data sync show | remove\n"
    "       quillary-data sync --password-file FILE\n"
    "setup finds the to-do collections \"Quillary\" and \"Quillary archive\" on the CalDAV\n"
    "server (--create makes them) and keeps them with the data file; sync sends the changes of\n"
    "both sides; remove forgets the server and keeps the notes. The password is the first line\n"
    "of FILE (\"-\" for standard input). Sync needs Quillary closed.\n";

namespace {

using namespace sync;

// Matched exactly, case included, against each collection's display name, and given as the display
// name when --create makes one.
const QString kNotesName = QStringLiteral("Quillary");
const QString kArchiveName = QStringLiteral("Quillary archive");
const QString kServerKey = QStringLiteral("server");
const QString kUserKey = QStringLiteral("user");

// Wrong arguments exit with 2; every other failure exits with 1.
constexpr int kUsageError = 2;

// Static, so all results share one buffered stream; runSync flushes it before writing an error.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    return toolErrors();
}

// The data file's notes and archive, open for writing, and its sync state.
struct Opened
{
    // Each call to notes() or archive() asks its table for the instance on this thread.
    Thread thread{QStringLiteral("sync")};
    store::Table notesTable{notesTableDef()};
    store::Table archiveTable{archiveTableDef()};
    std::optional<SyncState> state;
    QString error;

    store::TableInstance& notes() { return notesTable.on(thread); }
    store::TableInstance& archive() { return archiveTable.on(thread); }

    // Opens notes, then archive, creating a missing table and opening it again. A table that opens
    // but not for writing is held by another program, and the command stops before the sync state
    // is read. Only then is SyncState loaded from the data file of the notes table.
    bool open()
    {
        for (store::TableInstance* table : {&notes(), &archive()}) {
            store::Status opened = table->open(store::Access::ReadWrite);
            if (opened.code() == store::FileNotFound) {
                if (store::Status created = table->create(); !created)
                    return fail(created.error());
                opened = table->open(store::Access::ReadWrite);
            }
            if (!opened)
                return fail(opened.error());
            if (table->access() != store::Access::ReadWrite) {
                error = QStringLiteral("%1 is in use by another program (a running Quillary): "
                                       "close Quillary first, then sync again")
                            .arg(table->path());
                return false;
            }
        }
        store::Result<std::shared_ptr<store::DataFile>> file =
            store::DataFile::open(notes().path(), store::Access::ReadWrite);
        if (!file)
            return fail(file.error());
        store::Result<SyncState> opened = SyncState::open(file.value());
        if (!opened)
            return fail(opened.error());
        state.emplace(std::move(opened).value());
        return true;
    }

    // Builds one line: the description, then any detail after a colon. A denied access is replaced
    // by the in-use message, which names the notes file whichever table failed. Always false, so
    // callers can return fail(...).
    bool fail(const store::StoreError& failure)
    {
        error = failure.describe();
        if (!failure.detail.isEmpty())
            error += QStringLiteral(": ") + failure.detail;
        if (failure.code == store::AccessDenied)
            error = QStringLiteral("%1 is in use by another program (a running Quillary): close "
                                   "Quillary first, then sync again")
                        .arg(notes().path());
        return false;
    }
};

// The first line of the file ("-": standard input), or nothing with why.
std::optional<QString> readPassword(const QString& path, QString* why)
{
    QFile file;
    // "-" reads standard input, so the password need not sit in a file; the comma expression names
    // the file before opening it.
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *why = QStringLiteral("cannot read the password from %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Only the first line counts, and its trailing line ends go, so "secret\r\n" gives "secret".
    // An empty input gives an empty password, not an error.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Runs the task to its end on an event loop of the tool's own.
template <class T>
QCoro::Task<> finishInto(QCoro::Task<T> task, T* result, bool* done, QEventLoop* loop)
{
    *result = co_await std::move(task);
    *done = true;
    loop->quit();
}

// Drives an asynchronous task from synchronous code; T must be default-constructible, since result
// starts as T{}.
template <class T> T runToEnd(QCoro::Task<T> task)
{
    QEventLoop loop;
    T result{};
    bool done = false;
    // running holds the coroutine until runToEnd returns. When the task ends without waiting, done
    // is already true and the loop, which only finishInto quits, is never entered.
    QCoro::Task<> running = finishInto(std::move(task), &result, &done, &loop);
    if (!done)
        loop.exec();
    return result;
}

struct Options
{
    QStringList words;
    QString passwordFile;
    bool create = false;
    QString error;
};

// Options may stand anywhere; words keep their order, so words[0] is the subcommand: "setup URL
// USER --create" gives words {setup, URL, USER} and create true. A --password-file with nothing
// after it counts as unknown, and only the last unknown option is named.
Options parse(const QStringList& args)
{
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--create"))
            options.create = true;
        else if (args[i] == QLatin1String("--password-file") && i + 1 < args.size())
            options.passwordFile = args[++i];
        else if (args[i].startsWith(QLatin1String("--")))
            options.error = QStringLiteral("unknown option %1").arg(printableLine(args[i]));
        else
            options.words << args[i];
    }
    return options;
}

// The collection of to-dos named name on the server, made when missing and asked to.
QCoro::Task<DavAnswer<QUrl>> collectionNamed(CalDavClient* client, QUrl home, QString name,
                                             QString slug, bool create)
{
    DavAnswer<QUrl> answer;
    const DavAnswer<std::vector<TodoCollection>> found = co_await client->collections(home);
    if (!found.ok()) {
        answer.error = found.error;
        co_return answer;
    }
    // The first collection that holds to-dos and bears exactly this name wins; one with the name
    // but no to-dos is passed over.
    for (const TodoCollection& collection : found.value) {
        if (collection.holdsTodos && collection.displayName == name) {
            answer.value = collection.url;
            co_return answer;
        }
    }
    if (!create) {
        answer.error = QStringLiteral("the server has no collection of to-dos named \"%1\"; run "
                                      "sync setup again with --create to make it")
                           .arg(name);
        co_return answer;
    }
    // The server's answer to the creation is returned as it stands, error included.
    co_return co_await client->makeTodoCollection(home, slug, name);
}

struct Found
{
    QUrl notes;
    QUrl archive;
};

// Calendar home, then notes, then archive, stopping at the first error; with --create a notes
// collection made before an archive failure stays on the server.
QCoro::Task<DavAnswer<Found>> findCollections(CalDavClient* client, bool create)
{
    DavAnswer<Found> answer;
    const DavAnswer<QUrl> home = co_await client->calendarHome();
    if (!home.ok()) {
        answer.error = home.error;
        co_return answer;
    }
    const QString notesSlug = QStringLiteral("quillary");
    const QString archiveSlug = QStringLiteral("quillary-archive");
    const DavAnswer<QUrl> notes =
        co_await collectionNamed(client, home.value, kNotesName, notesSlug, create);
    if (!notes.ok()) {
        answer.error = notes.error;
        co_return answer;
    }
    const DavAnswer<QUrl> archive =
        co_await collectionNamed(client, home.value, kArchiveName, archiveSlug, create);
    if (!archive.ok()) {
        answer.error = archive.error;
        co_return answer;
    }
    answer.value = {notes.value, archive.value};
    co_return answer;
}

// Both setup and sync refuse to go on without --password-file; every failure is already reported
// when this returns nothing.
std::optional<QString> passwordOf(const Options& options)
{
    if (options.passwordFile.isEmpty()) {
        err() << "quillary-data: sync needs the password: --password-file FILE (\"-\" for standard "
                 "input)\n";
        return std::nullopt;
    }
    QString why;
    std::optional<QString> password = readPassword(options.passwordFile, &why);
    if (!password)
        err() << "quillary-data: " << why << '\n';
    return password;
}

// The address is checked before the password is read, so a refused address never consumes standard
// input, and the password is read before any request.
int setUp(Opened& opened, const Options& options)
{
    if (options.words.size() != 3) {
        err() << "quillary-data: sync setup needs the server's address and the user name\n";
        return kUsageError;
    }
    const QUrl server = QUrl::fromUserInput(options.words[1]);
    const QString user = options.words[2];
    if (const QString refused = CalDavClient::refusedAddress(server); !refused.isEmpty()) {
        err() << "quillary-data: " << refused << '\n';
        return 1;
    }
    const std::optional<QString> password = passwordOf(options);
    if (!password)
        return 1;
    QNetworkAccessManager network;
    CalDavClient client(network, {server, user, *password});
    const DavAnswer<Found> found = runToEnd(findCollections(&client, options.create));
    if (!found.ok()) {
        err() << "quillary-data: " << found.error << '\n';
        return 1;
    }
    SyncState& state = *opened.state;
    // Another server, or other collections: everything is new to them.
    const bool same = state.setting(kServerKey) == server.toString() &&
                      state.setting(kUserKey) == user &&
                      state.collectionUrl(Collection::Notes) == found.value.notes.toString() &&
                      state.collectionUrl(Collection::Archive) == found.value.archive.toString();
    // The stored sync history is kept only when server, user and both collection addresses all
    // match; any difference resets it and stores the new collection addresses.
    if (!same) {
        if (store::Status reset = state.reset(); !reset) {
            err() << "quillary-data: " << reset.error().describe() << '\n';
            return 1;
        }
    }
    for (const auto& [collection, url] : {std::pair{Collection::Notes, found.value.notes},
                                          std::pair{Collection::Archive, found.value.archive}}) {
        if (same)
            continue;
        if (store::Status saved = state.setCollection(collection, url.toString(), {}); !saved) {
            err() << "quillary-data: " << saved.error().describe() << '\n';
            return 1;
        }
    }
    if (!state.setSetting(kServerKey, server.toString()) || !state.setSetting(kUserKey, user)) {
        err() << "quillary-data: the settings could not be written\n";
        return 1;
    }
    out() << "notes in " << found.value.notes.toString() << "\narchived notes in "
          << found.value.archive.toString() << '\n';
    return 0;
}

int show(Opened& opened)
{
    SyncState& state = *opened.state;
    // An empty server setting means setup never ran or remove has run; show still exits 0, unlike
    // a sync.
    if (state.setting(kServerKey).isEmpty()) {
        out() << "sync is not set up (quillary-data sync setup SERVER USER)\n";
        return 0;
    }
    const store::Result<qint64> pending = state.pendingCount();
    out() << "server: " << state.setting(kServerKey) << "\nuser: " << state.setting(kUserKey)
          << "\nnotes: " << state.collectionUrl(Collection::Notes)
          << "\narchived notes: " << state.collectionUrl(Collection::Archive)
          << "\nto send: " << counted(pending ? pending.value() : 0, "note", "notes") << '\n';
    return 0;
}

int runSync(Opened& opened, const Options& options)
{
    SyncState& state = *opened.state;
    // Server and user come from what setup stored; only the password is asked again.
    const QUrl server(state.setting(kServerKey));
    if (server.isEmpty()) {
        err() << "quillary-data: sync is not set up (quillary-data sync setup SERVER USER)\n";
        return 1;
    }
    const std::optional<QString> password = passwordOf(options);
    if (!password)
        return 1;
    QNetworkAccessManager network;
    CalDavClient client(network, {server, state.setting(kUserKey), *password});
    const SyncReport report =
        runToEnd(syncNotes({&client, &state, &opened.notes(), &opened.archive(), clock().now()}));
    // The counts are printed even when the run stopped early, since what was done stays done; the
    // flush puts them ahead of the error line.
    out() << "received " << report.received << ", sent " << report.sent << ", deleted here "
          << report.deletedHere << ", deleted on the server " << report.deletedThere;
    if (report.conflicts > 0)
        out() << "; " << counted(report.conflicts, "conflict note", "conflict notes")
              << " added (topics beginning \"Conflict: \")";
    out() << '\n';
    out().flush();
    if (!report.ok()) {
        err() << "quillary-data: sync stopped: " << report.error
              << " (what was done stays done; sync again to go on)\n";
        return 1;
    }
    return 0;
}

} // namespace

int syncCommand(const QStringList& args)
{
    const Options options = parse(args);
    // Argument errors are rejected before Opened runs, so a wrong command line never creates
    // missing tables.
    if (!options.error.isEmpty()) {
        err() << "quillary-data: " << options.error << '\n';
        return kUsageError;
    }
    // No word means a plain sync: value(0) gives an empty text on an empty list.
    const QString what = options.words.value(0);
    if (!what.isEmpty() && what != QLatin1String("setup") && what != QLatin1String("show") &&
        what != QLatin1String("remove")) {
        err() << "quillary-data: unknown sync command \"" << printableLine(what) << "\"\n";
        return kUsageError;
    }
    Opened opened;
    if (!opened.open()) {
        err() << "quillary-data: " << opened.error << '\n';
        return 1;
    }
    if (what == QLatin1String("setup"))
        return setUp(opened, options);
    if (what == QLatin1String("show"))
        return show(opened);
    // remove clears the sync state only; the notes in both tables are left as they are.
    if (what == QLatin1String("remove")) {
        if (store::Status reset = opened.state->reset(); !reset) {
            err() << "quillary-data: " << reset.error().describe() << '\n';
            return 1;
        }
        out() << "sync removed; the notes stay\n";
        return 0;
    }
    return runSync(opened, options);
}

} // namespace qly
