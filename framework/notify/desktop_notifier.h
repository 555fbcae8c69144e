#pragma once
// Shows notifications through the desktop's notification service (the freedesktop
// org.freedesktop.Notifications interface on the session bus, through Qt D-Bus) and tells when
// the user chose the default action of one this notifier showed.
//
// Without a session bus, or with no notification service on it, nothing is shown and nothing is
// reported: the caller learns only that the notification was not shown. send() never waits;
// sendAndWait() is for a command-line tool that ends right after. A body is plain text: it is
// escaped for the services that read it as markup.
//
// Knows nothing of notes: what a notification says is the caller's.
//
//   auto* notifier = new DesktopNotifier(this);
//   connect(notifier, &DesktopNotifier::activated, this, [this] { showWindow(); });
//   notifier->send({.summary = QStringLiteral("2 reminders due"), .body = topics,
//                   .defaultAction = QStringLiteral("Show")},
//                  [](bool shown) { ... });

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qly {

namespace notify {
class NotificationsInterface;
}

struct Notification
{
    QString appName;
    QString icon = {}; // a name from the desktop's icon theme; empty for none
    QString summary;
    QString body = {};          // plain text, lines separated by "\n"
    QString defaultAction = {}; // the label of the default action; empty for none
    QString desktopEntry = {};  // the program's desktop entry, without ".desktop"
    int expireMs = -1;          // -1: as the service sees fit
};

class DesktopNotifier final : public QObject
{
    Q_OBJECT

public:
    // On the session bus.
    explicit DesktopNotifier(QObject* parent = nullptr);
    DesktopNotifier(const QDBusConnection& bus, QObject* parent);
    ~DesktopNotifier() override;

    // Shows notification without waiting; done(true) once the service has shown it, done(false)
    // when there is no service to show it. A notification this notifier showed before and the
    // user has not closed is replaced.
    void send(const Notification& notification, std::function<void(bool shown)> done = {});
    // The same, waiting at most timeout for the service's answer.
    bool sendAndWait(const Notification& notification, std::chrono::milliseconds timeout);

    // The arguments of the Notify call for notification, in order (for a test that wants them
    // as a service would receive them).
    QVariantList notifyArguments(const Notification& notification) const;

Q_SIGNALS:
    // The user chose the default action of a notification this notifier showed.
    void activated();
    // A notification this notifier showed was closed (by the user, or it expired).
    void closed();

private:
    void shown(uint id);
    void sendNow(const Notification& notification, std::function<void(bool)> done);

    QDBusConnection m_bus;
    std::unique_ptr<notify::NotificationsInterface> m_service; // none without a bus
    std::optional<bool> m_markup; // whether the service reads bodies as markup, once asked
    QSet<uint> m_open;            // shown by this notifier, not closed yet
    uint m_last = 0;              // the last one shown, replaced by the next
};

} // namespace qly
