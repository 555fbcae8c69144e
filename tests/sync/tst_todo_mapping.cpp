// Notes as to-dos: every field there and back, what other clients keep left alone, texts longer
// than the note's fields, the done state, the alarm on the due day, and objects that cannot be
// read. What is written is also read by a calendar library no one here wrote.

#include "data/note_record.h"
#include "sync/todo_mapping.h"

#include <QProcess>
#include <QTest>

using namespace qly;
using namespace qly::sync;

namespace {

// A fixed clock for writeTodo. A note marked done here gets it as its COMPLETED time, which at
// 10:30 UTC ends in T103000Z.
const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 30), Qt::UTC);

// A calendar day turned into the DayCount the values hold.
DayCount day(int year, int month, int dayOfMonth)
{
    return fromQDate(QDate(year, month, dayOfMonth));
}

// Sets every field the tests check apart from done.
TodoValues plainNote()
{
    TodoValues values;
    values.topic = QStringLiteral("Pay rent");
    values.memo = QStringLiteral("Before the 15th");
    values.noteDate = day(2026, 12, 1);
    values.reminderDate = day(2026, 12, 14);
    values.url = QStringLiteral("https://bank.example/rent");
    values.email = QStringLiteral("landlord@example.org");
    values.archiveMark = QStringLiteral("N");
    return values;
}

// A to-do as a phone's task app keeps it: things this program does not map, and a due time.
const QByteArray kFromPhone = "BEGIN:VCALENDAR\r\n"
                              "VERSION:2.0\r\n"
                              "PRODID:-//Phone//Tasks//EN\r\n"
                              "BEGIN:VTODO\r\n"
                              "UID:phone-1@example.org\r\n"
                              "DTSTAMP:20261210T080000Z\r\n"
                              "SUMMARY:Call the plumber\r\n"
                              "DUE:20261220T170000\r\n"
                              "PRIORITY:1\r\n"
                              "CATEGORIES:Home,Urgent\r\n"
                              "RELATED-TO:parent-7@example.org\r\n"
                              "X-PHONE-COLOUR:#ff0000\r\n"
                              "BEGIN:VALARM\r\n"
                              "ACTION:DISPLAY\r\n"
                              "DESCRIPTION:Plumber\r\n"
                              "TRIGGER:-PT15M\r\n"
                              "END:VALARM\r\n"
                              "END:VTODO\r\n"
                              "END:VCALENDAR\r\n";

// Counts the occurrences of a piece of text, such as how many VALARM blocks a written to-do has.
int count(const QByteArray& text, const char* what)
{
    return int(text.count(what));
}

} // namespace

class TodoMappingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFieldGoesThereAndBack_data();
    void everyFieldGoesThereAndBack();
    void whatOtherClientsKeepSurvivesAnEdit();
    void textsLongerThanTheFieldsAreCutHereOnly();
    void doneAndNotDone_data();
    void doneAndNotDone();
    void theAlarmFollowsTheReminderDate();
    void unreadableObjectsAreRefused_data();
    void unreadableObjectsAreRefused();
    void aLibraryNoOneHereWroteReadsIt();
};

void TodoMappingTest::everyFieldGoesThereAndBack_data()
{
    QTest::addColumn<TodoValues>("values");

    QTest::newRow("a plain note") << plainNote();
    // A semicolon, commas, quotes, a backslash and a four-byte emoji, all of which the format must
    // escape or encode.
    TodoValues escaped = plainNote();
    escaped.topic = QStringLiteral("O'Brien; Émile, \"quoted\" \\ 😀");
    // A literal backslash followed by n, kept apart from the real newlines, as well as empty lines
    // and a tab.
    escaped.memo = QStringLiteral("line one\nline two, with; marks\\n\n\nafter blanks\ttab");
    QTest::newRow("texts the format escapes") << escaped;
    TodoValues longMemo = plainNote();
    // 5050 two-byte characters come to 10100 octets of memo. That takes many folded lines, and
    // fitIntoRecord must still take the memo whole.
    longMemo.memo = QString(5050, u'é');
    QTest::newRow("a memo folded over many lines") << longMemo;
    TodoValues bare;
    bare.topic = QStringLiteral("Nothing else");
    QTest::newRow("no dates, no mark, no addresses") << bare;
    TodoValues done = plainNote();
    done.done = true;
    done.archiveMark = QStringLiteral("Y");
    QTest::newRow("done and marked for the archive") << done;
    TodoValues far = plainNote();
    far.noteDate = day(1801, 1, 1);
    far.reminderDate = day(2099, 12, 31);
    QTest::newRow("far dates") << far;
}

