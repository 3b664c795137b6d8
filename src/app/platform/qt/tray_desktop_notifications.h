#pragma once

#include "platform/desktop_notifications.h"

#include <QSystemTrayIcon>

namespace varnelo {

// Notifications as the tray icon's messages (QSystemTrayIcon::showMessage), which Windows shows
// as toasts of the program's icon: built without the WinRT headers a toast of our own needs. One
// message is clickable at a time (the click carries no id, so the last one shown is the one
// clicked); the message sounds as Windows' own notifications do, so the program's sound is not
// added; nothing started by a click later in the action centre reaches the program.
class TrayDesktopNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    explicit TrayDesktopNotifications(QObject *parent = nullptr);

    QCoro::Task<bool> initialize() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    QCoro::Task<bool> soundAllowed() override;
    QCoro::Task<> withdrawAll() override;

private:
    QSystemTrayIcon m_tray;
    QString m_lastPayload;
};

} // namespace varnelo
