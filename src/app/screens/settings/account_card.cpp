/*
 * Offers sign-out and deletion for the cloud account and keeps both buttons in step with what else
 * is running. Each click starts a coroutine: sign-out is handled here, while deletion is handed to
 * settings::deleteAccount(), which reports back through setBusy(). The card's visibility follows
 * the service's authStateChanged signal, and the buttons' enabled state follows two flags, one set
 * by the deletion and one from outside.
 */
#include "screens/settings/account_card.h"

#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "screens/screen_context.h"
#include "screens/settings/account_deletion_flow.h"
#include "ui/dialogs.h"
#include "ui/theme_controller.h"
#include "widgets/common.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace settings {
namespace {

// Asks, then signs out of the cloud account; the books stay on this computer.
QCoro::Task<> signOut(const ScreenContext &context, QWidget *parent)
{
    // The page and the service can both be destroyed while the dialog or the sign-out is awaited;
    // the QPointers then turn null instead of dangling.
    QPointer<QWidget> guard(parent);
    QPointer<VarneloSaasService> cloud(context.cloud);
    if (!cloud)
        co_return;
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("تسجيل الخروج؟"),
        QStringLiteral("ستبقى دفاترك المحلية على هذا الجهاز، ويمكنك تسجيل الدخول مرة أخرى بحسابك."),
        QStringLiteral("تسجيل الخروج"));
    const bool confirmed = co_await std::move(confirm);
    if (!guard || !confirmed || !cloud)
        co_return;
    try {
        auto signingOut = cloud->signOut();
        co_await std::move(signingOut);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تسجيل الخروج: ") + error.message());
    }
}

} // namespace
} // namespace settings

AccountCard::AccountCard(const ScreenContext &context, QWidget *page) : SettingsCard(context, page)
{
    setObjectName(QStringLiteral("accountActions"));
    hide();
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_signOut = tonalButton(QStringLiteral("تسجيل الخروج"), QStringLiteral("signOut"), this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without its handle.
    connect(m_signOut, &QPushButton::clicked, this, [this] { settings::signOut(m_context, this->page()); });
    row->addWidget(m_signOut);
    m_delete = tonalButton(QStringLiteral("حذف الحساب نهائياً"), QStringLiteral("deleteAccount"), this);
    m_delete->setProperty("tonal", false);
    m_delete->setProperty("destructive", true);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The user is looked up again at the click, because the session may have ended since the
        // card was last refreshed.
        if (m_busy || m_heldBack || !m_context.cloud || !m_context.cloud->currentUser())
            return;
        // The deletion can outlast the card, so the callback holds a QPointer and does nothing
        // once the card is gone.
        settings::deleteAccount(m_context, this->page(), [card = QPointer<AccountCard>(this)](bool busy) {
            if (card)
                card->setBusy(busy);
        });
    });
    row->addWidget(m_delete);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    if (m_context.cloud)
        connect(m_context.cloud, &VarneloSaasService::authStateChanged, this, &AccountCard::refresh);
}

void AccountCard::refresh()
{
    setVisible(m_context.cloud && m_context.cloud->currentUser().has_value());
}

void AccountCard::setBusy(bool busy)
{
    // The flag and the buttons change before the signal, so a slot that asks busy() already gets
    // the new value.
    m_busy = busy;
    updateButtons();
    Q_EMIT busyChanged(busy);
}

void AccountCard::setHeldBack(bool heldBack)
{
    m_heldBack = heldBack;
    updateButtons();
}

void AccountCard::updateButtons()
{
    // The two holds are independent: if setHeldBack(false) arrives while a deletion still runs,
    // m_busy keeps both buttons disabled.
    m_signOut->setEnabled(!m_busy && !m_heldBack);
    m_delete->setEnabled(!m_busy && !m_heldBack);
}

} // namespace varnelo
