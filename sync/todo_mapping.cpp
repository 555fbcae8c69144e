#include "sync/todo_mapping.h"

#include "data/note_record.h"

#include <functional>
#include <libical/ical.h>
#include <memory>
#include <vector>

namespace qly::sync {

namespace {

// These X- names are matched case-insensitively (qstricmp in properties), so a server that changes
// their case still maps them.
const char* const noteDateName = "X-QUILLARY-NOTEDATE";
const char* const archiveName = "X-QUILLARY-ARCHIVE";
const char* const emailName = "X-QUILLARY-EMAIL";
// Marks the display alarm this program keeps on the due day, apart from alarms set elsewhere.
const char* const alarmMarkName = "X-QUILLARY-ALARM";
// The alarm rings at this time of the due day.
const char* const alarmOffset = "PT9H";

// Freeing the root also frees its components and properties, so one owner per parsed or new
// calendar is enough.
struct ComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

QString textOf(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

Component parse(const QByteArray& calendarObject)
{
    // With errors not fatal, bad input gives a null or partial tree instead of aborting; a null
    // tree becomes the "holds no to-do" error.
    icalerror_set_errors_are_fatal(0);
    const QByteArray text = calendarObject; // a terminated copy
    return Component(icalparser_parse_string(text.constData()));
}

icalcomponent* todoIn(icalcomponent* root)
{
    // A bare VTODO is taken as it stands. Inside a calendar only the first VTODO is mapped, and
    // any others are written back unchanged.
    if (!root)
        return nullptr;
    if (icalcomponent_isa(root) == ICAL_VTODO_COMPONENT)
        return root;
    return icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
}

std::vector<icalproperty*> properties(icalcomponent* component, icalproperty_kind kind,
                                      const char* xName = nullptr)
{
    // Properties are gathered before the caller acts on them, so removeAll can remove and free
    // them without walking a list it is changing.
    std::vector<icalproperty*> found;
    for (icalproperty* property = icalcomponent_get_first_property(component, kind); property;
         property = icalcomponent_get_next_property(component, kind)) {
        // With xName null every property of the kind matches; otherwise only X properties with
        // that name match.
        if (!xName || qstricmp(icalproperty_get_x_name(property), xName) == 0)
            found.push_back(property);
    }
    return found;
}

icalproperty* first(icalcomponent* component, icalproperty_kind kind, const char* xName = nullptr)
{
    const std::vector<icalproperty*> found = properties(component, kind, xName);
    return found.empty() ? nullptr : found.front();
}

QString valueOf(icalproperty* property)
{
    return property ? textOf(icalproperty_get_value_as_string(property)) : QString();
}

void removeAll(icalcomponent* component, icalproperty_kind kind, const char* xName = nullptr)
{
    for (icalproperty* property : properties(component, kind, xName)) {
        icalcomponent_remove_property(component, property);
        icalproperty_free(property);
    }
}

// A null property makes this a plain removal, which is how cleared fields drop out of the object.
void replace(icalcomponent* component, icalproperty_kind kind, icalproperty* property)
{
    removeAll(component, kind);
    if (property)
        icalcomponent_add_property(component, property);
}

// An empty value leaves the property absent; an empty archive mark therefore writes no
// X-QUILLARY-ARCHIVE.
void setX(icalcomponent* component, const char* name, const QString& value)
{
    removeAll(component, ICAL_X_PROPERTY, name);
    if (value.isEmpty())
        return;
    icalproperty* property = icalproperty_new_x(utf8(value).constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

DayCount dayOf(const icaltimetype& time)
{
    // A missing or invalid time gives day 0, which callers read as no date.
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return 0;
    QDate date(time.year, time.month, time.day);
    // Only UTC date-times are moved to the local day; a UTC time of 23:00 read in a zone two hours
    // ahead lands on the next day. Floating and TZID times keep the day as written.
    if (!time.is_date && icaltime_is_utc(time))
        date = QDateTime(date, QTime(time.hour, time.minute, time.second), Qt::UTC)
                   .toLocalTime()
                   .date();
    return date.isValid() ? fromQDate(date) : 0;
}

icaltimetype dateOf(DayCount day)
{
    const QDate date = toQDate(day);
    // Starting from the null date sets is_date, so DUE and the note date are written as
    // VALUE=DATE.
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

icaltimetype utcOf(const QDateTime& when)
{
    return icaltime_from_timet_with_zone(when.toSecsSinceEpoch(), 0,
                                         icaltimezone_get_utc_timezone());
}

QString compactDate(DayCount day)
{
    // Day 0 gives an empty text, and setX then removes the property.
    return day > 0 ? toQDate(day).toString(QStringLiteral("yyyyMMdd")) : QString();
}

DayCount compactDay(const QString& text)
{
    // Text that does not parse as yyyyMMdd gives 0, which is the same as no note date.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
    return date.isValid() ? fromQDate(date) : 0;
}

bool isDone(icalcomponent* todo)
{
    // Either a COMPLETED status or a COMPLETED timestamp alone is enough to count the to-do as
    // done.
    return icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED ||
           first(todo, ICAL_COMPLETED_PROPERTY) != nullptr;
}

bool isOurAlarm(icalcomponent* alarm)
{
    return first(alarm, ICAL_X_PROPERTY, alarmMarkName) != nullptr;
}

// Sets this program's alarm for the reminder date; with keepOnlyIfThere, only where the to-do
// had one (its text follows the topic), so that a due date set elsewhere gains none.
void setAlarm(icalcomponent* todo, const TodoValues& values, bool keepOnlyIfThere)
{
    // Only alarms carrying this program's mark are removed; alarms set on other clients stay as
    // they are.
    std::vector<icalcomponent*> ours;
    for (icalcomponent* alarm = icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(todo, ICAL_VALARM_COMPONENT)) {
        if (isOurAlarm(alarm))
            ours.push_back(alarm);
    }
    for (icalcomponent* alarm : ours) {
        icalcomponent_remove_component(todo, alarm);
        icalcomponent_free(alarm);
    }
    // With no reminder date, any alarm of ours is simply dropped. In a topic-only rewrite, an
    // alarm is made again only if one of ours was just removed.
    if (values.reminderDate <= 0 || (keepOnlyIfThere && ours.empty()))
        return;
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // PT9H related to END counts from DUE, a date at midnight, so the alarm rings at 9:00 on the
    // due day.
    icaltriggertype trigger = icaltriggertype_from_string(alarmOffset);
    icalproperty* when = icalproperty_new_trigger(trigger);
    icalproperty_add_parameter(when, icalparameter_new_related(ICAL_RELATED_END));
    icalcomponent_add_property(alarm, when);
    icalcomponent_add_property(alarm, icalproperty_new_description(utf8(values.topic)));
    setX(alarm, alarmMarkName, QStringLiteral("TRUE"));
    icalcomponent_add_component(todo, alarm);
}

void setDone(icalcomponent* todo, bool done, const QDateTime& now)
{
    // The completion time is stamped only on the change from not done to done, so rewriting a note
    // that is already done keeps its original time.
    const bool wasDone = isDone(todo);
    icalcomponent_set_status(todo, done ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION);
    if (done && !wasDone)
        replace(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(utcOf(now)));
    if (!done)
        removeAll(todo, ICAL_COMPLETED_PROPERTY);
    // A percentage another client keeps follows the status.
    if (icalproperty* percent = first(todo, ICAL_PERCENTCOMPLETE_PROPERTY)) {
        // Undoing removes only a percentage of 100 or more; a partial percentage from another
        // client stays.
        if (done)
            icalproperty_set_percentcomplete(percent, 100);
        else if (icalproperty_get_percentcomplete(percent) >= 100)
            removeAll(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    }
}

// How each field is written into a to-do.
struct FieldWriter
{
    TodoField field;
    std::function<void(icalcomponent*, const TodoValues&, const QDateTime&)> write;
};

const std::vector<FieldWriter>& fieldWriters()
{
    // Built once on first use; writeTodo runs these writers in the order listed, each only when
    // its flag is in the changed set.
    static const std::vector<FieldWriter> writers{
        {TopicField,
         [](icalcomponent* todo, const TodoValues& v, const QDateTime&) {
             replace(todo, ICAL_SUMMARY_PROPERTY, icalproperty_new_summary(utf8(v.topic)));
         }},
        {MemoField,
         [](icalcomponent* todo, const TodoValues& v, const QDateTime&) {
             replace(todo, ICAL_DESCRIPTION_PROPERTY,
                     v.memo.isEmpty() ? nullptr : icalproperty_new_description(utf8(v.memo)));
         }},
        {ReminderDateField,
         [](icalcomponent* todo, const TodoValues& v, const QDateTime&) {
             replace(todo, ICAL_DUE_PROPERTY,
                     v.reminderDate > 0 ? icalproperty_new_due(dateOf(v.reminderDate)) : nullptr);
         }},
        {DoneField, [](icalcomponent* todo, const TodoValues& v,
                       const QDateTime& now) { setDone(todo, v.done, now); }},
        {UrlField,
         [](icalcomponent* todo, const TodoValues& v, const QDateTime&) {
             replace(todo, ICAL_URL_PROPERTY,
                     v.url.isEmpty() ? nullptr : icalproperty_new_url(utf8(v.url)));
         }},
        {NoteDateField,
         [](icalcomponent* todo, const TodoValues& v, const QDateTime&) {
             setX(todo, noteDateName, compactDate(v.noteDate));
         }},
        {EmailField, [](icalcomponent* todo, const TodoValues& v,
                        const QDateTime&) { setX(todo, emailName, v.email); }},
        {ArchiveMarkField, [](icalcomponent* todo, const TodoValues& v,
                              const QDateTime&) { setX(todo, archiveName, v.archiveMark); }},
    };
    return writers;
}

Component newCalendar()
{
    // VERSION and PRODID are the calendar properties iCalendar requires; the empty VTODO is filled
    // in because writeTodo then marks every field as changed.
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Quillary//Quillary//EN"));
    icalcomponent_add_component(calendar.get(), icalcomponent_new(ICAL_VTODO_COMPONENT));
    return calendar;
}

} // namespace

ReadTodo readTodo(const QByteArray& calendarObject)
{
    // The read fails when there is no VTODO or it has no UID; all other properties are optional
    // and read as empty or 0.
    ReadTodo read;
    const Component root = parse(calendarObject);
    icalcomponent* todo = todoIn(root.get());
    if (!todo) {
        read.error = QStringLiteral("the calendar object holds no to-do");
        return read;
    }
    read.uid = textOf(icalcomponent_get_uid(todo));
    if (read.uid.isEmpty()) {
        read.error = QStringLiteral("the to-do has no UID");
        return read;
    }
    TodoValues& values = read.values;
    values.topic = textOf(icalcomponent_get_summary(todo));
    values.memo = textOf(icalcomponent_get_description(todo));
    if (icalproperty* due = first(todo, ICAL_DUE_PROPERTY))
        values.reminderDate = dayOf(icalproperty_get_due(due));
    values.done = isDone(todo);
    values.url = valueOf(first(todo, ICAL_URL_PROPERTY));
    values.noteDate = compactDay(valueOf(first(todo, ICAL_X_PROPERTY, noteDateName)));
    values.email = valueOf(first(todo, ICAL_X_PROPERTY, emailName));
    // The mark is normalized, so " y " reads as "Y".
    values.archiveMark = valueOf(first(todo, ICAL_X_PROPERTY, archiveName)).trimmed().toUpper();
    return read;
}

QByteArray writeTodo(const QString& uid, const TodoValues& values, const QByteArray& previous,
                     TodoFields changed, const QDateTime& now)
{
    // A copy that cannot be read as a to-do is not kept: the note is written whole.
    Component calendar = readTodo(previous).ok() ? parse(previous) : Component();
    if (!todoIn(calendar.get())) {
        calendar = newCalendar();
        changed = AllTodoFields;
    }
    icalcomponent* todo = todoIn(calendar.get());
    // The given uid always overwrites whatever UID the previous copy had.
    icalcomponent_set_uid(todo, utf8(uid).constData());
    for (const FieldWriter& writer : fieldWriters()) {
        if (changed & writer.field)
            writer.write(todo, values, now);
    }
    // Example: with changed = TopicField alone, keepOnlyIfThere is true, so only an existing alarm
    // of ours gets the new topic. Once ReminderDateField is set, an alarm is made whenever
    // reminderDate > 0.
    if (changed & (TopicField | ReminderDateField))
        setAlarm(todo, values, !(changed & ReminderDateField));
    // Both stamps change on every write, so even an unchanged set of fields yields a new object.
    icalcomponent_set_dtstamp(todo, utcOf(now));
    replace(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(utcOf(now)));
    // The _r variant returns a buffer the caller owns, so it is copied into the QByteArray before
    // being freed.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray written(text);
    icalmemory_free_buffer(text);
    return written;
}

TodoValues todoValuesOf(const Record& note)
{
    TodoValues values;
    values.topic = note.text(NoteRecord::Topic);
    values.memo = note.text(NoteRecord::MainMemo);
    values.noteDate = note.date(NoteRecord::NoteDate);
    values.reminderDate = note.date(NoteRecord::ReminderDate);
    // Only an exact "Y" counts as done; any other text reads as not done.
    values.done = note.text(NoteRecord::Done) == QLatin1String("Y");
    values.url = note.text(NoteRecord::Url);
    values.email = note.text(NoteRecord::EmailAddress);
    // The archive mark is stored in the record's Reminder field.
    values.archiveMark = note.text(NoteRecord::Reminder);
    return values;
}

TodoFields fitIntoRecord(const TodoValues& values, Record& note)
{
    struct Text
    {
        TodoField field;
        int recordField;
        int width;
        const QString& value;
    };
    // value is a reference into values, so this array is valid only while values is.
    const Text texts[] = {
        {TopicField, NoteRecord::Topic, NoteRecord::kTopicWidth, values.topic},
        {MemoField, NoteRecord::MainMemo, NoteRecord::kMemoWidth, values.memo},
        {UrlField, NoteRecord::Url, NoteRecord::kUrlWidth, values.url},
        {EmailField, NoteRecord::EmailAddress, NoteRecord::kEmailWidth, values.email},
    };
    TodoFields cut = 0;
    for (const Text& text : texts) {
        note.setText(text.recordField, QStringView(text.value).left(text.width));
        // Example: a topic one character longer than kTopicWidth is stored without its last
        // character and adds TopicField to the result. Dates, the done flag and the archive mark
        // are never reported as cut.
        if (text.value.size() > text.width)
            cut |= text.field;
    }
    note.setDate(NoteRecord::NoteDate, values.noteDate);
    note.setDate(NoteRecord::ReminderDate, values.reminderDate);
    note.setText(NoteRecord::Done, values.done ? u"Y" : u"N");
    // Only the first character of the archive mark is kept, so "YES" is stored as "Y".
    note.setText(NoteRecord::Reminder, values.archiveMark.left(1));
    return cut;
}

} // namespace qly::sync
