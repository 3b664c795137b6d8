#pragma once

#include "saas/backend_http.h"
#include "saas/rest_query.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>

#include <optional>

namespace varnelo {

class BackendAuth;

// The database interface (PostgREST) as the signed-in user: reads, upserts, deletes and
// procedure calls. Replies are checked to be of the expected JSON shape.
class BackendRest {
public:
    explicit BackendRest(BackendAuth *auth) : m_auth(auth) { }

    QCoro::Task<QJsonArray> select(RestQuery query);
    // Exactly one row; zero or several rows are refused (PGRST116).
    QCoro::Task<QJsonObject> selectSingle(RestQuery query);
    // None for zero rows, the row for one; several rows are refused.
    QCoro::Task<std::optional<QJsonObject>> selectMaybeSingle(RestQuery query);
    // Inserts or, on a conflict on `onConflict` (a unique key), merges; returns the rows written.
    QCoro::Task<QJsonArray> upsert(QString table, QJsonArray rows, QStringList onConflict);
    // Deletes what the filters match and returns the deleted rows; a query without a filter is
    // refused here, since the server would delete every visible row.
    QCoro::Task<QJsonArray> remove(RestQuery query);
    // Calls a procedure with named arguments; its JSON result, null for void.
    QCoro::Task<QJsonValue> rpc(QString function, QJsonObject arguments);
    // The same call, its answer returned whatever its status; only a transfer without an answer
    // throws (NetworkError).
    QCoro::Task<BackendReply> rpcReply(QString function, QJsonObject arguments);

private:
    QPointer<BackendAuth> m_auth;
};

} // namespace varnelo
