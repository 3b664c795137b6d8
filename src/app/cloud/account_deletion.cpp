// Deleting the cloud account: the server's deletion through the account-delete function, the wipe
// of everything this computer holds for the account, the sign-out, and the recovery of a wipe that
// an ended program left unfinished.
#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "cloud/local_avatar_store.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "cloud/windows_announcement_notifications.h"
#include "data/app_database.h"
#include "models/app_error.h"
#include "platform/app_lock_store.h"
#include "platform/app_paths.h"
#include "platform/pin_lock_store.h"
#include "platform/secure_store.h"
#include "saas/backend_client.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>

namespace varnelo {

namespace {

const QString kSignInFirst = QStringLiteral("سجّل الدخول أولاً لحذف حسابك.");
const QString kAccountChanged = QStringLiteral("تغيّر الحساب المسجّل. راجع الحساب الحالي ثم أكّد الحذف من جديد.");
const QString kNotConfirmed = QStringLiteral("لم يؤكد الخادم حذف الحساب. لم تُحذف بيانات هذا الجهاز.");
const QString kSessionEnded = QStringLiteral("انتهت جلسة تسجيل الدخول. سجّل الدخول مجدداً ثم أعد المحاولة.");
const QString kStartedNotFinished = QStringLiteral("بدأ حذف حسابك ولم يكتمل. أعد المحاولة لإتمام الحذف نهائياً.");
const QString kNotDeletedNow
    = QStringLiteral("تعذر حذف الحساب الآن. تحقق من الاتصال وأعد المحاولة؛ بياناتك المحلية محفوظة.");

const QByteArray kFunctionPath = "/functions/v1/account-delete";

// The picture store's rule for an account id, and the file-name rule of the fonts.

QString cleanedForFileName(QString accountId)
{
    static const QRegularExpression outside(QStringLiteral("[^a-zA-Z0-9_-]"));
    return accountId.replace(outside, QStringLiteral("_"));
}

// A test of the whole program stops it here, as a crash or a power cut would.
void stopHereWhenAsked([[maybe_unused]] const char *point)
{
#ifdef VARNELO_DEVELOPMENT_STOPS
    if (qEnvironmentVariable("VARNELO_STOP_DELETION_AT") != QLatin1String(point))
        return;
    qWarning("stopping at %s, as the test asked", point);
#ifdef SIGKILL
    std::raise(SIGKILL);
#endif
    std::_Exit(137);
#endif
}

// Removes a file or a folder with everything in it; a path that is not there is fine.
void removePath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        throw FileError(QStringLiteral("تعذر حذف «%1» من هذا الجهاز.").arg(QDir::toNativeSeparators(path)));
}

// The function's answer as a JSON object; an empty one when it is anything else.
QJsonObject answerObject(const BackendReply &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    return document.isObject() ? document.object() : QJsonObject();
}

QCoro::Task<bool> signedOutWithin(QPointer<VarneloSaasService> service)
{
    const auto signingOut = [](QPointer<VarneloSaasService> cloud) -> QCoro::Task<bool> {
        if (!cloud)
            co_return false;
        auto ending = cloud->signOut();
        co_await std::move(ending);
        co_return true;
    };
    QCoro::Task<std::optional<bool>> waiting
        = resultWithin(signingOut(service), VarneloSaasService::kDeletedSignOutTimeout);
    const std::optional<bool> outcome = co_await std::move(waiting);
    co_return outcome.value_or(false);
}

} // namespace

QString VarneloSaasService::accountDeletionConfirmation()
{
    return QStringLiteral(VARNELO_ACCOUNT_DELETION_CONFIRMATION);
}

