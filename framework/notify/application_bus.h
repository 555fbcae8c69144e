#pragma once
// One running program per bus name, as the desktop expects of a program: the freedesktop
// org.freedesktop.Application interface on the session bus.
//
// The first start holds the name and answers on it: Activate (bring the program forward) and
// ActivateAction (do one of the actions its desktop entry names). A later start finds the name
// held, asks its holder to do what it was started for, and ends:
//
//   ApplicationBus bus(QDBusConnection::sessionBus(), QStringLiteral("org.example.Notes"));
//   if (!bus.hold() && bus.askHolder(action, ApplicationBus::platformDataOfThisStart()))
//       return 0; // the running program has it
//   connect(&bus, &ApplicationBus::activated, ...);
//
// Without a session bus nothing is held and nothing asked: every start runs on its own. The
// platform data carries the launcher's activation token ("activation-token", and on X11
// "desktop-startup-id"), which lets the window manager bring a window to the front.
//
// Knows nothing of notes: the name and what an action does are the caller's.

#include <chrono>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace qly {

class ApplicationBus final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationBus(const QDBusConnection& bus, QString name, QObject* parent = nullptr);
    ~ApplicationBus() override;

    // The object the interface is on: the name with its dots as slashes.
    static QString objectPath(const QString& name);
    // The activation token this start was given by its launcher, as platform data.
    static QVariantMap platformDataOfThisStart();
    // Makes the token in platformData the one the next window brought forward uses.
    static void useActivationToken(const QVariantMap& platformData);

    const QString& name() const { return m_name; }
    // Holds the name and answers on it. False when another program holds it, or with no bus.
    bool hold();
    // Whether the bus may start the program when none holds the name (from its service file).
    enum class Start
    {
        Never,
        OnDemand
    };
    // Asks the program holding the name to come forward (action empty: Activate), waiting at
    // most timeout for its answer. True when it answered.
    bool askHolder(const QString& action, const QVariantMap& platformData,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5),
                   Start start = Start::Never) const;

public Q_SLOTS:
    // The interface, as the bus calls it.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& action, const QVariantList& parameter,
                                     const QVariantMap& platformData);

Q_SIGNALS:
    // The program is asked to come forward; action is empty for Activate (and Open).
    void activated(const QString& action, const QVariantMap& platformData);

private:
    QDBusConnection m_bus;
    QString m_name;
    bool m_held = false;
};

} // namespace qly
