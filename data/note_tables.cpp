#include "data/note_tables.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace qly {

namespace {
using store::KeyDef;
using store::TableDef;
using F = NoteRecord::Field;

// Before notes kept a UID of their own, the calendar export named each by its row id and the
// data file's place: a note there before keeps the UID it was exported under.
QString exportedUid(const QString& dataFile)
{
    const QFileInfo info(dataFile);
    const QString canonical = info.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(
            (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8(),
            QCryptographicHash::Sha256)
            .toHex()
            .left(12);
    return QStringLiteral("note-%1@") + QString::fromLatin1(hash) + QStringLiteral(".quillary");
}

TableDef noteTable(QString storeName, const RecordLayout& layout, std::vector<KeyDef> keys)
{
    TableDef def;
    def.storeName = std::move(storeName);
    def.layout = &layout;
    def.keys = std::move(keys);
    def.create = store::CreateWhenMissing::Yes;
    // "Contains" and "Begins" on these fields find their notes through the search index.
    def.searchFields = {F::Topic, F::MainMemo, F::Url, F::EmailAddress};
    def.makeRecord = [&layout] { return std::make_unique<NoteRecord>(layout); };
    // Every note has a UID that stays with it, also into the archive and in a copy of the file.
    def.identity.kept = true;
    if (&layout == &NoteRecord::notesLayout())
        def.identity.earlierUid = exportedUid;
    return def;
}
} // namespace

const TableDef& notesTableDef()
{
    static const TableDef def = noteTable(
        QStringLiteral("QLY\\!notes"), NoteRecord::notesLayout(),
        {
            {QStringLiteral("SNOT"),
             QStringLiteral("sno:SNOT"),
             {F::Reminder, F::ReminderDate, F::Topic}},
            {QStringLiteral("MAINKEY"), QStringLiteral("sno:mainkey"), {F::Topic, F::NoteDate}},
            // The reminders list reads only reminders not yet done, from an index of its own.
            {QStringLiteral("ALLNOTES"),
             QStringLiteral("sno:allnotes"),
             {F::NoteDate},
             {},
             {{QStringLiteral("DUE"),
               {{F::ReminderDate, store::SubsetTerm::Op::Greater, std::int64_t{0}},
                {F::Done, store::SubsetTerm::Op::Equal, QStringLiteral("N")}}}}},
            // Done items list newest notes first among equal reminder dates.
            {QStringLiteral("DONYET"),
             QStringLiteral("sno:Donyet"),
             {F::Done, F::ReminderDate},
             {{F::NoteDate, store::SortOrder::Descending}}},
        });
    return def;
}

const TableDef& archiveTableDef()
{
    static const TableDef def =
        noteTable(QStringLiteral("qly\\!Arcnotes"), NoteRecord::archiveLayout(),
                  {
                      {QStringLiteral("SNOT"),
                       QStringLiteral("arc:SNOT"),
                       {F::Reminder, F::ReminderDate, F::Topic}},
                      {QStringLiteral("ALLNOTES"), QStringLiteral("arc:allnotes"), {F::NoteDate}},
                  });
    return def;
}

} // namespace qly
