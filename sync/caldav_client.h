#pragma once
// A CalDAV client for collections of to-dos, over QNetworkAccessManager on the event loop:
// finding the user's calendars from a server address (RFC 6764 and RFC 4791), making a
// collection of to-dos, the changes since a sync token (RFC 6578, truncated answers followed),
// the ETags of a collection that has no sync tokens, fetching items in batches, and storing or
// deleting one item only if it is still the version this side knows (If-Match, or
// If-None-Match: * for a new one).
//
// The password travels only over HTTPS, whose certificates are always verified, or over plain
// HTTP to this machine; it is never part of an address or a message.
//
//   CalDavClient client(network, {QUrl("https://dav.example.org/"), user, password});
//   const DavAnswer<QUrl> home = co_await client.calendarHome();
//   const DavAnswer<std::vector<TodoCollection>> found = co_await client.collections(home.value);

#include <QByteArray>
#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

class QNetworkAccessManager;

namespace qly::sync {

struct DavAccount
{
    QUrl server;
    QString user;
    QString password;
};

template <class T> struct DavAnswer
{
    T value = {};
    QString error = {}; // for the user; empty on success
    int status = 0;     // the HTTP status that ended the exchange, 0 without one
    bool ok() const { return error.isEmpty(); }
};

struct TodoCollection
{
    QUrl url;
    QString displayName;
    bool holdsTodos = false; // a calendar that takes VTODO
};

// An item of a collection by its address and version.
struct ItemTag
{
    QUrl url;
    QString etag;
};

struct CalendarItem
{
    QUrl url;
    QString etag;
    QByteArray data;
};

struct CollectionChanges
{
    QString token; // to ask from next time
    std::vector<ItemTag> changed;
    std::vector<QUrl> removed;
    bool tokenRefused = false; // the server no longer knows the token: read everything again
};

struct Stored
{
    QString etag = {};     // the new version; empty when the server did not say
    bool conflict = false; // the item is no longer the version this side knew
};

class CalDavClient
{
public:
    CalDavClient(QNetworkAccessManager& network, DavAccount account);

    // Why the password may not be sent to url; empty when it may.
    static QString refusedAddress(const QUrl& url);

    QCoro::Task<DavAnswer<QUrl>> calendarHome();
    QCoro::Task<DavAnswer<std::vector<TodoCollection>>> collections(QUrl home);
    // Makes the collection of to-dos home/slug/, named displayName.
    QCoro::Task<DavAnswer<QUrl>> makeTodoCollection(QUrl home, QString slug, QString displayName);
    QCoro::Task<DavAnswer<CollectionChanges>> changesSince(QUrl collection, QString token);
    QCoro::Task<DavAnswer<std::vector<ItemTag>>> tags(QUrl collection);
    QCoro::Task<DavAnswer<std::vector<CalendarItem>>> fetch(QUrl collection,
                                                            std::vector<QUrl> items);
    // Stores data at item: over the version etag, or as a new item when etag is empty.
    QCoro::Task<DavAnswer<Stored>> put(QUrl item, QByteArray data, QString etag);
    // Deletes item if it is still the version etag; an item already gone is deleted.
    QCoro::Task<DavAnswer<Stored>> remove(QUrl item, QString etag);

    // Items fetched in one request at most.
    static constexpr int fetchBatch = 100;

private:
    struct Exchange
    {
        int status = 0;
        QByteArray body;
        QString etag;
        QUrl url; // where the answer came from, after redirects
        QString error;
    };
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
    QCoro::Task<Exchange> send(QByteArray verb, QUrl url, QByteArray body, Headers headers);
    QCoro::Task<Exchange> propfind(QUrl url, int depth, QByteArray body);
    template <class T> static DavAnswer<T> failed(const Exchange& exchange, const QString& what);

    QNetworkAccessManager* m_network;
    DavAccount m_account;
};

} // namespace qly::sync