void TodoMappingTest::everyFieldGoesThereAndBack()
{
    QFETCH(TodoValues, values);
    // No base object, with all fields named, so the to-do is written from nothing.
    const QByteArray written =
        writeTodo(QStringLiteral("note-1@x"), values, {}, AllTodoFields, kNow);
    const ReadTodo read = readTodo(written);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.uid, QStringLiteral("note-1@x"));
    QCOMPARE(read.values, values);
    // Into a note record and out again, unchanged.
    NoteRecord note;
    QCOMPARE(fitIntoRecord(read.values, note), TodoFields(0));
    QCOMPARE(todoValuesOf(note), values);
    // Lines are folded at 75 octets.
    for (const QByteArray& line : written.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData());
}

void TodoMappingTest::whatOtherClientsKeepSurvivesAnEdit()
{
    ReadTodo read = readTodo(kFromPhone);
    QVERIFY(read.ok());
    QCOMPARE(read.values.topic, QStringLiteral("Call the plumber"));
    // The phone's DUE carries a time, but it is read as that day's reminder date.
    QCOMPARE(read.values.reminderDate, day(2026, 12, 20));
    TodoValues edited = read.values;
    edited.topic = QStringLiteral("Call the plumber again");
    edited.done = true;
    // Only the topic and done state are written over the phone's copy; everything else comes from
    // that copy.
    const QByteArray written =
        writeTodo(read.uid, edited, kFromPhone, TopicField | DoneField, kNow);
    for (const char* kept : {"PRIORITY:1", "CATEGORIES:Home", "CATEGORIES:Urgent",
                             "RELATED-TO:parent-7", "X-PHONE-COLOUR:#ff0000", "TRIGGER:-PT15M",
                             "DUE:20261220T170000", "UID:phone-1@example.org"})
        QVERIFY2(written.contains(kept), written.constData());
    QVERIFY(written.contains("SUMMARY:Call the plumber again"));
    QVERIFY(written.contains("STATUS:COMPLETED"));
    QVERIFY(written.contains("COMPLETED:20261213T103000Z"));
    // The phone's alarm is its own: this program adds none while the due date is the phone's.
    QCOMPARE(count(written, "BEGIN:VALARM"), 1);
    // Reading the result back gives exactly the edited values.
    QCOMPARE(readTodo(written).values, edited);
}

void TodoMappingTest::textsLongerThanTheFieldsAreCutHereOnly()
{
    TodoValues phone;
    // 80 and 6000 characters, longer than the record's topic and memo widths.
    phone.topic = QString(80, u't');
    phone.memo = QString(6000, u'm');
    const QByteArray server = writeTodo(QStringLiteral("u"), phone, {}, AllTodoFields, kNow);

    const ReadTodo read = readTodo(server);
    // Reading keeps the whole memo; fitting into the record cuts both texts and reports the two
    // fields it cut.
    QCOMPARE(read.values.memo.size(), 6000);
    NoteRecord note;
    QCOMPARE(fitIntoRecord(read.values, note), TodoFields(TopicField | MemoField));
    QCOMPARE(note.topic().size(), NoteRecord::kTopicWidth);
    QCOMPARE(note.mainMemo().size(), NoteRecord::kMemoWidth);

    // Done here: the texts on the server stay whole.
    TodoValues here = todoValuesOf(note);
    here.done = true;
    // Only DoneField is named, so the cut texts here are not written, and the server's whole texts
    // stay.
    const ReadTodo kept = readTodo(writeTodo(QStringLiteral("u"), here, server, DoneField, kNow));
    QCOMPARE(kept.values.topic, phone.topic);
    QCOMPARE(kept.values.memo, phone.memo);
    QVERIFY(kept.values.done);
    // The memo edited here replaces the server's.
    here.memo = QStringLiteral("short now");
    // Naming MemoField writes the short memo over the server's. The topic, not named, stays whole.
    const ReadTodo replaced =
        readTodo(writeTodo(QStringLiteral("u"), here, server, MemoField, kNow));
    QCOMPARE(replaced.values.memo, QStringLiteral("short now"));
    QCOMPARE(replaced.values.topic, phone.topic);
}

