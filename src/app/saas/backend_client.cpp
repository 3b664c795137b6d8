#include "saas/backend_client.h"

namespace varnelo {

BackendClient::BackendClient(BackendConfig config, SecureStore *store, QObject *parent)
    : QObject(parent), m_http(new BackendHttp(std::move(config), this)), m_auth(new BackendAuth(m_http, store, this)),
      m_rest(m_auth), m_storage(m_auth), m_functions(m_auth), m_realtime(new BackendRealtime(m_auth, this))
{
}

} // namespace varnelo
