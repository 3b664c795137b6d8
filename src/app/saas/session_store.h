#pragma once

#include "saas/auth_session.h"

#include <QCoroTask>

#include <optional>

namespace varnelo {

class SecureStore;

// Keeps the session in the operating system's secure store, never in a plain file. A stored
// session that cannot be understood counts as signed out and is removed; one that cannot be read
// now (a locked store) counts as signed out and is kept.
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
