#include "platform/qt/tray_desktop_notifications.h"

#include "models/app_error.h"

#include <QIcon>

namespace varnelo {

namespace {

constexpr int kShownMs = 10000;

} // namespace

TrayDesktopNotifications::TrayDesktopNotifications(QObject *parent) : DesktopNotifications(parent)
{
    connect(&m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
        if (!m_lastPayload.isEmpty())
            Q_EMIT activated(m_lastPayload);
    });
}

QCoro::Task<bool> TrayDesktopNotifications::initialize()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        co_return false;
    m_tray.setIcon(QIcon(QStringLiteral(":/branding/varnelo_logo.svg")));
    m_tray.setToolTip(QStringLiteral("فارنيلو"));
    // A message needs its icon in the tray.
    m_tray.show();
    co_return true;
}

QCoro::Task<> TrayDesktopNotifications::show(DesktopNotification notification)
{
    if (!m_tray.isVisible())
        throw StateError(QStringLiteral("the tray icon is not shown"));
    m_lastPayload = notification.payload;
    m_tray.showMessage(notification.title, notification.body, m_tray.icon(), kShownMs);
    co_return;
}

QCoro::Task<bool> TrayDesktopNotifications::soundAllowed()
{
    // Windows sounds the message itself, by its own settings: a second sound would double it.
    co_return false;
}

QCoro::Task<> TrayDesktopNotifications::withdrawAll()
{
    // Taking the icon away takes its message with it.
    m_lastPayload.clear();
    if (m_tray.isVisible()) {
        m_tray.hide();
        m_tray.show();
    }
    co_return;
}

} // namespace varnelo
