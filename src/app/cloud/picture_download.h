#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace varnelo {

// Where a profile picture may come from: https, without user information, from Google's picture
// host (googleusercontent.com or one of its sub-domains) or from the backend's own host.
bool acceptedPictureUrl(const QUrl &url, const QUrl &backend);

struct PictureDownload {
    qint64 maxBytes = qint64(20) * 1024 * 1024;
    std::chrono::milliseconds connectTimeout{6000}; // until the TLS connection stands
    std::chrono::milliseconds responseTimeout{8000}; // until the answer's headers came
    std::chrono::milliseconds stallTimeout{8000}; // the longest pause while the body comes
};

// Fetches a picture from an accepted address; none for anything but a 200 answer whose body (and
// declared length) holds at most `maxBytes`. The body is taken in chunks as it comes and the
// transfer is abandoned as soon as it would pass the bound. A redirect is followed only to an
// accepted address. Never fails.
QCoro::Task<std::optional<QByteArray>> downloadPicture(
    QNetworkAccessManager &manager, QUrl url, QUrl backend, QSslConfiguration ssl, PictureDownload limits = {});

} // namespace varnelo
