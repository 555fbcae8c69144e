#pragma once
// The WebDAV XML a CalDAV client sends and reads: request bodies written with
// QXmlStreamWriter, and multi-status answers (RFC 4918) read with QXmlStreamReader into plain
// values, by namespace and local name.

#include <optional>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace qly::sync::dav {

inline constexpr const char* davNs = "DAV:";
inline constexpr const char* caldavNs = "urn:ietf:params:xml:ns:caldav";
inline constexpr const char* calendarServerNs = "http://calendarserver.org/ns/";

// A property as an answer holds it.
struct Property
{
    QString text;               // its text, children's text included
    QStringList hrefs;          // the DAV:href elements inside it
    QStringList children;       // the qualified names of the elements directly inside it
    QStringList componentNames; // the name attributes of CalDAV comp elements inside it
};

// One response of a multi-status answer.
struct Response
{
    QString href;
    int status = 0; // the response's own status line, when it has one
    // The properties found (in a propstat of status 2xx), by qualified name ("DAV:getetag").
    QHash<QString, Property> found;
    QStringList missing; // the properties asked for and not found
    std::optional<const Property*> property(const char* ns, const char* name) const;
};

struct MultiStatus
{
    std::vector<Response> responses;
    QString syncToken; // of a sync-collection answer
    QString error;     // empty when the answer could be read
};

QString qualified(const QString& ns, const QString& name);
MultiStatus readMultiStatus(const QByteArray& xml);

// A PROPFIND body asking for the properties named as {namespace, name}.
QByteArray propfind(const std::vector<std::pair<const char*, const char*>>& properties);
// A sync-collection REPORT since token (empty: everything), asking for each item's ETag.
QByteArray syncCollection(const QString& token);
// A calendar-multiget REPORT for hrefs, asking for each item's ETag and data.
QByteArray calendarMultiget(const QStringList& hrefs);
// An MKCALENDAR body for a collection of to-dos named displayName.
QByteArray makeTodoCalendar(const QString& displayName);

} // namespace qly::sync::dav
