/*
 * Keeps the open account's database and its cloud snapshot in step. Timers, realtime events and
 * profile changes lead to runAutomaticCloudSync(), which lets one pass run at a time. The pass
 * compares the local hash, the cloud's hash and the hash both last agreed on, then publishes,
 * restores or reports a conflict, which the user settles with keepThisComputersData() or
 * takeCloudData(). Requests made during a pass set m_queued, which endPass() turns into another
 * one. The object, the account or the database can change during a co_await, so the steps hold a
 * QPointer and compare their PassContext before going on.
 */
#include "app_state/cloud_sync.h"

#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "data/app_database.h"
#include "models/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnelo {

namespace {

const QString kRevisionKey = QStringLiteral("__cloud_revision");
// The hash on which this computer and the cloud last agreed. Without it a difference between the
// two could not be put down to one side.
const QString kLastHashKey = QStringLiteral("__cloud_last_hash");
const QString kSynced = QStringLiteral("synced");
const QString kConflict = QStringLiteral("conflict");
const QString kSyncing = QStringLiteral("syncing");

std::optional<QString> valueOf(const QMap<QString, QString> &settings, const QString &key)
{
    // A missing key gives none and not an empty string: passSteps() treats a computer that never
    // stored a hash as a case of its own.
    const auto found = settings.constFind(key);
    return found != settings.cend() ? std::optional<QString>(*found) : std::nullopt;
}

// Failures that say nothing was refused: the backend was not reached, or a gateway in front of it
// answered that it is not there right now.
bool isOnTheWay(const AppError &error)
{
    if (dynamic_cast<const NetworkError *>(&error))
        return true;
    if (const auto *refusal = dynamic_cast<const BackendRefusal *>(&error))
        return refusal->httpStatus() == 502 || refusal->httpStatus() == 503 || refusal->httpStatus() == 504;
    return false;
}

} // namespace

bool isNetworkTrouble(const QString &errorText)
{
    // The text is lowered once, so a sign added to the list has to be written in lower case to
    // match.
    const QString text = errorText.toLower();
    for (const char *sign : {"failed host lookup", "socketexception", "network is unreachable", "connection timed out",
             "connection refused"}) {
        if (text.contains(QLatin1String(sign)))
            return true;
    }
    return false;
}

// What a pass began with: it goes on only while these are still what is open.
struct CloudSync::PassContext {
    // Taken together in beginPass(). The database is only pointed to, while the handle is shared,
    // so that a pass can still finish it after its CloudSync is gone.
    AppDatabase *database = nullptr;
    std::optional<QString> account;
    QString user;
    std::shared_ptr<QPromise<void>> handle;
};

CloudSync::CloudSync(AppState &state) : QObject(&state), m_state(state)
{
    m_checkTimer.setInterval(kCheckInterval);
    // Each call of scheduleAutomaticCloudSync() restarts this timer, so a burst of changes leads
    // to one pass, after kDebounce has gone by without another change. The check timer repeats.
    m_debounceTimer.setSingleShot(true);
    m_debounceTimer.setInterval(kDebounce);
    connect(&m_checkTimer, &QTimer::timeout, this, &CloudSync::checkAutomaticCloudSync);
    connect(&m_debounceTimer, &QTimer::timeout, this, &CloudSync::runAutomaticCloudSync);
}

CloudSync::~CloudSync()
{
    // Account deletion may be waiting on this promise's future. Finishing it here ends that wait
    // without relying on the suspended pass.
    if (m_runningPass && !m_runningPass->future().isFinished())
        m_runningPass->finish();
    if (m_backend && m_subscribedUser)
        m_backend->removeCloudSyncSubscription();
}

void CloudSync::setBackend(CloudSnapshotBackend *backend)
{
    // The subscription belongs to the old backend, so it is removed there before the pointer
    // changes.
    if (m_backend && m_subscribedUser)
        removeCloudRealtimeSubscription();
    m_backend = backend;
}

void CloudSync::setIntervals(std::chrono::milliseconds check, std::chrono::milliseconds debounce)
{
    m_checkTimer.setInterval(check);
    m_debounceTimer.setInterval(debounce);
}

