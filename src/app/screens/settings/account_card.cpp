#include "screens/settings/account_card.h"

#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "screens/screen_context.h"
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
    auto *signOut = tonalButton(QStringLiteral("تسجيل الخروج"), QStringLiteral("signOut"), this);
    connect(signOut, &QPushButton::clicked, this, [this] { settings::signOut(m_context, this->page()); });
    row->addWidget(signOut);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    if (m_context.cloud)
        connect(m_context.cloud, &VarneloSaasService::authStateChanged, this, &AccountCard::refresh);
}

void AccountCard::refresh()
{
    setVisible(m_context.cloud && m_context.cloud->currentUser().has_value());
}

} // namespace varnelo
