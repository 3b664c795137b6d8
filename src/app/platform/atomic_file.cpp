#include "platform/atomic_file.h"

#include "models/app_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace varnelo {

namespace {

// A rename is durable only once the folder's entry is on the disk too. Windows has no such step:
// the rename QSaveFile does there (MoveFileEx with write-through) already is.
void syncFolder([[maybe_unused]] const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

// Puts the written bytes on the disk; some file systems report a full disk only here.
QString syncFile(int handle)
{
#ifdef Q_OS_UNIX
    if (::fsync(handle) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
#elif defined(Q_OS_WIN)
    if (::_commit(handle) != 0)
        return QStringLiteral("تعذرت كتابة الملف على القرص.");
#endif
    return {};
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw FileWriteError(QStringLiteral("تعذرت كتابة الملف «%1»: %2").arg(QDir::toNativeSeparators(path), reason));
}

// Writes every byte; the system's reason when it cannot.
QString writeAll(QFileDevice &file, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            return file.errorString();
        written += qsizetype(n);
    }
    return file.flush() ? QString() : file.errorString();
}

// A device or a pipe (a terminal, /dev/null) has no old content to keep: it is written in place,
// and never replaced by a regular file.
bool isDevice(const QString &path)
{
    const QFileInfo target(path);
    return target.exists() && !target.isFile() && !target.isDir();
}

// Fills a temporary file beside `path` through `fill` (which opens it through `open` when it has
// something to write, and returns the reason it failed, or nothing), puts it on the disk and
// renames it over `path`; on any failure `path` stays as it was. A device is filled in place.
template <typename Fill> void replaceWhole(const QString &path, Fill fill)
{
    if (isDevice(path)) {
        QFile device(path);
        const auto open = [&]() -> QFileDevice & {
            if (!device.isOpen() && !device.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                fail(path, device.errorString());
            return device;
        };
        if (const QString reason = fill(open); !reason.isEmpty())
            fail(path, reason);
        return;
    }
    const QFileInfo target(path);
    if (target.isDir())
        fail(path, QStringLiteral("يوجد مجلد بهذا الاسم."));
    QSaveFile file(path);
    // Never write in place: when the temporary file cannot be made, the write fails.
    file.setDirectWriteFallback(false);
    const auto open = [&]() -> QFileDevice & {
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly))
            fail(path, file.errorString());
        return file;
    };
    // An exception from `fill` leaves the temporary file to QSaveFile, which removes it.
    if (QString reason = fill(open); !reason.isEmpty()) {
        file.cancelWriting();
        fail(path, reason);
    }
    open(); // a content of no bytes is still a file
    if (const QString reason = syncFile(file.handle()); !reason.isEmpty()) {
        file.cancelWriting();
        fail(path, reason);
    }
    if (!file.commit())
        fail(path, file.errorString());
    syncFolder(target.absolutePath());
}

} // namespace

void writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    replaceWhole(path, [bytes](const auto &open) { return writeAll(open(), bytes); });
}

void streamFileAtomically(const QString &path, const std::function<void(const PieceSink &)> &produce)
{
    replaceWhole(path, [&](const auto &open) -> QString {
        produce([&](QByteArrayView piece) {
            if (const QString reason = writeAll(open(), piece); !reason.isEmpty())
                fail(path, reason);
        });
        return {};
    });
}

void copyFileAtomically(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("تعذرت قراءة الملف «%1»: %2").arg(QDir::toNativeSeparators(from), source.errorString()));
    const QDateTime modified = source.fileTime(QFileDevice::FileModificationTime);
    replaceWhole(to, [&](const auto &open) -> QString {
        QFileDevice &file = open();
        constexpr qint64 kChunk = 1 << 20;
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kChunk);
            if (chunk.isEmpty()) {
                if (source.error() == QFileDevice::NoError)
                    break;
                return QStringLiteral("تعذرت قراءة «%1»: %2").arg(QDir::toNativeSeparators(from), source.errorString());
            }
            if (const QString reason = writeAll(file, chunk); !reason.isEmpty())
                return reason;
        }
        // Set on the open temporary file: the rename keeps it.
        if (modified.isValid() && !file.setFileTime(modified, QFileDevice::FileModificationTime))
            return file.errorString();
        return {};
    });
}

} // namespace varnelo
