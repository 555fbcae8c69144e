// The note record, the notes and Arcnotes tables with their six keys, and the quillary-data tool.

#include "core/clock.h"
#include "data/note_record.h"
#include "data/note_tables.h"
#include "data/note_transfer.h"
#include "store/connection_setup.h"
#include "store/data_file.h"
#include "store/sql_text.h"
#include "store/table.h"
#include "support/temp_workdir.h"

#include <csignal>
#include <fcntl.h>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qly;
using namespace qly::store;

namespace {
// Builds a DayCount through QDate, so fixture dates read as calendar dates.
DayCount day(int y, int m, int d)
{
    return fromQDate(QDate(y, m, d));
}
} // namespace

// Each test gets a fresh working directory, thread and pair of table definitions from init;
// cleanup releases them in reverse order.
class DataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layoutHasTheEightFieldsInStoredOrder();
    void fieldsAreCutAtTheirWidth();
    void leapDayPacksAndReadsBack();
    void archiveCopyTakesEveryFieldByName();

    void bothTablesLiveInOneFileWhateverTheCase();
    void keyOrders_data();
    void keyOrders();
    void duplicatesAreKeptOnEveryKey();
    void accentedTopicsEqualInEveryKey();

    void exportThenImportRoundTripsExactly();
    void aBadLineRejectsTheWholeImport_data();
    void aBadLineRejectsTheWholeImport();
    void checkReportsDamagedKeys_data();
    void checkReportsDamagedKeys();
    void toolWorksBesideARunningProgram();
    void importedFlagsDefaultAsInTheProgram_data();
    void importedFlagsDefaultAsInTheProgram();
    void toolRefusesFilesThatAreNotOurs_data();
    void toolRefusesFilesThatAreNotOurs();
    void importedNotesWithoutANoteDateAreDatedToday_data();
    void importedNotesWithoutANoteDateAreDatedToday();
    void everyImportedNoteIsListed();
    void aByteOrderMarkMayBeginTheImportOnly();
    void exportsReplaceTheFileReadableByTheUserOnly_data();
    void exportsReplaceTheFileReadableByTheUserOnly();
    void toolOutputShowsControlCharactersAsEscapes();
    void aFailedImportOnAFullDiskGivesItsSpaceBack();
    void anImportIntoAFileFromBeforeTheSearchIndexTellsItsBuild();
    void exportFollowsAKeyThroughAFilter_data();
    void exportFollowsAKeyThroughAFilter();

private:
    // The tests reach QLY.db by relative path and list QDir::current(), so the data file is
    // expected in the current directory while a test runs.
    std::unique_ptr<test::TempWorkdir> m_dir;
    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<Table> m_notes;
    std::unique_ptr<Table> m_archive;

    // Each table's instance on the test's one thread; every helper below works through these.
    TableInstance& notes() { return m_notes->on(*m_thread); }
    TableInstance& archive() { return m_archive->on(*m_thread); }
    // Casts the notes buffer to NoteRecord; every field setter and getter in these tests goes
    // through this cast.
    NoteRecord& note() { return static_cast<NoteRecord&>(notes().buffer()); }
    // A missing file is created and then opened again; any other failure fails the test with its
    // description. A QVERIFY here returns only from this helper, so the calling test goes on after
    // recording the failure.
    void open(TableInstance& table)
    {
        Status opened = table.open(Access::ReadWrite);
        if (opened.code() == FileNotFound) {
            QVERIFY(table.create());
            opened = table.open(Access::ReadWrite);
        }
        QVERIFY2(opened, qPrintable(opened.ok() ? QString() : opened.error().describe()));
    }
    // The buffer is cleared first, so memo, URL and e-mail are blank; by default a note has no
    // archive mark, reminder date 0 and done "N".
    void addNote(const QString& topic, DayCount noteDate, const QString& reminder = {},
                 DayCount reminderDate = 0, const QString& done = QStringLiteral("N"))
    {
        notes().clearBuffer();
        note().setTopic(topic);
        note().setNoteDate(noteDate);
        note().setReminder(reminder);
        note().setReminderDate(reminderDate);
        note().setDone(done);
        QVERIFY(notes().insert());
    }
    // Walks the table under one key until next() fails or returns false, taking the topic from the
    // buffer at each step, so notes the key leaves out do not appear.
    QStringList topicsInOrder(int key)
    {
        QStringList topics;
        notes().setOrder(key);
        for (auto more = notes().next(); more.ok() && more.value(); more = notes().next())
            topics << note().topic();
        return topics;
    }
    // Runs quillary-data in the test's directory, waiting up to 30 seconds; the QProcess belongs
    // to the test object, so its output can still be read after it ends.
    QProcess* tool(const QStringList& args);
    void writeFile(const QString& name, const QByteArray& bytes);
};

void DataTest::init()
{
    m_dir = std::make_unique<test::TempWorkdir>();
    QVERIFY(m_dir->isValid());
    m_thread = std::make_unique<Thread>(QStringLiteral("main"));
    m_notes = std::make_unique<Table>(notesTableDef());
    m_archive = std::make_unique<Table>(archiveTableDef());
}

// Tables go first, then the thread, then the directory: the reverse of init.
void DataTest::cleanup()
{
    m_archive.reset();
    m_notes.reset();
    m_thread.reset();
    m_dir.reset();
}

