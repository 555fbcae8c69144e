#pragma once
// The reminders (the notes with a reminder date) as an iCalendar file of to-dos, for calendar
// programs: each note a VTODO with its topic as SUMMARY, its memo as DESCRIPTION, its reminder
// date as DUE (a date without a time), DTSTAMP and CREATED from its note date, STATUS COMPLETED
// when it is done and NEEDS-ACTION when not, and a UID that stays the same for the same note in
// the same data file from one export to the next, so that a calendar updates a to-do rather than
// adding it again.
//
// Written as the standard has it: CRLF line ends, lines folded at 75 octets (never inside a
// character), commas, semicolons, backslashes and line breaks in text escaped.

#include "core/dates.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace qly {

class Record;

namespace ical {

// A content line as written: folded, each physical line ending in CRLF.
QByteArray contentLine(const QString& line);
// Text escaped for a TEXT value.
QString escapeText(const QString& text);

} // namespace ical

// The VTODO of one note with its UID, as content lines. stampWithoutNoteDate stands in for
// DTSTAMP when the note has no note date.
QByteArray calendarTodo(const Record& note, const QString& uid,
                        const QDateTime& stampWithoutNoteDate);
// The same note as an all-day VEVENT on its reminder date, for calendar programs that show
// events and not to-dos. Its UID differs from the to-do's, so that a program holding both keeps
// both.
QByteArray calendarEvent(const Record& note, const QString& uid,
                         const QDateTime& stampWithoutNoteDate);

// What a calendar export holds for each reminder.
enum class CalendarEntries
{
    Todos,
    Events
};

struct CalendarOutcome
{
    qint64 count = 0; // to-dos written
    QString error;    // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Writes every note with a reminder date of the data file in the current folder to out as one
// calendar of entries, reading only.
CalendarOutcome exportRemindersCalendar(QIODevice& out,
                                        CalendarEntries entries = CalendarEntries::Todos);

} // namespace qly
