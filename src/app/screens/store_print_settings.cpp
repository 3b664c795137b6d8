#include "screens/store_print_settings.h"

#include "screens/screen_context.h"
#include "ui/await_dialog.h"
#include "ui/message_bar.h"
#include "ui/theme_controller.h"
#include "widgets/store_print_settings_sheet.h"

#include <QPointer>

namespace varnelo {

QCoro::Task<bool> openStorePrintSettings(const ScreenContext &context, QWidget *parent)
{
    constexpr int kSavedMessageMs = 4000;
    QPointer<StorePrintSettingsSheet> sheet
        = new StorePrintSettingsSheet(context.state, context.documents.files, context.theme.theme(), parent);
    auto answer = awaitDialog(sheet);
    const int result = co_await std::move(answer);
    if (sheet)
        sheet->deleteLater();
    // A sheet that went with its parent answers Rejected, so the context is only touched after a
    // save the user saw through.
    if (result != QDialog::Accepted)
        co_return false;
    context.messages.showMessage(QStringLiteral("حُفظت بيانات الطباعة."), kSavedMessageMs);
    co_return true;
}

} // namespace varnelo