QString CloudSync::copiesFolder() const
{
    // One folder per database file: a copy is put back only into the account it came from.
    const QString base = QFileInfo(m_state.database().fileName()).completeBaseName();
    // Only the last suffix is dropped from the file name: a database file shop.v2.sqlite has its
    // copies in cloud-copies/shop.v2 under the support folder.
    return QDir(m_state.supportFolder()).filePath(QStringLiteral("cloud-copies/") + base);
}

void CloudSync::setStatus(const QString &status)
{
    if (status != QLatin1String("offline") && status != QLatin1String("error"))
        m_lastFailure.clear();
    m_status = status;
    // The flag outlasts the status text: syncing, pending, offline and error leave it as it was,
    // so an unsettled conflict is not forgotten when a later pass begins or fails.
    if (status == kConflict)
        m_inConflict = true;
    else if (status == kSynced || status == QLatin1String("idle") || status == QLatin1String("paused"))
        m_inConflict = false;
    Q_EMIT changed();
}

QCoro::Task<bool> CloudSync::waitForRunningPass(std::chrono::milliseconds timeout)
{
    // No pass has begun yet. Later the promise of the last pass stays in place, and its future is
    // then already finished.
    if (!m_runningPass)
        co_return true;
    QFuture<void> ending = m_runningPass->future();
    const bool ended = co_await finishedWithin(ending, timeout);
    co_return ended;
}

// ---- profile, timers and subscription

void CloudSync::profileApplied()
{
    // An active check timer is left alone, since start() would begin its interval anew with each
    // profile that is applied.
    if (m_state.hasAccountProfile() && m_state.hasAutomaticCloudSync() && m_backend) {
        if (!m_checkTimer.isActive())
            m_checkTimer.start();
        // Not awaited: the pass goes on by itself, catches its exceptions and shows them as a
        // status. If one is running already, this call only queues another.
        runAutomaticCloudSync();
    } else {
        m_checkTimer.stop();
        m_debounceTimer.stop();
        m_queued = false;
        setStatus(QStringLiteral("idle"));
    }
    if (m_state.hasAutomaticCloudSync())
        ensureCloudRealtimeSubscription();
    else
        removeCloudRealtimeSubscription();
    Q_EMIT changed();
}

void CloudSync::stop()
{
    // Only what could start a new pass is ended here. A pass that is running goes on to its next
    // check, so a caller that needs it over has to use waitForRunningPass() as well.
    m_checkTimer.stop();
    m_debounceTimer.stop();
    m_queued = false;
    removeCloudRealtimeSubscription();
    setStatus(QStringLiteral("idle"));
}

void CloudSync::scheduleAutomaticCloudSync()
{
    if (!m_state.hasAutomaticCloudSync() || !m_backend)
        return;
    // During a pass the request is kept in m_queued and the debounce timer is started too. If the
    // timer fires before the pass ends, runAutomaticCloudSync() just sets m_queued again, so two
    // passes do not overlap.
    if (m_running)
        m_queued = true;
    m_debounceTimer.start();
    if (!(m_running && m_status == kSyncing))
        setStatus(QStringLiteral("pending"));
}

QCoro::Task<> CloudSync::checkAutomaticCloudSync()
{
    if (!m_state.hasAutomaticCloudSync() || !m_backend)
        co_return;
    QPointer<CloudSync> self(this);
    AppDatabase *database = &m_state.database();
    QMap<QString, QString> settings;
    // C++ allows no co_await inside a catch handler, so the message and the network flag are
    // carried out of it and failed() is awaited afterwards.
    std::optional<std::pair<QString, bool>> failure;
    try {
        auto reading = database->settings();
        settings = co_await std::move(reading);
    } catch (const AppError &error) {
        failure = std::make_pair(error.message(), isOnTheWay(error));
    }
    if (failure) {
        if (!self || !m_state.hasAutomaticCloudSync() || !m_backend)
            co_return;
        // This check is not a pass, so its context has no handle; failed() uses the other fields
        // alone, through stillCurrent().
        PassContext context{database, m_state.activeAccountId(), m_backend->cloudUserId().value_or(QString()), {}};
        auto failing = failed(failure->first, failure->second, context);
        co_await std::move(failing);
        co_return;
    }
    if (!self || &m_state.database() != database || !m_state.hasAutomaticCloudSync())
        co_return;
    const std::optional<QString> revision = valueOf(settings, kRevisionKey);
    const bool moved = revision != lastSeenCloudRevision;
    if (moved) {
        // Remembered at once, so that one change schedules one pass and the next tick does not
        // take it for a new change.
        lastSeenCloudRevision = revision;
        scheduleAutomaticCloudSync();
    }
    // Checks that read the settings are counted, whether or not the revision moved. If
    // kForcedPassEvery were 12, ticks 12, 24 and 36 would force a pass, except where a moved
    // revision has just scheduled one.
    ++m_tickCount;
    // About once a minute the cloud is looked at even without a realtime event.
    if (!moved && m_tickCount % kForcedPassEvery == 0)
        scheduleAutomaticCloudSync();
}

