/*
 * Builds the XML bodies of PROPFIND, sync-collection, calendar-multiget and MKCALENDAR requests,
 * and reads multi-status answers into MultiStatus values. Reading goes down from readMultiStatus
 * through readResponse and readPropstat to readProperty. All of them share one QXmlStreamReader,
 * and each consumes exactly its own element, so the reader's position is the state they hand on.
 * The request writers all start from a Body, write their elements, and must end with done().
 */
#include "sync/dav_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace qly::sync::dav {

namespace {

int statusOf(const QString& line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(u' ');
    // Fewer than two words, or a second word that is not a number, gives 0, which readPropstat
    // treats as not found.
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Reads the element the reader stands on (a property) to its end.
Property readProperty(QXmlStreamReader& xml)
{
    Property property;
    // Counts the elements opened inside the property. An end element at depth 0 is the property's
    // own end, so the loop stops on it, which is where readPropstat's next readNextStartElement
    // expects the reader to stand.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = qualified(xml.namespaceUri().toString(), xml.name().toString());
            // Only direct children are named here; deeper elements only add text, hrefs or
            // component names.
            if (depth == 1)
                property.children << name;
            // An href's text, nested text included, goes to hrefs and not to text, because
            // readElementText consumes it.
            if (name == qualified(QLatin1String(davNs), QStringLiteral("href"))) {
                property.hrefs
                    << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                --depth; // its end was read with its text
            } else if (name == qualified(QLatin1String(caldavNs), QStringLiteral("comp"))) {
                // A comp at any depth counts; one without a name attribute adds an empty string.
                property.componentNames
                    << xml.attributes().value(QStringLiteral("name")).toString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            // Text from every depth adds up, so only the ends are trimmed afterwards.
            property.text += xml.text();
        }
    }
    property.text = property.text.trimmed();
    return property;
}

// The status may come before or after prop, because the properties are filed only once the whole
// propstat has been read.
void readPropstat(QXmlStreamReader& xml, Response& response)
{
    QHash<QString, Property> properties;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("prop")) {
            while (xml.readNextStartElement()) {
                const QString name =
                    qualified(xml.namespaceUri().toString(), xml.name().toString());
                // Keyed by namespace URI and local name, e.g. "DAV:getetag".
                properties.insert(name, readProperty(xml));
            }
        } else if (xml.name() == QLatin1String("status")) {
            status = statusOf(xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    // A propstat without a status line counts as 0, so its properties go to missing. Several
    // propstats of one response add up in found or missing.
    if (status >= 200 && status < 300)
        response.found.insert(properties);
    else
        response.missing << properties.keys();
}

// Children other than href, status and propstat are skipped whole, so the reader stays aligned on
// the response's end.
Response readResponse(QXmlStreamReader& xml)
{
    Response response;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("href"))
            response.href = xml.readElementText().trimmed();
        else if (xml.name() == QLatin1String("status"))
            response.status = statusOf(xml.readElementText());
        else if (xml.name() == QLatin1String("propstat"))
            readPropstat(xml, response);
        else
            xml.skipCurrentElement();
    }
    return response;
}

// bytes is declared before xml, so it already exists when the writer is built on it.
struct Body
{
    QByteArray bytes;
    QXmlStreamWriter xml{&bytes};
    Body()
    {
        xml.writeStartDocument();
        // Both prefixes are declared before the caller's first element, so every element written
        // later uses d: and c:.
        xml.writeNamespace(QLatin1String(davNs), QStringLiteral("d"));
        xml.writeNamespace(QLatin1String(caldavNs), QStringLiteral("c"));
    }
    // Must be the last call on the Body; the returned bytes are the finished document.
    QByteArray done()
    {
        xml.writeEndDocument();
        return bytes;
    }
};

} // namespace

// The pointer points into found, so it is valid only while this Response lives and found is left
// unchanged.
std::optional<const Property*> Response::property(const char* ns, const char* name) const
{
    const auto it = found.constFind(qualified(QLatin1String(ns), QLatin1String(name)));
    if (it == found.constEnd())
        return std::nullopt;
    return &*it;
}

QString qualified(const QString& ns, const QString& name)
{
    // Plain concatenation with no separator: "DAV:" and "getetag" give "DAV:getetag".
    return ns + name;
}

MultiStatus readMultiStatus(const QByteArray& bytes)
{
    MultiStatus answer;
    QXmlStreamReader xml(bytes);
    // Only the root's local name is checked, not its namespace. On a wrong root the answer holds
    // the error and no responses.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("multistatus")) {
        answer.error = QStringLiteral("the server's answer is not a multi-status");
        return answer;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("response"))
            answer.responses.push_back(readResponse(xml));
        else if (xml.name() == QLatin1String("sync-token"))
            answer.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    // A parse error partway keeps the responses already read, next to the error.
    if (xml.hasError())
        answer.error =
            QStringLiteral("the server's answer could not be read: %1").arg(xml.errorString());
    return answer;
}

QByteArray propfind(const std::vector<std::pair<const char*, const char*>>& properties)
{
    Body body;
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("propfind"));
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("prop"));
    for (const auto& [ns, name] : properties)
        body.xml.writeEmptyElement(QLatin1String(ns), QLatin1String(name));
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    return body.done();
}

QByteArray syncCollection(const QString& token)
{
    Body body;
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("sync-collection"));
    // An empty token writes an empty sync-token element, which asks for every item.
    body.xml.writeTextElement(QLatin1String(davNs), QStringLiteral("sync-token"), token);
    // Level 1 limits the report to the collection's direct members.
    body.xml.writeTextElement(QLatin1String(davNs), QStringLiteral("sync-level"),
                              QStringLiteral("1"));
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("prop"));
    body.xml.writeEmptyElement(QLatin1String(davNs), QStringLiteral("getetag"));
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    return body.done();
}

QByteArray calendarMultiget(const QStringList& hrefs)
{
    Body body;
    body.xml.writeStartElement(QLatin1String(caldavNs), QStringLiteral("calendar-multiget"));
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("prop"));
    body.xml.writeEmptyElement(QLatin1String(davNs), QStringLiteral("getetag"));
    body.xml.writeEmptyElement(QLatin1String(caldavNs), QStringLiteral("calendar-data"));
    body.xml.writeEndElement();
    // The hrefs follow prop as siblings inside calendar-multiget.
    for (const QString& href : hrefs)
        body.xml.writeTextElement(QLatin1String(davNs), QStringLiteral("href"), href);
    body.xml.writeEndElement();
    return body.done();
}

QByteArray makeTodoCalendar(const QString& displayName)
{
    Body body;
    body.xml.writeStartElement(QLatin1String(caldavNs), QStringLiteral("mkcalendar"));
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("set"));
    body.xml.writeStartElement(QLatin1String(davNs), QStringLiteral("prop"));
    body.xml.writeTextElement(QLatin1String(davNs), QStringLiteral("displayname"), displayName);
    body.xml.writeStartElement(QLatin1String(caldavNs),
                               QStringLiteral("supported-calendar-component-set"));
    body.xml.writeEmptyElement(QLatin1String(caldavNs), QStringLiteral("comp"));
    // Attaches to the comp element just written, which stays open for attributes until the next
    // write.
    body.xml.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
    // The four closes end supported-calendar-component-set, prop, set and mkcalendar, in that
    // order.
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    body.xml.writeEndElement();
    return body.done();
}

} // namespace qly::sync::dav
