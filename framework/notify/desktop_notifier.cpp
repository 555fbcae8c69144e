/*
 * Sends desktop notifications over D-Bus through a notification-service proxy, which is created
 * only when the bus is connected. It turns the service's ActionInvoked and NotificationClosed
 * signals into activated() and closed(), but only for ids this notifier showed. Both send paths
 * first ask GetCapabilities once and keep in m_markup whether bodies are read as markup. They then
 * build the Notify arguments with notifyArguments() and record the returned id through shown().
 * m_open holds the ids still open, and m_last is passed as the replaced id, so each notification
 * replaces the previous one until that one closes.
 */
#include "notify/desktop_notifier.h"

#include "notify/notifications_interface.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace qly {

namespace {

// Services that read bodies as markup take "&", "<" and ">" as its own; plain text keeps them.
QString escapedForMarkup(const QString& text)
{
    // Each "&", "<" or ">" becomes its entity and every other character is copied, so "a<b"
    // becomes "a&lt;b"; the reserve covers the common case where nothing changes.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

// The key sent beside the caller's label and matched in ActionInvoked; any other key the service
// reports is ignored.
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent)
{
}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    // Without a connected bus m_service stays null and no signal is connected, so send() reports
    // false and sendAndWait() returns false.
    if (!m_bus.isConnected())
        return;
    m_service = std::make_unique<notify::NotificationsInterface>(m_bus, this);
    connect(m_service.get(), &notify::NotificationsInterface::ActionInvoked, this,
            [this](uint id, const QString& action) {
                // The service broadcasts to every client, so an id from another program, or one
                // already closed, must not emit.
                if (action == kDefaultAction && m_open.contains(id))
                    Q_EMIT activated();
            });
    connect(m_service.get(), &notify::NotificationsInterface::NotificationClosed, this,
            [this](uint id, uint) {
                // remove() tells whether the id was ours, so closed() fires once per notification
                // this notifier had open; clearing m_last makes the next Notify create a new
                // notification instead of replacing one already gone.
                const bool ours = m_open.remove(id);
                if (id == m_last)
                    m_last = 0;
                if (ours)
                    Q_EMIT closed();
            });
}

DesktopNotifier::~DesktopNotifier() = default;

QVariantList DesktopNotifier::notifyArguments(const Notification& notification) const
{
    QStringList actions;
    // The actions list alternates key and label; with no label no action is offered at all.
    if (!notification.defaultAction.isEmpty())
        actions << kDefaultAction << notification.defaultAction;
    QVariantMap hints;
    if (!notification.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notification.desktopEntry);
    // The spec types urgency as a byte, hence the uchar.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1))); // normal
    // Until the capabilities are known, m_markup is empty and value_or(true) escapes; a service
    // without body-markup gets the body unchanged.
    const QString body =
        m_markup.value_or(true) ? escapedForMarkup(notification.body) : notification.body;
    // The order is Notify's signature: app name, replaced id (0 asks for a new one), icon,
    // summary, body, actions, hints, expire timeout in milliseconds.
    return {notification.appName,
            m_last,
            notification.icon,
            notification.summary,
            body,
            actions,
            QVariant(hints),
            notification.expireMs};
}

void DesktopNotifier::send(const Notification& notification, std::function<void(bool)> done)
{
    // An empty callback is replaced so that every later path can call done without checking it.
    if (!done)
        done = [](bool) {};
    if (!m_service) {
        done(false);
        return;
    }
    // Capabilities are asked only while m_markup is empty; after one success every send goes
    // straight to Notify.
    if (m_markup) {
        sendNow(notification, std::move(done));
        return;
    }
    // Asked once: does the service read bodies as markup?
    auto* watcher =
        new QDBusPendingCallWatcher(m_service->asyncCall(QStringLiteral("GetCapabilities")), this);
    // The notification is captured by value because the caller's object may be gone when the reply
    // arrives; on an error m_markup stays empty, so the next send asks again.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification, done](QDBusPendingCallWatcher* call) {
                // The watcher is still emitting, so it is deleted later, not here.
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    done(false);
                    return;
                }
                m_markup = reply.value().contains(QStringLiteral("body-markup"));
                sendNow(notification, done);
            });
}

// Callers have already checked m_service, so it is not null here.
void DesktopNotifier::sendNow(const Notification& notification, std::function<void(bool)> done)
{
    auto* watcher =
        new QDBusPendingCallWatcher(m_service->asyncCallWithArgumentList(
                                        QStringLiteral("Notify"), notifyArguments(notification)),
                                    this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    done(false);
                    return;
                }
                // The id is recorded before done runs, so a callback that sends again already
                // replaces this notification.
                shown(reply.value());
                done(true);
            });
}

bool DesktopNotifier::sendAndWait(const Notification& notification,
                                  std::chrono::milliseconds timeout)
{
    if (!m_service)
        return false;
    // The timeout stays set on the interface for later calls too, including those made by send().
    m_service->setTimeout(static_cast<int>(timeout.count()));
    // A failed capability call returns false without caching anything, so the next send asks
    // again.
    if (!m_markup) {
        const QDBusReply<QStringList> capabilities =
            m_service->call(QStringLiteral("GetCapabilities"));
        if (!capabilities.isValid())
            return false;
        m_markup = capabilities.value().contains(QStringLiteral("body-markup"));
    }
    const QDBusReply<uint> reply = m_service->callWithArgumentList(
        QDBus::Block, QStringLiteral("Notify"), notifyArguments(notification));
    if (!reply.isValid())
        return false;
    shown(reply.value());
    return true;
}

// The id becomes both open (for the signals) and the one the next Notify replaces.
void DesktopNotifier::shown(uint id)
{
    m_open.insert(id);
    m_last = id;
}

} // namespace qly
