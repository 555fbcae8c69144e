/*
 * Talks CalDAV to one account's server through a shared QNetworkAccessManager, with every request
 * funnelled through send. send checks each address with refusedAddress and adds Basic
 * authorization and the caller's headers. It follows up to five redirects itself, keeping the
 * method, the body and the address check, and returns an Exchange with the status, body, ETag and
 * final URL. The public coroutines build XML bodies with the dav helpers, call send or propfind,
 * and turn the Exchange into a DavAnswer: a value on the statuses each accepts, or, through
 * failed, a message naming the step and the status. Relative hrefs in answers are resolved against
 * the Exchange's final URL.
 */
#include "sync/caldav_client.h"

#include "sync/dav_xml.h"

#include <qcoro/qcoronetworkreply.h>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qly::sync {

namespace {

// The number of redirect hops followed for one request before a redirect status is returned as the
// answer.
constexpr int kRedirects = 5;
// Passed to setTransferTimeout, so a transfer that moves no data for 60 seconds is aborted.
constexpr int kTransferTimeoutMs = 60000;
const QByteArray xmlType = "application/xml; charset=utf-8";
const QByteArray calendarType = "text/calendar; charset=utf-8";

// All five statuses are followed alike, and send repeats the same verb, so even a 303 does not
// turn into a GET.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isLocal(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// ETags that already carry quotes or a weak W/ prefix pass through, while a bare abc becomes
// "abc", the quoted form If-Match takes.
QString quoted(const QString& etag)
{
    return etag.startsWith(u'"') || etag.startsWith(QLatin1String("W/")) ? etag
                                                                         : u'"' + etag + u'"';
}

// What the user is told of a status that ended an exchange.
QString describeStatus(int status)
{
    // Statuses without a sentence of their own print their number, e.g. 500 gives "the server
    // answered 500".
    switch (status) {
    case 401:
        return QStringLiteral("the server refused the user name or password");
    case 403:
        return QStringLiteral("the server does not allow it");
    case 404:
        return QStringLiteral("the server has no such address");
    case 507:
        return QStringLiteral("the server has no room left");
    default:
        return QStringLiteral("the server answered %1").arg(status);
    }
}

// The bodies of the PROPFINDs asked.
QByteArray principalQuery()
{
    return dav::propfind({{dav::davNs, "current-user-principal"}});
}

QByteArray homeQuery()
{
    return dav::propfind({{dav::caldavNs, "calendar-home-set"}});
}

QByteArray collectionsQuery()
{
    // Asked at depth 1 on the calendar home, so each child reports whether it is a calendar, its
    // name and the components it takes.
    return dav::propfind({{dav::davNs, "resourcetype"},
                          {dav::davNs, "displayname"},
                          {dav::caldavNs, "supported-calendar-component-set"}});
}

QByteArray tagsQuery()
{
    return dav::propfind({{dav::davNs, "getetag"}});
}

} // namespace

// The manager is held by pointer and must outlive the client.
CalDavClient::CalDavClient(QNetworkAccessManager& network, DavAccount account)
    : m_network(&network), m_account(std::move(account))
{
}

QString CalDavClient::refusedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the server address is not a web address");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the server address may not hold a user name or password");
    if (url.scheme() == QLatin1String("https"))
        return QString();
    if (url.scheme() == QLatin1String("http") && isLocal(url))
        return QString();
    if (url.scheme() == QLatin1String("http"))
        return QStringLiteral("a password is sent over plain http only to this machine: use "
                              "an https address");
    return QStringLiteral("the server address must begin with https://");
}

// A transport error, when there is one, wins over the status text. For example, "Listing the
// calendars" with status 404 gives "Listing the calendars: the server has no such address". The
// value stays default-constructed.
template <class T> DavAnswer<T> CalDavClient::failed(const Exchange& exchange, const QString& what)
{
    DavAnswer<T> answer;
    answer.status = exchange.status;
    answer.error = what + QStringLiteral(": ") +
                   (exchange.error.isEmpty() ? describeStatus(exchange.status) : exchange.error);
    return answer;
}