void TodoMappingTest::doneAndNotDone_data()
{
    QTest::addColumn<QByteArray>("todoLines"); // inside the VTODO of the server's copy
    QTest::addColumn<bool>("readsDone");
    QTest::addColumn<bool>("setDone");
    QTest::addColumn<QByteArrayList>("present");
    QTest::addColumn<QByteArrayList>("absent");

    QTest::newRow("done here") << QByteArray("STATUS:NEEDS-ACTION\r\n") << false << true
                               << QByteArrayList{"STATUS:COMPLETED", "COMPLETED:20261213T103000Z"}
                               << QByteArrayList{"NEEDS-ACTION"};
    QTest::newRow("done elsewhere keeps its time")
        << QByteArray("STATUS:COMPLETED\r\nCOMPLETED:20261201T090000Z\r\n") << true << true
        << QByteArrayList{"COMPLETED:20261201T090000Z"}
        << QByteArrayList{"COMPLETED:20261213T103000Z"};
    // A completion time with no status reads as done. Undoing it writes NEEDS-ACTION and drops the
    // completion time and the percentage.
    QTest::newRow("a completion time alone is done; undone here")
        << QByteArray("COMPLETED:20261201T090000Z\r\nPERCENT-COMPLETE:100\r\n") << true << false
        << QByteArrayList{"STATUS:NEEDS-ACTION"}
        << QByteArrayList{"COMPLETED:", "PERCENT-COMPLETE"};
    // 40 percent is not done; marking it done raises the percentage to 100 alongside the status.
    QTest::newRow("a percentage follows the status")
        << QByteArray("PERCENT-COMPLETE:40\r\n") << false << true
        << QByteArrayList{"PERCENT-COMPLETE:100", "STATUS:COMPLETED"} << QByteArrayList{};
}

void TodoMappingTest::doneAndNotDone()
{
    QFETCH(QByteArray, todoLines);
    QFETCH(bool, readsDone);
    QFETCH(bool, setDone);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);
    // A minimal calendar with the row's lines placed inside the VTODO.
    const QByteArray server = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VTODO\r\n"
                              "UID:d\r\nDTSTAMP:20261201T090000Z\r\nSUMMARY:Task\r\n" +
                              todoLines + "END:VTODO\r\nEND:VCALENDAR\r\n";
    ReadTodo read = readTodo(server);
    QVERIFY(read.ok());
    QCOMPARE(read.values.done, readsDone);
    read.values.done = setDone;
    // Only DoneField is named, so only the done state and the properties tied to it may change.
    const QByteArray written = writeTodo(read.uid, read.values, server, DoneField, kNow);
    for (const QByteArray& text : present)
        QVERIFY2(written.contains(text), text.constData());
    for (const QByteArray& text : absent)
        QVERIFY2(!written.contains(text), text.constData());
    QCOMPARE(readTodo(written).values.done, setDone);
}

