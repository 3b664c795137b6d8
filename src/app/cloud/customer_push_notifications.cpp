/*
 * Takes notification clicks from the watcher to the UI's opener. A click opens at once when a user
 * is signed in and the opener accepts it; otherwise its id waits, replacing any earlier one, until
 * openPendingTapIfSignedIn() runs. Watch passes and clearing reach the watcher only after
 * initialize() has completed.
 */
#include "cloud/customer_push_notifications.h"

#include "cloud/varnelo_saas_service.h"

#include <QPointer>
#include <QTimer>

namespace varnelo {

CustomerPushNotifications::CustomerPushNotifications(VarneloSaasService &service, SecureStore &store,
    DesktopNotifications &notifications, NotificationSoundPlayer &sound, QString soundSource, QString supportFolder,
    QObject *parent)
    : QObject(parent), m_backend(service),
      m_watcher(service, store, notifications, sound, std::move(soundSource), std::move(supportFolder))
{
    connect(&m_watcher, &WindowsAnnouncementNotifications::announcementClicked, this,
        &CustomerPushNotifications::_openAnnouncement);
}

QCoro::Task<> CustomerPushNotifications::initialize()
{
    // This object can be destroyed while the watcher starts, so m_enabled is written only if the
    // guard still holds.
    QPointer<CustomerPushNotifications> self(this);
    QCoro::Task<> starting = m_watcher.initialize();
    co_await std::move(starting);
    if (self)
        self->m_enabled = true;
}

void CustomerPushNotifications::enableForCustomers()
{
    if (m_enabled)
        m_watcher.watchCurrentAccount();
}

void CustomerPushNotifications::openPendingTapIfSignedIn()
{
    if (!m_pendingTap || !m_backend.cloudUserId())
        return;
    // The slot is emptied before the click is opened, so a second call cannot open it twice; if
    // opening fails, _openAnnouncement() puts the id back.
    const QString id = *std::exchange(m_pendingTap, std::nullopt);
    QTimer::singleShot(0, this, [this, id] { _openAnnouncement(id); });
}

void CustomerPushNotifications::_openAnnouncement(const QString &announcementId)
{
    if (announcementId.isEmpty())
        return;
    if (m_raiseWindow)
        m_raiseWindow();
    if (m_backend.cloudUserId() && m_opener && m_opener(announcementId))
        return;
    m_pendingTap = announcementId;
}

QCoro::Task<> CustomerPushNotifications::clearDeletedAccountNotifications()
{
    m_pendingTap.reset();
    if (!m_enabled)
        co_return;
    QCoro::Task<> clearing = m_watcher.clearDeletedAccountNotifications();
    co_await std::move(clearing);
}

} // namespace varnelo
