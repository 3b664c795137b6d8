/*
 * Keeps an account's picture as one file, with disk work done on worker threads. Saves and
 * removals for the same file pass through one queue found by its path, so they cannot overlap even
 * when they come from different store objects. Reading bypasses the queue and relies on the
 * picture being replaced by a rename.
 */
#include "cloud/local_avatar_store.h"

#include "async/on_worker_thread.h"
#include "async/serial_queue.h"
#include "models/app_error.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <filesystem>
#include <memory>

namespace varnelo {

namespace {

// The write in progress for each picture file of the process.
SerialQueue &writesTo(const QString &file)
{
    static QHash<QString, std::shared_ptr<SerialQueue>> queues;
    // The hash may move its entries as it grows, but each queue lives on the heap, so the returned
    // reference stays valid.
    std::shared_ptr<SerialQueue> &queue = queues[file];
    if (!queue)
        queue = std::make_shared<SerialQueue>();
    return *queue;
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("تعذر حفظ الصورة «%1»: %2").arg(QDir::toNativeSeparators(path), reason);
}

// Runs on a worker thread: the bytes go to the pending file, which is flushed and moved over
// the picture.
QString writePicture(const QString &folder, const QString &target, const QByteArray &bytes, bool onlyIfMissing)
{
    // Tested inside the queued job rather than in save(), so a picture stored by an earlier job is
    // seen.
    if (onlyIfMissing && QFileInfo::exists(target))
        return target;
    if (!QDir().mkpath(folder))
        throw FileError(failure(folder, QStringLiteral("the folder cannot be made")));
    // The pending file lies in the picture's own folder, so the rename does not have to cross
    // volumes.
    const QString pending = target + QStringLiteral(".pending");
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(failure(pending, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is read first, because closing and removing the file can reset its error
        // text.
        const QString reason = file.errorString();
        file.close();
        file.remove();
        throw FileError(failure(pending, reason));
    }
    // Windows refuses to move a file that is still open this way, so it is closed before the
    // rename.
    file.close();
    std::error_code error;
    // This rename replaces an existing picture, which QFile::rename() would refuse to do.
    std::filesystem::rename(pending.toStdWString(), target.toStdWString(), error);
    if (error) {
        QFile::remove(pending);
        throw FileError(failure(target, QString::fromStdString(error.message())));
    }
    return target;
}

} // namespace

bool LocalAvatarStore::acceptsAccountId(const QString &accountId)
{
    // Dots and slashes do not match, so an id such as "../x" cannot lead out of the picture
    // folder.
    static const QRegularExpression id(QStringLiteral("^[a-zA-Z0-9_-]+$"));
    return id.match(accountId).hasMatch();
}

LocalAvatarStore::LocalAvatarStore(QString accountId, QString supportFolder)
{
    if (!acceptsAccountId(accountId))
        throw AppError(QStringLiteral("Invalid account identifier"));
    if (supportFolder.isEmpty())
        supportFolder = AppPaths::current().supportFolder;
    m_folder = folderFor(supportFolder, accountId);
}

QString LocalAvatarStore::folderFor(const QString &supportFolder, const QString &accountId)
{
    return QDir(supportFolder).filePath(QLatin1String(kFolderName) + QLatin1Char('/') + accountId);
}

QString LocalAvatarStore::file() const
{
    return QDir(m_folder).filePath(QLatin1String(kFileName));
}

QCoro::Task<QString> LocalAvatarStore::save(QByteArray bytes, bool onlyIfMissing)
{
    // The upper bound is inclusive: exactly 20 * 1024 * 1024 = 20971520 bytes are accepted.
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        throw AppError(QStringLiteral("Avatar must be 1 byte to 20 MiB"));
    const QString target = file();
    auto writing = writesTo(target).enqueue(
        [folder = m_folder, target, bytes = std::move(bytes), onlyIfMissing]() -> QCoro::Task<QString> {
            auto work
                = [folder, target, bytes, onlyIfMissing] { return writePicture(folder, target, bytes, onlyIfMissing); };
            auto written = onWorkerThread(std::move(work));
            co_return co_await std::move(written);
        });
    co_return co_await std::move(writing);
}

std::optional<QString> LocalAvatarStore::read() const
{
    const QString path = file();
    // An empty file counts as no picture, so cacheSignInAvatar() will try to fetch one again.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return std::nullopt;
    return path;
}

QCoro::Task<> LocalAvatarStore::remove()
{
    // The queue is the one save() uses: earlier saves finish before the folder goes, and a later
    // save makes the folder again. A folder that does not exist counts as removed.
    auto removing = writesTo(file()).enqueue([folder = m_folder]() -> QCoro::Task<> {
        auto work = [folder] {
            QDir dir(folder);
            if (dir.exists() && !dir.removeRecursively())
                throw FileError(failure(folder, QStringLiteral("the folder cannot be removed")));
        };
        auto removed = onWorkerThread(std::move(work));
        co_await std::move(removed);
    });
    co_await std::move(removing);
}

} // namespace varnelo
