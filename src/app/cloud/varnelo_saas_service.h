#pragma once

#include "app_state/announcement_backend.h"
#include "app_state/cloud_snapshot_backend.h"
#include "app_state/profile_backend.h"
#include "async/serial_queue.h"
#include "cloud/picture_download.h"
#include "saas/auth_session.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

namespace varnelo {

class AppDatabase;
class BackendClient;
struct StorageEntry;
class LoginCallbackChannel;
class SecureStore;
class UrlLauncher;
class VarneloSaas;
class WindowsOAuthCallbacks;

// The program's cloud account: Google sign-in through the system browser and the callback that
// finishes it, the current user, their profile (and its cache in the secure store), sign-out, and
// the cloud snapshot of the user's data (cloud_snapshots.cpp) and the service's announcements
// (announcements.cpp).
class VarneloSaasService : public QObject,
                           public CloudSnapshotBackend,
                           public AnnouncementBackend,
                           public ProfileBackend {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kSignInTimeout{180};
    static constexpr const char *kProfileCachePrefix = "varnelo_cached_profile_v1_";
    // Followed by the account's id: the home shell showed that account its store set-up prompt.
    static constexpr const char *kStoreSetupPromptPrefix = "varnelo_store_setup_prompt_shown_";

    // Everything given must outlive the service; `channel` may be null (no hand-off channel).
    VarneloSaasService(VarneloSaas &saas, UrlLauncher &launcher, LoginCallbackChannel *channel, SecureStore &store,
        QObject *parent = nullptr);
    ~VarneloSaasService() override;

    VarneloSaas &saas() const { return m_saas; }
    // The backend client; VarneloSetupException while the backend is not set up.
    BackendClient &client() const;
    // The user of the current session; none without a ready backend or a session.
    std::optional<AuthUser> currentUser() const;
    // The user's row of `profiles`, or none (no user, no row).
    QCoro::Task<std::optional<QVariantMap>> loadProfile() override;

    // Opens Google's consent in the browser and ends when the callback signed the user in. A second
    // call while one is open joins it. Fails with the texts the welcome screen shows.
    QCoro::Task<> signInWithGoogle();
    // Asks the person at the computer to sign in with Google in the browser as `expectedUserId`
    // (the app lock's recovery). Ends when that account came back, whose session is then kept;
    // another account's session is ended and not kept, and the call fails with a sentence saying so.
    QCoro::Task<> confirmAccountInBrowser(QString expectedUserId);
    // Ends the sign-in that waits for the browser, as if it had come back refused: its return is no
    // longer awaited. Nothing when none waits.
    void cancelBrowserSignIn();
    // Once per process: the callbacks of the channel and of the start are listened to from now on.
    QCoro::Task<> initializeWindowsOAuthCallbacks();
    // One accepted callback: its code is exchanged for the session that finishes the sign-in.
    QCoro::Task<> _handleWindowsOAuthCallback(QUrl url);
    // The download page the backend publishes for sharing the program (`download_url`, else
    // `windows_download_url`); none when it publishes no https address.
    QCoro::Task<std::optional<QUrl>> loadDownloadUrl();
    // The user's push tokens are deleted (failure ignored), then the session ends (failure thrown).
    QCoro::Task<> signOut();

    // The last profile the backend gave for `userId`, when the cache holds a map of that id.
    QCoro::Task<std::optional<QVariantMap>> readCachedProfile(QString userId) override;
    // Keeps `profile` as the cached one of its user, after the writes already queued; skipped for
    // the account being deleted.
    QCoro::Task<> cacheProfile(QVariantMap profile);
    // The queue of the service's secure-store writes (the account deletion waits for it).
    SerialQueue &serialQueue() { return m_serialQueue; }
    std::optional<QString> pendingDeletedAccount;

    // ---- deleting the account (account_deletion.cpp)
    // Holds the id of an account whose server deletion succeeded and whose wipe on this computer
    // has not ended; it survives a crash and is deleted last by the wipe.
    static constexpr const char *kPendingCleanupKey = "varnelo_pending_deleted_account_cleanup_v1";
    static constexpr std::chrono::seconds kDeletionTimeout{60};
    static constexpr std::chrono::seconds kDeletedSignOutTimeout{4};
    // The phrase the backend's function requires, shared with it through the build.
    static QString accountDeletionConfirmation();
    // Deletes the signed-in account `expectedUserId` on the server; gives the deleted id. Fails
    // with VarneloAccountDeletionException (and its deletionStarted) when the server refuses, and
    // with the transfer's own error when it cannot be reached.
    QCoro::Task<QString> deleteCurrentAccount(QString expectedUserId);
    // Wipes what this computer holds of the account: its database file (`database`, else the one
    // the account's id leads to), local copies, picture folder, imported fonts, then its secure-store
    // entries, the pending-cleanup marker last. A failure stops it; it is run again at the next start.
    QCoro::Task<> purgeDeletedAccountLocalData(QString accountId, AppDatabase *database = nullptr);
    // Signs the deleted account out (within 4 s; failures ignored) and forgets it as pending.
    QCoro::Task<> finishDeletedAccountSignOut(QString accountId);
    // The start-up task "account-cleanup": finishes the wipe of an account whose deletion was
    // interrupted, then signs it out; a failed wipe is thrown after the sign-out.
    QCoro::Task<> recoverPendingDeletedAccountCleanup();
    // Where this computer's files of the program are (the application support folder by default).
    void setSupportFolder(QString folder) { m_supportFolder = std::move(folder); }

    bool signInPending() const { return m_pendingSignIn != nullptr; }
    // Tests shorten the wait for the browser's return.
    void setSignInTimeout(std::chrono::milliseconds timeout) { m_signInTimeout = timeout; }

    // ---- the cloud snapshot
    static constexpr const char *kSnapshotBucket = "user-backups";
    // The bucket's own limit on a file: a longer answer is not a snapshot this program wrote.
    static constexpr qint64 kMaxSnapshotFileBytes = qint64(200) * 1024 * 1024;
    std::optional<QString> cloudUserId() const override;
    QCoro::Task<std::optional<CloudSnapshotRow>> loadCloudSnapshotMetadata() override;
    QCoro::Task<QByteArray> downloadCloudSnapshot(CloudSnapshotRow row) override;
    QCoro::Task<bool> publishAutomaticCloudSnapshot(
        QByteArray gzip, QString newHash, std::optional<QString> expectedHash) override;
    QCoro::Task<> deleteCloudSnapshot() override;
    QCoro::Task<> setAutomaticCloudSyncEnabled(bool enabled) override;
    void subscribeToCloudSyncChanges(
        QString userId, std::function<void(bool deleted, QString rowId)> onChange) override;
    void removeCloudSyncSubscription() override;
    QCoro::Task<> rememberProfile(QVariantMap profile) override;
    QCoro::Task<> rememberAutomaticSyncSwitch(bool enabled) override;

    // ---- announcements
    QCoro::Task<QList<Announcement>> loadActiveAnnouncements() override;
    QCoro::Task<int> loadUnreadAnnouncementCount() override;
    QCoro::Task<> setAnnouncementRead(QString id) override;
    QCoro::Task<> markAnnouncementsRead(QStringList ids, bool read) override;
    QCoro::Task<> deleteAnnouncementsForUser(QStringList ids) override;
    QCoro::Task<std::optional<QVariantMap>> consumeAppPopup() override;
    void subscribeToAnnouncementChanges(QString userId, std::function<void()> onChange) override;
    void removeAnnouncementSubscription() override;

    // ---- the profile (profile_service.cpp)
    static constexpr const char *kAvatarBucket = "profile-avatars";
    std::optional<ProfileUser> profileUser() const override;
    QCoro::Task<> updateDisplayProfile(QString name) override;
    QCoro::Task<> saveMyContact(std::optional<QString> phone, bool skip) override;
    QCoro::Task<std::optional<QString>> localProfileAvatar() override;
    QCoro::Task<QString> saveLocalProfileAvatar(QByteArray bytes) override;
    QCoro::Task<std::optional<QString>> cacheSignInAvatar(QVariantMap profile) override;
    // The picture the profile names in the old cloud folder of the user (`avatar_path`) is removed
    // from the bucket and from the profile.
    QCoro::Task<> removeLegacyCloudAvatar(QVariantMap profile);
    // Tests bound the picture downloads otherwise.
    void setPictureDownload(PictureDownload limits) { m_pictureLimits = limits; }

Q_SIGNALS:
    // A user signed in, the session was refreshed or it ended.
    void authStateChanged();

private:
    struct PendingSignIn;
    // Forwards the client's session changes once the client exists.
    void connectClient() const;
    // Stops listening on a realtime channel and leaves it (a client that is gone needs nothing).
    void leaveChannel(QString &channel, QMetaObject::Connection &changes);
    // One browser sign-in, for anyone (no expected user) or to confirm one account.
    QCoro::Task<> runBrowserSignIn(std::optional<QString> expectedUser);

    VarneloSaas &m_saas;
    UrlLauncher &m_launcher;
    QPointer<LoginCallbackChannel> m_channel;
    SecureStore &m_store;
    std::shared_ptr<PendingSignIn> m_pendingSignIn;
    bool m_callbacksSetUp = false;
    WindowsOAuthCallbacks *m_windowsOAuthCallbacks = nullptr;
    SerialQueue m_serialQueue;
    std::optional<QString> m_supportFolder;
    std::chrono::milliseconds m_signInTimeout = kSignInTimeout;
    mutable QPointer<QObject> m_connectedAuth;
    // Every object under the user's sync folder, across pages of the listing.
    QCoro::Task<QList<StorageEntry>> listSnapshotFiles(QString userId);
    // Removes the user's snapshot files older than the one the row names (or `kept`, without a
    // row).
    QCoro::Task<> pruneSnapshotFiles(QString userId, QString kept);
    QString m_syncChannel;
    QMetaObject::Connection m_syncChanges;
    // One upsert of the user's marks on `ids`.
    QCoro::Task<> writeAnnouncementMarks(QStringList ids, bool read, bool hidden);
    QString m_announcementChannel;
    QMetaObject::Connection m_announcementChanges;
    // The signed-in user's id while no deletion is under way for it.
    std::optional<QString> pictureUserId() const;
    PictureDownload m_pictureLimits;
    QPointer<QNetworkAccessManager> m_pictures; // made at the first download
};

} // namespace varnelo