void TodoMappingTest::theAlarmFollowsTheReminderDate()
{
    ReadTodo read = readTodo(kFromPhone);
    TodoValues values = read.values;
    values.reminderDate = day(2026, 12, 24);
    // The reminder becomes a date-only DUE and adds a second alarm, marked X-QUILLARY-ALARM. Its
    // trigger counts from the due date, so it fires on the due day.
    QByteArray written = writeTodo(read.uid, values, kFromPhone, ReminderDateField, kNow);
    QVERIFY(written.contains("DUE;VALUE=DATE:20261224"));
    QCOMPARE(count(written, "BEGIN:VALARM"), 2); // the phone's and this program's
    QCOMPARE(count(written, "X-QUILLARY-ALARM"), 1);
    QVERIFY(written.contains("TRIGGER;RELATED=END:PT9H"));
    // Moved again: still one alarm of this program's; cleared: none, the phone's stays.
    values.reminderDate = day(2026, 12, 27);
    // Moved again, the alarm of this program's is replaced rather than added.
    written = writeTodo(read.uid, values, written, ReminderDateField | TopicField, kNow);
    QCOMPARE(count(written, "X-QUILLARY-ALARM"), 1);
    // A reminder date of 0 clears it. The marked alarm and every DUE go, including the phone's own
    // DUE with its time, but the phone's alarm stays.
    values.reminderDate = 0;
    written = writeTodo(read.uid, values, written, ReminderDateField, kNow);
    QCOMPARE(count(written, "X-QUILLARY-ALARM"), 0);
    QCOMPARE(count(written, "BEGIN:VALARM"), 1);
    QVERIFY(written.contains("TRIGGER:-PT15M"));
    QVERIFY(!written.contains("DUE"));
}

void TodoMappingTest::unreadableObjectsAreRefused_data()
{
    QTest::addColumn<QByteArray>("object");
    // Bytes that are not iCalendar at all; readTodo must refuse them, not crash.
    QTest::newRow("not iCalendar") << QByteArray("\x01\x02 garbage {}");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("an event, no to-do")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\n"
                      "SUMMARY:Party\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // A to-do without a UID cannot be matched to a note, so it is refused too.
    QTest::newRow("a to-do without a UID")
        << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:x\r\n"
                      "END:VTODO\r\nEND:VCALENDAR\r\n");
}

void TodoMappingTest::unreadableObjectsAreRefused()
{
    QFETCH(QByteArray, object);
    QVERIFY(!readTodo(object).ok());
    // Written over, it becomes a to-do of its own.
    const QByteArray written =
        writeTodo(QStringLiteral("fresh"), plainNote(), object, TopicField, kNow);
    QCOMPARE(readTodo(written).values, plainNote());
}

void TodoMappingTest::aLibraryNoOneHereWroteReadsIt()
{
    TodoValues values = plainNote();
    // The separators and backslash must be escaped, and the 300-character memo with a newline must
    // be folded, for another parser to read them back.
    values.topic = QStringLiteral("Émile; a,b \\ c");
    values.memo = QString(300, u'x') + QStringLiteral("\nend");
    const QByteArray written = writeTodo(QStringLiteral("lib-1"), values, {}, AllTodoFields, kNow);
    QProcess python;
    // Python's icalendar module reads the written bytes from standard input and prints six values,
    // one per line.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, icalendar\n"
                        "cal = icalendar.Calendar.from_ical(sys.stdin.buffer.read())\n"
                        "todo = next(c for c in cal.walk() if c.name == 'VTODO')\n"
                        "print(todo['UID']); print(todo['SUMMARY'])\n"
                        "print(len(todo['DESCRIPTION'])); print(todo['DUE'].to_ical().decode())\n"
                        "print(todo['X-QUILLARY-NOTEDATE']); print(todo['STATUS'])\n")});
    QVERIFY(python.waitForStarted());
    python.write(written);
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished(30000));
    // A failure shows the script's standard error, for instance when the module is missing.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    // DUE prints as the bare reminder date and X-QUILLARY-NOTEDATE as the note date. The status is
    // NEEDS-ACTION because plainNote is not done.
    QCOMPARE(lines.mid(0, 6),
             (QStringList{"lib-1", values.topic, QString::number(values.memo.size()), "20261214",
                          "20261201", "NEEDS-ACTION"}));
}

// Lets one test program run this class among others; the result is qExec's, zero when every test
// function passed.
int runTodoMappingTests(int argc, char** argv)
{
    TodoMappingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_todo_mapping.moc"
