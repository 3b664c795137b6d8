// The cloud snapshot half of the cloud service: the user's sync row, the snapshot files in the
// bucket, publishing by compare-and-set on the content hash, and the row's realtime changes.
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "saas/backend_client.h"
#include "saas/backend_storage.h"
#include "saas/json_fields.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace varnelo {

namespace {

const QString kBucket = QString::fromLatin1(VarneloSaasService::kSnapshotBucket);
const QString kInvalidPath = QStringLiteral("مسار المزامنة السحابية غير صالح.");
const QString kInvalidSnapshot = QStringLiteral("بيانات النسخة السحابية غير صالحة.");
const QString kSignInToManage = QStringLiteral("سجّل الدخول لإدارة النسخة السحابية.");
const QString kSwitchNotUpdated = QStringLiteral("تعذر تحديث إعداد المزامنة.");
const QString kStateTable = QStringLiteral("cloud_sync_state");

QString syncFolder(const QString &userId)
{
    return userId + QStringLiteral("/sync");
}

// A snapshot file of the user: directly in their sync folder, one plain name.
bool isSnapshotPathOf(const QString &path, const QString &userId)
{
    // The name may not start with a dot and may hold no slash, so a path into a deeper folder
    // fails.
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z0-9_-][A-Za-z0-9._-]*$)"));
    // The closing slash matters: for user "u1" the prefix is "u1/sync/", so "u1/sync/a.json.gz"
    // passes while "u1/sync2/a.json.gz" does not.
    const QString prefix = syncFolder(userId) + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return false;
    const QString file = path.mid(prefix.size());
    return name.match(file).hasMatch() && !file.contains(QLatin1String(".."));
}

bool isContentHash(const QString &text)
{
    // Uppercase digits are refused too.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

} // namespace

