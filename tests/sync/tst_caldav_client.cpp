// The CalDAV client against a real server (Radicale, started by the test), with a second client
// no one here wrote (Debian's python3-caldav) playing a phone.

#include "radicale_server.h"
#include "support/task_runner.h"
#include "sync/caldav_client.h"
#include "sync/todo_mapping.h"

#include <optional>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTest>

using namespace qly;
using namespace qly::sync;
using namespace qly::test;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(10, 30), Qt::UTC);

QByteArray todo(const QString& uid, const QString& topic)
{
    TodoValues values;
    values.topic = topic;
    values.reminderDate = fromQDate(QDate(2026, 12, 20));
    return writeTodo(uid, values, {}, AllTodoFields, kNow);
}

QStringList paths(const std::vector<QUrl>& urls)
{
    QStringList found;
    for (const QUrl& url : urls)
        found << url.path();
    found.sort();
    return found;
}

} // namespace

class CalDavClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void findsTheCalendarsAndMakesACollectionOfTodos();
    void storesOnlyOverTheVersionItKnows();
    void followsTheChangesOfOthers();
    void aTokenTheServerForgotMeansReadingEverything();
    void failuresAreToldWithoutThePassword_data();
    void failuresAreToldWithoutThePassword();
    void addressesThatMayCarryThePassword_data();
    void addressesThatMayCarryThePassword();

private:
    CalDavClient client(const QString& password = QLatin1String(RadicaleServer::password));
    QUrl makeCollection(const QString& slug);
    QStringList phone(const QUrl& collection, const QStringList& arguments);

    std::optional<RadicaleServer> m_server;
    QNetworkAccessManager m_network;
    int m_collections = 0;
};

void CalDavClientTest::initTestCase()
{
    m_server.emplace();
    if (!m_server->problem().isEmpty())
        QSKIP(qPrintable(m_server->problem()));
}

void CalDavClientTest::init()
{
    if (!m_server->problem().isEmpty())
        QSKIP("no server");
}

CalDavClient CalDavClientTest::client(const QString& password)
{
    return userClient(m_network, *m_server, password);
}

QUrl CalDavClientTest::makeCollection(const QString& slug)
{
    CalDavClient dav = client();
    return makeTodoCollection(dav, slug + QString::number(++m_collections));
}

QStringList CalDavClientTest::phone(const QUrl& collection, const QStringList& arguments)
{
    return test::phone(collection, arguments);
}

void CalDavClientTest::findsTheCalendarsAndMakesACollectionOfTodos()
{
    CalDavClient dav = client();
    const DavAnswer<QUrl> home = await(dav.calendarHome());
    QVERIFY2(home.ok(), qPrintable(home.error));
    QCOMPARE(home.value.path(), QStringLiteral("/alice/"));

    const DavAnswer<QUrl> made = await(
        dav.makeTodoCollection(home.value, QStringLiteral("notes ü"), QStringLiteral("Quillary")));
    QVERIFY2(made.ok(), qPrintable(made.error));
    const DavAnswer<std::vector<TodoCollection>> found = await(dav.collections(home.value));
    QVERIFY2(found.ok(), qPrintable(found.error));
    const auto it = std::find_if(found.value.begin(), found.value.end(),
                                 [&made](const TodoCollection& c) { return c.url == made.value; });
    QVERIFY(it != found.value.end());
    QCOMPARE(it->displayName, QStringLiteral("Quillary"));
    QVERIFY(it->holdsTodos);
    // Made again: the server says no, and says why.
    const DavAnswer<QUrl> again = await(
        dav.makeTodoCollection(home.value, QStringLiteral("notes ü"), QStringLiteral("Quillary")));
    QVERIFY(!again.ok());
}

void CalDavClientTest::storesOnlyOverTheVersionItKnows()
{
    const QUrl collection = makeCollection(QStringLiteral("store"));
    QVERIFY(collection.isValid());
    CalDavClient dav = client();
    const QUrl item = collection.resolved(QUrl(QStringLiteral("note-1.ics")));
    const DavAnswer<Stored> first = await(dav.put(item, todo("note-1", "Rent"), {}));
    QVERIFY2(first.ok() && !first.value.conflict, qPrintable(first.error));
    QVERIFY(!first.value.etag.isEmpty());
    // New again where one is: a conflict, not an overwrite.
    QVERIFY(await(dav.put(item, todo("note-1", "Other"), {})).value.conflict);
    const DavAnswer<Stored> second =
        await(dav.put(item, todo("note-1", "Rent paid"), first.value.etag));
    QVERIFY2(second.ok() && !second.value.conflict, qPrintable(second.error));
    // Over a version that is no longer there: a conflict.
    QVERIFY(await(dav.put(item, todo("note-1", "Stale"), first.value.etag)).value.conflict);
    QVERIFY(await(dav.remove(item, first.value.etag)).value.conflict);

    const DavAnswer<std::vector<CalendarItem>> fetched = await(dav.fetch(collection, {item}));
    QVERIFY2(fetched.ok(), qPrintable(fetched.error));
    QCOMPARE(fetched.value.size(), size_t(1));
    QCOMPARE(readTodo(fetched.value.front().data).values.topic, QStringLiteral("Rent paid"));
    QCOMPARE(fetched.value.front().etag, second.value.etag);

    QVERIFY(await(dav.remove(item, second.value.etag)).ok());
    QVERIFY(await(dav.remove(item, second.value.etag)).ok()); // already gone
    QVERIFY(await(dav.tags(collection)).value.empty());
}

