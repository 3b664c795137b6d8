#pragma once

#include "app_state/cloud_snapshot_backend.h"
#include "models/app_error.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace varnelo::test {

// A cloud account in memory for the sync engine and the cloud sync screen: it records each call
// by name (with the switch's value), answers with the row and snapshot it holds, publishes as the
// backend does (only over the expected hash) and throws for the calls named in `failing`.
class FakeCloudSnapshotBackend final : public CloudSnapshotBackend {
public:
    enum class FailureKind { Network, Refusal };

    QStringList calls;
    std::optional<CloudSnapshotRow> row;
    QByteArray snapshot; // what downloadCloudSnapshot gives: the last published gzip
    QVariantMap profile{{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("auto_sync_enabled"), true}};
    QSet<QString> failing; // names of the calls that throw
    FailureKind failure = FailureKind::Network;
    QString failureText = QStringLiteral("تعذر الوصول إلى الخادم.");
    int published = 0;

    // While held, reading the row waits until release(): the screen's progress and a running pass
    // can be seen.
    void holdMetadata()
    {
        m_gate = std::make_shared<QPromise<void>>();
        m_gate->start();
    }
    void release()
    {
        if (m_gate)
            m_gate->finish();
        m_gate.reset();
    }

    // The calls of one name, in order.
    int count(const QString &name) const { return int(calls.count(name)); }

    std::optional<QString> cloudUserId() const override { return QStringLiteral("u1"); }

    QCoro::Task<std::optional<QVariantMap>> loadProfile() override
    {
        record(QStringLiteral("loadProfile"));
        std::optional<QVariantMap> answer = profile;
        co_return answer;
    }

    QCoro::Task<std::optional<CloudSnapshotRow>> loadCloudSnapshotMetadata() override
    {
        if (m_gate) {
            QFuture<void> opened = m_gate->future();
            co_await opened;
        }
        record(QStringLiteral("loadCloudSnapshotMetadata"));
        std::optional<CloudSnapshotRow> answer = row;
        co_return answer;
    }

    QCoro::Task<QByteArray> downloadCloudSnapshot(CloudSnapshotRow) override
    {
        record(QStringLiteral("downloadCloudSnapshot"));
        QByteArray answer = snapshot;
        co_return answer;
    }

    QCoro::Task<bool> publishAutomaticCloudSnapshot(
        QByteArray gzip, QString newHash, std::optional<QString> expectedHash) override
    {
        record(QStringLiteral("publishAutomaticCloudSnapshot"));
        const std::optional<QString> current = row ? std::optional<QString>(row->contentHash) : std::nullopt;
        if (current != expectedHash)
            co_return false;
        ++published;
        row = CloudSnapshotRow{QStringLiteral("row-u1"), newHash,
            QStringLiteral("u1/snapshot-%1.json.gz").arg(published),
            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)};
        snapshot = gzip;
        co_return true;
    }

    QCoro::Task<> deleteCloudSnapshot() override
    {
        record(QStringLiteral("deleteCloudSnapshot"));
        row.reset();
        snapshot.clear();
        co_return;
    }

    QCoro::Task<> setAutomaticCloudSyncEnabled(bool enabled) override
    {
        record(QStringLiteral("setAutomaticCloudSyncEnabled(%1)").arg(enabled ? "true" : "false"),
            QStringLiteral("setAutomaticCloudSyncEnabled"));
        profile.insert(QStringLiteral("auto_sync_enabled"), enabled);
        co_return;
    }

    void subscribeToCloudSyncChanges(QString, std::function<void(bool, QString)> onChange) override
    {
        calls.append(QStringLiteral("subscribe"));
        m_onChange = std::move(onChange);
    }
    void removeCloudSyncSubscription() override
    {
        calls.append(QStringLiteral("unsubscribe"));
        m_onChange = nullptr;
    }

private:
    // Notes the call, then throws when its name is among the failing ones.
    void record(const QString &call, const QString &name = {})
    {
        calls.append(call);
        if (!failing.contains(name.isEmpty() ? call : name))
            return;
        if (failure == FailureKind::Network)
            throw NetworkError(failureText);
        throw BackendRefusal(failureText, 500, QStringLiteral("fake"));
    }

    std::shared_ptr<QPromise<void>> m_gate;
    std::function<void(bool, QString)> m_onChange;
};

} // namespace varnelo::test