std::optional<QString> VarneloSaasService::cloudUserId() const
{
    const std::optional<AuthUser> user = currentUser();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// An empty result means that nobody is signed in or that the user has no row yet; a row with a
// malformed hash throws instead, so the two cases cannot be confused.
QCoro::Task<std::optional<CloudSnapshotRow>> VarneloSaasService::loadCloudSnapshotMetadata()
{
    const std::optional<AuthUser> user = currentUser();
    if (!user)
        co_return std::nullopt;
    RestQuery query(kStateTable);
    query.select(QStringLiteral("id,content_hash,object_path,updated_at"))
        .eq(QStringLiteral("user_id"), user->id)
        .limit(1);
    QCoro::Task<std::optional<QJsonObject>> loading = client().rest().selectMaybeSingle(query);
    const std::optional<QJsonObject> found = co_await std::move(loading);
    if (!found)
        co_return std::nullopt;
    // The row comes from outside: each field is checked before a pass relies on it.
    const JsonFields fields(*found, QStringLiteral("cloud_sync_state"));
    CloudSnapshotRow row;
    row.id = fields.string(QStringLiteral("id"));
    row.contentHash = fields.string(QStringLiteral("content_hash"));
    // The path is taken over unchecked here; downloadCloudSnapshot and deleteCloudSnapshot test it
    // with isSnapshotPathOf before they hand it to the storage.
    row.objectPath = fields.string(QStringLiteral("object_path"));
    row.updatedAt = fields.optionalString(QStringLiteral("updated_at")).value_or(QString());
    if (!isContentHash(row.contentHash))
        throw FormatError(kInvalidSnapshot + QStringLiteral(" (cloud_sync_state.content_hash)"));
    co_return row;
}

QCoro::Task<QByteArray> VarneloSaasService::downloadCloudSnapshot(CloudSnapshotRow row)
{
    const std::optional<AuthUser> user = currentUser();
    if (!user)
        throw StateError(kSignInToManage);
    // The path comes from the server's row, so it must lie in the signed-in user's own folder
    // before anything is fetched.
    if (!isSnapshotPathOf(row.objectPath, user->id))
        throw FormatError(kInvalidPath);
    QCoro::Task<QByteArray> downloading
        = client().storage().download(kBucket, row.objectPath, VarneloSaasService::kMaxSnapshotFileBytes);
    QByteArray bytes = co_await std::move(downloading);
    // Every gzip stream starts with these two bytes. This refuses a reply of another kind early,
    // but does not show that the rest unpacks.
    if (!bytes.startsWith("\x1f\x8b"))
        throw FormatError(kInvalidSnapshot);
    co_return bytes;
}

// The file is uploaded first and the row is pointed at it afterwards, so the row never names a
// file that is still on its way. True means the server confirmed the publishing; false means it
// did not, or that nobody is signed in or the service went away before the outcome was handled.
QCoro::Task<bool> VarneloSaasService::publishAutomaticCloudSnapshot(
    QByteArray gzip, QString newHash, std::optional<QString> expectedHash)
{
    const std::optional<AuthUser> user = currentUser();
    if (!user)
        co_return false;
    const QString userId = user->id;
    QPointer<VarneloSaasService> self(this);
    // Each upload gets a fresh name, so the file the row names now is not overwritten and stays
    // readable until the new one is published.
    const QString path = syncFolder(userId) + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".json.gz");
    QCoro::Task<QString> uploading = client().storage().upload(kBucket, path, gzip, QStringLiteral("application/gzip"));
    co_await std::move(uploading);
    if (!self)
        co_return false;

    QJsonObject arguments{{QStringLiteral("p_new_hash"), newHash}, {QStringLiteral("p_object_path"), path}};
    // The hash the caller believes to be current. Without one, null is sent explicitly rather than
    // leaving the argument out.
    arguments.insert(QStringLiteral("p_expected_hash"), expectedHash ? QJsonValue(*expectedHash) : QJsonValue());
    QJsonValue result;
    // C++ does not allow co_await inside a catch block, so the exception is kept here and the
    // clean-up below can wait for the removal before throwing it on.
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonValue> publishing
            = client().rest().rpc(QStringLiteral("publish_cloud_sync_snapshot"), arguments);
        result = co_await std::move(publishing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // Only an object with "published" set to true counts; a missing key or a value of another type
    // reads as false.
    const bool published
        = !failure && result.isObject() && result.toObject().value(QStringLiteral("published")).toBool();
    if (!published) {
        // Nothing names the uploaded file: it goes again.
        try {
            // An AppError from this removal is dropped, so that the caller sees the outcome of the
            // publishing and not that of the clean-up.
            QCoro::Task<QStringList> removing = client().storage().remove(kBucket, {path});
            co_await std::move(removing);
        } catch (const AppError &) {
        }
        // An exception tells the caller that the call itself failed, false that the server
        // answered without publishing.
        if (failure)
            std::rethrow_exception(failure);
        co_return false;
    }
    if (!self)
        co_return true;
    // The snapshot is published by now, so an AppError while old files are removed must not turn
    // the result into a failure.
    try {
        QCoro::Task<> pruning = pruneSnapshotFiles(userId, path);
        co_await std::move(pruning);
    } catch (const AppError &) {
        // the next publish prunes again
    }
    co_return true;
}

// Reads the folder page by page until a page comes back short: 250 entries take pages of 100, 100
// and 50, and exactly 200 take a third, empty page.
QCoro::Task<QList<StorageEntry>> VarneloSaasService::listSnapshotFiles(QString userId)
{
    constexpr int kPage = 100;
    QList<StorageEntry> files;
    for (int offset = 0;; offset += kPage) {
        QCoro::Task<QList<StorageEntry>> listing = client().storage().list(kBucket, syncFolder(userId), kPage, offset);
        const QList<StorageEntry> entries = co_await std::move(listing);
        for (const StorageEntry &entry : entries) {
            if (!entry.isFolder())
                files.append(entry);
        }
        // The test counts the entries of the page, not the files kept from it: folders fill a page
        // too, and leaving them out of the count would end the loop early.
        if (entries.size() < kPage)
            break;
    }
    co_return files;
}

QCoro::Task<> VarneloSaasService::pruneSnapshotFiles(QString userId, QString kept)
{
    // The row is read again because another computer may have published since; its file is then
    // the one to keep, and the path passed in serves only when there is no row.
    QCoro::Task<std::optional<CloudSnapshotRow>> reading = loadCloudSnapshotMetadata();
    const std::optional<CloudSnapshotRow> row = co_await std::move(reading);
    if (row)
        kept = row->objectPath;
    QCoro::Task<QList<StorageEntry>> listing = listSnapshotFiles(userId);
    const QList<StorageEntry> files = co_await std::move(listing);
    const QString folder = syncFolder(userId) + QLatin1Char('/');
    // Stays empty when the kept file is not in the listing or has no creation time. Then no file
    // counts as older, and nothing is removed.
    std::optional<QDateTime> keptCreated;
    for (const StorageEntry &file : files) {
        if (folder + file.name == kept)
            keptCreated = file.createdAt;
    }
    // Only files older than the kept one go: a newer one is another computer's upload on its way
    // to being published, which its publish would no longer find.
    QStringList stale;
    for (const StorageEntry &file : files) {
        const QString path = folder + file.name;
        // With the kept file created at 10:00, one from 09:00 goes, while one from 10:05, one from
        // exactly 10:00 or one without a time stays.
        const bool older = keptCreated && file.createdAt && *file.createdAt < *keptCreated;
        if (path != kept && older)
            stale.append(path);
    }
    if (stale.isEmpty())
        co_return;
    QCoro::Task<QStringList> removing = client().storage().remove(kBucket, stale);
    co_await std::move(removing);
}

// The files go before the row is cleared. If a removal throws, the row is still there and the
// whole call can be repeated.
QCoro::Task<> VarneloSaasService::deleteCloudSnapshot()
{
    const std::optional<AuthUser> user = currentUser();
    if (!user)
        throw StateError(kSignInToManage);
    const QString userId = user->id;
    QCoro::Task<std::optional<CloudSnapshotRow>> reading = loadCloudSnapshotMetadata();
    const std::optional<CloudSnapshotRow> row = co_await std::move(reading);
    QCoro::Task<QList<StorageEntry>> listing = listSnapshotFiles(userId);
    const QList<StorageEntry> listed = co_await std::move(listing);
    QStringList files;
    for (const StorageEntry &file : listed)
        files.append(syncFolder(userId) + QLatin1Char('/') + file.name);
    // The row's file is added when the listing did not show it, but only if it lies in the user's
    // own folder, so a row naming another path cannot have that file deleted.
    if (row && isSnapshotPathOf(row->objectPath, userId) && !files.contains(row->objectPath))
        files.append(row->objectPath);
    if (!files.isEmpty()) {
        QCoro::Task<QStringList> removing = client().storage().remove(kBucket, files);
        co_await std::move(removing);
    }
    // Runs even when there was no file to remove, so a row left without its file is cleared as
    // well.
    QCoro::Task<QJsonValue> clearing = client().rest().rpc(QStringLiteral("clear_cloud_sync_snapshot"), {});
    co_await std::move(clearing);
}

QCoro::Task<> VarneloSaasService::setAutomaticCloudSyncEnabled(bool enabled)
{
    QCoro::Task<QJsonValue> switching = client().rest().rpc(
        QStringLiteral("set_automatic_cloud_sync_enabled"), QJsonObject{{QStringLiteral("p_enabled"), enabled}});
    const QJsonValue result = co_await std::move(switching);
    // Any answer without a true "updated" is an error; returning normally means that the server
    // confirmed the switch.
    if (!result.isObject() || !result.toObject().value(QStringLiteral("updated")).toBool())
        throw StateError(kSwitchNotUpdated);
}

void VarneloSaasService::subscribeToCloudSyncChanges(QString userId, std::function<void(bool, QString)> onChange)
{
    // Ends the former subscription first, since its channel and connection share the same two
    // members.
    removeCloudSyncSubscription();
    BackendRealtime &realtime = client().realtime();
    m_syncChannel = QStringLiteral("cloud-sync-") + userId;
    RealtimeBinding own;
    own.table = kStateTable;
    // For user "u1" this reads "user_id=eq.u1", so changes of other users' rows do not come
    // through this binding.
    own.filter = QStringLiteral("user_id=eq.") + userId;
    // A delete carries no user to filter by: it comes unfiltered, with the row's id alone.
    RealtimeBinding deletes;
    deletes.event = QStringLiteral("DELETE");
    deletes.table = kStateTable;
    m_syncChanges = connect(&realtime, &BackendRealtime::changeReceived, this,
        [channel = m_syncChannel, onChange = std::move(onChange)](const QString &name, const RealtimeChange &change) {
            if (name != channel || change.table != QLatin1String("cloud_sync_state"))
                return;
            const bool deleted = change.type == QLatin1String("DELETE");
            // A deleted row has no new record, so its id is taken from the old one. As deletes
            // arrive unfiltered, nothing here tells whose row it was: the callback has to compare
            // the id with the row it knows.
            const QJsonObject &row = deleted ? change.oldRecord : change.record;
            onChange(deleted, row.value(QStringLiteral("id")).toString());
        });
    realtime.subscribe(m_syncChannel, {own, deletes});
}

QCoro::Task<> VarneloSaasService::rememberProfile(QVariantMap profile)
{
    QCoro::Task<> caching = cacheProfile(std::move(profile));
    co_await std::move(caching);
}

// Changes one key of the cached profile by reading the whole map and writing it back, keeping the
// other fields.
QCoro::Task<> VarneloSaasService::rememberAutomaticSyncSwitch(bool enabled)
{
    const std::optional<QString> user = cloudUserId();
    if (!user)
        co_return;
    QPointer<VarneloSaasService> self(this);
    QCoro::Task<std::optional<QVariantMap>> reading = readCachedProfile(*user);
    std::optional<QVariantMap> cached = co_await std::move(reading);
    // Without a cached profile nothing is written: an entry holding the switch alone would pass
    // for a whole profile.
    if (!self || !cached)
        co_return;
    cached->insert(QStringLiteral("auto_sync_enabled"), enabled);
    QCoro::Task<> caching = cacheProfile(*cached);
    co_await std::move(caching);
}

void VarneloSaasService::removeCloudSyncSubscription()
{
    leaveChannel(m_syncChannel, m_syncChanges);
}

} // namespace varnelo
