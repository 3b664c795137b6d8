/*
 * Turns table queries, upserts, deletes and procedure calls into HTTP requests and checks that the
 * JSON replies have the promised shape. Table requests go through BackendAuth::sendChecked, while
 * procedure calls use sendAuthorized, so that rpcReply can hand back the bare answer and rpc can
 * judge its status itself. Arguments are taken by value because the coroutine frame must own what
 * is still read after a co_await. The pointer to BackendAuth becomes null when that object is
 * destroyed, so it is tested before a request is built on it.
 */
#include "saas/backend_rest.h"

#include "models/app_error.h"
#include "saas/backend_auth.h"
#include "saas/json_fields.h"

#include <QJsonDocument>
#include <QUrl>

namespace varnelo {

namespace {

BackendRequest restRequest(QByteArray method, const RestQuery &query)
{
    BackendRequest request;
    request.method = std::move(method);
    request.path = query.path();
    request.query = query.encodedQuery();
    return request;
}

// Needs a non-empty array, since first() has nothing to return otherwise; selectMaybeSingle has
// already dealt with zero and several rows.
QJsonObject onlyRow(const QJsonArray &rows, const QString &source)
{
    if (!rows.first().isObject())
        throw FormatError(QStringLiteral("%1: a row is not a JSON object").arg(source));
    return rows.first().toObject();
}

} // namespace

QCoro::Task<QJsonArray> BackendRest::select(RestQuery query)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(restRequest("GET", query));
    const BackendReply reply = co_await std::move(sending);
    const QJsonArray rows = JsonFields::parseArray(reply.body, reply.endpoint);
    co_return rows;
}

QCoro::Task<QJsonObject> BackendRest::selectSingle(RestQuery query)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    BackendRequest request = restRequest("GET", query);
    // This media type makes PostgREST answer with a bare object instead of an array, which is why
    // the body is read with parseObject below.
    request.headers.emplaceBack("Accept", "application/vnd.pgrst.object+json");
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    const QJsonObject row = JsonFields::parseObject(reply.body, reply.endpoint).raw();
    co_return row;
}

QCoro::Task<std::optional<QJsonObject>> BackendRest::selectMaybeSingle(RestQuery query)
{
    // Two rows are enough to tell one match from several without fetching them all.
    query.limit(2);
    QCoro::Task<QJsonArray> reading = select(query);
    const QJsonArray rows = co_await std::move(reading);
    if (rows.isEmpty())
        co_return std::nullopt;
    // Raises the same status and code that PostgREST uses when a single-object request does not
    // match one row, so callers can handle both reads alike.
    if (rows.size() > 1)
        throw BackendRefusal(QStringLiteral("Results contain %1 rows, one was expected").arg(rows.size()), 406,
            QStringLiteral("PGRST116"));
    const QJsonObject row = onlyRow(rows, query.table());
    co_return row;
}

QCoro::Task<QJsonArray> BackendRest::upsert(QString table, QJsonArray rows, QStringList onConflict)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    BackendRequest request
        = BackendRequest::withJson("POST", RestQuery(table).path(), QJsonDocument(rows).toJson(QJsonDocument::Compact));
    // The joined list is encoded whole: {"user_id", "day"} becomes on_conflict=user_id%2Cday. With
    // an empty list the parameter is left out and PostgREST falls back to the primary key.
    if (!onConflict.isEmpty())
        request.query = "on_conflict=" + QUrl::toPercentEncoding(onConflict.join(QLatin1Char(',')));
    // Without return=representation the reply would carry no rows, and parseArray would refuse the
    // empty body.
    request.headers.emplaceBack("Prefer", "resolution=merge-duplicates,return=representation");
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    const QJsonArray written = JsonFields::parseArray(reply.body, reply.endpoint);
    co_return written;
}

QCoro::Task<QJsonArray> BackendRest::remove(RestQuery query)
{
    // Only column filters count here; a query with just an order or a limit is still refused,
    // before anything is sent.
    if (!query.hasFilter())
        throw StateError(QStringLiteral("a delete from %1 needs a filter").arg(query.table()));
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    BackendRequest request = restRequest("DELETE", query);
    request.headers.emplaceBack("Prefer", "return=representation");
    QCoro::Task<BackendReply> sending = m_auth->sendChecked(request);
    const BackendReply reply = co_await std::move(sending);
    const QJsonArray removed = JsonFields::parseArray(reply.body, reply.endpoint);
    co_return removed;
}

QCoro::Task<QJsonValue> BackendRest::rpc(QString function, QJsonObject arguments)
{
    QCoro::Task<BackendReply> sending = rpcReply(function, arguments);
    const BackendReply reply = co_await std::move(sending);
    // The status is checked before parsing, so an error body is not mistaken for the procedure's
    // result.
    BackendHttp::throwUnlessOk(reply);
    const QJsonValue result = JsonFields::parseValue(reply.body, reply.endpoint);
    co_return result;
}

QCoro::Task<BackendReply> BackendRest::rpcReply(QString function, QJsonObject arguments)
{
    if (!m_auth)
        throw StateError(QStringLiteral("the backend client is closed"));
    const BackendRequest request = BackendRequest::withJson("POST", "/rest/v1/rpc/" + QUrl::toPercentEncoding(function),
        QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    QCoro::Task<BackendReply> sending = m_auth->sendAuthorized(request);
    BackendReply reply = co_await std::move(sending);
    co_return reply;
}

} // namespace varnelo