void CloudSync::ensureCloudRealtimeSubscription()
{
    if (!m_backend)
        return;
    const std::optional<QString> user = m_backend->cloudUserId();
    if (!user || !m_state.hasAutomaticCloudSync() || m_subscribedUser == user)
        return;
    removeCloudRealtimeSubscription();
    // The backend may call back after this object is gone, so the callback holds a QPointer and
    // not this. m_subscribedUser is set only once subscribing has returned, so after an error the
    // next call tries again.
    QPointer<CloudSync> self(this);
    try {
        m_backend->subscribeToCloudSyncChanges(*user, [self](bool deleted, QString rowId) {
            if (self)
                self->realtimeChange(deleted, rowId);
        });
        m_subscribedUser = user;
    } catch (const AppError &) {
        // the forced pass once a minute still catches up
    }
}

void CloudSync::removeCloudRealtimeSubscription()
{
    if (!m_subscribedUser)
        return;
    // Cleared before the backend is asked, so that an error there does not stand in the way of a
    // new subscription.
    m_subscribedUser.reset();
    if (m_backend) {
        try {
            m_backend->removeCloudSyncSubscription();
        } catch (const AppError &) {
        }
    }
}

void CloudSync::realtimeChange(bool deleted, const QString &rowId)
{
    // Deletes reach every subscriber; only the removal of the row this computer knows matters.
    if (deleted && m_knownRowId != rowId)
        return;
    scheduleAutomaticCloudSync();
}

// ---- the pass

bool CloudSync::stillCurrent(const PassContext &context) const
{
    // Callers test their QPointer first, because this reads members. An empty optional equals no
    // QString, so a pass begun with nobody signed in does not count as current at all.
    return m_backend && m_state.hasAutomaticCloudSync() && &m_state.database() == context.database
        && m_state.activeAccountId() == context.account && m_backend->cloudUserId() == context.user;
}

CloudSync::PassContext CloudSync::beginPass()
{
    // Callers get here with no co_await after their look at m_running, so two passes cannot begin
    // together. Each beginPass() needs its endPass(), or m_running would keep later passes from
    // starting.
    m_running = true;
    m_runningPass = std::make_shared<QPromise<void>>();
    m_runningPass->start();
    // Requests made before this point are served by the pass that begins now; those made later ask
    // for another one.
    m_queued = false;
    setStatus(kSyncing);
    return {
        &m_state.database(), m_state.activeAccountId(), m_backend->cloudUserId().value_or(QString()), m_runningPass};
}

void CloudSync::endPass()
{
    m_running = false;
    // The pass has usually finished this promise through its own handle already; a second finish()
    // has no effect.
    if (m_runningPass)
        m_runningPass->finish();
    Q_EMIT changed();
    // A queued request goes through the debounce again and not straight into a pass, so changes
    // still coming in are gathered first.
    if (m_queued && m_state.hasAutomaticCloudSync()) {
        m_queued = false;
        scheduleAutomaticCloudSync();
    }
}

QCoro::Task<> CloudSync::storeLastHash(AppDatabase &database, QString hash)
{
    auto storing = database.setSetting(kLastHashKey, hash);
    co_await std::move(storing);
}

