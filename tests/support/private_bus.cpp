/*
 * Starts a dbus-daemon on a configuration written into a temporary folder, hands out named
 * connections to it, and serves a recording notification service there. PrivateBus writes kConfig
 * with the folder as its listen directory, starts the daemon and takes the address it prints.
 * connect() remembers each connection name, so the destructor can disconnect them before stopping
 * the daemon. RecordingNotificationService exports its slots and signals at the freedesktop
 * notification path and name, appends every Notify to calls, and emits the close and action
 * signals a notification server sends.
 */
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QTimer>

namespace qly::test {

namespace {

// A bus for the test alone: nothing is started on demand, anyone on it may own any name.
constexpr auto kConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

// Hints come out in the map's key order; a byte hint shows as "byte N" and any other as its quoted
// string, so hints {"urgency": uchar 2, "category": "im"} give "category": "im", "urgency": byte
// 2.
QString NotifyCall::describe() const
{
    QStringList hintTexts;
    for (auto it = hints.begin(); it != hints.end(); ++it) {
        const QVariant& value = it.value();
        const QString shown = value.typeId() == QMetaType::UChar
                                  ? QStringLiteral("byte %1").arg(value.value<uchar>())
                                  : QStringLiteral("\"%1\"").arg(value.toString());
        hintTexts << QStringLiteral("\"%1\": %2").arg(it.key(), shown);
    }
    QStringList actionTexts;
    for (const QString& action : actions)
        actionTexts << QLatin1Char('"') + action + QLatin1Char('"');
    // Newlines in the body become a backslash and an n, so the description stays on one line.
    QString escapedBody = body;
    escapedBody.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // The five-string arg() fills %3 to %7 in a single pass, so text in those strings that looks
    // like %n is not replaced again by the later arg() for %8.
    return QStringLiteral("Notify(app_name \"%1\", replaces_id %2, app_icon \"%3\", summary "
                          "\"%4\", body \"%5\", actions [%6], hints {%7}, expire_timeout %8)")
        .arg(appName)
        .arg(replacesId)
        .arg(icon, summary, escapedBody, actionTexts.join(QStringLiteral(", ")),
             hintTexts.join(QStringLiteral(", ")))
        .arg(expireTimeout);
}

PrivateBus::PrivateBus()
{
    // DBUS_DAEMON is a build-time path; when it is empty or the temporary folder could not be
    // made, m_address stays empty, which address() reports.
    const QString daemon = QStringLiteral(DBUS_DAEMON);
    if (daemon.isEmpty() || !m_dir.isValid())
        return;
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // %1 becomes the temporary folder, so the daemon's socket is made there.
    config.write(QString::fromLatin1(kConfig).arg(m_dir.path()).toUtf8());
    config.close();
    // --nofork keeps the daemon as this child process so the destructor can end it;
    // --print-address=1 writes the address to standard output.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                            QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // Reads output until a non-empty address arrives, or until 10 seconds pass with no new output.
    while (m_address.isEmpty() && m_daemon.waitForReadyRead(10000))
        m_address = QString::fromUtf8(m_daemon.readAllStandardOutput()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Each named connection is dropped while the daemon is still running.
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // Asks the daemon to end, kills it if it has not ended after 5 seconds, then waits up to 5
        // more.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) const
{
    // connect() is const for callers but must record the name for the destructor, and
    // m_connections is not mutable, hence the const_cast.
    const_cast<PrivateBus*>(this)->m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

RecordingNotificationService::RecordingNotificationService(QDBusConnection bus, bool readsMarkup)
    : m_bus(std::move(bus)), m_readsMarkup(readsMarkup)
{
    // Stops at the first step that fails; m_registered is true only when the connection is up and
    // both registrations succeeded, and only then does the destructor unregister.
    m_registered =
        m_bus.isConnected() &&
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
        m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

RecordingNotificationService::~RecordingNotificationService()
{
    if (m_registered) {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
}

void RecordingNotificationService::invoke(uint id, const QString& action)
{
    Q_EMIT ActionInvoked(id, action);
}

QStringList RecordingNotificationService::GetCapabilities()
{
    // body-markup is offered only when readsMarkup is set, so a test can run against either kind
    // of server.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    if (m_readsMarkup)
        capabilities << QStringLiteral("body-markup");
    return capabilities;
}

uint RecordingNotificationService::Notify(const QString& appName, uint replacesId,
                                          const QString& icon, const QString& summary,
                                          const QString& body, const QStringList& actions,
                                          const QVariantMap& hints, int expireTimeout)
{
    calls << NotifyCall{appName, replacesId, icon, summary, body, actions, hints, expireTimeout};
    // A nonzero replacesId is returned as it is; otherwise ids count up from 1, so two new
    // notifications get 1 and 2, and a replace of 1 returns 1 without advancing the count.
    const uint id = replacesId != 0 ? replacesId : m_next++;
    if (closesAtOnce)
        QTimer::singleShot(0, this, [this, id] { Q_EMIT NotificationClosed(id, 1); });
    return id;
}

void RecordingNotificationService::CloseNotification(uint id)
{
    // Reason 3 is the notification specification's code for a close requested by
    // CloseNotification.
    Q_EMIT NotificationClosed(id, 3);
}

QString RecordingNotificationService::GetServerInformation(QString& vendor, QString& version,
                                                           QString& specVersion)
{
    // The return value is the first D-Bus output, the server name; the three references become
    // vendor, version and specification version.
    vendor = QStringLiteral("Quillary tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("recording notification service");
}

} // namespace qly::test
