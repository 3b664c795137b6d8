#include "saas/session_store.h"

#include "models/app_error.h"
#include "platform/secure_store.h"

#include <QLoggingCategory>

namespace varnelo {

Q_LOGGING_CATEGORY(sessionStoreLog, "varnelo.backend.session")

namespace {

QString storeKey()
{
    return QString::fromLatin1(SessionStore::key);
}

// Removing what could not be read; a store that refuses this too leaves nothing else to do.
QCoro::Task<> forget(SecureStore *store)
{
    try {
        QCoro::Task<> removal = store->remove(storeKey());
        co_await std::move(removal);
    } catch (const AppError &error) {
        qCWarning(sessionStoreLog) << "the unreadable session could not be removed:" << error.message();
    }
}

} // namespace

// The store outlives the client that holds this object (the platform owns it), so the coroutines
// use only the pointer copied before their first wait.
QCoro::Task<std::optional<AuthSession>> SessionStore::load()
{
    SecureStore *store = m_store;
    std::optional<QString> text;
    try {
        QCoro::Task<std::optional<QString>> reading = store->read(storeKey());
        text = co_await std::move(reading);
    } catch (const AppError &error) {
        // A store that cannot be read now (a locked keyring, a dismissed prompt) counts as signed
        // out, but the session stays for the next start. The error names the store's failure,
        // never the value.
        qCWarning(sessionStoreLog) << "the stored session could not be read; signed out:" << error.message();
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    std::optional<AuthSession> session;
    try {
        session = sessionFromStoredText(*text);
    } catch (const FormatError &error) {
        qCWarning(sessionStoreLog) << "the stored session is damaged; signed out:" << error.message();
    }
    if (!session) {
        QCoro::Task<> removal = forget(store);
        co_await std::move(removal);
    }
    co_return session;
}

QCoro::Task<> SessionStore::save(AuthSession session)
{
    SecureStore *store = m_store;
    QCoro::Task<> writing = store->write(storeKey(), storedSessionText(session));
    co_await std::move(writing);
}

QCoro::Task<> SessionStore::clear()
{
    SecureStore *store = m_store;
    QCoro::Task<> removal = store->remove(storeKey());
    co_await std::move(removal);
}

} // namespace varnelo