QCoro::Task<> CloudSync::runAutomaticCloudSync()
{
    if (!m_state.hasAutomaticCloudSync() || !m_backend)
        co_return;
    if (m_running) {
        m_queued = true;
        co_return;
    }
    QPointer<CloudSync> self(this);
    const PassContext context = beginPass();
    std::optional<QString> outcome;
    std::optional<std::pair<QString, bool>> failure;
    try {
        auto passing = passSteps(context);
        outcome = co_await std::move(passing);
    } catch (const AppError &error) {
        failure = std::make_pair(error.message(), isOnTheWay(error));
    } catch (const std::exception &error) {
        failure = std::make_pair(QString::fromUtf8(error.what()), false);
    }
    // A failure is shown only while the pass still concerns what is open; one from an account that
    // was left meanwhile is dropped.
    if (self && failure && stillCurrent(context)) {
        bool told = true;
        try {
            auto failing = failed(failure->first, failure->second, context);
            co_await std::move(failing);
        } catch (const std::exception &) {
            // failed() can throw as well, for instance when the switched-off profile cannot be
            // remembered. The failure of the pass itself is then shown, not this second one.
            told = false;
        }
        if (!told && self)
            setCloudSyncFailure(failure->first, failure->second);
    }
    context.handle->finish(); // Account deletion waits for this even when the sync object went.
    if (!self)
        co_return;
    if (outcome && stillCurrent(context))
        setStatus(*outcome);
    endPass();
}

QCoro::Task<std::optional<QString>> CloudSync::passSteps(PassContext context)
{
    QPointer<CloudSync> self(this);
    AppDatabase &database = *context.database;
    // Asked after awaits before members are used again; self comes first because stillCurrent() is
    // a member call.
    const auto current = [&] { return self && stillCurrent(context); };

    auto reading = database.settings();
    QMap<QString, QString> settings = co_await std::move(reading);
    if (!current())
        co_return std::nullopt;
    std::optional<QString> r0 = valueOf(settings, kRevisionKey);

    // The hash of the last export stands while the revision it was taken at does: every change of
    // the data stamps a new revision.
    std::optional<SnapshotExport> exported;
    QString hash;
    // The revision has to exist: two missing revisions would compare equal without showing that
    // the data stayed the same.
    if (m_lastExport && m_lastExport->database == &database && r0 && m_lastExport->revision == r0) {
        hash = m_lastExport->hash;
    } else {
        // The hook is copied into the job and, when set, runs right after the export. A change it
        // makes to the revision is found by the second reading of the settings below.
        auto exporting = database.run([afterExport = m_afterExport](SqliteConnection &db) {
            SnapshotExport result = exportSnapshot(db, SnapshotContent::CloudSafe);
            if (afterExport)
                afterExport(db);
            return result;
        });
        exported = co_await std::move(exporting);
        if (!current())
            co_return std::nullopt;
        // The data may have changed between the first reading and the export, so the revision the
        // hash belongs to takes the place of the earlier one.
        r0 = exported->revision;
        hash = exported->hash;
        m_lastExport = LastExport{&database, r0, hash};
    }

    auto rereading = database.settings();
    settings = co_await std::move(rereading);
    if (!current())
        co_return std::nullopt;
    if (valueOf(settings, kRevisionKey) != r0) {
        m_queued = true; // changed during the export
        co_return std::nullopt;
    }
    const std::optional<QString> lastHash = valueOf(settings, kLastHashKey);

    auto loading = m_backend->loadCloudSnapshotMetadata();
    const std::optional<CloudSnapshotRow> row = co_await std::move(loading);
    if (!current())
        co_return std::nullopt;
    m_knownRowId = row ? std::optional<QString>(row->id) : std::nullopt;

    // Say the last agreed hash is A. Local B with cloud A publishes, local A with cloud B
    // restores, local B with cloud C is a conflict, and B on both sides only needs B stored as
    // agreed. With no agreed hash, equal sides count as synced; otherwise a computer with business
    // data gets a conflict and one without restores. Equality is tested first, so the later cases
    // can take it that the two sides differ.
    std::optional<QString> outcome;
    if (!row) {
        // With no row, no hash is expected in the cloud; the case of a local change below passes
        // the cloud's hash instead. If another computer publishes in between, the backend refuses
        // and publishIn() reports a conflict, so that computer's data is not replaced.
        auto publishing = publishIn(context, exported, r0, hash, std::nullopt);
        outcome = co_await std::move(publishing);
    } else if (row->contentHash == hash) {
        if (lastHash != hash) {
            auto storing = storeLastHash(database, hash);
            co_await std::move(storing);
        }
        outcome = kSynced;
    } else if (lastHash && row->contentHash == *lastHash) {
        // Only this computer changed.
        auto publishing = publishIn(context, exported, r0, hash, row->contentHash);
        outcome = co_await std::move(publishing);
    } else if (lastHash && hash == *lastHash) {
        // Only the cloud changed.
        auto restoring = restoreFromCloud(context, *row, r0);
        const bool restored = co_await std::move(restoring);
        outcome = restored ? std::optional<QString>(kSynced) : std::nullopt;
    } else if (!lastHash) {
        // This computer never agreed with the cloud: its data is never overwritten.
        auto asking = database.hasBusinessData();
        const bool hasData = co_await std::move(asking);
        if (!current())
            co_return std::nullopt;
        if (hasData) {
            outcome = kConflict;
        } else {
            auto restoring = restoreFromCloud(context, *row, r0);
            const bool restored = co_await std::move(restoring);
            outcome = restored ? std::optional<QString>(kSynced) : std::nullopt;
        }
    } else {
        outcome = kConflict; // both changed
    }
    if (!outcome || !current())
        co_return std::nullopt;

    auto closing = database.settings();
    settings = co_await std::move(closing);
    if (!current())
        co_return std::nullopt;
    // Taking over the revision as the pass left it keeps the next check from reporting the pass's
    // own work as a new change.
    lastSeenCloudRevision = valueOf(settings, kRevisionKey);
    if (lastSeenCloudRevision != r0)
        m_queued = true; // a restore always leads to one more pass, which finds the hashes equal
    co_return outcome;
}

