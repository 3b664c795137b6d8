#include "data/backup_folder.h"

#include "data/backup_rules.h"
#include "models/app_error.h"
#include "platform/atomic_file.h"
#include "platform/bounded_read.h"

#include <QDir>
#include <QFileInfo>

namespace varnelo {

QString backupFilePath(const QString &folder)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(kBackupFileName.toString()));
}

QString previousBackupName(const QDateTime &savedAt)
{
    return QStringLiteral("varnelo_backup-%1.json").arg(savedAt.toLocalTime().toString(u"yyyy-MM-dd_HH-mm-ss"));
}

namespace {

// A name in `folder` for the backup saved at `savedAt` that no file holds yet.
QString freeDatedPath(const QDir &folder, const QDateTime &savedAt)
{
    const QString name = previousBackupName(savedAt);
    QString path = folder.filePath(name);
    const QString stem = name.chopped(int(QStringView(u".json").size()));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1_%2.json").arg(stem).arg(n));
    return path;
}

} // namespace

void writeBackupFile(const QString &folder, const BackupDocument &document)
{
    const std::string json = document.toJson();
    const QDir dir(folder);
    const QString path = dir.filePath(kBackupFileName.toString());
    // The earlier backup is copied rather than moved: its own name holds it until the new file
    // takes that name in one rename.
    QString kept;
    if (const QFileInfo previous(path); previous.isFile()) {
        kept = freeDatedPath(dir, previous.lastModified());
        copyFileAtomically(path, kept);
    }
    try {
        writeFileAtomically(path, QByteArrayView(json.data(), qsizetype(json.size())));
    } catch (const FileError &) {
        if (!kept.isEmpty())
            QFile::remove(kept);
        throw;
    }
}

QByteArray readBackupFile(const QString &folder)
{
    return readFileBounded(QDir(folder).filePath(kBackupFileName.toString()), backup::kMaxBackupBytes);
}

} // namespace varnelo
