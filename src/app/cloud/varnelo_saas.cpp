#include "cloud/varnelo_saas.h"

#include "saas/backend_client.h"

#include <QDebug>

namespace varnelo {

VarneloSaas::VarneloSaas(BackendConfig config, SecureStore &store) : m_config(std::move(config)), m_store(store)
{
}

VarneloSaas::~VarneloSaas() = default;

QCoro::Task<> VarneloSaas::initialize()
{
    if (!backendConfigured() || m_ready)
        co_return;
    try {
        if (!m_client)
            m_client = std::make_unique<BackendClient>(m_config, &m_store);
        const LifetimeGuard::Watch alive = m_lifetime.watch();
        QCoro::Task<bool> restoring = m_client->auth().restoreSession();
        co_await std::move(restoring);
        if (alive.alive())
            m_ready = true;
    } catch (const std::exception &error) {
        // The start-up task tells its own texts; the reason goes to the log only (it never holds
        // a token: the session store's errors name the store, not what it keeps).
        qWarning().noquote() << "the backend client did not start:" << error.what();
    }
}

} // namespace varnelo