QCoro::Task<CalDavClient::Exchange> CalDavClient::send(QByteArray verb, QUrl url, QByteArray body,
                                                       Headers headers)
{
    Exchange exchange;
    // redirects counts the hops taken. The address check at the top of each pass also covers every
    // redirect target, so a redirect to plain http on another host ends the exchange with that
    // refusal.
    for (int redirects = 0;; ++redirects) {
        if (const QString refused = refusedAddress(url); !refused.isEmpty()) {
            exchange.error = refused;
            co_return exchange;
        }
        QNetworkRequest request(url);
        // Redirects are followed here, keeping the method and the body, and only to addresses
        // that may carry the password.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kTransferTimeoutMs);
        // Credentials go with every request rather than after a challenge, as base64 of the UTF-8
        // text user:password.
        request.setRawHeader("Authorization",
                             "Basic " +
                                 (m_account.user + u':' + m_account.password).toUtf8().toBase64());
        // Caller headers are set after Authorization, and setRawHeader replaces a header of the
        // same name.
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = m_network->sendCustomRequest(request, verb, body);
        // Awaiting suspends the coroutine until the reply finishes. deleteLater defers deletion to
        // the event loop, so the reply can still be read below.
        co_await reply;
        reply->deleteLater();
        exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        exchange.url = url;
        // Status 0 means no HTTP answer arrived, such as a refused connection or a timeout, so the
        // reply's error string becomes the exchange's error.
        if (exchange.status == 0) {
            exchange.error = reply->errorString();
            co_return exchange;
        }
        // On the sixth redirect in a row, or one without a valid target, the 3xx itself is
        // returned and its body read like any other answer.
        if (isRedirect(exchange.status) && redirects < kRedirects) {
            const QUrl target =
                reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isValid()) {
                // resolved handles a relative Location against the address just asked.
                url = url.resolved(target);
                continue;
            }
        }
        exchange.body = reply->readAll();
        // The ETag header is kept raw, quotes included, and quoted leaves such a value unchanged
        // when it is sent back.
        exchange.etag = QString::fromUtf8(reply->rawHeader("ETag"));
        co_return exchange;
    }
}

QCoro::Task<CalDavClient::Exchange> CalDavClient::propfind(QUrl url, int depth, QByteArray body)
{
    const Headers headers{{QByteArray("Depth"), QByteArray::number(depth)},
                          {QByteArray("Content-Type"), xmlType}};
    co_return co_await send(QByteArray("PROPFIND"), url, body, headers);
}

// Works in two steps: it finds the current-user-principal from a start address, then asks that
// principal for its calendar-home-set. A 401 at a start ends the search at once instead of trying
// the other address.
QCoro::Task<DavAnswer<QUrl>> CalDavClient::calendarHome()
{
    const QString what = QStringLiteral("Finding the calendars");
    if (const QString refused = refusedAddress(m_account.server); !refused.isEmpty())
        co_return DavAnswer<QUrl>{.error = what + QStringLiteral(": ") + refused};
    // The well-known address first, then the address as given.
    std::vector<QUrl> starts{m_account.server.resolved(QUrl(QStringLiteral("/.well-known/caldav"))),
                             m_account.server};
    if (m_account.server.path().length() > 1)
        std::swap(starts[0], starts[1]);
    QUrl principal;
    // last keeps the final start's Exchange, so the failure message reports its status.
    Exchange last;
    for (const QUrl& start : starts) {
        last = co_await propfind(start, 0, principalQuery());
        if (last.status == 401)
            co_return failed<QUrl>(last, what);
        const dav::MultiStatus answer = dav::readMultiStatus(last.body);
        for (const dav::Response& response : answer.responses) {
            if (const auto property = response.property(dav::davNs, "current-user-principal");
                property && !(*property)->hrefs.isEmpty()) {
                // The first response naming a principal href wins. This break leaves only the
                // inner loop, and the validity check below leaves the outer one.
                principal = last.url.resolved(QUrl((*property)->hrefs.front()));
                break;
            }
        }
        if (principal.isValid())
            break;
    }
    if (!principal.isValid())
        co_return failed<QUrl>(last, what + QStringLiteral(" (no user principal)"));
    // The status of this query is not checked on its own: any answer without a calendar-home-set
    // ends in the failure below.
    const Exchange home = co_await propfind(principal, 0, homeQuery());
    for (const dav::Response& response : dav::readMultiStatus(home.body).responses) {
        if (const auto property = response.property(dav::caldavNs, "calendar-home-set");
            property && !(*property)->hrefs.isEmpty())
            co_return DavAnswer<QUrl>{.value = home.url.resolved(QUrl((*property)->hrefs.front()))};
    }
    co_return failed<QUrl>(home, what + QStringLiteral(" (no calendar home)"));
}