QCoro::Task<std::optional<QString>> CloudSync::publishIn(PassContext context, std::optional<SnapshotExport> &exported,
    std::optional<QString> revision, QString hash, std::optional<QString> expected)
{
    // The exported parameter refers to a variable of passSteps(), which stays alive because
    // passSteps() awaits this task.
    QPointer<CloudSync> self(this);
    const auto current = [&] { return self && stillCurrent(context); };
    AppDatabase &database = *context.database;
    // Publishing needs the document itself, which a reused hash does not carry.
    if (!exported) {
        auto exporting
            = database.run([](SqliteConnection &db) { return exportSnapshot(db, SnapshotContent::CloudSafe); });
        exported = co_await std::move(exporting);
        if (!current())
            co_return std::nullopt;
        // The data changed after its hash was compared, so the decision to publish no longer
        // holds. Another pass compares anew.
        if (exported->revision != revision || exported->hash != hash) {
            m_queued = true;
            co_return std::nullopt;
        }
    }
    auto publishing = m_backend->publishAutomaticCloudSnapshot(exported->gzip, hash, expected);
    const bool published = co_await std::move(publishing);
    if (!current())
        co_return std::nullopt;
    if (!published)
        co_return kConflict;
    // Stored only after the cloud has taken the snapshot. If this write fails, a later pass over
    // unchanged data finds both hashes equal and stores the hash then.
    auto storing = storeLastHash(database, hash);
    co_await std::move(storing);
    co_return kSynced;
}

QCoro::Task<bool> CloudSync::restoreFromCloud(const PassContext &context, CloudSnapshotRow row,
    std::optional<QString> expectedRevision, LocalSnapshotCopy::Kind copyKind)
{
    QPointer<CloudSync> self(this);
    // The parameter is a reference, so a copy is kept in this coroutine's frame for use after the
    // awaits.
    const PassContext kept = context;
    auto downloading = m_backend->downloadCloudSnapshot(row);
    const QByteArray gzip = co_await std::move(downloading);
    if (!self || !stillCurrent(kept))
        co_return false;
    auto copies = std::make_shared<LocalSnapshotCopies>(copiesFolder());
    SnapshotRestore how;
    // The revision the decision was based on goes along, so that an edit made during the download
    // can be answered with LocalDataChanged instead of being overwritten.
    how.expectedRevision = expectedRevision;
    how.lastHash = row.contentHash;
    how.copies = copies.get();
    how.copyKind = copyKind;
    how.now = QDateTime::currentDateTime();
    auto restoring = kept.database->run([gzip, how, copies](SqliteConnection &db) {
        (void)copies; // keeps the folder alive for the job
        return restoreSnapshot(db, gzip, how);
    });
    const SnapshotRestoreOutcome outcome = co_await std::move(restoring);
    if (!self)
        co_return false;
    // Not an error: the local data moved on, and the queued pass decides again from its new state.
    if (outcome == SnapshotRestoreOutcome::LocalDataChanged) {
        m_queued = true;
        co_return false;
    }
    // The cached hash describes data that has just been replaced.
    m_lastExport.reset();
    // Slots connected to these signals run at once and may close the account or destroy this
    // object, which is why self and the context are tested again afterwards.
    Q_EMIT localCopiesChanged();
    Q_EMIT dataReplaced();
    if (!self || !stillCurrent(kept))
        co_return false; // another account is open now: it is not reloaded for this one
    // The restored data replaced what the screens show, whatever else changed meanwhile; the
    // user stays on the tab and with the search they were at.
    auto initializing = m_state.initialize(true);
    co_await std::move(initializing);
    co_return self &&stillCurrent(kept);
}

