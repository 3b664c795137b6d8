#pragma once

#include "cloud/windows_announcement_notifications.h"

#include <QObject>

#include <functional>
#include <optional>

namespace varnelo {

class AnnouncementBackend;

// The program's front of the desktop notifications: starts the watcher, takes a click on a
// notification to the notifications screen (raising the window), keeps a click that came while
// nobody was signed in until the entry gate has signed someone in, and clears everything of an
// account that was deleted.
class CustomerPushNotifications : public QObject {
    Q_OBJECT
public:
    // Opens the notifications screen on that announcement; false when no screen can be opened
    // now (the window's navigator is not there yet).
    using Opener = std::function<bool(const QString &announcementId)>;

    // Everything given must outlive this; see WindowsAnnouncementNotifications.
    CustomerPushNotifications(VarneloSaasService &service, SecureStore &store, DesktopNotifications &notifications,
        NotificationSoundPlayer &sound, QString soundSource, QString supportFolder, QObject *parent = nullptr);

    // Once, at start-up: the watcher's initialisation; from then on enabled.
    QCoro::Task<> initialize();
    // A watch pass now, once initialised (the home shell, when it starts).
    void enableForCustomers();
    // A click kept while signed out is opened after the current frame, now that a user is signed
    // in (the entry gate, once the signed-in user's home shows).
    void openPendingTapIfSignedIn();
    // A click on the notification of `announcementId`.
    void _openAnnouncement(const QString &announcementId);
    // Forgets a kept click and the deleted account's watch, and withdraws what is on screen.
    QCoro::Task<> clearDeletedAccountNotifications();

    // The UI sets these once its window and navigator exist.
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setWindowRaiser(std::function<void()> raise) { m_raiseWindow = std::move(raise); }

    bool enabled() const { return m_enabled; }
    const std::optional<QString> &pendingTap() const { return m_pendingTap; }
    WindowsAnnouncementNotifications &watcher() { return m_watcher; }

private:
    AnnouncementBackend &m_backend;
    WindowsAnnouncementNotifications m_watcher;
    bool m_enabled = false;
    std::optional<QString> m_pendingTap;
    Opener m_opener;
    std::function<void()> m_raiseWindow;
};

} // namespace varnelo
