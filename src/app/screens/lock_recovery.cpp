#include "screens/lock_recovery.h"

#include "app_state/app_state.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "platform/biometric_service.h"
#include "platform/secure_store.h"
#include "screens/screen_context.h"

#include <QPointer>

namespace varnelo {

namespace {

const QString kRecoveryReason = QStringLiteral("أكد هويتك لتعيين رمز سري جديد لفارنيلو");
const QString kNoWay = QStringLiteral(
    "لا توجد طريقة لاستعادة الدخول على هذا الكمبيوتر: لم يُسجَّل فيه دخول بحساب Google، ولا يتوفر فيه Windows Hello.");
const QString kGoogleFailed = QStringLiteral("تعذر التحقق من حساب Google. تحقق من اتصالك بالإنترنت ثم أعد المحاولة.");
const QString kPromptFailed = QStringLiteral("تعذر إكمال التحقق عبر Windows Hello.");

// The account whose books this computer keeps: the signed-in one, or the first that signed in here.
QCoro::Task<std::optional<QString>> ownerAccount(const ScreenContext &context, VarneloSaasService &cloud)
{
    if (const std::optional<AuthUser> user = cloud.currentUser())
        co_return user->id;
    try {
        auto reading = context.security.secureStore.read(AppState::kOwnerKey);
        const std::optional<QString> owner = co_await std::move(reading);
        co_return owner;
    } catch (const AppError &) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<bool> proveLockOwner(ScreenContext context)
{
    if (QPointer<VarneloSaasService> cloud = context.cloud;
        cloud && cloud->saas().googleConfigured() && cloud->saas().client()) {
        auto finding = ownerAccount(context, *cloud);
        const std::optional<QString> owner = co_await std::move(finding);
        if (owner && cloud) {
            try {
                auto confirming = cloud->confirmAccountInBrowser(*owner);
                co_await std::move(confirming);
            } catch (const VarneloSetupException &) {
                throw; // already said in the program's own words
            } catch (const AppError &) {
                // The network's or the backend's own words (English, technical) are not shown.
                throw StateError(kGoogleFailed);
            }
            co_return true;
        }
    }
    BiometricService &hello = context.security.biometrics;
    auto asking = hello.isSupported();
    if (!co_await std::move(asking)) {
        // A Windows Hello lock on a computer that no longer has Windows Hello, with no PIN beside
        // it and no account to ask: nothing here can open it any more, so it opens, as a PIN lock
        // whose PIN is gone does.
        if (context.state.biometricLockEnabled() && !context.state.lockPinSet())
            co_return true;
        throw StateError(kNoWay);
    }
    try {
        auto prompt = hello.authenticate(kRecoveryReason);
        const bool verified = co_await std::move(prompt);
        co_return verified;
    } catch (const AppError &) {
        throw StateError(kPromptFailed);
    }
}

} // namespace varnelo
