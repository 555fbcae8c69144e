#include "notify/application_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace qly {

namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Application");

// The environment's names for the launcher's token, and the platform data's.
struct TokenName
{
    const char* environment;
    const char* platformData;
};
constexpr TokenName tokenNames[] = {
    {"XDG_ACTIVATION_TOKEN", "activation-token"},
    {"DESKTOP_STARTUP_ID", "desktop-startup-id"},
};

} // namespace

ApplicationBus::ApplicationBus(const QDBusConnection& bus, QString name, QObject* parent)
    : QObject(parent), m_bus(bus), m_name(std::move(name))
{
}

ApplicationBus::~ApplicationBus()
{
    if (!m_held)
        return;
    m_bus.unregisterObject(objectPath(m_name));
    m_bus.unregisterService(m_name);
}

QString ApplicationBus::objectPath(const QString& name)
{
    QString path = name;
    path.replace(u'.', u'/');
    path.replace(u'-', u'_');
    return u'/' + path;
}

QVariantMap ApplicationBus::platformDataOfThisStart()
{
    QVariantMap data;
    for (const TokenName& token : tokenNames) {
        const QString value = qEnvironmentVariable(token.environment);
        if (!value.isEmpty())
            data.insert(QString::fromLatin1(token.platformData), value);
    }
    return data;
}

void ApplicationBus::useActivationToken(const QVariantMap& platformData)
{
    // The window system's integration reads the token from the environment when a window asks
    // to be brought forward.
    for (const TokenName& token : tokenNames) {
        const QString value =
            platformData.value(QString::fromLatin1(token.platformData)).toString();
        if (!value.isEmpty())
            qputenv(token.environment, value.toUtf8());
    }
}

bool ApplicationBus::hold()
{
    if (m_held)
        return true;
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // Registered first, so that a call that comes as soon as the name is held finds it.
    if (!m_bus.registerObject(objectPath(m_name), this, QDBusConnection::ExportScriptableSlots))
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(m_name, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    m_held = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!m_held)
        m_bus.unregisterObject(objectPath(m_name));
    return m_held;
}

bool ApplicationBus::askHolder(const QString& action, const QVariantMap& platformData,
                               std::chrono::milliseconds timeout, Start start) const
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_name, objectPath(m_name), interfaceName,
        action.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("ActivateAction"));
    if (action.isEmpty())
        call << platformData;
    else
        call << action << QVariantList() << platformData;
    // A start that asks is itself the program that would be started: never on demand for it.
    call.setAutoStartService(start == Start::OnDemand);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(timeout.count()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

void ApplicationBus::Activate(const QVariantMap& platformData)
{
    Q_EMIT activated(QString(), platformData);
}

void ApplicationBus::Open(const QStringList& uris, const QVariantMap& platformData)
{
    (void)uris; // the program opens no documents given to it
    Q_EMIT activated(QString(), platformData);
}

void ApplicationBus::ActivateAction(const QString& action, const QVariantList& parameter,
                                    const QVariantMap& platformData)
{
    (void)parameter;
    Q_EMIT activated(action, platformData);
}

} // namespace qly
