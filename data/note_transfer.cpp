#include "data/note_transfer.h"

#include "core/clock.h"
#include "core/fixed_text.h"
#include "core/thread.h"
#include "data/note_record.h"
#include "expr/view.h"
#include "store/row_identity.h"
#include "store/table.h"

#include <QDate>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace qly {

namespace {

using store::Access;
using store::Status;

const QString kInUse = QStringLiteral("in use by another program");
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Control characters (C0, DEL, C1) and the byte-order mark are written as escapes: a line shows
// on a terminal as what it is, and holds no raw character that an import refuses.
void appendJsonString(QByteArray& out, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            escaped += QLatin1String("\\\"");
            break;
        case u'\\':
            escaped += QLatin1String("\\\\");
            break;
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
                c.unicode() == 0xFEFF)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    escaped += u'"';
    out += escaped.toUtf8();
}

QString describe(const store::StoreError& error)
{
    // A refusal of our own (a newer file, a table of another shape) has no code worth showing.
    if (error.code == store::FileSystemError && error.osCode == 0 && !error.osText.isEmpty())
        return error.osText;
    QString text = error.describe();
    if (!error.detail.isEmpty())
        text += QStringLiteral(": ") + error.detail;
    return text;
}

// The tool's open: create what is missing when asked, rebuild keys that need it.
Status openForTool(store::TableInstance& table, Access access, store::CreateWhenMissing create)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Status opened = table.open(access);
        switch (opened.code()) {
        case store::NoError:
            return opened;
        case store::FileNotFound:
            if (create == store::CreateWhenMissing::No)
                return opened;
            if (Status created = table.create(); !created)
                return created;
            break;
        case store::KeyFileMustBeRebuilt:
            if (Status rebuilt = table.rebuildKeys(); !rebuilt)
                return rebuilt;
            break;
        default:
            return opened;
        }
    }
    return store::StoreError::of(store::FileSystemError, table.path());
}

// Raw control characters (DEL too) have no place in a line: JSON writes them as escapes inside
// text, and a raw NUL could cut the text short on its way into the file. Nor has a byte-order
// mark, except at the very start of the file (which the import skips): one further on is
// another file run into this one, or an invisible character in a text.
std::optional<QString> rawCharacterProblem(const QByteArray& line)
{
    bool inText = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (inText && c == '\\') {
            ++i;
            continue;
        }
        if (c == '"')
            inText = !inText;
        else if (c == 0 || c == 0x7F || (c < 0x20 && (inText || c != '\t')))
            return QStringLiteral("a raw control character (code %1) at column %2; write it as "
                                  "an escape such as \\u%3")
                .arg(c)
                .arg(i + 1)
                .arg(c, 4, 16, QLatin1Char('0'));
        else if (c == 0xEF && QByteArrayView(line).sliced(i).startsWith(kByteOrderMark))
            return QStringLiteral("a byte-order mark at column %1; only the very start of the "
                                  "file may have one")
                .arg(i + 1);
    }
    return std::nullopt;
}

// A key written twice in the outermost object: the JSON reader keeps only the last one, so the
// line would not say what it seems to say. Only called on a line that is a valid object.
std::optional<QString> repeatedKey(const QByteArray& line)
{
    int depth = 0;
    bool expectKey = false;
    QSet<QString> seen;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < line.size() && line[end] != '"')
                end += line[end] == '\\' ? 2 : 1;
            if (depth == 1 && expectKey) {
                const QByteArray token = '[' + line.mid(i, end - i + 1) + ']';
                const QString key = QJsonDocument::fromJson(token).array().at(0).toString();
                if (seen.contains(key))
                    return key;
                seen.insert(key);
                expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = c == '{' && depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return std::nullopt;
}

// A text that cannot be stored as it was written: a NUL, or half of a surrogate pair (which
// would be stored as "?"); or that no note should hold: a C1 control character, raw or escaped,
// which no keyboard types and which terminals obey.
std::optional<QString> unstorableText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull())
            return QStringLiteral("holds a NUL character");
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return QStringLiteral("holds a control character (\\u%1)")
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("holds half of a surrogate pair (\\u%1), not a character")
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

bool isNoteLayout(const RecordLayout& layout)
{
    return &layout == &NoteRecord::notesLayout() || &layout == &NoteRecord::archiveLayout();
}

