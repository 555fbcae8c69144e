// Whole syncs: two data files in two folders play two machines, a real Radicale (started here)
// the server, and Debian's python3-caldav the phone. Notes added, changed, done, archived and
// deleted on any side reach the others; edits on both sides are merged field by field and
// neither of two edits of one field is lost; an edit beats a deletion; a first sync merges
// and never deletes; what the phone keeps and Quillary does not know survives an edit here.

#include "radicale_server.h"
#include "sync_machine.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace qly;
using namespace qly::store;
using namespace qly::sync;
using namespace qly::test;

class SyncRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void notesTravelBetweenTwoMachinesAndAPhone();
    void editsOnBothSides_data();
    void editsOnBothSides();
    void theFirstSyncMergesBothSetsAndDeletesNothing();
    void whatThePhoneKeepsSurvivesAnEditHere();
    void aRunStoppedByTheServerGoesOnLaterWithoutLossOrDoubles();
    void theToolSetsUpSyncsShowsAndForgets();

private:
    // Each call builds a fresh client from the shared network manager and the running server, so
    // test functions do not share client state.
    CalDavClient client() { return userClient(m_network, *m_server); }
    // The counter makes each slug unique for the whole run. The first init makes "notes1" and
    // "archive2", the next one "notes3" and "archive4", so no test function meets another's notes
    // on the one server.
    QUrl makeCollection(const QString& slug)
    {
        CalDavClient dav = client();
        return makeTodoCollection(dav, slug + QString::number(++m_made));
    }
    // Sorted so that comparisons do not depend on the order in which the phone lists its to-dos.
    QStringList phoneList(const QUrl& collection)
    {
        QStringList lines = phone(collection, {QStringLiteral("list")});
        lines.sort();
        return lines;
    }

    // Held in an optional so the server starts in initTestCase, where a failure can skip the run,
    // rather than when the test object is built.
    std::optional<RadicaleServer> m_server;
    QNetworkAccessManager m_network;
    int m_made = 0;
    // The URLs of the two collections made for the current test function; both machines and the
    // phone use them.
    QUrl m_live;
    QUrl m_archived;
    // Made anew in init and dropped in cleanup, so each test function starts with two empty
    // machines.
    std::unique_ptr<Machine> m_a;
    std::unique_ptr<Machine> m_b;
};

void SyncRunTest::initTestCase()
{
    // If the server cannot start, its problem text becomes the skip reason for the whole case
    // instead of a failure.
    m_server.emplace();
    if (!m_server->problem().isEmpty())
        QSKIP(qPrintable(m_server->problem()));
}

void SyncRunTest::init()
{
    // Checked again here so that no collection is ever made against a server that did not start.
    if (!m_server->problem().isEmpty())
        QSKIP("no server");
    m_live = makeCollection(QStringLiteral("notes"));
    m_archived = makeCollection(QStringLiteral("archive"));
    QVERIFY(m_live.isValid() && m_archived.isValid());
    // Both machines open on the same pair of collections, so anything one sends the other can
    // receive.
    m_a = std::make_unique<Machine>(QStringLiteral("a"));
    m_b = std::make_unique<Machine>(QStringLiteral("b"));
    QVERIFY(m_a->open(m_live, m_archived));
    QVERIFY(m_b->open(m_live, m_archived));
}

void SyncRunTest::cleanup()
{
    // Only the machines go; the server and its collections stay until the run ends.
    m_a.reset();
    m_b.reset();
}