void DataTest::layoutHasTheEightFieldsInStoredOrder()
{
    const RecordLayout& layout = NoteRecord::notesLayout();
    const QStringList names = {QStringLiteral("SNO:TOPIC"),    QStringLiteral("SNO:REMINDER"),
                               QStringLiteral("SNO:NOTEDATE"), QStringLiteral("SNO:REMINDERDATE"),
                               QStringLiteral("SNO:MAINMEMO"), QStringLiteral("SNO:DONE"),
                               QStringLiteral("SNO:URL"),      QStringLiteral("SNO:EMAILADDRESS")};
    // 60+1+4+4+5050+1+60+50 adds up to the 5230 bytes checked below.
    const QList<int> widths = {60, 1, 4, 4, 5050, 1, 60, 50};
    QCOMPARE(layout.fieldCount(), 8);
    int bytes = 0;
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(layout.qualifiedName(i), names[i]);
        QCOMPARE(layout.field(i).width, widths[i]);
        bytes += widths[i];
    }
    QCOMPARE(bytes, 5230);
    // Lookup ignores case but needs the layout's own prefix: sno:EmailAddress is found, arc:topic
    // is not a notes field, and ARC:TOPIC in the archive layout gives the same index as the notes
    // topic.
    QCOMPARE(layout.indexOf(u"sno:EmailAddress"), int(NoteRecord::EmailAddress));
    QCOMPARE(layout.indexOf(u"arc:topic"), -1);
    QCOMPARE(NoteRecord::archiveLayout().indexOf(u"ARC:TOPIC"), int(NoteRecord::Topic));

    // A record built without a layout starts clear: text reads back padded with spaces to its
    // width, and an empty date packs to 0.
    NoteRecord cleared;
    QVERIFY(cleared.isClear());
    QCOMPARE(cleared.paddedText(NoteRecord::Topic), QString(60, u' '));
    QCOMPARE(cleared.packedDate(NoteRecord::ReminderDate), 0u);
}

// Text longer than its field is cut on insert, and the shorter stored value is what a fetch by row
// returns.
void DataTest::fieldsAreCutAtTheirWidth()
{
    open(notes());
    const QString topic = QString(60, u'T');
    const QString memo = QString(5050, u'm');
    notes().clearBuffer();
    note().setTopic(topic + QStringLiteral("cut"));
    note().setMainMemo(memo + QStringLiteral("cut"));
    note().setEmailAddress(QString(49, u'e') + QStringLiteral("ÉÉ"));
    QVERIFY(notes().insert());
    const qint64 row = notes().currentRow();
    notes().clearBuffer();
    QVERIFY(notes().fetchRow(row));
    QCOMPARE(note().topic(), topic);
    QCOMPARE(note().mainMemo(), memo);
    // The width counts characters, not UTF-8 bytes: 49 e's plus ÉÉ is 51 characters, cut to 50, so
    // one É survives even though it takes two bytes.
    QCOMPARE(note().emailAddress(), QString(49, u'e') + QStringLiteral("É"));
}

void DataTest::leapDayPacksAndReadsBack()
{
    open(notes());
    notes().clearBuffer();
    note().setReminderDate(day(2024, 2, 29));
    // A date packs as year * 65536 + month * 256 + day, so 29 February 2024 gives 132645405 and
    // reads back as the same day.
    QCOMPARE(note().packedDate(NoteRecord::ReminderDate), 2024u * 65536u + 2u * 256u + 29u);
    QVERIFY(notes().insert());
    const qint64 row = notes().currentRow();
    notes().clearBuffer();
    QVERIFY(notes().fetchRow(row));
    QCOMPARE(note().reminderDate(), day(2024, 2, 29));
}

// Fields are matched by name apart from the SNO or ARC prefix, and every value must arrive
// unchanged.
void DataTest::archiveCopyTakesEveryFieldByName()
{
    NoteRecord current(NoteRecord::notesLayout());
    current.setTopic(u"Dentist");
    current.setReminder(u"Y");
    current.setNoteDate(day(2026, 12, 1));
    current.setReminderDate(day(2026, 12, 14));
    current.setMainMemo(u"Tuesday 9:30");
    current.setDone(u"N");
    current.setUrl(u"https://example.org/dentist");
    current.setEmailAddress(u"desk@example.org");
    NoteRecord archived(NoteRecord::archiveLayout());
    archived.copyFieldsByName(current);
    QVERIFY(archived.sameValues(current));
    QCOMPARE(archived.layout().prefix(), QStringLiteral("ARC"));
}

// The two definitions give the data file name in different case, yet both tables end up in the one
// file QLY.db.
void DataTest::bothTablesLiveInOneFileWhateverTheCase()
{
    QCOMPARE(notesTableDef().dataFileName(), QStringLiteral("QLY"));
    QCOMPARE(archiveTableDef().dataFileName(), QStringLiteral("qly"));
    // The archive is opened first here, under its lower-case name: still QLY.db.
    open(archive());
    open(notes());
    // Only one .db file exists, so the lower-case name did not make a second file.
    QCOMPARE(QDir::current().entryList({QStringLiteral("*.db")}, QDir::Files),
             QStringList{QStringLiteral("QLY.db")});
    QCOMPARE(notes().path(), archive().path());
}

void DataTest::keyOrders_data()
{
    QTest::addColumn<int>("key");
    // Each row lists the topics one key yields. For sno:SNOT: a blank mark with no reminder date
    // comes first, Eggs before Milk by topic; then bread with its 5 Dec reminder; Tax is last with
    // mark Y; the blank topic is absent.
    QTest::addColumn<QStringList>("topics");
    // Fixture (topic, note date, archive mark, reminder date, done) added in this order:
    //   "Milk"  1 Dec, -, -,      N      "bread" 3 Dec, -, 5 Dec, N
    //   "Tax"   2 Dec, Y, -,      Y      ""      0,     -, -,     N   (nothing in MAINKEY,
    //   ALLNOTES, SNOT) "Eggs"  4 Dec, -, -,      N
    QTest::newRow("sno:SNOT by archive mark, reminder date, topic")
        << int(SnoSnot)
        << QStringList{QStringLiteral("Eggs"), QStringLiteral("Milk"), QStringLiteral("bread"),
                       QStringLiteral("Tax")};
    // Topics compared without case give bread, Eggs, Milk, Tax.
    QTest::newRow("sno:mainkey by topic then note date, blank topic without date left out")
        << int(SnoMainKey)
        << QStringList{QStringLiteral("bread"), QStringLiteral("Eggs"), QStringLiteral("Milk"),
                       QStringLiteral("Tax")};
    // Note dates 1, 2, 3 and 4 Dec give Milk, Tax, bread, Eggs.
    QTest::newRow("sno:allnotes by note date, no date left out")
        << int(SnoAllNotes)
        << QStringList{QStringLiteral("Milk"), QStringLiteral("Tax"), QStringLiteral("bread"),
                       QStringLiteral("Eggs")};
    // Done N comes before Y. Among the notes not done, those without a reminder date come first,
    // newest note date first (Eggs 4 Dec, Milk 1 Dec, the blank note 0), then bread with its
    // reminder; Tax, the only done note, ends the list. This key keeps the blank note.
    QTest::newRow("sno:Donyet by done flag, reminder date, newest note first")
        << int(SnoDonYet)
        << QStringList{QStringLiteral("Eggs"), QStringLiteral("Milk"), QString(),
                       QStringLiteral("bread"), QStringLiteral("Tax")};
}

