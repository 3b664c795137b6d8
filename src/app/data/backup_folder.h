#pragma once

#include "data/backup_document.h"

#include <QDateTime>
#include <QString>

namespace varnelo {

// The one file a backup folder holds: saved there and restored from there.
inline constexpr QStringView kBackupFileName = u"varnelo_backup.json";

QString backupFilePath(const QString &folder);

// The name an earlier backup keeps beside the new one: "varnelo_backup-2025-03-14_09-05-33.json"
// for one saved at that local time. Names of such copies sort by time and hold no ':', which
// Windows refuses in file names.
QString previousBackupName(const QDateTime &savedAt);

// Writes `document` as the backup file of `folder`. A backup already there is first copied to its
// dated name (previousBackupName of its modification time; "_2", "_3"… when that name is taken)
// and stays whole: the new one goes to a temporary file in the same folder, flushed and renamed
// over the old name only once complete. When any step fails the folder is left as it was (the
// dated copy of this save removed) and a FileError names the path.
void writeBackupFile(const QString &folder, const BackupDocument &document);

// The bytes of the backup file of `folder`; a file larger than any backup the store accepts is
// refused (FileTooLargeError) without being read whole.
QByteArray readBackupFile(const QString &folder);

} // namespace varnelo
