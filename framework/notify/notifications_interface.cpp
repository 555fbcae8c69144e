/*
 * Binds a D-Bus proxy to the notification service's name, object path and interface on the given
 * bus.
 */
#include "notify/notifications_interface.h"

namespace qly::notify {

NotificationsInterface::NotificationsInterface(const QDBusConnection& bus, QObject* parent)
    : QDBusAbstractInterface(QString::fromLatin1(kService), QString::fromLatin1(kPath), kInterface,
                             bus, parent)
{
}

} // namespace qly::notify