void DataTest::keyOrders()
{
    QFETCH(int, key);
    QFETCH(QStringList, topics);
    open(notes());
    addNote(QStringLiteral("Milk"), day(2026, 12, 1));
    addNote(QStringLiteral("bread"), day(2026, 12, 3), {}, day(2026, 12, 5));
    addNote(QStringLiteral("Tax"), day(2026, 12, 2), QStringLiteral("Y"), 0, QStringLiteral("Y"));
    addNote(QString(), 0);
    addNote(QStringLiteral("Eggs"), day(2026, 12, 4));
    QCOMPARE(topicsInOrder(key), topics);
    // All five notes stay in the table whichever of them a key leaves out.
    QCOMPARE(notes().count().value(), qint64{5});
}

// Keys keep equal entries, both exact repeats and topics that differ only in case.
void DataTest::duplicatesAreKeptOnEveryKey()
{
    open(notes());
    addNote(QStringLiteral("Same"), day(2026, 1, 1));
    addNote(QStringLiteral("Same"), day(2026, 1, 1));
    addNote(QStringLiteral("SAME"), day(2026, 1, 1));
    for (int key : {SnoSnot, SnoMainKey, SnoAllNotes, SnoDonYet})
        QCOMPARE(topicsInOrder(key).size(), 3);
}

void DataTest::accentedTopicsEqualInEveryKey()
{
    open(notes());
    addNote(QStringLiteral("Fable"), day(2026, 1, 1));
    addNote(QStringLiteral("émile"), day(2026, 1, 1));
    addNote(QStringLiteral("Dune"), day(2026, 1, 1));
    addNote(QStringLiteral("Émile"), day(2026, 1, 1));
    addNote(QStringLiteral("Emile"), day(2026, 1, 1));
    // Case-only differences sort together, accented E among the E's, in insertion order.
    const QStringList expected = {QStringLiteral("Dune"), QStringLiteral("Emile"),
                                  QStringLiteral("émile"), QStringLiteral("Émile"),
                                  QStringLiteral("Fable")};
    QCOMPARE(topicsInOrder(SnoMainKey), expected);
    QCOMPARE(topicsInOrder(SnoSnot), expected);
    notes().clearBuffer();
    note().setTopic(u"ÉMILE");
    note().setNoteDate(day(2026, 1, 1));
    // Fetching "ÉMILE" through the main key lands on émile, the first note stored with an accented
    // E, and not on Emile: case is ignored, the accent is not.
    QVERIFY(notes().fetch(SnoMainKey));
    QCOMPARE(note().topic(), QStringLiteral("émile"));
}

void DataTest::exportThenImportRoundTripsExactly()
{
    const QByteArray lines =
        "{\"topic\":\"Émile's "
        "\\\"party\\\"\",\"reminder\":\"Y\",\"notedate\":\"2024-02-29\",\"reminderdate\":\"9999-12-"
        "31\","
        "\"mainmemo\":\"line one\\nline\\ttwo \\\\ \\u0001 \\u007f \\ufeff "
        "日本\",\"done\":\"N\",\"url\":\"https://example.org/?a=1&b=2\","
        "\"emailaddress\":\"emile@example.org\"}\n"
        "{\"topic\":\"\",\"reminder\":\"\",\"notedate\":\"2026-12-11\",\"reminderdate\":null,"
        "\"mainmemo\":\"\",\"done\":\"N\",\"url\":\"\",\"emailaddress\":\"\"}\n"
        "{\"topic\":\"Ünïcödé "
        "😀\",\"reminder\":\"N\",\"notedate\":\"1800-12-29\",\"reminderdate\":\"2026-12-14\","
        "\"mainmemo\":\"" +
        QByteArray(5050, 'x') +
        "\",\"done\":\"Y\",\"url\":\"/home/user/notes.txt\",\"emailaddress\":\"\"}\n";
    QBuffer in;
    in.setData(lines);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // importTable works from the definition alone; the test never opens the table before it.
    const TransferOutcome imported = importTable(notesTableDef(), in);
    QVERIFY2(imported.ok(), qPrintable(imported.error));
    QCOMPARE(imported.count, qint64{3});

    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    const TransferOutcome exported = exportTable(notesTableDef(), out);
    QVERIFY2(exported.ok(), qPrintable(exported.error));
    QCOMPARE(out.data(), lines);

    // An archive that was never created exports as empty, not as an error.
    QBuffer none;
    QVERIFY(none.open(QIODevice::WriteOnly));
    QVERIFY(exportTable(archiveTableDef(), none).ok());
    QVERIFY(none.data().isEmpty());
}

