#pragma once

#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

namespace varnelo {

// The freedesktop notification service on the session bus: `Notify` with the default action,
// `ActionInvoked` for a click, `NotificationClosed` to forget one, `CloseNotification` to withdraw.
// Only the signals of the name's current owner are taken.
class DBusDesktopNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

    explicit DBusDesktopNotifications(QObject *parent = nullptr);
    // Another bus than the session's (tests).
    DBusDesktopNotifications(QDBusConnection bus, QObject *parent = nullptr);

    QCoro::Task<bool> initialize() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    QCoro::Task<bool> soundAllowed() override;
    QCoro::Task<> withdrawAll() override;

    // The server's ids of the notifications still shown, with their payloads.
    const QHash<quint32, QString> &shown() const { return m_shown; }

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    QCoro::Task<QStringList> capabilities();
    // A boolean property of the service; none when it has no such property.
    QCoro::Task<std::optional<bool>> flag(QString interface, QString name);

    QDBusConnection m_bus;
    bool m_connected = false;
    std::optional<QStringList> m_capabilities;
    QHash<quint32, QString> m_shown;
};

} // namespace varnelo
