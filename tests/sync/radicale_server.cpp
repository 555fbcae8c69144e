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
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {QStringLiteral("failed")};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace qly::test