// Each bad line is placed fourth in an import file, and its reason must appear in the error.
void DataTest::aBadLineRejectsTheWholeImport_data()
{
    QTest::addColumn<QByteArray>("badLine");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("{\"topic\": ") << QStringLiteral("not valid JSON");
    QTest::newRow("not an object") << QByteArray("[1,2]") << QStringLiteral("not a JSON object");
    QTest::newRow("unknown key") << QByteArray("{\"subject\":\"x\"}")
                                 << QStringLiteral("unknown key \"subject\"");
    QTest::newRow("text of the wrong type")
        << QByteArray("{\"topic\":5}") << QStringLiteral("\"topic\" must be text");
    QTest::newRow("topic longer than 60")
        << ("{\"topic\":\"" + QByteArray(61, 'x') + "\"}") << QStringLiteral("longer than 60");
    QTest::newRow("impossible date") << QByteArray("{\"notedate\":\"2023-02-29\"}")
                                     << QStringLiteral("\"notedate\" must be a date");
    // One day earlier than the 1800-12-29 that imports in the round trip above.
    QTest::newRow("date before the calendar starts")
        << QByteArray("{\"notedate\":\"1800-12-28\"}")
        << QStringLiteral("\"notedate\" must be a date");
    QTest::newRow("date in another form") << QByteArray("{\"reminderdate\":\"12/14/26\"}")
                                          << QStringLiteral("\"reminderdate\" must be a date");
    QTest::newRow("done left empty")
        << QByteArray("{\"done\":\"\"}") << QStringLiteral("\"done\" must be \"Y\" or \"N\"");
    QTest::newRow("done neither Y nor N")
        << QByteArray("{\"done\":\"X\"}") << QStringLiteral("\"done\" must be \"Y\" or \"N\"");
    QTest::newRow("an archive mark other than Y, N or blank")
        << QByteArray("{\"reminder\":\"Q\"}")
        << QStringLiteral("\"reminder\" must be \"Y\", \"N\" or empty");
    // The explicit length keeps the NUL that would otherwise end the literal.
    QTest::newRow("a raw NUL inside text") << QByteArray("{\"topic\":\"a\0b\"}", 16)
                                           << QStringLiteral("raw control character (code 0)");
    QTest::newRow("a raw control character inside text")
        << QByteArray("{\"mainmemo\":\"bell\x07\"}")
        << QStringLiteral("raw control character (code 7)");
    QTest::newRow("a raw carriage return inside text")
        << QByteArray("{\"mainmemo\":\"one\rtwo\"}")
        << QStringLiteral("raw control character (code 13)");
    // Columns count bytes from 1: the DEL follows {"mainmemo":"rub, which is 16 bytes, so it is
    // byte 17.
    QTest::newRow("a raw DEL inside text")
        << QByteArray("{\"mainmemo\":\"rub\x7Fout\"}")
        << QStringLiteral("raw control character (code 127) at column 17");
    QTest::newRow("a raw DEL between the keys")
        << QByteArray("{\"topic\":\"x\",\x7F\"done\":\"N\"}")
        << QStringLiteral("raw control character (code 127)");
    QTest::newRow("an escaped C1 control inside text")
        << QByteArray("{\"topic\":\"next\\u0085line\"}")
        << QStringLiteral("\"topic\" holds a control character (\\u0085)");
    QTest::newRow("a raw C1 control inside text")
        << QByteArray("{\"mainmemo\":\"csi \xC2\x9B"
                      "2J\"}")
        << QStringLiteral("\"mainmemo\" holds a control character (\\u009b)");
    // Placed as the fourth line of the file, this mark does not begin the file, so it is refused
    // at column 1.
    QTest::newRow("a byte-order mark beginning a later line")
        << QByteArray("\xEF\xBB\xBF{\"topic\":\"x\"}")
        << QStringLiteral("a byte-order mark at column 1; only the very start of the file");
    // Inside text the mark is refused too, at column 15, just after "zero".
    QTest::newRow("a byte-order mark inside text")
        << QByteArray("{\"topic\":\"zero\xEF\xBB\xBFwidth\"}")
        << QStringLiteral("a byte-order mark at column 15");
    QTest::newRow("an escaped NUL inside text")
        << QByteArray("{\"topic\":\"a\\u0000b\"}")
        << QStringLiteral("\"topic\" holds a NUL character");
    QTest::newRow("a lone surrogate") << QByteArray("{\"topic\":\"\\ud800\"}")
                                      << QStringLiteral("half of a surrogate pair (\\ud800)");
    QTest::newRow("a lone trailing surrogate")
        << QByteArray("{\"mainmemo\":\"x\\udc00y\"}") << QStringLiteral("half of a surrogate pair");
    QTest::newRow("a key given twice")
        << QByteArray("{\"topic\":\"first\",\"done\":\"N\",\"topic\":\"second\"}")
        << QStringLiteral("key \"topic\" is given twice");
    QTest::newRow("a key given twice, once escaped")
        << QByteArray("{\"done\":\"N\",\"\\u0064one\":\"Y\"}")
        << QStringLiteral("key \"done\" is given twice");
}

// The file holds one note before the import, and the failed import must leave exactly that.
void DataTest::aBadLineRejectsTheWholeImport()
{
    QFETCH(QByteArray, badLine);
    QFETCH(QString, reason);
    open(notes());
    addNote(QStringLiteral("already there"), day(2026, 1, 1));
    notes().close();

    QBuffer in;
    in.setData("{\"topic\":\"one\"}\n\n{\"topic\":\"two\"}\n" + badLine +
               "\n{\"topic\":\"four\"}\n");
    QVERIFY(in.open(QIODevice::ReadOnly));
    const TransferOutcome outcome = importTable(notesTableDef(), in);
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.startsWith(QStringLiteral("line 4: ")), qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));

    open(notes());
    // Still one note: none of one, two or four was kept.
    QCOMPARE(notes().count().value(), qint64{1});
}

// Each row damages QLY.db from outside the program and gives text that must appear among the
// problems check reports.
void DataTest::checkReportsDamagedKeys_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a key dropped by another tool")
        << QStringLiteral("DROP INDEX notes_DONYET")
        << QStringLiteral("key sno:Donyet of notes is missing");
    QTest::newRow("index entries written under another text order")
        << QStringLiteral("reindex-in-reverse-order") << QStringLiteral("notes_MAINKEY");
    QTest::newRow("a trigger of the search index dropped by another tool")
        << QStringLiteral("DROP TRIGGER notes_search_update")
        << QStringLiteral("the search index of notes is missing notes_search_update");
    QTest::newRow("a search index entry for no note")
        << QStringLiteral("INSERT INTO notes_search(rowid, topic, mainmemo, url, emailaddress) "
                          "VALUES (99, 'X', '', '', '')")
        << QStringLiteral("the search index of notes is out of step with the table");
}

