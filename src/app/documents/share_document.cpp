/*
 * Writes a PDF, or one PNG per page of it, into a fresh folder and hands the resulting files to
 * the share service. The writing runs on a worker thread, and the coroutine resumes with the file
 * list once it is done. The folders outlive the call so that receivers can still read them; each
 * later share clears out the old ones.
 */
#include "documents/share_document.h"

#include "documents/page_images.h"
#include "models/app_error.h"
#include "platform/atomic_file.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace varnelo {

namespace {

constexpr int kShareDpi = 300;
constexpr qint64 kKeepSharesSecs = 24 * 60 * 60;

QString sharesFolder(const QString &temporaryRoot)
{
    return QDir(temporaryRoot).filePath(QStringLiteral("varnelo-shares"));
}

void removeOldShares(const QString &folder, const QDateTime &now)
{
    const QDir shares(folder);
    for (const QFileInfo &entry : shares.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Exactly 24 hours is still kept. A folder that cannot be removed is left for the next
        // share to try again.
        if (entry.lastModified().secsTo(now) > kKeepSharesSecs)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

// The result can be empty: "..." loses all its dots. "a/b." becomes "a_b".
QString fileNamePart(const QString &text)
{
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*\\x{0000}-\\x{001F}]"));
    QString part = text.trimmed();
    part.replace(forbidden, QStringLiteral("_"));
    while (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')))
        part.chop(1);
    return part;
}

QString statementFileName(const QString &customerName, const QDate &issued)
{
    const QString name = fileNamePart(customerName);
    const QString date = issued.toString(QStringLiteral("yyyy-MM-dd"));
    return name.isEmpty() ? QStringLiteral("كشف حساب ") + date : QStringLiteral("كشف حساب %1 %2").arg(name, date);
}

// The name goes into the paths as given, so it should already have passed through fileNamePart.
QList<SharedFile> writeSharedDocument(
    const QByteArray &pdf, const QString &name, bool asImages, const QString &temporaryRoot, const QDateTime &now)
{
    const QString root = sharesFolder(temporaryRoot);
    QDir().mkpath(root);
    removeOldShares(root, now);
    QTemporaryDir folder(QDir(root).filePath(QStringLiteral("share-XXXXXX")));
    if (!folder.isValid())
        throw FileError(QStringLiteral("تعذر إنشاء مجلد المشاركة في «%1».").arg(root));
    // Otherwise the folder and its files would be deleted on return, before anyone could read
    // them.
    folder.setAutoRemove(false);
    const QDir dir(folder.path());
    QList<SharedFile> files;
    if (!asImages) {
        const QString path = dir.filePath(name + QStringLiteral(".pdf"));
        writeFileAtomically(path, pdf);
        files.append({path, QStringLiteral("application/pdf")});
        return files;
    }
    // The rasteriser reads from a file; it is not one of the shared files.
    const QString source = dir.filePath(QStringLiteral(".source.pdf"));
    writeFileAtomically(source, pdf);
    try {
        rasterisePdf(source, kShareDpi, [&](int number, const QImage &raster) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!flattenOnWhite(raster).save(&buffer, "PNG"))
                throw std::runtime_error("a page could not be encoded as PNG");
            // The number is filled in before the name, so a "%1" inside the name is not taken for
            // a placeholder. Four digits keep the pages in order when sorted by name.
            const QString path
                = dir.filePath(QStringLiteral("%1-%2.png").arg(number, 4, 10, QLatin1Char('0')).arg(name));
            writeFileAtomically(path, png);
            files.append({path, QStringLiteral("image/png")});
        });
    } catch (...) {
        // The source is removed on failure too; PNGs already written stay until a later share
        // clears the folder.
        QFile::remove(source);
        throw;
    }
    QFile::remove(source);
    return files;
}

QCoro::Task<QString> shareDocument(
    QByteArray pdf, QString name, bool asImages, ShareService &service, QString temporaryRoot)
{
    // The worker gets its own copies of the arguments. The service is only a reference and must
    // live until the coroutine ends.
    QFuture<QList<SharedFile>> writing = QtConcurrent::run(
        [pdf, name, asImages, temporaryRoot] { return writeSharedDocument(pdf, name, asImages, temporaryRoot); });
    const QList<SharedFile> files = co_await writing;
    co_return service.shareFiles(files, name);
}

} // namespace varnelo