QCoro::Task<> CloudSync::failed(QString failure, bool networkTrouble, PassContext context)
{
    QPointer<CloudSync> self(this);
    // The outer optional is empty when the profile could not be had, the inner one when the user
    // has no profile row. Only a real row can show that sync was switched off.
    std::optional<std::optional<QVariantMap>> profile;
    try {
        auto loading = resultWithin(m_backend->loadProfile(), kProfileCheckTimeout);
        profile = co_await std::move(loading);
    } catch (const AppError &) {
    }
    if (!self || !stillCurrent(context))
        co_return;
    // Sync switched off on another computer: the pass fails because of that, which is no error.
    if (profile && *profile) {
        const QVariant autoSync = (**profile).value(QStringLiteral("auto_sync_enabled"));
        // Only a real boolean false counts as switched off; with a missing or null value the
        // failure is reported as usual.
        if (autoSync.typeId() == QMetaType::Bool && !autoSync.toBool()) {
            const QVariantMap switchedOff = **profile;
            m_state.setCommercialProfile(switchedOff);
            // Kept as the cached profile too, or the next start would switch sync on again.
            auto remembering = m_backend->rememberProfile(switchedOff);
            co_await std::move(remembering);
            co_return;
        }
    }
    setCloudSyncFailure(failure, networkTrouble);
}

void CloudSync::setCloudSyncFailure(const QString &failure, bool networkTrouble)
{
    // Either sign is enough for offline: the type of the error, judged by the caller, or the
    // wording of its message.
    const bool offline = networkTrouble || isNetworkTrouble(failure);
    m_status = offline ? QStringLiteral("offline") : QStringLiteral("error");
    m_lastFailure = failure;
    Q_EMIT changed();
}

// ---- the cloud sync screen

QCoro::Task<> CloudSync::setAutomaticCloudSyncEnabled(bool enabled)
{
    if (!m_state.hasAccountProfile() || !m_backend)
        co_return;
    QPointer<CloudSync> self(this);
    // The cloud is switched first. If that throws, the error reaches the caller and this
    // computer's own switch stays as it was.
    auto switching = m_backend->setAutomaticCloudSyncEnabled(enabled);
    co_await std::move(switching);
    if (!self)
        co_return;
    m_state.setAutomaticSyncFlag(enabled);
    if (m_state.hasAutomaticCloudSync()) {
        if (!m_checkTimer.isActive())
            m_checkTimer.start();
        // Switched off at the profile's application, the subscription would otherwise wait for the
        // next profile while only the once-a-minute pass looked at the cloud.
        ensureCloudRealtimeSubscription();
        runAutomaticCloudSync();
    } else {
        m_checkTimer.stop();
        m_debounceTimer.stop();
        setStatus(QStringLiteral("paused"));
    }
    Q_EMIT changed();
    // The cached profile says the same from now on (it is applied first at every start).
    try {
        // An error here is dropped, because the switch has already taken effect in the cloud and
        // in the state.
        auto remembering = m_backend->rememberAutomaticSyncSwitch(enabled);
        co_await std::move(remembering);
    } catch (const AppError &) {
    }
}

QCoro::Task<std::optional<CloudSnapshotRow>> CloudSync::loadCloudSnapshotMetadata()
{
    if (!m_backend)
        co_return std::nullopt;
    auto loading = m_backend->loadCloudSnapshotMetadata();
    std::optional<CloudSnapshotRow> row = co_await std::move(loading);
    co_return row;
}