QCoro::Task<QString> VarneloSaasService::deleteCurrentAccount(QString expectedUserId)
{
    QPointer<VarneloSaasService> self(this);
    BackendClient *backend = m_saas.backendConfigured() ? m_saas.client() : nullptr;
    const std::optional<AuthSession> session = backend ? backend->auth().session() : std::nullopt;
    if (!session || session->accessToken.isEmpty())
        throw VarneloAccountDeletionException(kSignInFirst, false);
    const std::optional<AuthUser> user = currentUser();
    if (session->user.id != expectedUserId || !user || user->id != expectedUserId)
        throw VarneloAccountDeletionException(kAccountChanged, false);

    // From here no picture or profile of the account is kept, and the writes already queued for it
    // have ended.
    pendingDeletedAccount = expectedUserId;
    auto queued = m_serialQueue.drain();
    co_await std::move(queued);
    if (!self)
        throw VarneloSetupException(kNotDeletedNow);

    QJsonObject body{{QStringLiteral("confirmation"), accountDeletionConfirmation()}};
    BackendRequest request
        = BackendRequest::withJson("POST", kFunctionPath, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // A large account takes the function a while: the transfer may take the whole minute.
    request.timeout = kDeletionTimeout;
    std::optional<BackendReply> reply;
    try {
        QCoro::Task<std::optional<BackendReply>> sending
            = resultWithin(backend->auth().sendAuthorized(std::move(request)), kDeletionTimeout);
        reply = co_await std::move(sending);
        if (!reply)
            throw NetworkError(QStringLiteral("the account deletion did not answer within 60 s"));
    } catch (const BackendRefusal &refusal) {
        if (self && self->pendingDeletedAccount == expectedUserId)
            self->pendingDeletedAccount.reset();
        // The token's refresh before the call was refused: the session is over, and the function
        // was never asked.
        if (refusal.httpStatus() >= 400 && refusal.httpStatus() < 500) {
            qWarning().noquote() << "the session could not be refreshed for the deletion:" << refusal.code();
            throw VarneloAccountDeletionException(kSessionEnded, false);
        }
        throw;
    } catch (...) {
        if (self && self->pendingDeletedAccount == expectedUserId)
            self->pendingDeletedAccount.reset();
        throw;
    }
    if (!self)
        throw VarneloSetupException(kNotDeletedNow);

    const QJsonObject answer = answerObject(*reply);
    if (!reply->ok()) {
        if (pendingDeletedAccount == expectedUserId)
            pendingDeletedAccount.reset();
        const bool started = answer.value(QStringLiteral("deletion_started")).toBool(false);
        const bool sessionEnded = answer.value(QStringLiteral("error")).toString() == QLatin1String("invalid_session")
            || reply->status == 401;
        qWarning().noquote() << reply->endpoint << "refused the deletion with status" << reply->status;
        const QString &message = sessionEnded ? kSessionEnded : started ? kStartedNotFinished : kNotDeletedNow;
        throw VarneloAccountDeletionException(message, started);
    }
    const QJsonValue deleted = answer.value(QStringLiteral("deleted"));
    const QJsonValue deletedId = answer.value(QStringLiteral("deleted_user_id"));
    if (reply->status != 200 || !deleted.isBool() || !deleted.toBool() || !deletedId.isString()
        || deletedId.toString() != expectedUserId) {
        if (pendingDeletedAccount == expectedUserId)
            pendingDeletedAccount.reset();
        qWarning().noquote() << reply->endpoint << "answered status" << reply->status
                             << "without \"deleted\": true and the account's id in \"deleted_user_id\"";
        throw VarneloAccountDeletionException(kNotConfirmed, false);
    }

    try {
        auto marking = m_store.write(QString::fromLatin1(kPendingCleanupKey), expectedUserId);
        co_await std::move(marking);
    } catch (const AppError &error) {
        // The wipe below still runs now; only a crash before it ends would leave files behind.
        qWarning().noquote() << "the pending clean-up could not be marked:" << error.message();
    }
    stopHereWhenAsked("marked");
    co_return expectedUserId;
}

QCoro::Task<> VarneloSaasService::purgeDeletedAccountLocalData(QString accountId, AppDatabase *database)
{
    QPointer<VarneloSaasService> self(this);
    SecureStore &store = m_store;
    const QString support = m_supportFolder.value_or(AppPaths::current().supportFolder);

    auto readingOwner = store.read(AppState::kOwnerKey);
    const std::optional<QString> owner = co_await std::move(readingOwner);
    const bool ownsDefaultFile = owner == accountId;
    AppDatabase &file = database && !database->isSignedOut()
        ? *database
        : (ownsDefaultFile ? AppDatabase::instance() : AppDatabase::forAccount(accountId));
    auto deletingFile = file.deleteLocalAccountData();
    co_await std::move(deletingFile);
    stopHereWhenAsked("database-deleted");

    // The files of the account beside its database, on a worker thread (a folder of copies can be
    // large).
    QStringList paths;
    paths.append(
        QDir(support).filePath(QStringLiteral("cloud-copies/") + QFileInfo(file.fileName()).completeBaseName()));
    for (const char *extension : {"ttf", "otf"}) {
        paths.append(QDir(support).filePath(
            QStringLiteral("custom_arabic_font_%1.%2").arg(cleanedForFileName(accountId), QLatin1String(extension))));
        if (ownsDefaultFile)
            paths.append(QDir(support).filePath(QStringLiteral("custom_arabic_font.") + QLatin1String(extension)));
    }
    auto removing = onWorkerThread([paths] {
        for (const QString &path : paths)
            removePath(path);
    });
    co_await std::move(removing);
    // The picture goes through its store, after any write to it in progress, so none puts it back.
    if (LocalAvatarStore::acceptsAccountId(accountId)) {
        auto removingPicture = LocalAvatarStore(accountId, support).remove();
        co_await std::move(removingPicture);
    }

    // Secure-store writes still queued for the account (profile cache, delivered announcements) end
    // before their keys go, so none brings a key back.
    if (self) {
        auto queued = self->m_serialQueue.drain();
        co_await std::move(queued);
    }
    QStringList keys{QString::fromLatin1(kProfileCachePrefix) + accountId,
        QString::fromLatin1(kStoreSetupPromptPrefix) + accountId,
        WindowsAnnouncementNotifications::_storageKey(accountId), pin_lock::kSaltKey, pin_lock::kHashKey};
    if (ownsDefaultFile)
        keys.append(AppState::kOwnerKey);
    for (const QString &key : std::as_const(keys)) {
        auto removingKey = store.remove(key);
        co_await std::move(removingKey);
    }
    stopHereWhenAsked("keys-removed");
    auto unmarking = store.remove(QString::fromLatin1(kPendingCleanupKey));
    co_await std::move(unmarking);
}

QCoro::Task<> VarneloSaasService::finishDeletedAccountSignOut(QString accountId)
{
    QPointer<VarneloSaasService> self(this);
    const std::optional<AuthUser> user = currentUser();
    if (user && user->id == accountId) {
        try {
            auto signingOut = signedOutWithin(self);
            co_await std::move(signingOut);
        } catch (const std::exception &error) {
            qWarning() << "the deleted account's sign-out failed:" << error.what();
        }
    }
    if (self && self->pendingDeletedAccount == accountId)
        self->pendingDeletedAccount.reset();
}

QCoro::Task<> VarneloSaasService::recoverPendingDeletedAccountCleanup()
{
    QPointer<VarneloSaasService> self(this);
    std::optional<QString> accountId;
    try {
        auto reading = m_store.read(QString::fromLatin1(kPendingCleanupKey));
        accountId = co_await std::move(reading);
    } catch (const AppError &error) {
        // A computer whose secure store cannot be reached keeps no session either, so nobody is
        // signed in to show; the marker, if there is one, is read again at the next start.
        qWarning().noquote() << "the pending account clean-up could not be read:" << error.message();
        co_return;
    }
    if (!accountId || accountId->isEmpty() || !self)
        co_return;
    pendingDeletedAccount = *accountId;
    std::exception_ptr failure;
    try {
        auto wiping = purgeDeletedAccountLocalData(*accountId);
        co_await std::move(wiping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        auto signingOut = self->finishDeletedAccountSignOut(*accountId);
        co_await std::move(signingOut);
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace varnelo
