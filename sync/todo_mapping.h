#pragma once
// A note as a to-do on a calendar server: one VTODO in one calendar object, read and written
// with libical.
//
//   SUMMARY              the topic
//   DESCRIPTION          the memo
//   DUE;VALUE=DATE       the reminder date, with a display alarm of our own at 9:00 that day
//   STATUS, COMPLETED    COMPLETED (and when) for a done note, NEEDS-ACTION otherwise
//   URL                  the web address or document
//   X-QUILLARY-NOTEDATE  the note date (VALUE=DATE)
//   X-QUILLARY-ARCHIVE   the archive mark, Y or N; absent when it was never set
//   X-QUILLARY-EMAIL     the mail address
//
// Writing starts from the server's last copy of the object and sets only the properties of
// the fields it is told changed: whatever another client keeps there (a priority, categories,
// an alarm set on a phone, a related to-do, its own X- properties) goes back untouched, and so
// does a text longer than Quillary's field, unless that field was edited here.

#include "core/dates.h"

#include <cstdint>
#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace qly {
class Record;
}

namespace qly::sync {

// The fields a to-do carries, by flag.
enum TodoField : std::uint32_t
{
    TopicField = 1u << 0,
    MemoField = 1u << 1,
    NoteDateField = 1u << 2,
    ReminderDateField = 1u << 3,
    DoneField = 1u << 4,
    UrlField = 1u << 5,
    EmailField = 1u << 6,
    ArchiveMarkField = 1u << 7,
    AllTodoFields = (1u << 8) - 1,
};
using TodoFields = std::uint32_t;

// A note's values as they travel. Texts from another client may be longer than the fields of
// the note record.
struct TodoValues
{
    QString topic;
    QString memo;
    DayCount noteDate = 0;
    DayCount reminderDate = 0;
    bool done = false;
    QString url;
    QString email;
    QString archiveMark; // "Y", "N" or empty
    bool operator==(const TodoValues&) const = default;
};

struct ReadTodo
{
    QString uid;
    TodoValues values;
    QString error; // empty when the object held a to-do that could be read
    bool ok() const { return error.isEmpty(); }
};

// The to-do in a calendar object as a server sends it.
ReadTodo readTodo(const QByteArray& calendarObject);

// The calendar object for the to-do uid: previous (empty for a new one) with the fields in
// changed set from values, DTSTAMP and LAST-MODIFIED set to now, and every other property as
// previous had it. A done note's completion time is now when it was not done before.
QByteArray writeTodo(const QString& uid, const TodoValues& values, const QByteArray& previous,
                     TodoFields changed, const QDateTime& now);

// The values of a note record (of either table).
TodoValues todoValuesOf(const Record& note);
// Puts values into note, each text cut to its field's width; the fields that had to be cut.
TodoFields fitIntoRecord(const TodoValues& values, Record& note);

} // namespace qly::sync

Q_DECLARE_METATYPE(qly::sync::TodoValues)
