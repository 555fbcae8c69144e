/*
 * Writes the notes that have a reminder date as an iCalendar stream, each note becoming a to-do or
 * an all-day event built on the same common lines. Every property goes through contentLine(),
 * which folds it and ends each piece in CRLF. exportRemindersCalendar() opens the notes read-only
 * and writes the calendar header. It then pages through a filtered view 500 rows at a time,
 * writing each entry as it goes, and stops at the first read or write failure with the reason in
 * the outcome. A data file that exists but has no notes table yet gives a calendar with no
 * entries.
 */
#include "reminders/calendar_export.h"

#include "core/clock.h"
#include "core/thread.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "expr/view.h"
#include "store/data_file.h"
#include "store/row_identity.h"
#include "store/table.h"

#include <QDate>
#include <QFileInfo>
#include <QIODevice>

namespace qly {

namespace ical {

namespace {
// Continuation lines lose one of these octets to their leading space.
constexpr qsizetype kLineOctets = 75; // without the CRLF
} // namespace

QByteArray contentLine(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    QByteArray folded;
    qsizetype start = 0;
    qsizetype room = kLineOctets;
    // Example: a 160-octet ASCII line gives 75 octets, then a space and 74, then a space and the
    // last 11, so three physical lines in all.
    while (utf8.size() - start > room) {
        qsizetype end = start + room;
        // Never between the bytes of one character: back up to a character's first byte.
        while (end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        folded += utf8.mid(start, end - start);
        folded += "\r\n ";
        start = end;
        room = kLineOctets - 1; // the space that begins a continued line counts
    }
    folded += utf8.mid(start);
    folded += "\r\n";
    return folded;
}

// Handles one character at a time. Backslash, semicolon and comma get a backslash before them, and
// each line break (CRLF, lone CR or LF) becomes the two characters \n. Control characters other
// than tab are dropped, so "a;b" CR LF "c" becomes a\;b\nc.
QString escapeText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u';':
            escaped += QStringLiteral("\\;");
            break;
        case u',':
            escaped += QStringLiteral("\\,");
            break;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // CRLF is one line break
            escaped += QStringLiteral("\\n");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        default:
            // Control characters (C0 but the tab, DEL, C1) have no place in a text value.
            if ((c.unicode() < 0x20 && c != u'\t') || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                break;
            escaped += c;
        }
    }
    return escaped;
}

} // namespace ical

