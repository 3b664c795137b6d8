#include "saas/backend_functions.h"

#include "models/app_error.h"
#include "saas/backend_auth.h"
#include "saas/json_fields.h"

#include <QJsonDocument>

namespace varnelo {

QCoro::Task<QJsonValue> BackendFunctions::invoke(QString name, QJsonObject body)
{
    QCoro::Task<BackendReply> sending = post(name, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const BackendReply reply = co_await std::move(sending);
    BackendHttp::throwUnlessOk(reply);
    const bool json = reply.headers.value("content-type").startsWith("application/json");
    const QJsonValue result
        = json ? JsonFields::parseValue(reply.body, reply.endpoint) : QJsonValue(QString::fromUtf8(reply.body));
    co_return result;
}

QCoro::Task<BackendReply> BackendFunctions::post(
    QString name, QByteArray json, std::optional<std::chrono::milliseconds> timeout)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    BackendRequest request = BackendRequest::withJson("POST", "/functions/v1/" + QUrl::toPercentEncoding(name), json);
    request.timeout = timeout;
    QCoro::Task<BackendReply> sending = m_auth->sendAuthorized(request);
    BackendReply reply = co_await std::move(sending);
    co_return reply;
}

} // namespace varnelo