QCoro::Task<> CloudSync::deleteCloudSnapshot()
{
    if (!m_backend)
        throw StateError(QStringLiteral("سجّل الدخول لإدارة النسخة السحابية."));
    // The row id is forgotten after the deletion, so realtimeChange() ignores a delete event for
    // that row arriving later. Otherwise the event would schedule a pass that finds no row and
    // publishes a snapshot again.
    QPointer<CloudSync> self(this);
    auto deleting = m_backend->deleteCloudSnapshot();
    co_await std::move(deleting);
    if (self)
        m_knownRowId.reset();
}

QCoro::Task<CloudSync::PassContext> CloudSync::beginChoice()
{
    if (!m_backend || !m_state.hasAutomaticCloudSync())
        throw StateError(QStringLiteral("شغّل المزامنة التلقائية أولًا."));
    QPointer<CloudSync> self(this);
    // A pass that runs ends first: a choice never overlaps one.
    while (self && m_running) {
        // The wait can time out, and another pass can begin before this coroutine resumes, so
        // m_running is looked at again after each wait.
        auto waiting = waitForRunningPass(std::chrono::seconds(60));
        co_await std::move(waiting);
    }
    if (!self)
        throw StateError(QStringLiteral("أُغلقت الحسابات قبل انتهاء العملية."));
    if (!m_state.hasAutomaticCloudSync())
        throw StateError(QStringLiteral("شغّل المزامنة التلقائية أولًا."));
    // Taken before beginPass() sets the status to syncing, so that runChoice() can put it back
    // when the choice comes to nothing.
    m_statusBeforeChoice = m_status;
    co_return beginPass();
}

QCoro::Task<> CloudSync::runChoice(QCoro::Task<std::optional<QString>> (CloudSync::*steps)(PassContext))
{
    QPointer<CloudSync> self(this);
    auto beginning = beginChoice(); // throws when the sync object went meanwhile
    const PassContext context = co_await std::move(beginning);
    std::exception_ptr failure;
    std::optional<QString> outcome;
    try {
        auto choosing = (this->*steps)(context);
        outcome = co_await std::move(choosing);
    } catch (...) {
        // Held until endPass() has run. Thrown from here, it would leave m_running set and no
        // later pass could start.
        failure = std::current_exception();
    }
    context.handle->finish();
    if (!self)
        co_return;
    // A conflict is set as the status as well, before it is thrown as an error below. The earlier
    // status returns only if the status is still syncing, so one set meanwhile is kept.
    if (outcome && stillCurrent(context))
        setStatus(*outcome);
    else if (m_status == kSyncing)
        setStatus(m_statusBeforeChoice); // the conflict is still there
    endPass();
    if (failure)
        std::rethrow_exception(failure);
    if (!outcome)
        throw StateError(QStringLiteral("تغيّر الحساب أو البيانات في أثناء العملية؛ أعد المحاولة."));
    if (*outcome == kConflict)
        throw StateError(QStringLiteral("نشر جهاز آخر نسخة أحدث في أثناء ذلك؛ راجعها ثم أعد الاختيار."));
}

QCoro::Task<> CloudSync::keepThisComputersData()
{
    // Both choices hand over their steps as a member pointer and share how runChoice() begins,
    // ends and reports.
    return runChoice(&CloudSync::keepLocalSteps);
}

QCoro::Task<> CloudSync::takeCloudData()
{
    return runChoice(&CloudSync::takeCloudSteps);
}

