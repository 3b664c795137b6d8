#include "data/backup_folder.h"

#include "data/backup_rules.h"
#include "platform/atomic_file.h"
#include "platform/bounded_read.h"

#include <QDir>

namespace varnelo {

QString backupFilePath(const QString &folder)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(kBackupFileName.toString()));
}

void writeBackupFile(const QString &folder, const BackupDocument &document)
{
    const std::string json = document.toJson();
    writeFileAtomically(
        QDir(folder).filePath(kBackupFileName.toString()), QByteArrayView(json.data(), qsizetype(json.size())));
}

QByteArray readBackupFile(const QString &folder)
{
    return readFileBounded(QDir(folder).filePath(kBackupFileName.toString()), backup::kMaxBackupBytes);
}

} // namespace varnelo