void SyncRunTest::notesTravelBetweenTwoMachinesAndAPhone()
{
    CalDavClient dav = client();
    const QString rent = m_a->add(QStringLiteral("Rent"), QStringLiteral("Before the 15th"));
    const QString milk = m_a->add(QStringLiteral("Milk"));
    // Two new notes, so the first sync sends two.
    SyncReport report = m_a->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    QCOMPARE(report.sent, 2);
    // b starts empty and receives both.
    report = m_b->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    QCOMPARE(report.received, 2);
    QCOMPARE(m_b->contents(), m_a->contents());
    // Equal contents alone could also come from copies with new UIDs; finding each UID on b rules
    // that out.
    QVERIFY(m_b->find(rent) && m_b->find(milk)); // the same notes, by UID
    QCOMPARE(phoneList(m_live).size(), 2);

    // The phone renames one and completes the other; machine b deletes what was done.
    QVERIFY(phone(m_live, {QStringLiteral("edit"), rent, QStringLiteral("SUMMARY"),
                           QStringLiteral("Rent paid")})
                .isEmpty());
    QVERIFY(phone(m_live, {QStringLiteral("complete"), milk}).isEmpty());
    // The rename and the completion count as two received notes.
    report = m_b->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    QCOMPARE(report.received, 2);
    QCOMPARE(m_b->find(rent)->topic(), QStringLiteral("Rent paid"));
    QCOMPARE(m_b->find(milk)->done(), QStringLiteral("Y"));
    // b's deletion goes to the server first, then a receives it, so only Rent remains, with the
    // phone's topic.
    QVERIFY(m_b->remove(milk));
    QVERIFY(m_b->sync(dav).ok());
    report = m_a->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    QCOMPARE(m_a->contents(),
             QStringList{QStringLiteral("notes: Rent paid | Before the 15th | N")});
    QCOMPARE(phoneList(m_live).size(), 1);

    // Archived on a: out of the phone's list, into the archive collection, and into b's archive.
    QVERIFY(m_a->moveToArchive(rent));
    // Archiving moves the note between collections on the server: the live list empties and the
    // archive list holds it.
    QVERIFY(m_a->sync(dav).ok());
    QCOMPARE(phoneList(m_live), QStringList{});
    QCOMPARE(phoneList(m_archived).size(), 1);
    QVERIFY(m_b->sync(dav).ok());
    // The "Arcnotes" prefix is how b's contents name its archive table.
    QCOMPARE(m_b->contents(),
             QStringList{QStringLiteral("Arcnotes: Rent paid | Before the 15th | N")});

    // Nothing changed anywhere: nothing moves.
    report = m_a->sync(dav);
    QVERIFY(report.ok());
    // The sum of the four counters is zero only if this sync sent, received and deleted nothing on
    // either side.
    QCOMPARE(report.sent + report.received + report.deletedHere + report.deletedThere, 0);
}

void SyncRunTest::editsOnBothSides_data()
{
    // Any value other than delete and archive edits one field; the test body treats every value
    // but "topic" as the memo.
    QTest::addColumn<QString>("hereField"); // topic, memo, delete or archive
    QTest::addColumn<QString>("thereProperty");
    QTest::addColumn<QStringList>("expected"); // on a, after both synced
    // a edits the memo while the phone edits the topic, so both edits end up in the one note.
    QTest::newRow("different fields are merged")
        << QStringLiteral("memo") << QStringLiteral("SUMMARY")
        << QStringList{QStringLiteral("notes: From the phone | Edited here | N")};
    // Both sides change the topic. The expected result is two notes, the phone's under a
    // "Conflict: " topic and a's own, each with the untouched memo.
    QTest::newRow("one field edited on both keeps both versions")
        << QStringLiteral("topic") << QStringLiteral("SUMMARY")
        << QStringList{QStringLiteral("notes: Conflict: From the phone | Original | N"),
                       QStringLiteral("notes: Edited here | Original | N")};
    // a deletes while the phone renames; the note comes back with the phone's topic.
    QTest::newRow("an edit there beats a deletion here")
        << QStringLiteral("delete") << QStringLiteral("SUMMARY")
        << QStringList{QStringLiteral("notes: From the phone | Original | N")};
    // a archives while the phone renames; the note stays in the archive and takes the phone's
    // topic.
    QTest::newRow("an edit there keeps a note archived here in the archive")
        << QStringLiteral("archive") << QStringLiteral("SUMMARY")
        << QStringList{QStringLiteral("Arcnotes: From the phone | Original | N")};
}

void SyncRunTest::editsOnBothSides()
{
    QFETCH(QString, hereField);
    QFETCH(QString, thereProperty);
    QFETCH(QStringList, expected);
    CalDavClient dav = client();
    const QString uid = m_a->add(QStringLiteral("Topic"), QStringLiteral("Original"));
    // The note must reach the server before the phone can edit it there.
    QVERIFY(m_a->sync(dav).ok());
    QVERIFY(phone(m_live,
                  {QStringLiteral("edit"), uid, thereProperty, QStringLiteral("From the phone")})
                .isEmpty());
    if (hereField == QLatin1String("delete"))
        QVERIFY(m_a->remove(uid));
    else if (hereField == QLatin1String("archive"))
        QVERIFY(m_a->moveToArchive(uid));
    else
        QVERIFY(m_a->change(uid, [&hereField](NoteRecord& note) {
            if (hereField == QLatin1String("topic"))
                note.setTopic(u"Edited here");
            else
                note.setMainMemo(u"Edited here");
        }));
    // A single sync on a, with both sides changed since the note was last agreed.
    const SyncReport report = m_a->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    QCOMPARE(m_a->contents(), expected);
    // The other machine ends with the same notes.
    QVERIFY(m_b->sync(dav).ok());
    QCOMPARE(m_b->contents(), expected);
    // Every expected note lies in exactly one of the two collections, so the counts add up to the
    // number of expected lines; in the conflict row that is two.
    QCOMPARE(phoneList(m_live).size() + phoneList(m_archived).size(), expected.size());
}

