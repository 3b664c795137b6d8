#include "platform/bounded_read.h"

#include "models/app_error.h"

#include <QDir>
#include <QFile>

namespace varnelo {

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("تعذرت قراءة الملف «%1»: %2").arg(QDir::toNativeSeparators(path), reason);
}

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw FileError(failure(path, reason));
}

[[noreturn]] void tooLarge(const QString &path, qsizetype maxBytes)
{
    throw FileTooLargeError(
        failure(path, QStringLiteral("حجمه أكبر من الحد المسموح (%1 ميغابايت).").arg(maxBytes / (1024 * 1024))));
}

} // namespace

QByteArray readFileBounded(const QString &path, qsizetype maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    if (!file.isSequential() && file.size() > maxBytes)
        tooLarge(path, maxBytes);
    QByteArray bytes;
    constexpr qsizetype kChunk = 1 << 20;
    for (;;) {
        const qsizetype at = bytes.size();
        const qsizetype want = std::min(kChunk, maxBytes + 1 - at);
        bytes.resize(at + want);
        const qint64 n = file.read(bytes.data() + at, want);
        if (n < 0)
            fail(path, file.errorString());
        bytes.resize(at + qsizetype(n));
        if (bytes.size() > maxBytes)
            tooLarge(path, maxBytes);
        if (n == 0)
            return bytes;
    }
}

} // namespace varnelo
