/*
 * Runs Radicale as a child process, with a config and a plain-text users file written into a
 * temporary folder, on a port found free beforehand. The constructor prepares and starts it, and
 * leaves a reason in m_problem when any step fails. start() (re)starts the process and polls the
 * port until it accepts connections; stop() ends it and is also called by the destructor.
 */
#include "support/radicale_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace qly::test {

namespace {

const char* const kProgram = "/usr/bin/radicale";

// The probe binds an ephemeral localhost port and releases it on return; 0 when it could not
// listen, which the constructor treats as a setup failure.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

RadicaleServer::RadicaleServer()
{
    m_port = freePort();
    const QByteArray config = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                             "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                                             "htpasswd_encryption = plain\n"
                                             "[rights]\ntype = owner_only\n"
                                             "[storage]\nfilesystem_folder = %3\n"
                                             "[logging]\nlevel = warning\n")
                                  .arg(m_port)
                                  .arg(m_dir.filePath(QStringLiteral("users")),
                                       m_dir.filePath(QStringLiteral("collections")))
                                  .toUtf8();
    // Checks run in order and the first failure alone sets m_problem; with the program missing,
    // for example, no files are written and nothing is started.
    if (!QFile::exists(QLatin1String(kProgram)))
        m_problem = QStringLiteral("Radicale is not installed");
    else if (!m_dir.isValid() || m_port == 0 ||
             !write(m_dir.filePath(QStringLiteral("config")), config) ||
             !write(m_dir.filePath(QStringLiteral("users")),
                    QByteArray(user) + ':' + QByteArray(password) + '\n'))
        m_problem = QStringLiteral("Radicale could not be set up");
    else if (!start())
        m_problem = QStringLiteral("Radicale did not start: ") +
                    QString::fromLocal8Bit(m_process.readAllStandardError());
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

bool RadicaleServer::start()
{
    // Stopping first lets start() act as a restart on the same port and folder.
    stop();
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QLatin1String(kProgram),
                    {QStringLiteral("--config"), m_dir.filePath(QStringLiteral("config"))});
    if (!m_process.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(20000);
    // Tries to connect about every 250 ms (a 200 ms connect wait plus a 50 ms sleep) for up to 20
    // seconds, and gives up early if the process exits.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void RadicaleServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks Radicale to end, and kills it if it has not ended within 5 seconds.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QUrl RadicaleServer::address() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

} // namespace qly::test
