#pragma once

#include "data/backup_stream.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace varnelo {

class SqliteConnection;

namespace backup {
struct CheckedBackup;
} // namespace backup

// Replaces the whole content of the database with a backup document (UTF-8 JSON bytes). The whole
// document is checked first (checkBackup): a refused one fails with a FormatError before anything
// is touched. The rows then go in, parents before children, in one transaction; a failure there
// (a full disk) fails with a DatabaseError and leaves the previous content in place. Member names
// from the file are matched against the known columns and never become SQL text; every value is
// bound.
void restoreBackup(SqliteConnection &db, const backup::BackupSource &source);

// The second half of restoreBackup, for a document that checkBackup has already passed.
void restoreCheckedBackup(
    SqliteConnection &db, const backup::BackupSource &source, const backup::CheckedBackup &checked);
// The body of restoreCheckedBackup, inside a transaction the caller holds: the content replaced,
// the document's cloud keys dropped, this file's agreement with the cloud kept (or `lastHash` when
// given) and a fresh revision stamped.
void replaceKeepingCloudMarkers(SqliteConnection &db, const backup::BackupSource &source,
    const backup::CheckedBackup &checked, const std::optional<QString> &lastHash);
// The content alone replaced, inside a transaction the caller holds (a savepoint around the deletes and inserts of a
// whole database would cost a second journal of every page).
void replaceCheckedContent(
    SqliteConnection &db, const backup::BackupSource &source, const backup::CheckedBackup &checked);

} // namespace varnelo
