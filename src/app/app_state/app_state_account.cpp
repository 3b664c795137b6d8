/*
 * Moves the state to an account's database and reloads what is read from it. A selection picks and
 * opens the database, then initialize() clears the old preferences and reads settings, lock and
 * lists in that order. Blocked accounts are turned away before the database is switched, and
 * op.check() ends work whose state was destroyed during a wait.
 */
#include "app_state/app_state.h"
#include "platform/secure_store.h"

namespace varnelo {

const QString AppState::kOwnerKey = QStringLiteral("varnelo_local_database_owner_v1");

bool AppState::isBlockedAccount(const QString &accountId) const
{
    return accountDeletionInProgress || pendingDeletedAccountId == accountId || deletedAccountIds.contains(accountId);
}

QCoro::Task<> AppState::selectCommercialAccountDatabase(QString accountId)
{
    const Running op = running();
    if (isBlockedAccount(accountId))
        co_return;
    auto selection = m_selections.enqueue([this, accountId]() -> QCoro::Task<> {
        const Running op = running();
        // Tested again because a deletion or another selection may have run while this one was
        // queued; the account already open is not loaded twice.
        if (isBlockedAccount(accountId) || m_activeAccountId == accountId)
            co_return;
        const std::optional<QString> owner = co_await m_secureStore.read(kOwnerKey);
        op.check();
        if (isBlockedAccount(accountId))
            co_return;
        AppDatabase *selected = &AppDatabase::forAccount(accountId);
        // The first account selected claims the default database and is stored as its owner. With
        // owner A, selecting A uses instance() and selecting B uses forAccount(B).
        if (!owner) {
            co_await m_secureStore.write(kOwnerKey, accountId);
            op.check();
            selected = &AppDatabase::instance();
        } else if (*owner == accountId) {
            selected = &AppDatabase::instance();
        }
        m_database = selected;
        m_activeAccountId = accountId;
        co_await selected->database();
        op.check();
        co_await initialize();
    });
    co_await std::move(selection);
}

void AppState::setCommercialProfile(const std::optional<QVariantMap> &profile)
{
    if (accountDeletionInProgress)
        return;
    if (profile && isBlockedAccount(profile->value(QStringLiteral("id")).toString()))
        return;
    m_hasAccountProfile = profile.has_value();
    const QVariant autoSync = profile ? profile->value(QStringLiteral("auto_sync_enabled")) : QVariant();
    // Only a real boolean false turns sync off: a missing value, a null or the text "false" leaves
    // it on.
    m_automaticSyncEnabled = !(autoSync.typeId() == QMetaType::Bool && !autoSync.toBool());
    m_cloudSync->profileApplied();
    Q_EMIT changed();
}

bool AppState::hasAutomaticCloudSync() const
{
    const bool openBeingDeleted = pendingDeletedAccountId && m_activeAccountId == pendingDeletedAccountId;
    return !accountDeletionInProgress && !openBeingDeleted && m_hasAccountProfile && m_automaticSyncEnabled;
}

QCoro::Task<> AppState::initialize(bool keepPlace)
{
    const Running op = running();
    resetPreferences();
    CurrencyOption::setCustom({});
    if (!keepPlace) {
        m_searchText.clear();
        m_search.setText({}, *m_database);
        m_tab = 0;
    }

    auto settings = co_await m_database->settings();
    op.check();
    m_settings = std::move(settings);
    const auto revision = m_settings.constFind(QStringLiteral("__cloud_revision"));
    m_cloudSync->lastSeenCloudRevision
        = revision != m_settings.cend() ? std::optional<QString>(*revision) : std::nullopt;
    readSettings();
    // Must follow the assignment of m_settings, where the lock's reading looks up
    // pin_lock_enabled.
    co_await loadAppLock();
    op.check();
    co_await repairReadPreferences();
    op.check();
    co_await refresh();
    op.check();
    Q_EMIT changed();
}

} // namespace varnelo
