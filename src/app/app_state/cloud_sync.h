#pragma once

#include "app_state/cloud_snapshot_backend.h"
#include "data/cloud_snapshot.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace varnelo {

class AppDatabase;
class AppState;
class SqliteConnection;

// Automatic cloud sync of the open account: a pass publishes the local data when only it changed,
// restores the cloud's when only that changed, and stops at "conflict" when both did; nothing is
// merged. Passes are asked for by the 2-second revision check (and every 30th check regardless),
// by realtime changes of the sync row and by the profile; a burst of requests gives one pass
// 1.2 s after the last. Owned by the state, which it reads for the account and database open.
class CloudSync : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckInterval{2000};
    static constexpr std::chrono::milliseconds kDebounce{1200};
    static constexpr int kForcedPassEvery = 30;
    static constexpr std::chrono::seconds kProfileCheckTimeout{3};

    explicit CloudSync(AppState &state);
    ~CloudSync() override;

    // The cloud account; none leaves sync without a backend (no passes run).
    void setBackend(CloudSnapshotBackend *backend);
    CloudSnapshotBackend *backend() const { return m_backend; }

    // "idle", "pending", "syncing", "synced", "conflict", "offline", "error" or "paused".
    const QString &status() const { return m_status; }
    // The last pass that decided found a conflict, and nothing has ended it since (a synced pass,
    // sync switched off or stopped); passes in between do not.
    bool inConflict() const { return m_inConflict; }
    bool running() const { return m_running; }
    bool queued() const { return m_queued; }
    int tickCount() const { return m_tickCount; }
    // The account went (deleted): its checks are counted again from the start.
    void resetTickCount() { m_tickCount = 0; }
    bool timersRunning() const { return m_checkTimer.isActive(); }
    // A pass is asked for and waits for its debounce.
    bool passDue() const { return m_debounceTimer.isActive(); }
    bool subscribed() const { return m_subscribedUser.has_value(); }
    // The text of the failure that set "offline" or "error" (for the screen); empty otherwise.
    const QString &lastFailure() const { return m_lastFailure; }
    std::optional<QString> lastSeenCloudRevision;

    // Waits at most `timeout` for a running pass; true when none runs any more.
    QCoro::Task<bool> waitForRunningPass(std::chrono::milliseconds timeout);

    // The state applied a profile (or none): starts or stops the timers and the subscription.
    void profileApplied();
    // Stops the timers, the queue and the subscription (sign-out, account deletion); "idle".
    void stop();

    // ---- the cloud sync screen
    // Switches sync for the account on all computers (the profile's auto_sync_enabled).
    QCoro::Task<> setAutomaticCloudSyncEnabled(bool enabled);
    QCoro::Task<std::optional<CloudSnapshotRow>> loadCloudSnapshotMetadata();
    QCoro::Task<> deleteCloudSnapshot();
    // The two ends of a conflict; both end "synced" and keep the losing side as a local copy.
    // This computer's data replaces the cloud's (the cloud's snapshot is kept here first).
    QCoro::Task<> keepThisComputersData();
    // The cloud's data replaces this computer's (which is kept first).
    QCoro::Task<> takeCloudData();
    // The local copies of the open account, newest first.
    QCoro::Task<QList<LocalSnapshotCopy>> localCopies();
    // Puts a local copy back (the data it replaces is kept as a copy first).
    QCoro::Task<> restoreLocalCopy(LocalSnapshotCopy copy);
    // Where the open account's copies are kept.
    QString copiesFolder() const;

    // Tests shorten the timers, and write to the database right after a pass's export (on the
    // database thread), as a user typing during it would.
    void setIntervals(std::chrono::milliseconds check, std::chrono::milliseconds debounce);
    void setAfterExportForTests(std::function<void(SqliteConnection &)> hook) { m_afterExport = std::move(hook); }

    // Asks for a pass (debounced).
    void scheduleAutomaticCloudSync();
    // Runs a pass now (one at a time; a request during a pass queues one more).
    QCoro::Task<> runAutomaticCloudSync();

Q_SIGNALS:
    // The status, the running flag or the subscription changed.
    void changed();
    // A local copy was added (before a restore, or of the cloud's data).
    void localCopiesChanged();
    // The open account's data was replaced whole (a restore from the cloud or of a local copy):
    // what a screen read from the store before is gone.
    void dataReplaced();

private:
    struct PassContext;
    struct LastExport {
        AppDatabase *database = nullptr;
        std::optional<QString> revision;
        QString hash;
    };

    QCoro::Task<> checkAutomaticCloudSync();
    // True while the pass begun with `context` may go on: sync still on, and the same database,
    // account and cloud user.
    bool stillCurrent(const PassContext &context) const;
    PassContext beginPass();
    void endPass();
    void setStatus(const QString &status);
    // A pass failed: "idle" when the account's profile now has sync switched off, else "offline"
    // for trouble on the way and "error" for a refusal.
    QCoro::Task<> failed(QString failure, bool networkTrouble, PassContext context);
    void setCloudSyncFailure(const QString &failure, bool networkTrouble);
    void ensureCloudRealtimeSubscription();
    void removeCloudRealtimeSubscription();
    void realtimeChange(bool deleted, const QString &rowId);

    // The steps of a pass: the status it ends with, or none when it ended early (the status stays).
    QCoro::Task<std::optional<QString>> passSteps(PassContext context);
    QCoro::Task<std::optional<QString>> publishIn(PassContext context, std::optional<SnapshotExport> &exported,
        std::optional<QString> revision, QString hash, std::optional<QString> expected);
    // A conflict choice waits for a running pass and then counts as one.
    QCoro::Task<PassContext> beginChoice();
    // Runs a conflict choice's steps as a pass; a choice that did not end puts the status back.
    QCoro::Task<> runChoice(QCoro::Task<std::optional<QString>> (CloudSync::*steps)(PassContext));
    QCoro::Task<std::optional<QString>> keepLocalSteps(PassContext context);
    QCoro::Task<std::optional<QString>> takeCloudSteps(PassContext context);

    // The steps the pass and the conflict choices share.
    QCoro::Task<> storeLastHash(AppDatabase &database, QString hash);
    QCoro::Task<bool> restoreFromCloud(const PassContext &context, CloudSnapshotRow row,
        std::optional<QString> expectedRevision,
        LocalSnapshotCopy::Kind copyKind = LocalSnapshotCopy::Kind::BeforeRestore);

    AppState &m_state;
    CloudSnapshotBackend *m_backend = nullptr;
    QString m_status = QStringLiteral("idle");
    QString m_lastFailure;
    QString m_statusBeforeChoice;
    bool m_running = false;
    bool m_inConflict = false;
    bool m_queued = false;
    int m_tickCount = 0;
    std::shared_ptr<QPromise<void>> m_runningPass;
    QTimer m_checkTimer;
    QTimer m_debounceTimer;
    std::optional<QString> m_subscribedUser;
    std::optional<QString> m_knownRowId;
    std::optional<LastExport> m_lastExport;
    std::function<void(SqliteConnection &)> m_afterExport;
};

// True for failures on the way (no connection, time-out, a name that does not resolve), as the
// status "offline" tells them from refusals.
bool isNetworkTrouble(const QString &errorText);

} // namespace varnelo