void SyncRunTest::theFirstSyncMergesBothSetsAndDeletesNothing()
{
    CalDavClient dav = client();
    // The phone adds a note before a has ever synced.
    QVERIFY(phone(m_live, {QStringLiteral("add"), QStringLiteral("phone-1@example.org"),
                           QStringLiteral("From the phone")})
                .isEmpty());
    m_a->add(QStringLiteral("From machine a"));
    QVERIFY(m_a->sync(dav).ok());
    // The two spaces show an empty memo between the separators.
    QCOMPARE(m_a->contents(), (QStringList{QStringLiteral("notes: From machine a |  | N"),
                                           QStringLiteral("notes: From the phone |  | N")}));
    QCOMPARE(phoneList(m_live).size(), 2);

    // Pointed at a new, empty pair of collections: everything goes there, nothing goes here.
    QVERIFY(m_a->state().setCollection(Collection::Notes,
                                       makeCollection(QStringLiteral("empty")).toString(), {}));
    const SyncReport report = m_a->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    // Notes missing from the new collection are not taken as deleted there; a keeps both and sends
    // them instead.
    QCOMPARE(report.deletedHere, 0);
    QCOMPARE(m_a->contents().size(), 2);
}

void SyncRunTest::whatThePhoneKeepsSurvivesAnEditHere()
{
    CalDavClient dav = client();
    const QString uid = QStringLiteral("phone-2@example.org");
    // The fourth argument is read back as PRIORITY at the end, a property notes here do not hold.
    QVERIFY(phone(m_live, {QStringLiteral("add"), uid, QStringLiteral("Long"), QStringLiteral("1")})
                .isEmpty());
    const QString longMemo = QString(6000, u'm');
    QVERIFY(phone(m_live, {QStringLiteral("edit"), uid, QStringLiteral("DESCRIPTION"), longMemo})
                .isEmpty());
    QVERIFY(m_a->sync(dav).ok());
    // The server keeps all 6000 characters, while the note here holds only 5050 of them.
    QCOMPARE(m_a->find(uid)->mainMemo().size(), 5050); // cut here

    // Only the topic changes here, so the memo cut here must not be written over the server's
    // whole one.
    QVERIFY(m_a->change(uid, [](NoteRecord& note) { note.setTopic(u"Long, renamed here"); }));
    const SyncReport report = m_a->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    // The server's copy gets this sync's topic, but its PRIORITY and its whole 6000-character
    // DESCRIPTION stay as they were.
    QCOMPARE(report.sent, 1);
    QCOMPARE(phone(m_live, {QStringLiteral("show"), uid, QStringLiteral("SUMMARY")}),
             QStringList{QStringLiteral("Long, renamed here")});
    QCOMPARE(phone(m_live, {QStringLiteral("show"), uid, QStringLiteral("PRIORITY")}),
             QStringList{QStringLiteral("1")});
    QCOMPARE(phone(m_live, {QStringLiteral("show"), uid, QStringLiteral("DESCRIPTION")}),
             QStringList{longMemo});
}

void SyncRunTest::aRunStoppedByTheServerGoesOnLaterWithoutLossOrDoubles()
{
    CalDavClient dav = client();
    for (int i = 0; i < 30; ++i)
        m_a->add(QStringLiteral("Note %1").arg(i));
    // The server is stopped after the 30 notes exist, so the first sync fails before anything is
    // sent.
    m_server->stop();
    SyncReport report = m_a->sync(dav);
    QVERIFY(!report.ok());
    // The failure text may describe the connection but must not carry the password.
    QVERIFY(!report.error.contains(QLatin1String(RadicaleServer::password)));
    QVERIFY(m_server->start());
    report = m_a->sync(dav);
    QVERIFY2(report.ok(), qPrintable(report.error));
    // All 30 go out after the restart. The phone's list then has exactly 30, so no note reached
    // the server twice.
    QCOMPARE(report.sent, 30);
    QCOMPARE(phoneList(m_live).size(), 30);
    QVERIFY(m_b->sync(dav).ok());
    // b receives the same 30 notes a has.
    QCOMPARE(m_b->contents(), m_a->contents());
}

