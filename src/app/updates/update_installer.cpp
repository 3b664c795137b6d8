/*
 * Finds out what an update link leads to, downloads the installer under a size bound and starts it
 * after its checks. download() writes to a ".part" file and gives it its final name only once the
 * transfer and the content have passed; install() then checks signature, digest and the system's
 * verdict, in that order. The network manager is a child of the installer and takes open replies
 * with it, so the coroutines watch their reply through a QPointer. A failed download throws the
 * sentence for the user, while install() returns it in its result.
 */
#include "updates/update_installer.h"

#include "async/on_worker_thread.h"
#include "platform/process_launcher.h"
#include "updates/release_signature.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace varnelo {

Q_LOGGING_CATEGORY(updateInstallerLog, "varnelo.updates.installer")

namespace update_texts {
QString unreachable(std::optional<int> status)
{
    return QStringLiteral("تعذّر الوصول إلى ملف التحديث (رمز ")
        + (status ? QString::number(*status) : QStringLiteral("—")) + QStringLiteral("). أعد المحاولة لاحقاً.");
}
} // namespace update_texts

namespace {

using namespace update_texts;

// A request to the update's server: no compression (the length announced is the file's) and the
// installer's own TLS settings.
QNetworkRequest updateRequest(
    const QUrl &link, const UpdateInstallerSettings &settings, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(link);
    request.setSslConfiguration(settings.ssl);
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Qt restarts this timer whenever bytes move, so it limits silence and not the whole duration:
    // a slow download may run far longer than 60 seconds.
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

std::optional<QByteArray> header(const QNetworkReply &reply, const QByteArray &name)
{
    // Keeps a header that is absent apart from one that is present but empty.
    if (!reply.hasRawHeader(name))
        return std::nullopt;
    return reply.rawHeader(name);
}

bool httpStatusError(QNetworkReply::NetworkError error)
{
    // Qt numbers the content errors (4xx) and the server errors (5xx) as two separate contiguous
    // blocks.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// What the bytes received so far and the announced size say about a transfer the server ended.
struct Received {
    // Stays -1 while no positive length was announced; the size comparisons are skipped then.
    qint64 lastTotal = -1;
    qint64 written = 0;
    bool writeFailed = false;
    bool tooLarge = false;
};

// Picks the user's sentence from the most specific cause to the least. A 404 names its code; a
// connection closed by the server after 600 of 1000 announced bytes is an incomplete download; a
// stall or a close without an announced size counts as a lost connection.
QString failureOf(const QNetworkReply &reply, const Received &received)
{
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    qCInfo(updateInstallerLog) << "download failed:" << error << status << reply.errorString();
    if (error == QNetworkReply::SslHandshakeFailedError)
        return kCertificate;
    if (status.isValid() && status.toInt() >= 400)
        return unreachable(status.toInt());
    if (httpStatusError(error))
        return unreachable(std::nullopt);
    // The server closed the connection before the size it announced.
    if (error == QNetworkReply::RemoteHostClosedError && status.isValid() && received.lastTotal >= 1
        && received.written < received.lastTotal)
        return kIncomplete;
    return kConnectionLost;
}

// The partial file goes whatever ended the download.
void discard(QFile &file)
{
    file.close();
    file.remove();
}

[[noreturn]] void discardAndFail(QFile &file, const QString &message)
{
    discard(file);
    throw UpdateDownloadException(message);
}

} // namespace

void UpdateCancelToken::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal: a slot that aborts the transfer can resume download() at once, and
    // that must already see the flag.
    m_cancelled = true;
    Q_EMIT cancelRequested();
}

QString updateDownloadFolder(const QString &temporaryFolder)
{
    return QDir(temporaryFolder).filePath(QStringLiteral("varnelo-update"));
}

void clearUpdateDownloads(const QString &temporaryFolder)
{
    QDir folder(updateDownloadFolder(temporaryFolder));
    // A file still in use can keep the folder from going; this is only logged here, whereas
    // download() refuses to start over such leftovers.
    if (folder.exists() && !folder.removeRecursively())
        qCInfo(updateInstallerLog) << "the downloads folder could not be removed whole:" << folder.path();
}

UpdateInstaller::UpdateInstaller(UpdateInstallerSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_network(new QNetworkAccessManager(this))
{
}

UpdateInstaller::~UpdateInstaller() = default;

void UpdateInstaller::clearDownloads() const
{
    clearUpdateDownloads(m_settings.temporaryFolder);
}

QCoro::Task<UpdateLinkKind> UpdateInstaller::classify(QUrl link)
{
    if (const std::optional<UpdateLinkKind> byAddress = updateLinkKindFromUrl(link))
        co_return *byAddress;
    QPointer<QNetworkReply> reply = m_network->head(updateRequest(link, m_settings, m_settings.headTimeout));
    QNetworkReply *asking = reply.data();
    co_await asking;
    // Null when the installer was destroyed during the wait, so no member may be touched on this
    // path.
    if (!reply)
        co_return UpdateLinkKind::page;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        co_return UpdateLinkKind::page;
    co_return updateLinkKindFromHeaders(header(*reply, "content-disposition"), header(*reply, "content-type"));
}

QCoro::Task<QString> UpdateInstaller::download(QUrl link, std::shared_ptr<UpdateCancelToken> cancel,
    std::function<void(qint64 received, qint64 total)> progress, QString version)
{
    QDir folder(updateDownloadFolder(m_settings.temporaryFolder));
    // Emptied before each download, so starting a second one under the same temporary folder would
    // take away the first one's file.
    if ((folder.exists() && !folder.removeRecursively()) || !QDir().mkpath(folder.path()))
        throw UpdateDownloadException(kCannotSave);
    const QString finalPath = folder.filePath(installerFileName(version));
    // The suffix marks a file that has not passed the checks below.
    auto file = std::make_shared<QFile>(finalPath + QStringLiteral(".part"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateDownloadException(kCannotSave);

    // Shared with the slots, which belong to the reply and may outlive this coroutine's frame.
    auto received = std::make_shared<Received>();
    QPointer<QNetworkReply> reply = m_network->get(updateRequest(link, m_settings, m_settings.stallTimeout));
    QNetworkReply *transfer = reply.data();
    // The body goes to the partial file as it arrives, each piece reported with the size the answer
    // announced (Qt's own progress signal is held back within 100 ms of the last one, so the last
    // piece before a pause would go unreported); a write that fails stops the transfer.
    const qint64 maxBytes = m_settings.maxBytes;
    // An announced size beyond the bound stops the transfer before its body.
    const auto tooLarge = [transfer, received, maxBytes] {
        const QVariant length = transfer->header(QNetworkRequest::ContentLengthHeader);
        if (received->tooLarge || !length.isValid() || length.toLongLong() <= maxBytes)
            return false;
        // Set before abort(), which may finish the reply and resume the coroutine before it
        // returns; the flag then already tells why.
        received->tooLarge = true;
        transfer->abort();
        return true;
    };
    const auto keep = [transfer, file, received, progress, cancel, maxBytes, tooLarge] {
        if (received->tooLarge || tooLarge())
            return;
        const QByteArray chunk = transfer->readAll();
        if (received->writeFailed || received->tooLarge || chunk.isEmpty())
            return;
        // Catches a transfer that announced no size or a false one. At the default bound of
        // 1,073,741,824 bytes, a piece of 1,000 after 1,073,741,000 is dropped whole and ends the
        // transfer; reaching the bound exactly is allowed.
        if (received->written + chunk.size() > maxBytes) {
            received->tooLarge = true;
            transfer->abort();
            return;
        }
        // A short write, as on a full disk, counts as a failure too.
        if (file->write(chunk) != chunk.size()) {
            received->writeFailed = true;
            transfer->abort();
            return;
        }
        received->written += chunk.size();
        const QVariant length = transfer->header(QNetworkRequest::ContentLengthHeader);
        // A missing or zero length becomes -1, which progress reports as unknown.
        received->lastTotal = length.isValid() && length.toLongLong() > 0 ? length.toLongLong() : -1;
        if (progress && !(cancel && cancel->cancelled()))
            progress(received->written, received->lastTotal);
    };
    connect(transfer, &QNetworkReply::metaDataChanged, transfer, tooLarge);
    connect(transfer, &QNetworkReply::readyRead, transfer, keep);
    if (cancel) {
        connect(cancel.get(), &UpdateCancelToken::cancelRequested, transfer, [transfer] { transfer->abort(); });
        // A token cancelled before this call has already sent its signal, so the flag is tested as
        // well.
        if (cancel->cancelled())
            transfer->abort();
    }
    co_await transfer;
    if (!reply)
        discardAndFail(*file, kConnectionLost);
    // No co_await follows, so the reply stays valid until this function ends.
    reply->deleteLater();
    // Takes the bytes still waiting in the reply when it finished; the size checks below count on
    // them.
    keep();

    // Our own stops are told apart before the reply's error is read: abort() leaves a
    // cancelled-operation error, which failureOf() would report as a lost connection.
    if (cancel && cancel->cancelled()) {
        discard(*file);
        throw UpdateDownloadCancelled();
    }
    if (received->tooLarge) {
        qCInfo(updateInstallerLog) << "the download passed" << maxBytes << "bytes; stopped";
        discardAndFail(*file, kNoInstaller);
    }
    if (received->writeFailed)
        discardAndFail(*file, kCannotSave);
    if (reply->error() != QNetworkReply::NoError)
        discardAndFail(*file, failureOf(*reply, *received));
    // Writes are buffered, so a full disk may show only here.
    if (!file->flush())
        discardAndFail(*file, kCannotSave);
    file->close();

    // A web page can arrive with a successful status, for instance a sign-in page in place of the
    // file.
    const QByteArray type = reply->rawHeader("content-type").trimmed().toLower();
    if (type.startsWith("text/html"))
        discardAndFail(*file, kNoInstaller);
    // Compares the size on disk: 4,999,000 bytes of an announced 5,000,000 is incomplete. Without
    // an announced size this check is skipped.
    if (received->lastTotal >= 1 && QFileInfo(file->fileName()).size() != received->lastTotal)
        discardAndFail(*file, kIncomplete);
    if (!file->open(QIODevice::ReadOnly))
        discardAndFail(*file, kCannotSave);
    const QByteArray head = file->read(4);
    file->close();
    if (!looksLikeInstaller(head))
        discardAndFail(*file, kNoInstaller);
    // QFile::rename does not overwrite, which holds here because the folder was emptied at the
    // start.
    if (!file->rename(finalPath))
        discardAndFail(*file, kCannotSave);
    co_return finalPath;
}

QCoro::Task<UpdateInstallResult> UpdateInstaller::install(QString file, std::optional<InstallerIntegrity> integrity)
{
    // Nothing downloaded is run unless the release key vouches for its digest and the file has it.
    if (!integrity)
        co_return UpdateInstallResult{false, kNotSigned};
    // What is needed after the waits is copied now: this object may go while the file is looked at.
    const std::function<InstallerTrust(const QString &)> trust = m_settings.trust;
    ProcessLauncher *processes = m_settings.processes;
    // Checked first because the published digest means nothing until the key vouches for it. An
    // unset release key fails here as well, and the file is deleted.
    if (!verifyReleaseSignature(m_settings.releasePublicKey, integrity->sha256, integrity->signature)) {
        QFile::remove(file);
        co_return UpdateInstallResult{false, kBadSignature};
    }
    QByteArray digest;
    try {
        // Hashing a large file would block the calling thread; the worker gets its own copy of the
        // path.
        auto hashing = onWorkerThread([file] { return sha256OfFile(file); });
        digest = co_await std::move(hashing);
    } catch (const AppError &error) {
        qCInfo(updateInstallerLog) << "the installer could not be read:" << error.message();
        // Unlike a failed check, a failed read leaves the file in place.
        co_return UpdateInstallResult{false, kCannotRead};
    }
    if (digest != integrity->sha256) {
        QFile::remove(file);
        co_return UpdateInstallResult{false, kDigestMismatch};
    }
    // An empty trust function counts as not applicable and does not hold the installer back.
    auto judging = onWorkerThread([trust, file] { return trust ? trust(file) : InstallerTrust::notApplicable; });
    const InstallerTrust verdict = co_await std::move(judging);
    if (verdict == InstallerTrust::notTrusted) {
        QFile::remove(file);
        co_return UpdateInstallResult{false, kNotTrustedByWindows};
    }
    // When the system cannot tell (its revocation servers out of reach, say), the digest and the
    // release key's signature have held: a mandatory release must not be stuck on that.
    if (verdict == InstallerTrust::checkFailed)
        qCInfo(updateInstallerLog) << "the system could not check the installer's signature; the release key's holds";
    if (!processes)
        co_return UpdateInstallResult{false, kCannotStart};
    // The system's opener is tried only when the direct start fails, so the installer is not
    // launched twice. Success means that it was started, not that it finished.
    if (processes->startDetached(file, {QStringLiteral("/SP-")}) || processes->openWithSystem(file))
        co_return UpdateInstallResult{true, {}};
    co_return UpdateInstallResult{false, kCannotStart};
}

} // namespace varnelo