// Depth 1 lists the home and its children. Only responses whose resourcetype includes the CalDAV
// calendar element are kept, so plain collections drop out.
QCoro::Task<DavAnswer<std::vector<TodoCollection>>> CalDavClient::collections(QUrl home)
{
    const Exchange exchange = co_await propfind(home, 1, collectionsQuery());
    if (exchange.status != 207)
        co_return failed<std::vector<TodoCollection>>(exchange,
                                                      QStringLiteral("Listing the calendars"));
    DavAnswer<std::vector<TodoCollection>> answer;
    // The children of resourcetype are matched in namespace-qualified form, so the calendar
    // element must be qualified the same way.
    const QString calendar =
        dav::qualified(QLatin1String(dav::caldavNs), QStringLiteral("calendar"));
    for (const dav::Response& response : dav::readMultiStatus(exchange.body).responses) {
        const auto type = response.property(dav::davNs, "resourcetype");
        if (!type || !(*type)->children.contains(calendar))
            continue;
        TodoCollection found;
        found.url = exchange.url.resolved(QUrl(response.href));
        if (const auto name = response.property(dav::davNs, "displayname"))
            found.displayName = (*name)->text;
        const auto components =
            response.property(dav::caldavNs, "supported-calendar-component-set");
        // A calendar that names no components takes every kind.
        found.holdsTodos = !components || (*components)->componentNames.isEmpty() ||
                           (*components)->componentNames.contains(QLatin1String("VTODO"));
        answer.value.push_back(found);
    }
    co_return answer;
}

// home gets a trailing slash so that resolving appends the slug rather than replacing the last
// path segment. The slug is percent-encoded and slash-terminated, e.g. home /cal/user with slug
// "my notes" gives /cal/user/my%20notes/.
QCoro::Task<DavAnswer<QUrl>> CalDavClient::makeTodoCollection(QUrl home, QString slug,
                                                              QString displayName)
{
    QUrl url = home;
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    url = url.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(slug)) + u'/'));
    const Headers headers{{QByteArray("Content-Type"), xmlType}};
    const Exchange exchange =
        co_await send(QByteArray("MKCALENDAR"), url, dav::makeTodoCalendar(displayName), headers);
    // Only 201 counts as made, and the address that was asked is returned, not a redirected one.
    if (exchange.status != 201)
        co_return failed<QUrl>(exchange,
                               QStringLiteral("Making the calendar \"%1\"").arg(displayName));
    co_return DavAnswer<QUrl>{.value = url};
}

// Repeats the sync-collection REPORT, each time from the token the last answer gave, while the
// server marks its answer truncated. Every pass adds to the same CollectionChanges.
QCoro::Task<DavAnswer<CollectionChanges>> CalDavClient::changesSince(QUrl collection, QString token)
{
    DavAnswer<CollectionChanges> answer;
    CollectionChanges& changes = answer.value;
    for (bool truncated = true; truncated;) {
        truncated = false;
        const Headers headers{{QByteArray("Depth"), QByteArray("0")},
                              {QByteArray("Content-Type"), xmlType}};
        const Exchange exchange =
            co_await send(QByteArray("REPORT"), collection, dav::syncCollection(token), headers);
        // A 403 or 409 whose body names valid-sync-token means the server does not know the token.
        // This is reported as tokenRefused, with whatever earlier passes gathered, and not as an
        // error.
        if ((exchange.status == 403 || exchange.status == 409) &&
            exchange.body.contains("valid-sync-token")) {
            changes.tokenRefused = true;
            co_return answer;
        }
        if (exchange.status != 207)
            co_return failed<CollectionChanges>(exchange, QStringLiteral("Reading the changes"));
        const dav::MultiStatus read = dav::readMultiStatus(exchange.body);
        // A body that does not parse is an error even under status 207.
        if (!read.error.isEmpty())
            co_return DavAnswer<CollectionChanges>{.error = read.error, .status = exchange.status};
        for (const dav::Response& response : read.responses) {
            const QUrl url = exchange.url.resolved(QUrl(response.href));
            // The collection's own entry is recognised by comparing paths, since hrefs may come
            // relative or absolute.
            if (url.path() == exchange.url.path()) {
                // The collection itself: 507 says more changes wait behind the new token.
                truncated = response.status == 507;
                continue;
            }
            // 404 marks a removed member; a member with neither 404 nor an ETag is skipped.
            if (response.status == 404) {
                changes.removed.push_back(url);
            } else if (const auto etag = response.property(dav::davNs, "getetag")) {
                changes.changed.push_back({url, (*etag)->text});
            }
        }
        // Overwriting the parameter makes the next pass ask from where this answer ended.
        token = read.syncToken;
        changes.token = token;
    }
    co_return answer;
}