namespace {

// UTC DATE-TIME form with the trailing Z, yyyyMMddTHHmmssZ.
QString utcStamp(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// An eight-digit DATE value, used for DTSTART, DTEND and DUE.
QString dateValue(DayCount day)
{
    return toQDate(day).toString(QStringLiteral("yyyyMMdd"));
}

// The store's own description of the error, with its detail after a colon when there is one.
QString describe(const store::StoreError& error)
{
    QString text = error.describe();
    if (!error.detail.isEmpty())
        text += QStringLiteral(": ") + error.detail;
    return text;
}

} // namespace

namespace {

// UID, DTSTAMP, CREATED, SUMMARY and DESCRIPTION, as a to-do and an event have them.
QByteArray commonLines(const Record& note, const QString& uid,
                       const QDateTime& stampWithoutNoteDate)
{
    using ical::contentLine;
    using ical::escapeText;
    QByteArray lines = contentLine(QStringLiteral("UID:") + uid);
    const DayCount noteDate = note.date(NoteRecord::NoteDate);
    // A note date is a day: its start, in UTC, stands for the moment.
    const QString written = noteDate > 0
                                ? utcStamp(QDateTime(toQDate(noteDate), QTime(0, 0), Qt::UTC))
                                : utcStamp(stampWithoutNoteDate);
    lines += contentLine(QStringLiteral("DTSTAMP:") + written);
    // CREATED is written only for a real note date, since the fallback stamp says nothing about
    // when the note was written.
    if (noteDate > 0)
        lines += contentLine(QStringLiteral("CREATED:") + written);
    // SUMMARY is always written, empty when there is no topic; DESCRIPTION only when the memo
    // holds something.
    lines += contentLine(QStringLiteral("SUMMARY:") + escapeText(note.text(NoteRecord::Topic)));
    if (const QString memo = note.text(NoteRecord::MainMemo); !memo.isEmpty())
        lines += contentLine(QStringLiteral("DESCRIPTION:") + escapeText(memo));
    return lines;
}

} // namespace

QByteArray calendarEvent(const Record& note, const QString& uid,
                         const QDateTime& stampWithoutNoteDate)
{
    using ical::contentLine;
    const DayCount due = note.date(NoteRecord::ReminderDate);
    QByteArray event = contentLine(QStringLiteral("BEGIN:VEVENT"));
    // "note-12@..." (a UID from before notes kept their own) gives "reminder-12@...", as before.
    const QString own = uid.startsWith(QLatin1String("note-")) ? uid.mid(5) : uid;
    event += commonLines(note, QStringLiteral("reminder-") + own, stampWithoutNoteDate);
    // All day on the due date: from its start to the next day's, taking no time from others.
    event += contentLine(QStringLiteral("DTSTART;VALUE=DATE:") + dateValue(due));
    event += contentLine(QStringLiteral("DTEND;VALUE=DATE:") + dateValue(due + 1));
    event += contentLine(QStringLiteral("TRANSP:TRANSPARENT"));
    event += contentLine(QStringLiteral("END:VEVENT"));
    return event;
}

QByteArray calendarTodo(const Record& note, const QString& uid,
                        const QDateTime& stampWithoutNoteDate)
{
    using ical::contentLine;
    QByteArray todo = contentLine(QStringLiteral("BEGIN:VTODO"));
    todo += commonLines(note, uid, stampWithoutNoteDate);
    todo += contentLine(QStringLiteral("DUE;VALUE=DATE:") +
                        dateValue(note.date(NoteRecord::ReminderDate)));
    // Only the text "Y" counts as done; anything else, empty included, needs action.
    const bool done = note.text(NoteRecord::Done) == QLatin1String("Y");
    todo += contentLine(done ? QStringLiteral("STATUS:COMPLETED")
                             : QStringLiteral("STATUS:NEEDS-ACTION"));
    todo += contentLine(QStringLiteral("END:VTODO"));
    return todo;
}

CalendarOutcome exportRemindersCalendar(QIODevice& out, CalendarEntries entries)
{
    CalendarOutcome outcome;
    Thread thread(QStringLiteral("calendar"));
    store::Table table(notesTableDef());
    store::TableInstance& notes = table.on(thread);
    const QString path = notes.path();
    bool noTable = false;
    if (const store::Status opened = notes.open(store::Access::ReadOnly); !opened) {
        // FileNotFound while the file exists means a data file with no notes table yet. A missing
        // file, or any other failure, ends the export before anything reaches out.
        if (opened.code() != store::FileNotFound || !QFileInfo::exists(path)) {
            outcome.error = opened.code() == store::FileNotFound
                                ? QStringLiteral("there is no data file %1").arg(path)
                                : describe(opened.error());
            return outcome;
        }
        noTable = true; // a data file without notes yet: an empty calendar
    }
    // A write must take every byte; a short write records the device's error and tells the caller
    // to stop.
    const auto write = [&out, &outcome](const QByteArray& bytes) {
        if (out.write(bytes) == bytes.size())
            return true;
        outcome.error = QStringLiteral("cannot write: %1").arg(out.errorString());
        return false;
    };
    using ical::contentLine;
    // The header goes out in one write, so a failure here ends the export before any entry.
    if (!write(contentLine(QStringLiteral("BEGIN:VCALENDAR")) +
               contentLine(QStringLiteral("VERSION:2.0")) +
               contentLine(QStringLiteral("PRODID:-//Quillary//Quillary 4.01//EN")) +
               contentLine(QStringLiteral("CALSCALE:GREGORIAN"))))
        return outcome;
    if (!noTable) {
        const QDateTime now = clock().now();
        expr::View view(notes, -1);
        // Keeps each note whose reminder date is not empty, done or not.
        view.setFilters({QStringLiteral("sno:reminderdate > ''")});
        if (const std::optional<expr::Error> error = view.open(clock().todayCount())) {
            outcome.error = error->message;
            return outcome;
        }
        // An error page ends the export; an empty page ends the loop.
        for (auto page = view.first(500);; page = view.next(500)) {
            if (!page) {
                outcome.error = describe(page.error());
                return outcome;
            }
            if (page.value().empty())
                break;
            // Both builders share one signature, so the choice is a plain function pointer used
            // for every row.
            const auto entry = entries == CalendarEntries::Events ? calendarEvent : calendarTodo;
            for (const store::Row& row : page.value()) {
                // The UID is read from the store by row id, not made up here.
                const store::Result<QString> uid =
                    store::rows::uidOf(*notes.file(), notes.def(), row.id);
                if (!uid) {
                    outcome.error = describe(uid.error());
                    return outcome;
                }
                if (!write(entry(row.record, uid.value(), now)))
                    return outcome;
                // count goes up only once the whole entry has been written.
                ++outcome.count;
            }
        }
    }
    // The result is not checked here, but a failure still lands in outcome.error through write.
    write(contentLine(QStringLiteral("END:VCALENDAR")));
    return outcome;
}

} // namespace qly
