/*
 * Carries an account deletion from the question to the closing message, as one coroutine that
 * survives the loss of the page. Up to the server's answer a failure cancels the deletion in the
 * app state; after it there is no way back, and finishDeletion() does as much of the local
 * cleaning as it can. The id returned by the server is what separates the two halves. The page,
 * the service and the notifications are held through QPointers, since each may disappear during a
 * wait.
 */
#include "screens/settings/account_deletion_flow.h"

#include "app_state/app_state.h"
#include "cloud/customer_push_notifications.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "screens/screen_context.h"
#include "screens/settings/settings_card.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/delete_account_confirmation.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace varnelo {

namespace settings {
namespace {

const QString kDeleted = QStringLiteral("تم حذف حسابك وبياناته نهائياً.");
const QString kCleanedUpLater
    = QStringLiteral("حُذف حسابك من الخادم. سيُستكمل تنظيف ملفات هذا الجهاز عند فتح التطبيق مجدداً.");
const QString kNotNow = QStringLiteral("تعذر إكمال حذف الحساب الآن. أعد المحاولة عند استقرار الاتصال.");

constexpr int kSpinnerSize = 28;

// "جارٍ حذف الحساب وبياناته بأمان…" over the page while the steps run; neither Esc nor the window's
// close button ends it.
class DeletionProgressDialog : public QDialog {
public:
    DeletionProgressDialog(QWidget *parent, const Theme &theme) : QDialog(parent)
    {
        setObjectName(QStringLiteral("accountDeletionProgress"));
        setModal(true);
        // CustomizeWindowHint drops the default title bar buttons, and only the title is asked for
        // again, so the window gets no close button.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
        row->setSpacing(Spacing::m);
        auto *spinner = new BusyIndicator(kSpinnerSize, this);
        spinner->setColor(theme.primary);
        row->addWidget(spinner);
        auto *text = new QLabel(QStringLiteral("جارٍ حذف الحساب وبياناته بأمان…"), this);
        text->setFont(theme.font(TypeScale::bodyStrong));
        row->addWidget(text, 1);
    }
    // QDialog sends both Esc and a close request through reject(). With an empty body the dialog
    // stays until deleteAccount() deletes it.
    void reject() override { }
};

// The wipe of the database that was open, through the cloud service.
QCoro::Task<> purgeWith(QPointer<VarneloSaasService> cloud, QString accountId, AppDatabase *database)
{
    // The service may vanish before the wipe starts. Throwing, rather than returning quietly,
    // makes finishDeletion() count the wipe as not done.
    if (!cloud)
        throw StateError(QStringLiteral("the cloud service is gone"));
    auto purging = cloud->purgeDeletedAccountLocalData(accountId, database);
    co_await std::move(purging);
}

// The steps after the server deleted the account; false when one of them failed (the wipe is then
// finished at the next start). The sign-out runs whatever came before it.
QCoro::Task<bool> finishDeletion(AppState &state, QPointer<VarneloSaasService> cloud,
    QPointer<CustomerPushNotifications> notifications, QString accountId)
{
    bool complete = true;
    try {
        // The state supplies the database and this function supplies the rest. purgeWith() takes
        // the service pointer and the id by value, so its coroutine keeps its own copies and does
        // not depend on the lambda's captures.
        const AppState::LocalDataPurge purge
            = [cloud, accountId](AppDatabase &database) { return purgeWith(cloud, accountId, &database); };
        auto completing = state.completeAccountDeletion(accountId, purge);
        co_await std::move(completing);
    } catch (const std::exception &error) {
        // The error is logged and not passed on: the account is already gone from the server, so
        // the notifications and the sign-out must still have their turn.
        qWarning() << "the deleted account's local data was not all wiped:" << error.what();
        complete = false;
    }
    // A separate try block, so that a failed wipe does not skip the notifications. With no
    // notification service there is nothing to clear, and the result stays as it was.
    try {
        if (notifications) {
            auto clearing = notifications->clearDeletedAccountNotifications();
            co_await std::move(clearing);
        }
    } catch (const std::exception &) {
        complete = false;
    }
    if (cloud) {
        auto signingOut = cloud->finishDeletedAccountSignOut(accountId);
        co_await std::move(signingOut);
    }
    co_return complete;
}

} // namespace

QCoro::Task<> deleteAccount(const ScreenContext &context, QWidget *page, std::function<void(bool)> setBusy)
{
    QPointer<QWidget> guard(page);
    QPointer<VarneloSaasService> cloud(context.cloud);
    QPointer<CustomerPushNotifications> notifications(context.pushNotifications);
    AppState &state = context.state; // outlives the screens
    // A copy of the user, so the id and e-mail confirmed in the dialog are the ones used after the
    // waits, even if the service's current user changes meanwhile.
    const std::optional<AuthUser> user = cloud ? cloud->currentUser() : std::nullopt;
    if (!user)
        co_return;
    auto asking = confirmAccountDeletion(page, context.theme.theme(), user->email);
    const bool confirmed = co_await std::move(asking);
    if (!guard || !confirmed || !cloud)
        co_return;

    // The dialog is a child of the page and is destroyed with it, hence the QPointer that is
    // tested before deleteLater().
    QPointer<QDialog> progress = new DeletionProgressDialog(page, context.theme.theme());
    progress->open();
    setBusy(true);
    QString outcome;
    // Filled only when the server call returns. If preparing or deleting throws, it stays empty,
    // finishDeletion() is skipped and the message comes from the catch block.
    std::optional<QString> deletedId;
    try {
        // The local state is prepared before the server is asked, so a failure here stops the flow
        // while the account still exists.
        auto preparing = state.prepareAccountDeletion(user->id);
        co_await std::move(preparing);
        if (!cloud)
            throw StateError(QStringLiteral("the cloud service is gone"));
        auto deleting = cloud->deleteCurrentAccount(user->id);
        deletedId = co_await std::move(deleting);
    } catch (const VarneloAccountDeletionException &error) {
        // Passes on whether the server had already begun, which the general handler below cannot
        // know and reports as false. This handler must stand first, or a general one matching the
        // same exception would take it.
        state.cancelAccountDeletion(error.deletionStarted());
        outcome = error.message();
    } catch (const std::exception &error) {
        qWarning() << "the account deletion stopped before the server confirmed it:" << error.what();
        state.cancelAccountDeletion(false);
        outcome = kNotNow;
    }
    if (deletedId) {
        auto finishing = finishDeletion(state, cloud, notifications, *deletedId);
        const bool complete = co_await std::move(finishing);
        outcome = complete ? kDeleted : kCleanedUpLater;
    }
    if (progress)
        progress->deleteLater();
    // The busy state is lifted after success and failure alike, but only while the page exists.
    if (guard)
        setBusy(false);
    tell(context, guard, outcome);
}

} // namespace settings

} // namespace varnelo