// Lists members by ETag with a depth-1 PROPFIND; the collection's own entry and members without
// getetag are left out.
QCoro::Task<DavAnswer<std::vector<ItemTag>>> CalDavClient::tags(QUrl collection)
{
    const Exchange exchange = co_await propfind(collection, 1, tagsQuery());
    if (exchange.status != 207)
        co_return failed<std::vector<ItemTag>>(exchange, QStringLiteral("Listing the items"));
    DavAnswer<std::vector<ItemTag>> answer;
    for (const dav::Response& response : dav::readMultiStatus(exchange.body).responses) {
        const QUrl url = exchange.url.resolved(QUrl(response.href));
        const auto etag = response.property(dav::davNs, "getetag");
        if (url.path() != exchange.url.path() && etag)
            answer.value.push_back({url, (*etag)->text});
    }
    co_return answer;
}

QCoro::Task<DavAnswer<std::vector<CalendarItem>>> CalDavClient::fetch(QUrl collection,
                                                                      std::vector<QUrl> items)
{
    DavAnswer<std::vector<CalendarItem>> answer;
    // Items go in multiget REPORTs of at most fetchBatch hrefs, so 250 items take requests of 100,
    // 100 and 50. Any failed batch returns only the error, without the items fetched before it.
    for (size_t start = 0; start < items.size(); start += fetchBatch) {
        QStringList hrefs;
        for (size_t i = start; i < std::min(items.size(), start + fetchBatch); ++i)
            hrefs << items[i].path(QUrl::FullyEncoded);
        const Headers headers{{QByteArray("Depth"), QByteArray("1")},
                              {QByteArray("Content-Type"), xmlType}};
        const Exchange exchange =
            co_await send(QByteArray("REPORT"), collection, dav::calendarMultiget(hrefs), headers);
        if (exchange.status != 207)
            co_return failed<std::vector<CalendarItem>>(exchange,
                                                        QStringLiteral("Fetching the items"));
        for (const dav::Response& response : dav::readMultiStatus(exchange.body).responses) {
            const auto data = response.property(dav::caldavNs, "calendar-data");
            const auto etag = response.property(dav::davNs, "getetag");
            if (!data)
                continue; // gone since it was listed
            // A missing ETag is kept as an empty string, and the calendar-data text is turned back
            // into UTF-8 bytes.
            answer.value.push_back({exchange.url.resolved(QUrl(response.href)),
                                    etag ? (*etag)->text : QString(), (*data)->text.toUtf8()});
        }
    }
    co_return answer;
}

// With an empty etag, If-None-Match: * makes the PUT only create; otherwise If-Match makes it only
// overwrite that version. Either mismatch comes back as 412 and is reported as a conflict, not as
// an error.
QCoro::Task<DavAnswer<Stored>> CalDavClient::put(QUrl item, QByteArray data, QString etag)
{
    Headers headers{{QByteArray("Content-Type"), calendarType}};
    if (etag.isEmpty())
        headers.push_back({QByteArray("If-None-Match"), QByteArray("*")});
    else
        headers.push_back({QByteArray("If-Match"), quoted(etag).toUtf8()});
    const Exchange exchange = co_await send(QByteArray("PUT"), item, data, headers);
    if (exchange.status == 412)
        co_return DavAnswer<Stored>{.value = {.conflict = true}, .status = 412};
    // 200, 201 and 204 all count as stored; the returned etag is empty when the server sends none.
    if (exchange.status != 201 && exchange.status != 204 && exchange.status != 200)
        co_return failed<Stored>(exchange, QStringLiteral("Storing a note"));
    co_return DavAnswer<Stored>{.value = {.etag = exchange.etag}, .status = exchange.status};
}

// Without an etag no If-Match is sent, so the delete does not depend on the item's version.
QCoro::Task<DavAnswer<Stored>> CalDavClient::remove(QUrl item, QString etag)
{
    Headers headers;
    if (!etag.isEmpty())
        headers.push_back({QByteArray("If-Match"), quoted(etag).toUtf8()});
    const Exchange exchange = co_await send(QByteArray("DELETE"), item, {}, headers);
    if (exchange.status == 412)
        co_return DavAnswer<Stored>{.value = {.conflict = true}, .status = 412};
    // 404 counts as success, so deleting an item that is already gone is not an error.
    if (exchange.status != 204 && exchange.status != 200 && exchange.status != 404)
        co_return failed<Stored>(exchange, QStringLiteral("Deleting a note"));
    co_return DavAnswer<Stored>{.status = exchange.status};
}

} // namespace qly::sync
