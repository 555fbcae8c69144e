/*
 * Builds the benchmarks' store file in the current folder. storedNotes() counts the notes and
 * archive tables through the program's own table layer, and a store whose counts both match is
 * reused as it is. Otherwise the file is deleted, the program creates both tables, and
 * bulkInsert() fills each one over a raw SQLite connection. It drops the table's indexes first and
 * makes them again after the commit. Topics and memos come from fixed word lists with fixed seeds,
 * so each build of a given size writes the same rows.
 */
#include "note_store_builder.h"

#include "bench_support.h"
#include "core/clock.h"
#include "core/thread.h"
#include "data/note_tables.h"
#include "store/connection_setup.h"
#include "store/table.h"

#include <cstdio>
#include <cstdlib>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>
#include <vector>

namespace qly::bench {

namespace {

// One word for every letter, so that topics run through the whole alphabet.
const char* const kLeadWords[] = {
    "Apples",  "Bank",      "Call",      "Dentist", "Email",   "Fix",     "Garden",
    "Holiday", "Insurance", "Jacket",    "Kitchen", "Library", "Meeting", "Neighbour",
    "Order",   "Passport",  "Quote",     "Renew",   "School",  "Tax",     "Umbrella",
    "Visit",   "Water",     "Xylophone", "Yard",    "Zoo"};
// Several words hold non-ASCII letters, so topics mix accented and plain text.
const char* const kSecondWords[] = {
    "appointment", "bill",   "café",   "delivery", "Émile",   "form",    "gift",   "invoice",
    "letter",      "Müller", "parcel", "receipt",  "renewal", "service", "ticket", "Zoë"};
const char* const kMemoWords[] = {"remember",  "before", "the",  "meeting", "about",   "invoice",
                                  "number",    "and",    "ask",  "whether", "Tuesday", "works",
                                  "otherwise", "next",   "week", "café",    "receipt", "address"};

// N is deduced from the array, so bounded(N) gives an index from 0 to N-1 and every word is
// equally likely.
template <size_t N> const char* pick(const char* const (&words)[N], QRandomGenerator& random)
{
    return words[random.bounded(static_cast<quint32>(N))];
}

// Owns one SQLite connection for the bulk write. Copying is deleted so the handle is closed
// exactly once.
class RawFile
{
public:
    explicit RawFile(const QString& path)
    {
        // Opened without SQLITE_OPEN_CREATE, so the file must already exist; buildStore() has the
        // program create it before any insert.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            fail("cannot open the store");
        store::setUpConnection(m_db);
        // Turning synchronous off skips syncing to disk while the bulk write runs.
        exec("PRAGMA synchronous=OFF");
    }
    ~RawFile() { sqlite3_close_v2(m_db); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    void exec(const QByteArray& sql)
    {
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql.constData());
    }
    sqlite3* db() const { return m_db; }
    // Never returns: it prints the failing step with SQLite's last message and exits with status
    // 1.
    [[noreturn]] void fail(const char* what) const
    {
        std::fprintf(stderr, "%s: %s\n", what, m_db ? sqlite3_errmsg(m_db) : "no connection");
        std::exit(1);
    }

private:
    sqlite3* m_db = nullptr;
};

void bindText(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass
    // temporaries such as topic.toUtf8().
    sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// Adds count notes straight through SQLite into a table the program created (the notes or the
// archive, which hold the same fields): its keys are dropped first and made again from their own
// statements afterwards, which is much faster than keeping them up to date row by row.
void bulkInsert(const QString& path, const store::TableDef& def, qint64 count, quint32 seed)
{
    RawFile raw(path);
    const QByteArray table = def.tableName().toUtf8();
    std::vector<QByteArray> keys;
    {
        sqlite3_stmt* list = nullptr;
        // Indexes SQLite makes itself have no SQL text, so the query skips them and they are never
        // dropped. The names are collected first, and the drops run only after the statement is
        // finalized.
        sqlite3_prepare_v2(
            raw.db(),
            "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?"
            " AND sql IS NOT NULL",
            -1, &list, nullptr);
        bindText(list, 1, table);
        std::vector<QByteArray> names;
        while (sqlite3_step(list) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
        }
        sqlite3_finalize(list);
        for (const QByteArray& name : names)
            raw.exec("DROP INDEX \"" + name + "\"");
    }

    QRandomGenerator random(seed);
    // Dates are stored as day counts, so they are computed relative to today's count.
    const DayCount today = qly::clock().todayCount();
    raw.exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    const QByteArray insertSql =
        "INSERT INTO \"" + table +
        "\"(topic,reminder,notedate,reminderdate,mainmemo,done,url,emailaddress)"
        " VALUES (?,?,?,?,?,?,?,?)";
    if (sqlite3_prepare_v2(raw.db(), insertSql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        raw.fail("cannot prepare the insert");
    const QByteArray yes("Y"), no("N"), blank;
    const QByteArray url("https://example.org/notes"), email("someone@example.org");
    for (qint64 i = 0; i < count; ++i) {
        QString topic = QString::fromUtf8(pick(kLeadWords, random)) + u' ' +
                        QString::fromUtf8(pick(kSecondWords, random)) + u' ' +
                        QString::number(random.bounded(1000u));
        // A value of 0 upper-cases the topic and 1 lower-cases it; 2 to 7 keep the mixed case, so
        // about a quarter of topics are changed.
        const quint32 casing = random.bounded(8u);
        if (casing == 0)
            topic = topic.toUpper();
        else if (casing == 1)
            topic = topic.toLower();
        QByteArray memo;
        // Words are added until the memo reaches at least 150 bytes, then the trailing space is
        // chopped. For example, 146 bytes plus "meeting " gives 154, then 153.
        while (memo.size() < 150)
            memo += QByteArray(pick(kMemoWords, random)) + ' ';
        memo.chop(1);
        // Note dates fall within the last 3650 days, today included.
        const auto noteDate =
            static_cast<sqlite3_int64>(today) - static_cast<sqlite3_int64>(random.bounded(3650u));
        sqlite3_int64 reminderDate = 0;
        // About one note in four gets a reminder from 30 days back to 30 days ahead; the rest keep
        // 0.
        if (random.bounded(4u) == 0)
            reminderDate = static_cast<sqlite3_int64>(today) - 30 +
                           static_cast<sqlite3_int64>(random.bounded(61u));
        const bool done = random.bounded(10u) < 3;
        // A mark of 0 gives "Y" (1 in 20), 1 to 3 give "N" (3 in 20), and the rest leave the field
        // empty.
        const quint32 mark = random.bounded(20u);

        bindText(insert, 1, topic.toUtf8());
        bindText(insert, 2, mark == 0 ? yes : (mark < 4 ? no : blank));
        sqlite3_bind_int64(insert, 3, noteDate);
        sqlite3_bind_int64(insert, 4, reminderDate);
        bindText(insert, 5, memo);
        bindText(insert, 6, done ? yes : no);
        bindText(insert, 7, random.bounded(5u) == 0 ? url : blank);
        bindText(insert, 8, random.bounded(5u) == 0 ? email : blank);
        if (sqlite3_step(insert) != SQLITE_DONE)
            raw.fail("cannot insert a note");
        // The reset lets the same prepared statement serve the next row; every column is bound
        // again on each pass.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    raw.exec("COMMIT");
    // The saved CREATE INDEX statements run after the commit, so each index is built once over all
    // the rows.
    for (const QByteArray& key : keys)
        raw.exec(key);
}

// Returns -1 when the file is missing, cannot be opened read-only, or the count fails. Because of
// that, a broken store never matches and is rebuilt.
qint64 storedNotes(const store::TableDef& def)
{
    Thread thread(QStringLiteral("count"));
    store::Table table(def);
    store::TableInstance& notes = table.on(thread);
    if (!QFile::exists(notes.path()) || !notes.open(store::Access::ReadOnly))
        return -1;
    const auto counted = notes.count();
    const qint64 have = counted.ok() ? counted.value() : -1;
    notes.close();
    return have;
}

} // namespace

void buildStore(qint64 count, qint64 archived)
{
    if (archived < 0)
        archived = count;
    // The store is reused only when both tables hold exactly the asked counts.
    if (storedNotes(notesTableDef()) == count && storedNotes(archiveTableDef()) == archived) {
        std::printf("# reusing the store of %lld notes\n", static_cast<long long>(count));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QString path;
    {
        Thread thread(QStringLiteral("build"));
        store::Table notesTable(notesTableDef());
        store::Table archiveTable(archiveTableDef());
        store::TableInstance& notes = notesTable.on(thread);
        // The old file is removed so create() starts from nothing. The archive is created only if
        // the notes table was, otherwise made carries the first error.
        QFile::remove(notes.path());
        const store::Status made = notes.create();
        const store::Status archiveMade = made ? archiveTable.on(thread).create() : made;
        if (!archiveMade) {
            std::fprintf(stderr, "cannot create the store: %s\n",
                         qPrintable(archiveMade.error().describe()));
            std::exit(1);
        }
        path = notes.path();
    }
    // Different seeds give the archive different rows from the notes.
    bulkInsert(path, notesTableDef(), count, 7u);
    bulkInsert(path, archiveTableDef(), archived, 11u);
    std::printf("# built a store of %lld notes and %lld archived in %.1f s (peak memory so far "
                "%ld kb)\n",
                static_cast<long long>(count), static_cast<long long>(archived),
                double(timer.elapsed()) / 1000.0, peakMemoryKb());
    std::fflush(stdout);
}

} // namespace qly::bench
