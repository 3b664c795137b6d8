/*
 * Sends an invitation text with a download address to the share service when the button is
 * clicked. The click starts a coroutine that waits a limited time for the backend's address, falls
 * back to the built-in one and shows a message if sharing fails. The page may close during that
 * wait, so a QPointer watches it.
 */
#include "screens/settings/share_button.h"

#include "async/with_timeout.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "platform/share_service.h"
#include "screens/screen_context.h"
#include "screens/settings/settings_card.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

namespace varnelo {

namespace settings {
namespace {

QCoro::Task<> shareApp(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    // The address the backend publishes, when it answers in time; the built-in one otherwise.
    QString address = ShareButton::kDownloadPage.toString();
    if (QPointer<VarneloSaasService> cloud = context.cloud) {
        try {
            QCoro::Task<std::optional<std::optional<QUrl>>> loading
                = resultWithin(cloud->loadDownloadUrl(), ShareButton::kDownloadAddressTimeout);
            const std::optional<std::optional<QUrl>> published = co_await std::move(loading);
            if (published && *published)
                address = (*published)->toString();
        } catch (const AppError &) {
            // Offline or not set up: the built-in address.
        }
        // The page can be destroyed while the address loads; nothing is shared then.
        if (!guard)
            co_return;
    }
    const QString text = QStringLiteral("جربت فارنيلو وقلت أشاركك بيه 💚\n"
                                        "بدل الدفاتر الورقية والحسابات المبعثرة، رتّب دفاترك وديونك في مكان واحد على "
                                        "الموبايل والكمبيوتر.\n")
        + address;
    // The returned text is shown as it is; an empty one counts as a failure.
    const QString said = context.documents.share.shareText(text);
    tell(context, guard, said.isEmpty() ? QStringLiteral("ما قدرنا نفتح المشاركة. جرّب مرة ثانية.") : said);
    co_return;
}

} // namespace
} // namespace settings

ShareButton::ShareButton(const ScreenContext &context, QWidget *page)
    : QPushButton(QStringLiteral("شارك فارنيلو مع أصحابك"), page)
{
    setObjectName(QStringLiteral("filled"));
    setAccessibleName(text());
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    // The coroutine uses the context after the click has returned, so the context must outlive a
    // running share.
    connect(this, &QPushButton::clicked, this, [&context, page] { settings::shareApp(context, page); });
}

} // namespace varnelo
