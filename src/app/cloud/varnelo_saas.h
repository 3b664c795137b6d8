#pragma once

#include "async/lifetime_guard.h"
#include "models/app_error.h"
#include "saas/backend_config.h"

#include <QCoroTask>

#include <memory>

namespace varnelo {

class BackendClient;
class SecureStore;

// A cloud feature asked for while the backend is not set up; its message is what is shown.
class VarneloSetupException : public AppError {
public:
    using AppError::AppError;
};

// The hosted backend's configuration and, once initialised, its one client. Without a configured
// backend, or when its client cannot start, the program stays local and this says not ready.
class VarneloSaas {
public:
    // `store` (the platform's secure store) must outlive this.
    VarneloSaas(BackendConfig config, SecureStore &store);
    ~VarneloSaas();
    VarneloSaas(const VarneloSaas &) = delete;
    VarneloSaas &operator=(const VarneloSaas &) = delete;

    const BackendConfig &config() const { return m_config; }
    bool backendConfigured() const { return m_config.backendConfigured(); }
    bool googleConfigured() const { return m_config.googleConfigured(); }
    bool ready() const { return m_ready; }
    // Null until initialize() succeeded.
    BackendClient *client() const { return m_ready ? m_client.get() : nullptr; }

    // Builds the client and reads back the stored session (no network). Every failure is
    // swallowed: the program then runs on its local data.
    QCoro::Task<> initialize();

private:
    BackendConfig m_config;
    SecureStore &m_store;
    std::unique_ptr<BackendClient> m_client;
    bool m_ready = false;
    LifetimeGuard m_lifetime;
};

} // namespace varnelo
