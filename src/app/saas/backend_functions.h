#pragma once

#include "saas/backend_http.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>

namespace varnelo {

class BackendAuth;

// The backend's functions: one POST with a JSON body, as the signed-in user.
class BackendFunctions {
public:
    explicit BackendFunctions(BackendAuth *auth) : m_auth(auth) { }

    // The function's JSON answer (a text answer comes back as a string). A non-2xx answer is a
    // BackendRefusal carrying the function's own message when it sent one.
    QCoro::Task<QJsonValue> invoke(QString name, QJsonObject body);
    // Posts `json` (a JSON text, sent as it is) and returns the function's answer whatever its
    // status; only a transfer without an answer throws (NetworkError). `timeout` as in
    // BackendRequest (none: the client's).
    QCoro::Task<BackendReply> post(
        QString name, QByteArray json, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    QPointer<BackendAuth> m_auth;
};

} // namespace varnelo