// A note as the program makes it: a missing done is "N", and a missing note date today's (as
// the note form gives it on save, so that the note is listed under "Everything", whose key
// leaves out notes without a topic or a note date). The few values a note's flags may hold:
// done is "Y" or "N", the archive mark "Y", "N" or blank.
std::optional<QString> completeNote(const QJsonObject& object, Record& record)
{
    const RecordLayout& layout = record.layout();
    const QString doneKey = layout.columnName(NoteRecord::Done);
    if (!object.contains(doneKey))
        record.setText(NoteRecord::Done, u"N");
    if (record.date(NoteRecord::NoteDate) == 0)
        record.setDate(NoteRecord::NoteDate, clock().todayCount());
    const QString done = record.text(NoteRecord::Done);
    if (done != QLatin1String("Y") && done != QLatin1String("N"))
        return QStringLiteral("\"%1\" must be \"Y\" or \"N\"").arg(doneKey);
    const QString mark = record.text(NoteRecord::Reminder);
    if (!mark.isEmpty() && mark != QLatin1String("Y") && mark != QLatin1String("N"))
        return QStringLiteral("\"%1\" must be \"Y\", \"N\" or empty")
            .arg(layout.columnName(NoteRecord::Reminder));
    return std::nullopt;
}

} // namespace

QByteArray recordToJsonLine(const Record& record)
{
    const RecordLayout& layout = record.layout();
    QByteArray line = "{";
    for (int i = 0; i < layout.fieldCount(); ++i) {
        if (i > 0)
            line += ',';
        appendJsonString(line, layout.columnName(i));
        line += ':';
        if (layout.field(i).kind == FieldKind::Text) {
            appendJsonString(line, record.text(i));
        } else if (const DayCount days = record.date(i); days == 0) {
            line += "null";
        } else {
            appendJsonString(line, toQDate(days).toString(Qt::ISODate));
        }
    }
    line += '}';
    return line;
}

std::optional<QString> recordFromJsonLine(const QByteArray& written, Record& record)
{
    QByteArray line = written;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (const auto problem = rawCharacterProblem(line))
        return problem;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not valid JSON (%1 at column %2)")
            .arg(parseError.errorString())
            .arg(parseError.offset + 1);
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    if (const auto key = repeatedKey(line))
        return QStringLiteral("key \"%1\" is given twice").arg(*key);
    const QJsonObject object = document.object();
    const RecordLayout& layout = record.layout();
    record.clear();
    QSet<QString> known;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const QString key = layout.columnName(i);
        known.insert(key);
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            continue;
        const FieldDef& field = layout.field(i);
        if (field.kind == FieldKind::Text) {
            if (!value.isString())
                return QStringLiteral("\"%1\" must be text").arg(key);
            const QString text = value.toString();
            if (const auto problem = unstorableText(text))
                return QStringLiteral("\"%1\" %2").arg(key, *problem);
            if (codePointCount(withoutTrailingBlanks(text)) > field.width)
                return QStringLiteral("\"%1\" is longer than %2 characters")
                    .arg(key)
                    .arg(field.width);
            record.setText(i, text);
        } else if (!value.isNull()) {
            const QDate date =
                value.isString() ? QDate::fromString(value.toString(), Qt::ISODate) : QDate();
            const DayCount days = fromQDate(date);
            if (days == 0 || value.toString().size() != 10)
                return QStringLiteral("\"%1\" must be a date written YYYY-MM-DD (from 1800-12-29 "
                                      "to 9999-12-31) or null")
                    .arg(key);
            record.setDate(i, days);
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            return QStringLiteral("unknown key \"%1\"").arg(it.key());
    }
    if (isNoteLayout(layout))
        return completeNote(object, record);
    return std::nullopt;
}

