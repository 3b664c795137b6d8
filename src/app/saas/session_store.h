#pragma once

#include "saas/auth_session.h"

#include <QCoroTask>

#include <optional>

namespace varnelo {

class SecureStore;

// Keeps the session in the operating system's secure store, never in a plain file. A stored
// session that cannot be read or understood counts as signed out and is removed.
class SessionStore {
public:
    static constexpr const char *key = "varnelo_backend_session_v1";

    explicit SessionStore(SecureStore *store) : m_store(store) { }

    QCoro::Task<std::optional<AuthSession>> load();
    QCoro::Task<> save(AuthSession session);
    QCoro::Task<> clear();

private:
    SecureStore *m_store;
};

} // namespace varnelo