void CalDavClientTest::followsTheChangesOfOthers()
{
    const QUrl collection = makeCollection(QStringLiteral("changes"));
    QVERIFY(collection.isValid());
    CalDavClient dav = client();
    std::vector<QUrl> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(collection.resolved(QUrl(QStringLiteral("n%1.ics").arg(i))));
        QVERIFY(await(dav.put(items.back(), todo(QStringLiteral("n%1").arg(i), "Note"), {})).ok());
    }
    const DavAnswer<CollectionChanges> all = await(dav.changesSince(collection, {}));
    QVERIFY2(all.ok(), qPrintable(all.error));
    QCOMPARE(all.value.changed.size(), size_t(3));
    QVERIFY(!all.value.token.isEmpty());

    // The phone adds one; this side deletes one.
    QCOMPARE(phone(collection, {QStringLiteral("add"), QStringLiteral("phone-1"),
                                QStringLiteral("From the phone"), QStringLiteral("1")}),
             QStringList());
    const DavAnswer<std::vector<ItemTag>> tags = await(dav.tags(collection));
    QCOMPARE(tags.value.size(), size_t(4));
    QVERIFY(await(dav.remove(items[0], {})).ok());

    const DavAnswer<CollectionChanges> since = await(dav.changesSince(collection, all.value.token));
    QVERIFY2(since.ok(), qPrintable(since.error));
    QCOMPARE(paths(since.value.removed), QStringList{items[0].path()});
    QCOMPARE(since.value.changed.size(), size_t(1));
    const DavAnswer<std::vector<CalendarItem>> fetched =
        await(dav.fetch(collection, {since.value.changed.front().url}));
    const ReadTodo read = readTodo(fetched.value.front().data);
    QCOMPARE(read.uid, QStringLiteral("phone-1"));
    QCOMPARE(read.values.topic, QStringLiteral("From the phone"));
    // Nothing since: nothing.
    const DavAnswer<CollectionChanges> none =
        await(dav.changesSince(collection, since.value.token));
    QVERIFY(none.value.changed.empty() && none.value.removed.empty());
    // The phone reads what this side wrote.
    QCOMPARE(phone(collection, {QStringLiteral("list")}).size(), 3);
}

void CalDavClientTest::aTokenTheServerForgotMeansReadingEverything()
{
    const QUrl collection = makeCollection(QStringLiteral("token"));
    const DavAnswer<CollectionChanges> changes = await(client().changesSince(
        collection, QStringLiteral("http://radicale.org/ns/sync/0000000000000000000000000")));
    QVERIFY2(changes.ok(), qPrintable(changes.error));
    QVERIFY(changes.value.tokenRefused);
}

void CalDavClientTest::failuresAreToldWithoutThePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QString>("told");
    QTest::newRow("a wrong password")
        << "wrong-pass-123" << false << "refused the user name or password";
    QTest::newRow("the server stopped") << "secret" << true << "Connection refused";
}

void CalDavClientTest::failuresAreToldWithoutThePassword()
{
    QFETCH(QString, password);
    QFETCH(bool, serverDown);
    QFETCH(QString, told);
    if (serverDown)
        m_server->stop();
    const DavAnswer<QUrl> home = await(client(password).calendarHome());
    if (serverDown)
        QVERIFY(m_server->start());
    QVERIFY(!home.ok());
    QVERIFY2(home.error.contains(told), qPrintable(home.error));
    QVERIFY(!home.error.contains(password));
}

void CalDavClientTest::addressesThatMayCarryThePassword_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://dav.example.org/" << true;
    QTest::newRow("http to this machine") << "http://127.0.0.1:5232/" << true;
    QTest::newRow("http to localhost") << "http://localhost/dav/" << true;
    QTest::newRow("http to IPv6 loopback") << "http://[::1]:5232/" << true;
    QTest::newRow("http elsewhere") << "http://dav.example.org/" << false;
    QTest::newRow("a password in the address") << "https://alice:secret@dav.example.org/" << false;
    QTest::newRow("not the web") << "ftp://dav.example.org/" << false;
    QTest::newRow("no host") << "https:///dav" << false;
}

void CalDavClientTest::addressesThatMayCarryThePassword()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(CalDavClient::refusedAddress(QUrl(address)).isEmpty(), allowed);
}

int runCalDavClientTests(int argc, char** argv)
{
    CalDavClientTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_caldav_client.moc"
