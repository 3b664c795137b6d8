#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

namespace varnelo {

class DesktopNotifications;
class NotificationSoundPlayer;
class SecureStore;
class VarneloSaasService;
struct Announcement;

// Watches the signed-in account's announcements and raises a desktop notification, with the
// program's sound, for each one this computer has not handled yet. The first watch of an account
// on a computer only records what is listed. Passes come from sign-ins and sign-outs, the
// announcements' realtime changes and a timer; one asked while another runs is dropped.
// Named for the program's platform; it works over any DesktopNotifications.
class WindowsAnnouncementNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDeliveredKeyPrefix = "varnelo_desktop_notification_delivered_v1_";
    static constexpr int kMaxDelivered = 200;
    static constexpr std::chrono::seconds kWatchInterval{30};
    static constexpr std::chrono::seconds kLoadTimeout{12};

    // Everything given must outlive this. `soundSource` is the sound to copy into `supportFolder`.
    WindowsAnnouncementNotifications(VarneloSaasService &service, SecureStore &store,
        DesktopNotifications &notifications, NotificationSoundPlayer &sound, QString soundSource, QString supportFolder,
        QObject *parent = nullptr);

    // Once: the notification service, the sound file, then passes on every auth change and timer
    // tick, and one now. A notification service that cannot be reached leaves it uninitialised.
    QCoro::Task<> initialize();
    // One pass for the signed-in account (nothing while one runs or before initialize()).
    QCoro::Task<> watchCurrentAccount();
    // The account was deleted: its channel, its delivered set and its notifications on screen go.
    QCoro::Task<> clearDeletedAccountNotifications();

    static QString _storageKey(const QString &userId);

    bool initialized() const { return m_initialized; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &watchedUser() const { return m_watchedUser; }
    // Oldest first.
    const QStringList &delivered() const { return m_delivered; }
    // Empty until the sound was copied.
    const QString &soundFilePath() const { return m_soundFilePath; }
    // Tests shorten the time between passes.
    void setWatchInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    // A notification of this program was clicked, or started it.
    void announcementClicked(const QString &announcementId);

private:
    // Whether a pass begun for `userId` in `generation` may go on after an await.
    bool stillWatching(const QString &userId, int generation) const;
    // Forgets the watched account; a pass still running for it stops at its next step.
    void resetWatch();
    QCoro::Task<> runPass();
    QCoro::Task<bool> startWatching(QString userId, int generation);
    QCoro::Task<> _deliverNew(QList<Announcement> listed, QString userId, int generation);
    QCoro::Task<> _saveDelivered(QString userId);
    void remember(const QString &id);

    VarneloSaasService &m_service;
    SecureStore &m_store;
    DesktopNotifications &m_notifications;
    NotificationSoundPlayer &m_sound;
    QString m_soundSource;
    QString m_supportFolder;

    bool m_initializing = false;
    bool m_initialized = false;
    bool m_busy = false;
    std::optional<QString> m_watchedUser;
    QStringList m_delivered;
    QSet<QString> m_deliveredIds;
    bool m_baselineKnown = false;
    bool m_subscribed = false;
    int m_generation = 0;
    QString m_soundFilePath;
    QTimer m_timer;
};

} // namespace varnelo
