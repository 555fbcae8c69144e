#pragma once
// A session bus of the test's own (dbus-daemon started for it, with no services to start on
// demand), and a notification service on it that records every call it gets, as a desktop's
// would receive it. Nothing reaches the user's own desktop.

#include <memory>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace qly::test {

// One Notify call, its arguments in order.
struct NotifyCall
{
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    // As a line of text, the way a D-Bus monitor shows the call.
    QString describe() const;
};

class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when dbus-daemon could not be started.
    const QString& address() const { return m_address; }
    // A connection of its own to the bus, by name.
    QDBusConnection connect(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// The freedesktop notification service, as far as a notifier uses it.
class RecordingNotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Registers itself on bus as org.freedesktop.Notifications; registered() tells whether
    // that worked.
    explicit RecordingNotificationService(QDBusConnection bus, bool readsMarkup = false);

    // Each notification closes as soon as it is shown (it expired), as for a user who never
    // chooses it: a tool waiting for the choice then ends.
    bool closesAtOnce = false;
    ~RecordingNotificationService() override;
    bool registered() const { return m_registered; }

    QList<NotifyCall> calls;
    // The user chose action of notification id.
    void invoke(uint id, const QString& action);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    bool m_readsMarkup;
    bool m_registered = false;
    uint m_next = 1;
};

} // namespace qly::test
