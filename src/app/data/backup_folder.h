#pragma once

#include "data/backup_document.h"

#include <QString>

namespace varnelo {

// The one file a backup folder holds: saved there and restored from there.
inline constexpr QStringView kBackupFileName = u"varnelo_backup.json";

QString backupFilePath(const QString &folder);

// Writes `document` as the backup file of `folder`: a temporary file in the same folder, flushed
// and renamed over the old one, so that a write failing half-way leaves the previous backup whole.
// Failures are FileErrors naming the path.
void writeBackupFile(const QString &folder, const BackupDocument &document);

// The bytes of the backup file of `folder`; a file larger than any backup the store accepts is
// refused (FileTooLargeError) without being read whole.
QByteArray readBackupFile(const QString &folder);

} // namespace varnelo
