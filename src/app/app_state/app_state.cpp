/*
 * Sets up the delayed list refresh and tracks the running operations, so that the owner can wait
 * for them before it destroys the state.
 */
#include "app_state/app_state.h"

#include "models/app_error.h"

namespace varnelo {

AppState::AppState(AppDatabase &database, SecureStore &secureStore, QString supportFolder, QObject *parent)
    : QObject(parent), m_database(&database), m_secureStore(secureStore), m_supportFolder(std::move(supportFolder)),
      m_cloudSync(new CloudSync(*this))
{
    resetPreferences();
    m_listRefresh.setSingleShot(true);
    m_listRefresh.setInterval(kListRefreshDelayMs);
    connect(&m_listRefresh, &QTimer::timeout, this, &AppState::refreshWhenDue);
    connect(&m_search, &RecordSearch::storeMatchesChanged, this, &AppState::changed);
}

AppState::Running AppState::running()
{
    return Running{m_operations.begin(), this};
}

void AppState::Running::check() const
{
    if (!self)
        throw StateError(QStringLiteral("أُغلقت الحسابات قبل انتهاء العملية."));
}

QCoro::Task<> AppState::drain()
{
    // No running() here: drain's own token would count as a running operation, and the wait for
    // idle would then be waiting for itself.
    QFuture<void> idle = m_operations.idle();
    co_await idle;
    m_listRefresh.stop(); // a write that ended meanwhile may have scheduled one
}

} // namespace varnelo
