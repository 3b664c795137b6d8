/*
 * Downloads a picture into memory under limits on source, size and time. The address is checked
 * before the request and again at each redirect; the reply's handlers then watch the status, the
 * declared length and the bytes as they arrive. They share one Transfer, whose refused flag marks
 * a transfer they gave up. The coroutine waits for the reply to finish and returns the body only
 * if nothing was refused and the final status is 200.
 */
#include "cloud/picture_download.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace varnelo {

namespace {

const QString kGoogleHost = QStringLiteral("googleusercontent.com");

// A transfer's state shared with the reply's handlers.
struct Transfer {
    QByteArray body;
    bool refused = false;
};

} // namespace

bool acceptedPictureUrl(const QUrl &url, const QUrl &backend)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return false;
    // The added dot keeps the match on whole labels: "a.googleusercontent.com" passes,
    // "agoogleusercontent.com" does not.
    if (host == kGoogleHost || host.endsWith(QLatin1Char('.') + kGoogleHost))
        return true;
    return !backend.host().isEmpty() && host == backend.host(QUrl::FullyDecoded).toLower();
}

QCoro::Task<std::optional<QByteArray>> downloadPicture(
    QNetworkAccessManager &manager, QUrl url, QUrl backend, QSslConfiguration ssl, PictureDownload limits)
{
    if (!acceptedPictureUrl(url, backend))
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl);
    // With this policy Qt holds each redirect until redirectAllowed() is emitted, which the
    // redirected handler does only for an accepted address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(int(limits.stallTimeout.count()));
    QPointer<QNetworkReply> reply = manager.get(request);
    QNetworkReply *raw = reply.data();
    // Qt buffers at most 256 KiB unread, so a large body is counted by the readyRead handler
    // instead of piling up in the reply.
    raw->setReadBufferSize(256 * 1024);
    auto transfer = std::make_shared<Transfer>();
    auto refuse = [raw, transfer] {
        if (transfer->refused)
            return;
        // Set before abort(), which emits the reply's signals at once; handlers that run during it
        // then see the refusal.
        transfer->refused = true;
        raw->abort();
    };

    // Time-outs of the connection and of the answer's headers; the body's pauses are the
    // transfer time-out's.
    auto *connecting = new QTimer(raw);
    // Both timers are children of the reply and go away with it.
    connecting->setSingleShot(true);
    QObject::connect(connecting, &QTimer::timeout, raw, refuse);
    connecting->start(limits.connectTimeout);
    QObject::connect(raw, &QNetworkReply::encrypted, connecting, &QTimer::stop);
    auto *answering = new QTimer(raw);
    answering->setSingleShot(true);
    QObject::connect(answering, &QTimer::timeout, raw, refuse);
    answering->start(limits.responseTimeout);

    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, refuse, backend, answering](const QUrl &to) {
        if (!acceptedPictureUrl(to, backend)) {
            refuse();
            return;
        }
        // Each accepted redirect gets the full response time-out again, 8000 ms by default.
        answering->start();
        Q_EMIT raw->redirectAllowed();
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, refuse, answering, max = limits.maxBytes] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return; // the redirect's own answer: judged by `redirected`
        answering->stop();
        const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
        // A declared length equal to the maximum passes. An answer without a length passes here
        // too, and its body is counted as it arrives.
        if (status != 200 || (declared.isValid() && declared.toLongLong() > max))
            refuse();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, refuse, transfer, max = limits.maxBytes] {
        if (transfer->refused)
            return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return;
        while (raw->bytesAvailable() > 0) {
            const QByteArray chunk = raw->read(std::min<qint64>(raw->bytesAvailable(), 256 * 1024));
            // Tested before appending, so the body never exceeds the maximum: with max 1000, 900
            // bytes held and a chunk of 200, the transfer is refused.
            if (transfer->body.size() + chunk.size() > max) {
                transfer->body.clear();
                refuse();
                return;
            }
            transfer->body.append(chunk);
        }
    });

    // Resumes when the reply finishes, by an abort as well. The reply may have been destroyed
    // meanwhile, so the guarded pointer is checked before it is used.
    co_await raw;
    if (!reply)
        co_return std::nullopt;
    reply->deleteLater();
    if (transfer->refused || reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    // Bytes the readyRead handler did not take are still in the reply, and they count towards the
    // same bound.
    const QByteArray rest = reply->readAll();
    if (transfer->body.size() + rest.size() > limits.maxBytes)
        co_return std::nullopt;
    transfer->body.append(rest);
    co_return std::move(transfer->body);
}

} // namespace varnelo
