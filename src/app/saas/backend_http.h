#pragma once

#include "saas/backend_config.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace varnelo {

// One request to the backend. The path and query are already percent-encoded (see rest_query.h
// and storage paths): they are sent exactly as given.
struct BackendRequest {
    QByteArray method = "GET";
    QByteArray path;
    QByteArray query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentType;
    // The user's access token; empty sends no Authorization (the key alone stands for anon).
    QString bearer;
    // A reply body longer than this is not read on (FileTooLargeError); 0: no bound.
    qint64 maxReplyBytes = 0;
    // How long the transfer may stay silent: none, the client's time-out; zero, no time-out (a call
    // that waits for as long as the other side works, as the assistant's).
    std::optional<std::chrono::milliseconds> timeout;

    // A request with a JSON body.
    static BackendRequest withJson(QByteArray method, QByteArray path, const QByteArray &json);

    // "POST /rest/v1/rpc/f": how errors name the call, without the query (it may hold values).
    QString endpoint() const;
};

struct BackendReply {
    int status = 0;
    QByteArray body;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> headers;
    QString endpoint;

    bool ok() const { return status >= 200 && status < 300; }
};

// The transport of every backend call: one QNetworkAccessManager, the apikey header, the extra CA
// of development, time-outs. A reply with any HTTP status is returned; a transfer that produced no
// HTTP status (no connection, time-out, TLS) throws NetworkError.
class BackendHttp : public QObject {
    Q_OBJECT
public:
    explicit BackendHttp(BackendConfig config, QObject *parent = nullptr);
    ~BackendHttp() override;

    const BackendConfig &config() const { return m_config; }
    // The TLS settings of this client only (the system's CAs plus the development CA, if named);
    // the realtime socket uses them too.
    const QSslConfiguration &sslConfiguration() const { return m_ssl; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    QCoro::Task<BackendReply> send(BackendRequest request);

    // Throws the refusal of a reply that is not 2xx: BackendRefusal with the platform's message
    // and code (DuplicateObjectError for an upload onto an existing name).
    static void throwUnlessOk(const BackendReply &reply);

private:
    BackendConfig m_config;
    QSslConfiguration m_ssl;
    QNetworkAccessManager *m_manager;
    std::chrono::milliseconds m_timeout{30000};
};

} // namespace varnelo