// A clean file first gives no problems; the damage is then done through a separate SQLite
// connection, and check must name it.
void DataTest::checkReportsDamagedKeys()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    open(notes());
    for (const char* topic : {"alpha", "Beta", "gamma", "Delta"})
        addNote(QString::fromLatin1(topic), day(2026, 1, 1));
    notes().close();
    QString error;
    QCOMPARE(checkDataFile({&notesTableDef(), &archiveTableDef()}, &error), QStringList());
    QVERIFY(error.isEmpty());

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2("QLY.db", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    if (damage == QLatin1String("reindex-in-reverse-order")) {
        // A tool that registers its own "QNOCASE" with a different order corrupts the keys.
        const auto reversed = [](void*, int an, const void* a, int bn, const void* b) {
            const int c = std::memcmp(a, b, size_t(std::min(an, bn)));
            // Negates the byte order, and when one text begins the other the longer sorts first,
            // so REINDEX writes the main key in an order the program's own comparison disagrees
            // with.
            return c != 0 ? -c : bn - an;
        };
        // Registered only on this connection, so only the REINDEX below sorts in the reversed
        // order.
        sqlite3_create_collation(db, "QNOCASE", SQLITE_UTF8, nullptr, reversed);
        QCOMPARE(sqlite3_exec(db, "REINDEX notes_MAINKEY", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        QCOMPARE(sqlite3_exec(db, damage.toUtf8().constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    sqlite3_close(db);

    const QStringList problems = checkDataFile({&notesTableDef(), &archiveTableDef()}, &error);
    QVERIFY(error.isEmpty());
    QVERIFY2(problems.join(u'\n').contains(problem), qPrintable(problems.join(u'\n')));
}

// Runs quillary-data with its working directory set to the test's directory and waits up to 30
// seconds; the QProcess belongs to the test object.
QProcess* DataTest::tool(const QStringList& args)
{
    auto* process = new QProcess(this);
    process->setWorkingDirectory(m_dir->path());
    process->start(QStringLiteral(QUILLARY_DATA_TOOL), args);
    process->waitForFinished(30000);
    return process;
}

// Fails the test unless every byte was written.
void DataTest::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Exit statuses seen here: 0 on success, 1 for a refused or bad import, 2 for an unknown table
// name.
void DataTest::toolWorksBesideARunningProgram()
{
    QFile input(m_dir->filePath(QStringLiteral("in.jsonl")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("{\"topic\":\"from the tool\",\"notedate\":\"2026-12-11\",\"done\":\"N\"}\n");
    input.close();
    QProcess* imported = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(imported->exitCode(), 0);

    // While this process has the data file open for writing, the tool can read but not write.
    open(notes());
    QProcess* exported = tool({QStringLiteral("export")});
    QCOMPARE(exported->exitCode(), 0);
    QVERIFY(exported->readAllStandardOutput().startsWith("{\"topic\":\"from the tool\""));
    // The import is refused with status 1 and a message telling the user what to do, while export
    // and check above and below still succeed.
    QProcess* refused = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(refused->exitCode(), 1);
    const QByteArray why = refused->readAllStandardError();
    QVERIFY2(why.contains("in use by another program"), "import should say why");
    QVERIFY2(why.contains("close Quillary first, then import again"), why.constData());
    QProcess* check = tool({QStringLiteral("check")});
    QCOMPARE(check->exitCode(), 0);

    // A bad file: non-zero status, the line number on stderr, nothing written.
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("{\"topic\":\"fine\"}\n{\"topic\":\n");
    input.close();
    // This process lets go of the file first, so the refusal below comes from the bad second line
    // and not from the file being in use.
    notes().close();
    QProcess* bad = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(bad->exitCode(), 1);
    QVERIFY(bad->readAllStandardError().contains("line 2:"));
    open(notes());
    // Still one note: the valid first line was not kept either.
    QCOMPARE(notes().count().value(), qint64{1});

    QProcess* wrong =
        tool({QStringLiteral("export"), QStringLiteral("--table"), QStringLiteral("elsewhere")});
    // An unknown --table gives status 2, not the 1 of a refused import.
    QCOMPARE(wrong->exitCode(), 2);
}

// Makes a file that looks as if it predates the search index, by dropping the index's parts and
// its search entries in quillary_meta; the tool's import must then build the index and say so on
// stderr.
void DataTest::anImportIntoAFileFromBeforeTheSearchIndexTellsItsBuild()
{
    open(notes());
    addNote(QStringLiteral("older"), 0);
    const std::vector<store::sql::IndexText> parts = store::sql::searchIndexOf(notesTableDef());
    // Parts are dropped from last to first; the first part is dropped as a table, every later one
    // as a trigger.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        QVERIFY(notes().file()->exec(QStringLiteral("DROP %1 %2")
                                         .arg(part + 1 == parts.rend() ? "TABLE" : "TRIGGER",
                                              store::sql::quoted(part->name))));
    QVERIFY(notes().file()->exec(
        QStringLiteral("DELETE FROM quillary_meta WHERE key LIKE 'search:%'")));
    notes().close();
    QFile input(m_dir->filePath(QStringLiteral("in.jsonl")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("{\"topic\":\"newer\"}\n");
    input.close();

    QProcess* imported = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(imported->exitCode(), 0);
    const QByteArray told = imported->readAllStandardError();
    // The build's progress is reported before the import's own summary.
    QVERIFY2(told.contains("building the search index of notes: 100%\nimported 1 note"),
             told.constData());
    open(notes());
    QVERIFY(notes().searchReady());
    QCOMPARE(notes().count().value(), qint64{2});
}

void DataTest::importedFlagsDefaultAsInTheProgram_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("done");
    QTest::addColumn<QString>("mark");
    QTest::newRow("no done and no archive mark: not done, never marked")
        << QByteArray("{\"topic\":\"due\",\"reminderdate\":\"2026-12-01\"}") << "N"
        << "";
    QTest::newRow("done and marked as given")
        << QByteArray("{\"topic\":\"x\",\"done\":\"Y\",\"reminder\":\"N\"}") << "Y"
        << "N";
    QTest::newRow("an empty archive mark stays empty")
        << QByteArray("{\"topic\":\"x\",\"reminder\":\"\"}") << "N"
        << "";
}

// Imports a single line into a new file and reads back its done flag and archive mark.
void DataTest::importedFlagsDefaultAsInTheProgram()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, done);
    QFETCH(QString, mark);
    QBuffer in;
    in.setData(line + '\n');
    QVERIFY(in.open(QIODevice::ReadOnly));
    const TransferOutcome outcome = importTable(notesTableDef(), in);
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    open(notes());
    // Order -1 is passed instead of a key; the file holds one note, so the first next() reaches
    // it.
    notes().setOrder(-1);
    QCOMPARE(notes().next().value(), true);
    QCOMPARE(note().done(), done);
    QCOMPARE(note().reminder(), mark);
    // So a due reminder shows under "Current Reminders", whose filter asks for done "N".
    if (note().reminderDate() != 0)
        QCOMPARE(note().done(), QStringLiteral("N"));
}

void DataTest::toolRefusesFilesThatAreNotOurs_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // One above the schema version this build writes.
    QTest::newRow("written by a newer version")
        << QStringLiteral("PRAGMA user_version = %1").arg(store::DataFile::kSchemaVersion + 1)
        << QStringLiteral("written by a newer version of Quillary");
    QTest::newRow("a notes table of other columns")
        << QStringLiteral("DROP TABLE notes; CREATE TABLE notes(topic, colour); INSERT INTO "
                          "notes VALUES('topic', 'red')")
        << QStringLiteral("table notes has the columns (topic, colour)");
    QTest::newRow("a column named with an escape sequence and a line break")
        << QStringLiteral("DROP TABLE notes; CREATE TABLE notes(topic, \"colour\x1b[2J\nfake\"); "
                          "INSERT INTO notes VALUES('topic', 'red')")
        << QStringLiteral("table notes has the columns (topic, colour\\u001b[2J fake)");
}

// Damages the file through SQLite, then runs check, export and import against it.
void DataTest::toolRefusesFilesThatAreNotOurs()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    open(notes());
    addNote(QStringLiteral("mine"), day(2026, 1, 1));
    notes().close();
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2("QLY.db", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, damage.toUtf8().constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    // The bytes as damaged, so that the end of the test can show no command changed them.
    QFile file(m_dir->filePath(QStringLiteral("QLY.db")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QFile input(m_dir->filePath(QStringLiteral("in.jsonl")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write("{\"topic\":\"new\"}\n");
    input.close();

    for (const QStringList& args :
         {QStringList{QStringLiteral("check")}, QStringList{QStringLiteral("export")},
          QStringList{QStringLiteral("import"), QStringLiteral("in.jsonl")}}) {
        QProcess* run = tool(args);
        QCOMPARE(run->exitStatus(), QProcess::NormalExit); // no crash
        // Each command refuses with status 1, having exited normally.
        QCOMPARE(run->exitCode(), 1);
        const QString err = QString::fromUtf8(run->readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(args.front() + QStringLiteral(": ") + err));
        // Names read from the file in escapes, on the message's own line.
        QVERIFY(!err.contains(QChar(0x1b)) && !err.contains(QLatin1String("\nfake")));
        QVERIFY(run->readAllStandardOutput().isEmpty()); // no invented note
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Not even the import changed a byte of the file.
    QCOMPARE(file.readAll(), before);
}

// Each row gives the table, the imported line and the note date expected once today is fixed at 1
// June 2070.
void DataTest::importedNotesWithoutANoteDateAreDatedToday_data()
{
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDate>("noteDate");
    const QDate today(2070, 6, 1);
    QTest::newRow("a memo alone: today's date, so that it is listed")
        << false << QByteArray("{\"mainmemo\":\"hidden memo\"}") << today;
    QTest::newRow("a reminder with a null note date: today's date")
        << false
        << QByteArray("{\"topic\":\"Rent\",\"notedate\":null,\"reminderdate\":\"2070-06-02\"}")
        << today;
    QTest::newRow("a note date given is kept")
        << false << QByteArray("{\"mainmemo\":\"dated\",\"notedate\":\"2026-12-02\"}")
        << QDate(2026, 12, 2);
    QTest::newRow("an archived memo alone: today's date")
        << true << QByteArray("{\"mainmemo\":\"hidden memo\"}") << today;
}

void DataTest::importedNotesWithoutANoteDateAreDatedToday()
{
    QFETCH(bool, archived);
    QFETCH(QByteArray, line);
    QFETCH(QDate, noteDate);
    // The fixed clock stands for today; the scope guard below puts the system clock back even when
    // a failed check ends the test early.
    FixedClock today(QDate(2070, 6, 1));
    setClock(&today);
    const auto systemClock = qScopeGuard([] { setClock(nullptr); });
    QBuffer in;
    in.setData(line + '\n');
    QVERIFY(in.open(QIODevice::ReadOnly));
    const TransferOutcome outcome = importTable(archived ? archiveTableDef() : notesTableDef(), in);
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    TableInstance& table = archived ? archive() : notes();
    open(table);
    // Listed in note-date order: "Everything" for the notes, the archive's own list.
    table.setOrder(archived ? int(ArcAllNotes) : int(SnoMainKey));
    QCOMPARE(table.next().value(), true);
    QCOMPARE(toQDate(table.buffer().date(NoteRecord::NoteDate)), noteDate);
}

// The tool runs in another process on the real clock, so today is read both before and after the
// import; a run that crosses midnight still matches one of the two.
void DataTest::everyImportedNoteIsListed()
{
    // The tool reads the system clock.
    const QDate before = QDate::currentDate();
    writeFile(
        QStringLiteral("in.jsonl"),
        "{\"mainmemo\":\"hidden memo\"}\n{\"topic\":\"Undated reminder\",\"reminderdate\":\"" +
            before.addDays(1).toString(Qt::ISODate).toLatin1() + "\"}\n");
    QProcess* imported = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(imported->exitCode(), 0);
    const QDate after = QDate::currentDate();

    // Under "Everything", and in the note-date order "Current Reminders" reads.
    for (const char* key : {"sno:mainkey", "sno:allnotes"}) {
        QProcess* listed =
            tool({QStringLiteral("export"), QStringLiteral("--key"), QString::fromLatin1(key)});
        QCOMPARE(listed->exitCode(), 0);
        QStringList seen;
        for (const QByteArray& exported : listed->readAllStandardOutput().split('\n')) {
            if (exported.isEmpty())
                continue;
            NoteRecord record;
            QVERIFY(!recordFromJsonLine(exported, record));
            const QDate written = toQDate(record.noteDate());
            QVERIFY2(written == before || written == after, qPrintable(written.toString()));
            seen << record.topic() + u'/' + record.mainMemo();
        }
        seen.sort();
        QCOMPARE(seen, (QStringList{QStringLiteral("/hidden memo"),
                                    QStringLiteral("Undated reminder/")}));
    }
    // The undated reminder, due tomorrow, must also show in the due listing.
    QProcess* due = tool({QStringLiteral("due")});
    QCOMPARE(due->exitCode(), 0);
    QVERIFY(due->readAllStandardOutput().contains("Undated reminder"));
}

void DataTest::aByteOrderMarkMayBeginTheImportOnly()
{
    // As some editors save UTF-8.
    writeFile(QStringLiteral("in.jsonl"),
              "\xEF\xBB\xBF{\"topic\":\"first\"}\n{\"topic\":\"second\"}\n");
    QProcess* imported = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(imported->exitCode(), 0);
    QProcess* exported = tool({QStringLiteral("export")});
    QVERIFY(exported->readAllStandardOutput().startsWith("{\"topic\":\"first\""));

    // Two such files run together.
    writeFile(QStringLiteral("more.jsonl"),
              "{\"topic\":\"third\"}\n\xEF\xBB\xBF{\"topic\":\"fourth\"}\n");
    QProcess* refused = tool({QStringLiteral("import"), QStringLiteral("more.jsonl")});
    QCOMPARE(refused->exitCode(), 1);
    const QByteArray why = refused->readAllStandardError();
    QVERIFY2(why.contains("line 2: a byte-order mark at column 1"), why.constData());
    open(notes());
    // Only first and second: nothing from the refused file.
    QCOMPARE(notes().count().value(), qint64{2});
}

// Both export formats, each to a new file and over an existing file that group and others may
// read.
void DataTest::exportsReplaceTheFileReadableByTheUserOnly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("replacing");
    const QString out = QStringLiteral("out");
    const QStringList notes{QStringLiteral("export"), out};
    const QStringList calendar{QStringLiteral("export"), QStringLiteral("--format"),
                               QStringLiteral("ics"), out};
    QTest::newRow("notes to a new file") << notes << false;
    QTest::newRow("notes over a file others may read") << notes << true;
    QTest::newRow("a calendar to a new file") << calendar << false;
    QTest::newRow("a calendar over a file others may read") << calendar << true;
}

// The export must end up readable and writable by its owner only, even under a umask of 022 that
// would leave read access for group and others.
void DataTest::exportsReplaceTheFileReadableByTheUserOnly()
{
    QFETCH(QStringList, args);
    QFETCH(bool, replacing);
    open(notes());
    addNote(QStringLiteral("private"), day(2026, 1, 1), {}, day(2026, 1, 2));
    notes().close();
    const QString path = m_dir->filePath(QStringLiteral("out"));
    const QString oldName = m_dir->filePath(QStringLiteral("old"));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    struct stat before = {};
    if (replacing) {
        writeFile(QStringLiteral("out"), "old\n");
        QVERIFY(QFile::setPermissions(path, shared));
        // A hard link keeps the old file under another name, so it can still be inspected after
        // the export.
        QCOMPARE(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(oldName).constData()),
            0); // the file as it was, under another name
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    }
    // The tool inherits this umask; the old mask is restored once the tool has finished.
    const mode_t kept = ::umask(022);
    QProcess* exported = tool(args);
    ::umask(kept);
    QCOMPARE(exported->exitCode(), 0);
    QCOMPARE(QFile::permissions(path),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("private"));
    if (replacing) {
        // A new file: the old one is left as it was, for whoever else holds it.
        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        // A new inode means the export put a new file under the name rather than writing into the
        // old one.
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(QFile::permissions(oldName), shared);
        QFile old(oldName);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old\n"));
    }
}

void DataTest::toolOutputShowsControlCharactersAsEscapes()
{
    // Text that a terminal would obey: a new window title, a cleared screen; DEL, a C1 control and
    // a byte-order mark, as the program may hold them.
    open(notes());
    addNote(QStringLiteral("\x1b]0;TITLE\x07"
                           "clear\x1b[2J del\x7F c1\u0085 bom\uFEFF."),
            day(2026, 1, 1));
    notes().close();
    // True when the text holds no C0 control except newline, no DEL or C1 control (0x7F to 0x9F)
    // and no byte-order mark.
    const auto printable = [](const QByteArray& bytes) {
        const QString text = QString::fromUtf8(bytes);
        return std::none_of(text.begin(), text.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F) || u == 0xFEFF;
        });
    };
    QProcess* exported = tool({QStringLiteral("export")});
    QCOMPARE(exported->exitCode(), 0);
    const QByteArray lines = exported->readAllStandardOutput();
    QVERIFY2(printable(lines), lines.constData());
    QVERIFY2(
        lines.contains("{\"topic\":\"\\u001b]0;TITLE\\u0007clear\\u001b[2J del\\u007f c1\\u0085 "
                       "bom\\ufeff.\""),
        lines.constData());

    // A key read from the file is named in escapes too.
    writeFile(QStringLiteral("in.jsonl"), "{\"\\u001b[2J\\n\":\"x\"}\n");
    QProcess* refused = tool({QStringLiteral("import"), QStringLiteral("in.jsonl")});
    QCOMPARE(refused->exitCode(), 1);
    const QByteArray why = refused->readAllStandardError();
    QVERIFY2(printable(why), why.constData());
    QVERIFY2(why.contains("line 1: unknown key \"\\u001b[2J \"; nothing was imported\n"),
             why.constData());
}

void DataTest::aFailedImportOnAFullDiskGivesItsSpaceBack()
{
    open(notes());
    for (int i = 0; i < 20; ++i)
        addNote(QStringLiteral("before %1").arg(i), day(2026, 1, 1));
    notes().close();
    const QString path = m_dir->filePath(QStringLiteral("QLY.db"));
    const qint64 sizeBefore = QFileInfo(path).size();
    QByteArray lines;
    for (int i = 0; i < 3000; ++i)
        lines += "{\"topic\":\"bulk " + QByteArray::number(i) + "\",\"mainmemo\":\"" +
                 QByteArray(2000, 'm') + "\"}\n";
    QBuffer in;
    in.setData(lines);
    QVERIFY(in.open(QIODevice::ReadOnly));

    // No file may grow past a little more than the data file is now: the disk is full.
    struct rlimit kept;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    struct rlimit full = kept;
    // Room for 256 KiB beyond the present size, against about 6 MB of input: 3000 lines, each with
    // a 2000-character memo.
    full.rlim_cur = static_cast<rlim_t>(sizeBefore + 256 * 1024);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
    // ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
    const TransferOutcome outcome = importTable(notesTableDef(), in);
    ::setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.startsWith(QStringLiteral("line ")) ||
                 outcome.error.contains(QStringLiteral("large")) ||
                 outcome.error.contains(QStringLiteral("full")),
             qPrintable(outcome.error));
    // The file is no larger than before and no journal is left behind, so the failed import kept
    // none of the space it used.
    QVERIFY2(QFileInfo(path).size() <= sizeBefore,
             qPrintable(QStringLiteral("%1 > %2").arg(QFileInfo(path).size()).arg(sizeBefore)));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    QProcess* check = tool({QStringLiteral("check")});
    QCOMPARE(check->exitCode(), 0);
    open(notes());
    QCOMPARE(notes().count().value(), qint64{20});
}

void DataTest::exportFollowsAKeyThroughAFilter_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("topics");
    QTest::addColumn<QString>("error");
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    // sno:Donyet filtered to done Y and ordered by note date descending: new done (1 Mar) before
    // old done (1 Jan).
    QTest::newRow("done items newest first")
        << QStringList{s("--key"),         s("sno:Donyet"), s("--order"),
                       s("-sno:notedate"), s("--filter"),   s("sno:done='Y'")}
        << 0 << QStringList{s("new done"), s("old done")} << QString();
    QTest::newRow("a query on the everything order")
        << QStringList{s("--key"), s("sno:mainkey"), s("--filter"),
                       s("CONTAINS(UPPER(sno:TOPIC),'DONE')")}
        << 0 << QStringList{s("new done"), s("old done")} << QString();
    // The key matches though named in upper case; by note date this gives old done 1 Jan, open 1
    // Feb, new done 1 Mar, and the blank note, having no date, is left out.
    QTest::newRow("a key by its description in another case")
        << QStringList{s("--key"), s("SNO:ALLNOTES")} << 0
        << QStringList{s("old done"), s("open"), s("new done")} << QString();
    // A failing export writes nothing on stdout, so the expected topics are empty.
    QTest::newRow("a malformed filter says where")
        << QStringList{s("--filter"), s("sno:done = ")} << 1 << QStringList{} << s("filter: ");
    QTest::newRow("an archive field in a notes filter")
        << QStringList{s("--filter"), s("arc:done='Y'")} << 1 << QStringList{} << s("arc:done");
    QTest::newRow("an unknown key") << QStringList{s("--key"), s("sno:colour")} << 1
                                    << QStringList{} << s("has no key sno:colour");
    QTest::newRow("an order the key does not keep")
        << QStringList{s("--key"), s("sno:Donyet"), s("--order"), s("sno:topic")} << 1
        << QStringList{} << s("does not keep");
}

// Four notes: two done, one open, and one blank and undated.
void DataTest::exportFollowsAKeyThroughAFilter()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, topics);
    QFETCH(QString, error);
    open(notes());
    addNote(QStringLiteral("old done"), day(2026, 1, 1), {}, 0, QStringLiteral("Y"));
    addNote(QStringLiteral("open"), day(2026, 2, 1));
    addNote(QStringLiteral("new done"), day(2026, 3, 1), {}, 0, QStringLiteral("Y"));
    addNote(QString(), 0); // in no order but the one the notes were added in
    notes().close();

    QProcess* run = tool(QStringList{QStringLiteral("export")} + args);
    QCOMPARE(run->exitCode(), status);
    const QString err = QString::fromUtf8(run->readAllStandardError());
    // A row with no expected error matches whatever stderr holds, since every string contains the
    // empty one.
    QVERIFY2(err.contains(error), qPrintable(err));
    QStringList seen;
    for (const QByteArray& line : run->readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        NoteRecord record;
        QVERIFY(!recordFromJsonLine(line, record));
        seen << record.topic();
    }
    QCOMPARE(seen, topics);
}

#include "tst_data.moc"

// Called from main.cpp: runs every slot of DataTest and returns what QTest::qExec gives, the
// number of failed tests.
int runDataTests(int argc, char** argv)
{
    DataTest test;
    return QTest::qExec(&test, argc, argv);
}