TransferOutcome exportTable(const store::TableDef& def, QIODevice& out,
                            const ExportSelection& selection)
{
    TransferOutcome outcome;
    int key = -1;
    if (!selection.key.isEmpty()) {
        key = def.keyIndex(selection.key);
        if (key < 0) {
            QStringList known;
            for (const store::KeyDef& k : def.keys)
                known << k.description;
            outcome.error =
                QStringLiteral("%1 has no key %2 (keys: %3)")
                    .arg(def.tableName(), selection.key, known.join(QStringLiteral(", ")));
            return outcome;
        }
    }
    Thread thread(QStringLiteral("quillary-data"));
    store::Table table(def);
    store::TableInstance& notes = table.on(thread);
    if (Status opened = openForTool(notes, Access::ReadOnly, store::CreateWhenMissing::No);
        !opened) {
        // A data file without this table yet (the archive before the first archived note)
        // simply has no notes in it.
        if (opened.code() == store::FileNotFound && QFileInfo::exists(notes.path()))
            return outcome;
        outcome.error = opened.code() == store::FileNotFound
                            ? QStringLiteral("there is no data file %1").arg(notes.path())
                            : describe(opened.error());
        return outcome;
    }
    expr::View view(notes, key);
    const auto problem = [](const QString& what, const expr::Error& error) {
        return QStringLiteral("%1: %2 (at character %3)")
            .arg(what, error.message)
            .arg(error.position + 1);
    };
    if (const auto error = view.setAppendedOrder(selection.order)) {
        outcome.error = problem(QStringLiteral("order"), *error);
        return outcome;
    }
    view.setFilters({selection.filter});
    if (const auto error = view.open(clock().todayCount())) {
        outcome.error = problem(QStringLiteral("filter"), *error);
        return outcome;
    }
    for (auto page = view.first(500);; page = view.next(500)) {
        if (!page) {
            outcome.error = describe(page.error());
            return outcome;
        }
        if (page.value().empty())
            break;
        for (const store::Row& row : page.value()) {
            QByteArray line = recordToJsonLine(row.record);
            line += '\n';
            if (out.write(line) != line.size()) {
                outcome.error = QStringLiteral("cannot write: %1").arg(out.errorString());
                return outcome;
            }
            ++outcome.count;
        }
    }
    return outcome;
}

namespace {

// A write that failed: what the store said, and what to do when the search index was at fault.
QString writeError(const store::TableInstance& notes, const store::StoreError& error)
{
    QString text = describe(error);
    if (!notes.def().searchFields.empty() && store::DataFile::isSearchIndexDamage(error))
        text += QStringLiteral(" (the search index of %1 is damaged: run \"quillary-data "
                               "repair\", then import again)")
                    .arg(notes.def().tableName());
    return text;
}

// Every line added in one transaction; a plain function, as a transaction must be.
TransferOutcome importLines(store::TableInstance& notes, QIODevice& in)
{
    TransferOutcome outcome;
    store::Transaction transaction(notes);
    if (!transaction.started()) {
        outcome.error = describe(transaction.status().error());
        return outcome;
    }
    qint64 lineNumber = 0;
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        ++lineNumber;
        if (lineNumber == 1 && line.startsWith(kByteOrderMark))
            line.remove(0, kByteOrderMark.size()); // as some editors save UTF-8
        if (line.trimmed().isEmpty())
            continue;
        if (const auto problem = recordFromJsonLine(line, notes.buffer())) {
            outcome.error = QStringLiteral("line %1: %2").arg(lineNumber).arg(*problem);
            outcome.count = 0;
            return outcome; // rolled back: nothing of the file is added
        }
        if (Status added = notes.insert(); !added) {
            outcome.error =
                QStringLiteral("line %1: %2").arg(lineNumber).arg(writeError(notes, added.error()));
            outcome.count = 0;
            return outcome;
        }
        ++outcome.count;
    }
    if (Status committed = transaction.commit(); !committed) {
        outcome.error = writeError(notes, committed.error());
        outcome.count = 0;
    }
    return outcome;
}

} // namespace

TransferOutcome importTable(const store::TableDef& def, QIODevice& in)
{
    TransferOutcome outcome;
    Thread thread(QStringLiteral("quillary-data"));
    store::Table table(def);
    store::TableInstance& notes = table.on(thread);
    if (Status opened = openForTool(notes, Access::ReadWrite, store::CreateWhenMissing::Yes);
        !opened) {
        // A running program holds the file for as long as it runs: waiting would rarely end,
        // so the import is refused at once and says what to do.
        const store::StoreError& error = opened.error();
        if (error.code == store::AccessDenied && error.detail.contains(kInUse))
            outcome.error = QStringLiteral("%1 is in use by another program (a running "
                                           "Quillary): close Quillary first, then import again")
                                .arg(notes.path());
        else if (error.code == store::AccessDenied)
            outcome.error =
                QStringLiteral("%1 cannot be written (%2)")
                    .arg(notes.path(), error.detail.isEmpty() ? error.describe() : error.detail);
        else
            outcome.error = describe(error);
        return outcome;
    }
    outcome = importLines(notes, in);
    if (outcome.ok() && notes.searchBuildFailure())
        outcome.searchIndexError = describe(*notes.searchBuildFailure());
    return outcome;
}

