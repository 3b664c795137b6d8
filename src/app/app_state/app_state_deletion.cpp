/*
 * Takes the open account through deletion in steps that share the accountDeletionInProgress flag.
 * prepareAccountDeletion raises it and quiets sync, completeAccountDeletion purges the local data
 * and empties the state, and cancelAccountDeletion lowers it and keeps the account open. Prepare
 * has to come first: while the flag is down, complete throws and cancel returns without doing
 * anything.
 */
#include "app_state/app_state.h"
#include "models/app_error.h"

namespace varnelo {

namespace {

const QString kNotTheOpenAccount = QStringLiteral("تعذر التحقق من بيانات الحساب الحالي. أعد تسجيل الدخول.");
const QString kNotTheDeletedAccount = QStringLiteral("تعذر مطابقة البيانات المحلية مع الحساب المحذوف.");
const QString kSyncStillRunning = QStringLiteral("a sync pass was still running after 20 s");

} // namespace

QCoro::Task<> AppState::prepareAccountDeletion(QString accountId)
{
    const Running op = running();
    if (accountDeletionInProgress || m_activeAccountId != accountId)
        throw VarneloAccountDeletionException(kNotTheOpenAccount, false);
    accountDeletionInProgress = true;
    // Nothing of the account is published or restored from here on.
    m_cloudSync->stop();
    Q_EMIT changed();
    auto selection = m_selections.drain();
    co_await std::move(selection);
    op.check();
    // stop() ends the timers but does not interrupt a pass that is already awaiting something, so
    // its end is awaited here. On a timeout the StateError leaves the flag up, and
    // cancelAccountDeletion() can still undo the step.
    auto passEnding = m_cloudSync->waitForRunningPass(kDeletionSyncWait);
    const bool ended = co_await std::move(passEnding);
    op.check();
    if (!ended)
        throw StateError(kSyncStillRunning);
}

QCoro::Task<> AppState::completeAccountDeletion(QString accountId, LocalDataPurge purge)
{
    const Running op = running();
    if (!accountDeletionInProgress || m_activeAccountId != accountId)
        throw StateError(kNotTheDeletedAccount);
    deletedAccountIds.insert(accountId);
    pendingDeletedAccountId.reset();
    // Taken before m_database moves to the signed-out database: the purge works on the account's
    // own database while calls through m_database no longer reach it.
    AppDatabase &open = *m_database;
    m_database = &AppDatabase::signedOut();
    m_listRefresh.stop();
    std::exception_ptr purgeFailure;
    try {
        auto purging = purge(open);
        co_await std::move(purging);
    } catch (...) {
        // Kept and rethrown as the last step, so the caller still learns of a failed purge after
        // the state is emptied.
        purgeFailure = std::current_exception();
    }
    op.check();
    // Whatever the purge did, nothing of the account stays on screen or in memory.
    m_notebooks.clear();
    m_customers.clear();
    m_settings.clear();
    m_storeDescription.clear();
    m_storePhone.clear();
    m_storeCountry.clear();
    m_storeLogo.reset();
    m_activeAccountId.reset();
    resetPreferences();
    m_cloudSync->lastSeenCloudRevision.reset();
    m_cloudSync->resetTickCount();
    accountDeletionInProgress = false;
    setCommercialProfile(std::nullopt);
    if (purgeFailure)
        std::rethrow_exception(purgeFailure);
}

void AppState::cancelAccountDeletion(bool deletionStarted)
{
    if (!accountDeletionInProgress)
        return;
    // Once deletion has started, the id stays pending and the profile below carries sync as off;
    // otherwise the current switch is passed on.
    if (deletionStarted)
        pendingDeletedAccountId = m_activeAccountId;
    accountDeletionInProgress = false;
    const QVariantMap profile{{QStringLiteral("id"), m_activeAccountId.value_or(QString())},
        {QStringLiteral("auto_sync_enabled"), deletionStarted ? false : m_automaticSyncEnabled}};
    // Taken in as the open account's own (a blocked id would be ignored); the block comes back at once.
    const std::optional<QString> blocked = std::exchange(pendingDeletedAccountId, std::nullopt);
    setCommercialProfile(profile);
    pendingDeletedAccountId = blocked;
}

} // namespace varnelo
