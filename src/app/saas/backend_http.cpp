#include "saas/backend_http.h"

#include "models/app_error.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>

namespace varnelo {

Q_LOGGING_CATEGORY(backendHttpLog, "varnelo.backend.http")

namespace {

QSslConfiguration sslConfigurationFor(const BackendConfig &config)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!config.caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(config.caFile, QSsl::Pem);
        if (extra.isEmpty())
            qCWarning(backendHttpLog) << "no CA certificate could be read from" << config.caFile;
        ssl.addCaCertificates(extra);
    }
    return ssl;
}

QString firstString(const QJsonObject &body, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QJsonValue value = body.value(QLatin1String(name));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return {};
}

} // namespace

BackendRequest BackendRequest::withJson(QByteArray method, QByteArray path, const QByteArray &json)
{
    BackendRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.contentType = "application/json";
    request.body = json;
    return request;
}

QString BackendRequest::endpoint() const
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + QString::fromUtf8(QByteArray::fromPercentEncoding(path));
}

BackendHttp::BackendHttp(BackendConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_ssl(sslConfigurationFor(m_config)),
      m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BackendHttp::~BackendHttp() = default;

QCoro::Task<BackendReply> BackendHttp::send(BackendRequest request)
{
    QByteArray address = m_config.url.toEncoded() + request.path;
    if (!request.query.isEmpty())
        address += '?' + request.query;
    QNetworkRequest wire(QUrl::fromEncoded(address, QUrl::StrictMode));
    wire.setSslConfiguration(m_ssl);
    wire.setTransferTimeout(static_cast<int>(request.timeout.value_or(m_timeout).count()));
    wire.setRawHeader("apikey", m_config.publishableKey.toUtf8());
    if (!request.bearer.isEmpty())
        wire.setRawHeader("Authorization", "Bearer " + request.bearer.toUtf8());
    if (!request.contentType.isEmpty())
        wire.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto &[name, value] : std::as_const(request.headers))
        wire.setRawHeader(name, value);

    const QString endpoint = request.endpoint();
    QPointer<QNetworkReply> reply = m_manager->sendCustomRequest(wire, request.method, request.body);
    // The reply belongs to the manager; after the wait (until it has finished) only locals and the
    // guarded reply are used.
    QNetworkReply *transfer = reply.data();
    // A body beyond the bound is cut off as it arrives, not after it has been held whole.
    auto tooLarge = std::make_shared<bool>(false);
    if (request.maxReplyBytes > 0) {
        QObject::connect(transfer, &QNetworkReply::downloadProgress, transfer,
            [transfer, tooLarge, bound = request.maxReplyBytes](qint64 received, qint64 total) {
                if (!*tooLarge && (received > bound || total > bound)) {
                    *tooLarge = true;
                    transfer->abort();
                }
            });
    }
    co_await transfer;
    if (!reply)
        throw NetworkError(QStringLiteral("%1: the connection was closed").arg(endpoint));
    reply->deleteLater();
    if (*tooLarge)
        throw FileTooLargeError(
            QStringLiteral("%1: the answer is larger than %2 bytes").arg(endpoint).arg(request.maxReplyBytes));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
            ? QStringLiteral("no answer in time")
            : reply->errorString();
        throw NetworkError(QStringLiteral("%1: the backend could not be reached (%2)").arg(endpoint, reason));
    }
    BackendReply result;
    result.status = status.toInt();
    result.body = reply->readAll();
    result.endpoint = endpoint;
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
    co_return result;
}

void BackendHttp::throwUnlessOk(const BackendReply &reply)
{
    if (reply.ok())
        return;
    int status = reply.status;
    QString code = QString::fromUtf8(reply.headers.value("x-sb-error-code"));
    QString message;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (document.isObject()) {
        const QJsonObject body = document.object();
        // Auth's legacy shape carries the status number in "code" and the name in "error_code".
        const QString named = firstString(body, {"error_code", "code"});
        if (!named.isEmpty())
            code = named;
        message = firstString(body, {"msg", "message", "error_description", "error"});
        // Storage answers 400 for most refusals and keeps the real status in "statusCode".
        const QString semantic = body.value(QLatin1String("statusCode")).toString();
        if (!semantic.isEmpty() && semantic.toInt() > 0)
            status = semantic.toInt();
    } else {
        message = QString::fromUtf8(reply.body.left(300)).trimmed();
    }
    if (message.isEmpty())
        message = QStringLiteral("%1 was refused with HTTP %2").arg(reply.endpoint).arg(reply.status);
    if (code == QLatin1String("ResourceAlreadyExists") || (status == 409 && code == QLatin1String("Duplicate")))
        throw DuplicateObjectError(message, status, code);
    throw BackendRefusal(message, status, code);
}

} // namespace varnelo