QStringList checkDataFile(const std::vector<const store::TableDef*>& defs, QString* error)
{
    QStringList problems;
    if (defs.empty())
        return problems;
    const QString path = store::resolveDataFilePath(defs.front()->dataFileName());
    auto file = store::DataFile::open(path, Access::ReadOnly);
    if (!file) {
        *error = file.error().code == store::FileNotFound
                     ? QStringLiteral("there is no data file %1").arg(path)
                     : describe(file.error());
        return problems;
    }
    problems << file.value()->integrityProblems();
    for (const store::TableDef* def : defs) {
        if (Status present = file.value()->checkTable(*def); present.code() == store::FileNotFound)
            continue; // a table not created yet is not a problem
        if (const QStringList columns = file.value()->columnProblems(*def); !columns.isEmpty()) {
            problems << columns; // its keys cannot be judged
            continue;
        }
        problems << file.value()->keyProblems(*def);
        problems << file.value()->searchIndexProblems(*def);
        problems << store::rows::problems(*file.value(), *def);
    }
    return problems;
}

RepairOutcome repairDataFile(const std::vector<const store::TableDef*>& defs)
{
    RepairOutcome outcome;
    if (defs.empty())
        return outcome;
    const QString path = store::resolveDataFilePath(defs.front()->dataFileName());
    if (!QFileInfo::exists(path)) {
        outcome.error = QStringLiteral("there is no data file %1").arg(path);
        return outcome;
    }
    auto opened = store::DataFile::open(path, Access::ReadWrite);
    if (!opened) {
        // As for an import: a running program holds the file for as long as it runs.
        const store::StoreError& error = opened.error();
        if (error.code == store::AccessDenied && error.detail.contains(kInUse))
            outcome.error = QStringLiteral("%1 is in use by another program (a running "
                                           "Quillary): close Quillary first, then repair again")
                                .arg(path);
        else if (error.code == store::AccessDenied)
            outcome.error =
                QStringLiteral("%1 cannot be written (%2)")
                    .arg(path, error.detail.isEmpty() ? error.describe() : error.detail);
        else
            outcome.error = describe(error);
        return outcome;
    }
    store::DataFile& file = *opened.value();
    std::vector<const store::TableDef*> present;
    for (const store::TableDef* def : defs) {
        const Status checked = file.checkTable(*def);
        if (checked.code() == store::FileNotFound)
            continue; // not created yet: nothing to mend
        // A table of another shape is not ours: nothing of the file is touched.
        if (const QStringList columns = file.columnProblems(*def); !columns.isEmpty()) {
            outcome.error = columns.join(QStringLiteral("; "));
            return outcome;
        }
        present.push_back(def);
    }
    for (const store::TableDef* def : present) {
        const QString table = def->tableName();
        if (Status rebuilt = file.rebuildKeys(*def); !rebuilt) {
            outcome.error = QStringLiteral("the keys of %1 could not be built again: %2")
                                .arg(table, describe(rebuilt.error()));
            return outcome;
        }
        outcome.rebuilt << QStringLiteral("the keys of %1").arg(table);
        if (def->searchFields.empty())
            continue;
        if (Status built = file.buildSearchIndex(*def); !built) {
            outcome.error = QStringLiteral("the search index of %1 could not be built again: %2")
                                .arg(table, describe(built.error()));
            return outcome;
        }
        outcome.rebuilt << QStringLiteral("the search index of %1").arg(table);
    }
    for (const store::TableDef* def : present) {
        if (store::rows::problems(file, *def).isEmpty())
            continue;
        if (Status given = store::rows::restore(file, *def); !given) {
            outcome.error = QStringLiteral("the UIDs of %1 could not be given: %2")
                                .arg(def->tableName(), describe(given.error()));
            return outcome;
        }
        outcome.rebuilt << QStringLiteral("the UIDs of %1").arg(def->tableName());
    }
    // What indexes cannot mend: damaged records. The indexes were just built from the records,
    // so a quick look at them suffices.
    outcome.remaining << file.integrityProblems();
    for (const store::TableDef* def : present) {
        outcome.remaining << file.keyProblems(*def);
        outcome.remaining << file.searchIndexProblems(*def, store::DataFile::Depth::Quick);
        outcome.remaining << store::rows::problems(file, *def);
    }
    return outcome;
}

} // namespace qly
