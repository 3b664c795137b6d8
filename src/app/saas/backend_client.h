#pragma once

#include "saas/backend_auth.h"
#include "saas/backend_config.h"
#include "saas/backend_functions.h"
#include "saas/backend_http.h"
#include "saas/backend_realtime.h"
#include "saas/backend_rest.h"
#include "saas/backend_storage.h"

#include <QObject>

namespace varnelo {

class SecureStore;

// The program's client of its hosted backend: one transport and one session shared by the
// database, storage, functions and realtime parts. Built once per process when the backend is configured.
class BackendClient : public QObject {
    Q_OBJECT
public:
    // `store` (the platform's secure store) must outlive the client.
    BackendClient(BackendConfig config, SecureStore *store, QObject *parent = nullptr);

    const BackendConfig &config() const { return m_http->config(); }
    BackendHttp &http() { return *m_http; }
    BackendAuth &auth() { return *m_auth; }
    BackendRest &rest() { return m_rest; }
    BackendStorage &storage() { return m_storage; }
    BackendFunctions &functions() { return m_functions; }
    BackendRealtime &realtime() { return *m_realtime; }

private:
    BackendHttp *m_http;
    BackendAuth *m_auth;
    BackendRest m_rest;
    BackendStorage m_storage;
    BackendFunctions m_functions;
    BackendRealtime *m_realtime;
};

} // namespace varnelo
