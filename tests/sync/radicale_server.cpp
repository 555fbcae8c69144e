#include "radicale_server.h"

#include <QProcess>

namespace qly::test {

QStringList phone(const QUrl& collection, const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(QUILLARY_PHONE), collection.toString(),
                             QLatin1String(RadicaleServer::user),
                             QLatin1String(RadicaleServer::password)} +
                     arguments);
    // A run that takes over 60 seconds or exits nonzero logs its standard error and gives the
    // single line "failed".
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {QStringLiteral("failed")};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

sync::CalDavClient userClient(QNetworkAccessManager& network, const RadicaleServer& server,
                              const QString& password)
{
    // The user is always the server's, while the password comes from the caller and may differ
    // from the server's.
    return sync::CalDavClient(network,
                              {server.address(), QLatin1String(RadicaleServer::user), password});
}

QUrl makeTodoCollection(sync::CalDavClient& client, const QString& slug)
{
    const sync::DavAnswer<QUrl> home = await(client.calendarHome());
    // An empty URL when the calendar home cannot be found.
    if (!home.ok())
        return {};
    return await(client.makeTodoCollection(home.value, slug, QStringLiteral("Quillary"))).value;
}

} // namespace qly::test