QCoro::Task<std::optional<QString>> CloudSync::keepLocalSteps(PassContext context)
{
    QPointer<CloudSync> self(this);
    const auto current = [&] { return self && stillCurrent(context); };
    AppDatabase &database = *context.database;

    // Exported anew because m_lastExport keeps only the hash and the revision, not the document
    // that is to be published.
    auto exporting = database.run([](SqliteConnection &db) { return exportSnapshot(db, SnapshotContent::CloudSafe); });
    const SnapshotExport exported = co_await std::move(exporting);
    if (!current())
        co_return std::nullopt;
    auto loading = m_backend->loadCloudSnapshotMetadata();
    const std::optional<CloudSnapshotRow> row = co_await std::move(loading);
    if (!current())
        co_return std::nullopt;
    if (row) {
        // The cloud's data is kept here before it is replaced.
        auto downloading = m_backend->downloadCloudSnapshot(*row);
        // If the download or the saving below throws, the publishing further down is not reached,
        // so the cloud's data is not replaced without a copy.
        const QByteArray cloud = co_await std::move(downloading);
        if (!current())
            co_return std::nullopt;
        // Folder and time are worked out in the capture, before the job goes to the worker thread,
        // so the job itself touches no member.
        auto keeping = onWorkerThread([cloud, folder = copiesFolder(), now = QDateTime::currentDateTime()] {
            const SnapshotCounts counts = countDocumentRows(snapshotDocument(cloud));
            LocalSnapshotCopies(folder).save(cloud, LocalSnapshotCopy::Kind::CloudCopy, counts, now);
        });
        co_await std::move(keeping);
        if (!self)
            co_return std::nullopt;
        Q_EMIT localCopiesChanged();
        if (!current())
            co_return std::nullopt;
    }
    // This is the hash of the row whose content was just saved. If another computer has published
    // since, the backend refuses and the user has to choose again.
    const std::optional<QString> expected = row ? std::optional<QString>(row->contentHash) : std::nullopt;
    auto publishing = m_backend->publishAutomaticCloudSnapshot(exported.gzip, exported.hash, expected);
    const bool published = co_await std::move(publishing);
    if (!current())
        co_return std::nullopt;
    if (!published)
        co_return kConflict;
    m_lastExport = LastExport{&database, exported.revision, exported.hash};
    auto storing = storeLastHash(database, exported.hash);
    co_await std::move(storing);
    if (!current())
        co_return std::nullopt;
    co_return kSynced;
}

QCoro::Task<std::optional<QString>> CloudSync::takeCloudSteps(PassContext context)
{
    QPointer<CloudSync> self(this);
    const auto current = [&] { return self && stillCurrent(context); };
    auto loading = m_backend->loadCloudSnapshotMetadata();
    const std::optional<CloudSnapshotRow> row = co_await std::move(loading);
    if (!current())
        co_return std::nullopt;
    if (!row)
        throw StateError(QStringLiteral("لا توجد نسخة في السحابة الآن."));
    // Edits made up to this reading are part of what the choice replaces. A later one moves the
    // revision, restoreFromCloud() returns false and runChoice() asks the user to try again.
    auto reading = context.database->settings();
    const QMap<QString, QString> settings = co_await std::move(reading);
    if (!current())
        co_return std::nullopt;
    auto restoring
        = restoreFromCloud(context, *row, valueOf(settings, kRevisionKey), LocalSnapshotCopy::Kind::BeforeChoice);
    const bool restored = co_await std::move(restoring);
    co_return restored ? std::optional<QString>(kSynced) : std::nullopt;
}

QCoro::Task<QList<LocalSnapshotCopy>> CloudSync::localCopies()
{
    auto listing = onWorkerThread([folder = copiesFolder()] { return LocalSnapshotCopies(folder).list(); });
    QList<LocalSnapshotCopy> copies = co_await std::move(listing);
    co_return copies;
}

QCoro::Task<> CloudSync::restoreLocalCopy(LocalSnapshotCopy copy)
{
    QPointer<CloudSync> self(this);
    AppDatabase &database = m_state.database();
    const QString folder = copiesFolder();
    // The copy's own folder has to be exactly this account's folder, so a file from another
    // account's folder, or from a subfolder of this one, is refused.
    if (QFileInfo(copy.path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        throw StateError(QStringLiteral("هذه النسخة ليست من نسخ هذا الحساب."));
    auto restoring = database.run([copy, folder, now = QDateTime::currentDateTime()](SqliteConnection &db) {
        QFile file(copy.path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("تعذر فتح النسخة: %1").arg(QDir::toNativeSeparators(copy.path)));
        const QByteArray gzip = file.readAll();
        const LocalSnapshotCopies copies(folder);
        // expectedRevision and lastHash keep their defaults, unlike in restoreFromCloud(): a local
        // copy is not tied to a revision read beforehand and brings no hash agreed with the cloud.
        SnapshotRestore how;
        how.copies = &copies;
        how.now = now;
        restoreSnapshot(db, gzip, how);
    });
    co_await std::move(restoring);
    if (!self)
        co_return;
    // As after a restore from the cloud, the cached hash goes first, then the signals are sent and
    // the state is loaded again.
    m_lastExport.reset();
    Q_EMIT localCopiesChanged();
    Q_EMIT dataReplaced();
    auto initializing = m_state.initialize(true);
    co_await std::move(initializing);
}

} // namespace varnelo
