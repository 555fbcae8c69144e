/*
 * Sets up the shared test fixtures for the filter-expression tests: the note layouts, ways to turn
 * a Note into a Record and to print trees and records, and an in-memory SQLite table. NoteTable
 * builds its schema from the store's own SQL text generators. add() inserts rows with an explicit
 * rowid counter, so rows are numbered 0, 1, 2 in the order they were added. select(), candidates()
 * and queryPlan() all build their reads through readSql() or the search-candidate query and run
 * them with the small RAII Statement wrapper. A caller constructs the table, checks setupError(),
 * adds rows and only then reads.
 */
#include "expr_fixture.h"

#include "core/dates.h"
#include "store/connection_setup.h"
#include "store/sql_text.h"

#include <QDate>
#include <QStringList>
#include <sqlite3.h>

namespace qly::test {

namespace {
// The order must follow the NoteField enum, because recordOf uses its values as field indexes:
// TOPIC is 0, REMINDER 1, NOTEDATE 2, and so on.
std::vector<FieldDef> noteFields()
{
    return {
        {QStringLiteral("TOPIC"), FieldKind::Text, 60},
        {QStringLiteral("REMINDER"), FieldKind::Text, 1},
        {QStringLiteral("NOTEDATE"), FieldKind::Date, 4},
        {QStringLiteral("REMINDERDATE"), FieldKind::Date, 4},
        {QStringLiteral("MAINMEMO"), FieldKind::Text, 5050},
        {QStringLiteral("DONE"), FieldKind::Text, 1},
        {QStringLiteral("URL"), FieldKind::Text, 60},
        {QStringLiteral("EMAILADDRESS"), FieldKind::Text, 50},
    };
}

// Runs the statement with the store's parameters, then the filter's.
class Statement
{
public:
    // If preparing fails, the SQLite result code stays in m_rc and ok() reports false. The byte
    // length is passed so the SQL text needs no terminator.
    Statement(sqlite3* db, const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        m_rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt,
                                  nullptr);
    }
    // Finalizing a null statement after a failed prepare is a no-op in SQLite. Copying is deleted
    // so that only one object finalizes each statement.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Indexes start at 1, as SQLite's do. SQLITE_TRANSIENT makes SQLite copy the text, which is
    // needed because the local QByteArray is destroyed at the end of the branch.
    void bind(int index, const store::SqlValue& value)
    {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(m_stmt, index, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            sqlite3_bind_double(m_stmt, index, *d);
        } else {
            const QByteArray text = std::get_if<QString>(&value)->toUtf8();
            sqlite3_bind_text(m_stmt, index, text.constData(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};
} // namespace

// The function-local static is built once, on first use, and lives until the program ends.
// m_def.layout depends on that, because it keeps the address.
const RecordLayout& notesLayout()
{
    static const RecordLayout layout(QStringLiteral("SNO"), noteFields());
    return layout;
}

// Same fields as the notes layout under a different prefix. It is a separate static, so the two
// layouts are distinct objects.
const RecordLayout& archiveLayout()
{
    static const RecordLayout layout(QStringLiteral("ARC"), noteFields());
    return layout;
}

DayCount testToday()
{
    return fromQDate(QDate(2024, 3, 15));
}

// Each Note member goes to the field its NoteField value names. Passing archiveLayout() works the
// same way because both layouts are built from noteFields().
Record recordOf(const Note& note, const RecordLayout& layout)
{
    Record record(layout);
    record.setText(Topic, note.topic);
    record.setText(Done, note.done);
    record.setDate(ReminderDate, note.reminderDate);
    record.setDate(NoteDate, note.noteDate);
    record.setText(MainMemo, note.memo);
    record.setText(Reminder, note.reminder);
    record.setText(Url, note.url);
    record.setText(EmailAddress, note.email);
    return record;
}

// Leaves print bare and inner nodes print as "(head child child …)". For example, Not over the
// field sno:done gives "(not sno:done)", and Add of today and 3 gives "(+ today 3)".
QString shape(const expr::Node& node)
{
    using expr::NodeKind;
    QString head;
    switch (node.kind) {
    case NodeKind::Field:
        return node.text;
    case NodeKind::Text:
        // Embedded quotes are doubled, so the text it's prints as 'it''s'.
        return u'\'' + QString(node.text).replace(u'\'', QStringLiteral("''")) + u'\'';
    case NodeKind::Number:
        // Seventeen significant digits are enough to tell any two doubles apart, while 0.5 still
        // prints as 0.5.
        return QString::number(node.number, 'g', 17);
    case NodeKind::Today:
        return QStringLiteral("today");
    case NodeKind::Upper:
        head = QStringLiteral("upper");
        break;
    case NodeKind::Contains:
        head = QStringLiteral("contains");
        break;
    case NodeKind::Begins:
        head = QStringLiteral("begins");
        break;
    case NodeKind::Compare: {
        // The array is indexed by CompareOp's value, so its order follows that enum's. The
        // generator likewise picks from six ops.
        static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
        head = QString::fromLatin1(ops[static_cast<int>(node.op)]);
        break;
    }
    case NodeKind::And:
        head = QStringLiteral("and");
        break;
    case NodeKind::Or:
        head = QStringLiteral("or");
        break;
    case NodeKind::Not:
        head = QStringLiteral("not");
        break;
    case NodeKind::Add:
        head = QStringLiteral("+");
        break;
    case NodeKind::Subtract:
        head = QStringLiteral("-");
        break;
    case NodeKind::Negate:
        head = QStringLiteral("neg");
        break;
    }
    QStringList parts{head};
    for (const expr::Node& child : node.children)
        parts << shape(child);
    return u'(' + parts.join(u' ') + u')';
}

// Prints one NAME=value pair per field. Dates print as day counts and texts in double quotes,
// unescaped, for example TOPIC="abc" NOTEDATE=0.
QString describe(const Record& record)
{
    QStringList parts;
    for (int i = 0; i < record.layout().fieldCount(); ++i) {
        const FieldDef& field = record.layout().field(i);
        parts << field.name + u'=' +
                     (field.kind == FieldKind::Date ? QString::number(record.date(i))
                                                    : u'"' + record.text(i) + u'"');
    }
    return parts.join(u' ');
}

// installSqlFunctions is registered before setUpConnection is called on the new connection. If any
// step fails, m_setupError is set and construction stops, leaving a table that add() cannot use.
NoteTable::NoteTable()
{
    m_def.storeName = QStringLiteral("QLY\\!notes");
    m_def.layout = &notesLayout();
    // Key 0 is on Topic and key 1 on ReminderDate. readSql picks keys[0] for ByTopic and keys[1]
    // for any other keyed order.
    m_def.keys = {{QStringLiteral("SNOT"), QStringLiteral("sno:snot"), {Topic}},
                  {QStringLiteral("SNOR"), QStringLiteral("sno:snor"), {ReminderDate}}};
    // DONE is not among these fields, which is why the test expects CONTAINS on sno:DONE to be
    // read without the index.
    m_def.searchFields = {Topic, MainMemo, Url, EmailAddress};
    store::addConnectionSetup(expr::installSqlFunctions);
    if (sqlite3_open(":memory:", &m_db) != SQLITE_OK || store::setUpConnection(m_db) != SQLITE_OK) {
        m_setupError = QStringLiteral("cannot open an in-memory database");
        return;
    }
    // The table has to be created first, because both key indexes and every search-index part
    // refer to it.
    QStringList schema = {
        store::sql::createTable(m_def),
        store::sql::createIndex(m_def, m_def.keys[0]),
        store::sql::createIndex(m_def, m_def.keys[1]),
    };
    for (const store::sql::IndexText& part : store::sql::searchIndexOf(m_def))
        schema << part.create;
    for (const QString& sql : schema) {
        char* message = nullptr;
        // The first failing statement stops setup. SQLite allocates the error message, so it is
        // freed with sqlite3_free, and the failing SQL is appended to it.
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            m_setupError = QString::fromUtf8(message) + QStringLiteral(" in ") + sql;
            sqlite3_free(message);
            return;
        }
    }
}

NoteTable::~NoteTable()
{
    sqlite3_close(m_db);
}

// The INSERT lists the rowid first and then every column. Parameter 1 is the rowid and field i
// goes to parameter i + 2. Dates are bound as integers and texts as text. m_rows rises only after
// SQLITE_DONE, so a failed insert leaves no gap in the numbering.
bool NoteTable::add(const Record& record)
{
    QStringList columns;
    QStringList marks;
    // Column names come from notesLayout() while the values come from record.layout(). They line
    // up because both layouts share noteFields().
    for (int i = 0; i < notesLayout().fieldCount(); ++i) {
        columns << store::sql::quoted(notesLayout().columnName(i));
        marks << QStringLiteral("?");
    }
    Statement insert(m_db,
                     QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?, %3)")
                         .arg(store::sql::tableName(m_def), columns.join(u','), marks.join(u',')));
    if (!insert.ok())
        return false;
    insert.bind(1, std::int64_t{m_rows});
    for (int i = 0; i < record.layout().fieldCount(); ++i) {
        if (record.layout().field(i).kind == FieldKind::Date)
            insert.bind(i + 2, std::int64_t{record.date(i)});
        else
            insert.bind(i + 2, record.text(i));
    }
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return false;
    ++m_rows;
    return true;
}

// Resetting the counter makes the next add() get rowid 0 again, so row numbers still match
// positions in the caller's vector.
void NoteTable::clear()
{
    sqlite3_exec(m_db, "DELETE FROM notes", nullptr, nullptr, nullptr);
    m_rows = 0;
}

// In the AsAdded read, parameter 1 is a rowid lower bound and the filter's placeholders follow it.
// The filter is parenthesised so that "a OR b" becomes "rowid > ? AND (a OR b)" rather than
// binding to the rowid term. A keyed read binds the start key first, then the filter's values,
// then the LIMIT, which gives one page in key order with rowid as the tie-breaker.
QString NoteTable::readSql(const expr::SqlFilter& filter, ReadOrder order) const
{
    // As the store reads: its own terms and parameters first, the filter's last.
    if (order == ReadOrder::AsAdded)
        return QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? AND (%2) ORDER BY rowid")
            .arg(store::sql::tableName(m_def), filter.sql);
    const store::KeyDef& key = m_def.keys[order == ReadOrder::ByTopic ? 0 : 1];
    return QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND (%3) >= (?) AND (%4) "
                          "ORDER BY %3, rowid LIMIT ?")
        .arg(store::sql::tableName(m_def), store::sql::keyPresent(m_def, key),
             store::sql::keyColumns(m_def, key), filter.sql);
}

// The rowid bound is always parameter 1 and the filter's values come next. When narrowing, the
// match comes last. For a filter with two values: rowid is 1, the values are 2 and 3, and the
// match is 4.
std::optional<std::vector<int>> NoteTable::select(const expr::SqlFilter& filter,
                                                  const QString& searchMatch)
{
    QString sql = readSql(filter, ReadOrder::AsAdded);
    // The candidate subquery is spliced in just before ORDER BY. That puts its placeholder after
    // all of the filter's, matching the binding order below.
    if (!searchMatch.isEmpty())
        sql.replace(QStringLiteral(" ORDER BY"), QStringLiteral(" AND rowid IN (") +
                                                     store::sql::searchCandidates(m_def) +
                                                     QStringLiteral(") ORDER BY"));
    Statement read(m_db, sql);
    if (!read.ok()) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    // A bound of -1 admits row 0, so every row is a candidate.
    read.bind(1, std::int64_t{-1});
    int index = 2;
    for (const store::SqlValue& value : filter.values)
        read.bind(index++, value);
    if (!searchMatch.isEmpty())
        read.bind(index++, searchMatch);
    std::vector<int> rows;
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW)
        rows.push_back(sqlite3_column_int(read.get(), 0));
    // Any step result other than SQLITE_DONE gives no rows and records SQLite's message, so a
    // partial list is never returned.
    if (rc != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    return rows;
}

// Ordering by rowid makes the list sorted, which the tests' std::includes and std::set_difference
// require.
std::optional<std::vector<int>> NoteTable::candidates(const QString& searchMatch)
{
    Statement read(m_db, store::sql::searchCandidates(m_def) + QStringLiteral(" ORDER BY rowid"));
    if (!read.ok()) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    read.bind(1, searchMatch);
    std::vector<int> rows;
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW)
        rows.push_back(sqlite3_column_int(read.get(), 0));
    if (rc != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    return rows;
}

// Only prepares the statement and never binds or steps it, so it checks just that SQLite accepts
// the filter's SQL inside the topic-ordered page read.
bool NoteTable::preparesInTopicOrder(const expr::SqlFilter& filter)
{
    Statement read(m_db, readSql(filter, ReadOrder::ByTopic));
    if (!read.ok())
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
    return read.ok();
}

// Column 3 of EXPLAIN QUERY PLAN is the detail text. If prepare fails, SQLite's message is
// returned in place of the plan, so callers see it in the text they compare.
QString NoteTable::queryPlan(const expr::SqlFilter& filter, ReadOrder order)
{
    Statement plan(m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + readSql(filter, order));
    if (!plan.ok())
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    QStringList lines;
    while (sqlite3_step(plan.get()) == SQLITE_ROW)
        lines << QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3)));
    return lines.join(u'\n');
}

} // namespace qly::test