namespace {

// The result of one run of the data tool. status stays -1 when the tool does not finish in time.
struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
};

// Runs the program named by QUILLARY_DATA in folder, feeding input on standard input, and waits up
// to 120000 ms, that is two minutes.
ToolRun tool(const QString& folder, const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(QUILLARY_DATA), args);
    process.write(input);
    // Closing the write channel gives a tool reading standard input to its end, as
    // "--password-file -" does, its end of file; without it such a read would wait until the
    // timeout.
    process.closeWriteChannel();
    ToolRun run;
    // On timeout the run is returned with status -1 and empty output.
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// A machine without a desktop: the tool sets up, syncs, shows and forgets, the password read
// from standard input and never shown.
void SyncRunTest::theToolSetsUpSyncsShowsAndForgets()
{
    QTemporaryDir folder;
    QFile lines(folder.filePath(QStringLiteral("notes.jsonl")));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    // One JSON line, imported as the one note that the first sync later sends.
    lines.write("{\"topic\": \"From the tool\", \"reminderdate\": \"2026-12-20\"}\n");
    lines.close();
    QCOMPARE(tool(folder.path(), {QStringLiteral("import"), QStringLiteral("notes.jsonl")}).status,
             0);
    // The newline ends the password line, as typed at a prompt.
    const QByteArray password = QByteArray(RadicaleServer::password) + '\n';
    const QString server = m_server->address().toString();
    const QStringList setup{QStringLiteral("sync"),
                            QStringLiteral("setup"),
                            server,
                            QLatin1String(RadicaleServer::user),
                            QStringLiteral("--password-file"),
                            QStringLiteral("-")};

    // Without --create the collections must be there already.
    ToolRun run = tool(folder.path(), setup, password);
    // Setup without --create fails with status 1, and its message names the option that would make
    // the collections.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QLatin1String("--create")), qPrintable(run.err));
    run = tool(folder.path(), setup + QStringList{QStringLiteral("--create")}, password);
    QVERIFY2(run.status == 0, qPrintable(run.err));

    run = tool(folder.path(),
               {QStringLiteral("sync"), QStringLiteral("--password-file"), QStringLiteral("-")},
               password);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QLatin1String("sent 1")), qPrintable(run.out));
    // Takes the text after the first "notes: " up to the end of that line. A line "notes: <url>"
    // yields just <url>, the live collection that setup made.
    const QUrl made(tool(folder.path(), {QStringLiteral("sync"), QStringLiteral("show")})
                        .out.section(QStringLiteral("notes: "), 1)
                        .section(u'\n', 0, 0));
    QCOMPARE(phoneList(made).size(), 1);

    run = tool(folder.path(), {QStringLiteral("sync"), QStringLiteral("show")});
    // After the sync nothing is left to send.
    QVERIFY(run.out.contains(QLatin1String("to send: 0 notes")));
    QVERIFY(!run.out.contains(QLatin1String(RadicaleServer::password)));

    // A wrong password stops the sync, says why, and never shows the password.
    run = tool(folder.path(),
               {QStringLiteral("sync"), QStringLiteral("--password-file"), QStringLiteral("-")},
               "not-the-password\n");
    // The wrong password ends with status 1, and the error text must not repeat what was typed.
    QCOMPARE(run.status, 1);
    QVERIFY(!run.err.contains(QLatin1String("not-the-password")));

    // Forgetting the sync setup leaves the data file's notes in place.
    run = tool(folder.path(), {QStringLiteral("sync"), QStringLiteral("remove")});
    QCOMPARE(run.status, 0);
    run = tool(folder.path(), {QStringLiteral("sync"), QStringLiteral("show")});
    QVERIFY2(run.out.contains(QLatin1String("not set up")), qPrintable(run.out));
    // One line of export output: the imported note survives forgetting the setup.
    QCOMPARE(tool(folder.path(), {QStringLiteral("export")}).out.count(u'\n'), 1); // kept
}

// Lets one test program run this class among others; the result is qExec's, zero when every test
// function passed.
int runSyncRunTests(int argc, char** argv)
{
    SyncRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sync_run.moc"
