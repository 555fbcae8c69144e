#pragma once
// The desktop's notification service, org.freedesktop.Notifications, as Qt sees it: its two
// signals, so that they can be connected like any other, and the calls by name. Used by
// DesktopNotifier only.

#include <QDBusAbstractInterface>

namespace qly::notify {

inline constexpr auto kService = "org.freedesktop.Notifications";
inline constexpr auto kPath = "/org/freedesktop/Notifications";
inline constexpr auto kInterface = "org.freedesktop.Notifications";

class NotificationsInterface final : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    NotificationsInterface(const QDBusConnection& bus, QObject* parent);

Q_SIGNALS:
    // Relayed from the bus by their names.
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

} // namespace qly::notify
