#pragma once

#include "app_state/cloud_snapshot_backend.h"
#include "data/cloud_snapshot.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace varnelo {

class AppError;

// What the cloud sync screen says, apart from its widgets.

// The line under the automatic sync switch for a status of CloudSync ("synced", "pending",
// "syncing", "offline", "error", "conflict"; any other gets the general line).
QString cloudSyncStatusText(const QString &status);
// The same line while sync is switched off for the account.
QString cloudSyncOffText();

// A failure of a cloud operation in words the user can act on, read from its text: sync switched
// off for the account, no way to the server, or anything else.
QString friendlyCloudError(const QString &errorText);
// The same for an error at hand: a NetworkError is always the connection case (its own sentence
// is Arabic and names no socket).
QString friendlyCloudError(const AppError &error);

// The summary card: its title and its line for the cloud's row (none: no copy yet).
QString cloudSummaryTitle(bool hasRow);
QString cloudSummaryText(const std::optional<CloudSnapshotRow> &row);
// A moment in local time as the screen writes it: "2026/12/19 — 3:40 مساءً".
QString cloudMomentText(const QDateTime &local);
// "آخر تحديث: " and the moment, for a local time.
QString lastUpdateText(const QDateTime &local);

// A local copy's lines: when it was taken; what it is and its size; what it holds.
QString localCopyTitle(const LocalSnapshotCopy &copy);
QString localCopyKindText(LocalSnapshotCopy::Kind kind);
QString localCopySizeText(qint64 bytes);
QString localCopyCountsText(const SnapshotCounts &counts);
// "قبل الاستعادة • 24 KB": the size kept left to right inside the line.
QString localCopyDetailText(const LocalSnapshotCopy &copy);

} // namespace varnelo
