#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace varnelo {

// The user's row of the cloud's sync state: which snapshot file is current and the hash of its
// content.
struct CloudSnapshotRow {
    QString id; // the row's own key (a realtime delete names only this)
    QString contentHash;
    QString objectPath;
    QString updatedAt; // as the backend wrote it (ISO 8601 with a zone)
};

// What automatic sync needs of the cloud account. The cloud service implements it; tests give
// their own.
class CloudSnapshotBackend {
public:
    virtual ~CloudSnapshotBackend() = default;

    // The signed-in user's id; none when nobody is signed in.
    virtual std::optional<QString> cloudUserId() const = 0;
    // The signed-in user's profile row, or none.
    virtual QCoro::Task<std::optional<QVariantMap>> loadProfile() = 0;
    // The user's sync state row, or none (no row, or nobody signed in).
    virtual QCoro::Task<std::optional<CloudSnapshotRow>> loadCloudSnapshotMetadata() = 0;
    // The snapshot file `row` names, as stored (gzip). A path outside the user's sync folder is
    // refused before anything is fetched.
    virtual QCoro::Task<QByteArray> downloadCloudSnapshot(CloudSnapshotRow row) = 0;
    // Uploads `gzip` as a new file and publishes it when the cloud's hash is still
    // `expectedHash` (none: when there is no snapshot yet). True when published; a refused or
    // failed publish removes the uploaded file.
    virtual QCoro::Task<bool> publishAutomaticCloudSnapshot(
        QByteArray gzip, QString newHash, std::optional<QString> expectedHash)
        = 0;
    virtual QCoro::Task<> deleteCloudSnapshot() = 0;
    virtual QCoro::Task<> setAutomaticCloudSyncEnabled(bool enabled) = 0;
    // Calls `onChange` for each change of the user's sync row with the row's id. Deletes cannot be
    // filtered by user: `deleted` ones name only the id of the deleted row, which may be anyone's.
    // Replaces an earlier subscription.
    virtual void subscribeToCloudSyncChanges(QString userId, std::function<void(bool deleted, QString rowId)> onChange)
        = 0;
    virtual void removeCloudSyncSubscription() = 0;
    // Keeps `profile` as the profile cached on this computer (applied first at the next start).
    virtual QCoro::Task<> rememberProfile(QVariantMap profile)
    {
        (void)profile;
        co_return;
    }
    // The cached profile of the signed-in user takes the account's new automatic sync switch.
    virtual QCoro::Task<> rememberAutomaticSyncSwitch(bool enabled)
    {
        (void)enabled;
        co_return;
    }
};

} // namespace varnelo
