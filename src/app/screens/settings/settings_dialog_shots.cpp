#include "app_state/app_state.h"
#include "models/currency_option.h"
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/color_code_dialog.h"
#include "widgets/currency_dialog.h"
#include "widgets/pin_setup_dialog.h"
#include "widgets/rgb_color_picker_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace varnelo {

namespace {

void clickButton(QDialog *dialog, const QString &text)
{
    for (auto *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            button->click();
}

} // namespace

// The colour and currency pickers of the settings, and the PIN dialogs of the app lock.
void settingsDialogShots(ShotSession &shots)
{
    Navigator *navigator = &shots.context().navigator;
    shots.resizeWindow(QSize(1280, 800));
    const Theme theme = Theme::fromState(shots.state());
    auto colorCode = showColorCodeDialog(navigator, theme, QStringLiteral("إضافة لون للتطبيق"));
    shots.saveDialog(shots.themed(QStringLiteral("color_code_dialog")), [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("code"))->setText(QStringLiteral("#F4511E"));
    });
    auto wheel = showRgbColorPickerDialog(navigator, theme, QColor::fromRgba(0xFF4F7942));
    shots.saveDialog(shots.themed(QStringLiteral("rgb_color_picker")));
    auto currency = showCurrencyDialog(navigator, theme, CurrencyOption::all());
    shots.saveDialog(shots.themed(QStringLiteral("currency_dialog")));
    // The same dialog refusing an entry, with a message under each field.
    auto refused = showCurrencyDialog(navigator, theme, CurrencyOption::all());
    shots.saveDialog(shots.themed(QStringLiteral("currency_dialog_errors")),
        [](QDialog *dialog) { clickButton(dialog, QStringLiteral("إضافة")); });

    // Set-up with two digits typed and a refused confirmation, and the question that switching
    // the lock off asks.
    auto pinSetUp = showPinSetupDialog(navigator, theme);
    shots.saveDialog(shots.themed(QStringLiteral("pin_setup_dialog")), [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(QStringLiteral("1357"));
        dialog->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("13"));
        clickButton(dialog, QStringLiteral("حفظ"));
    });
    auto pinEntry = showPinEntryDialog(navigator, theme, QStringLiteral("إيقاف قفل التطبيق"),
        QStringLiteral("أدخل رمزك السري لإيقاف القفل على هذا الكمبيوتر."), QStringLiteral("إيقاف القفل"));
    shots.saveDialog(shots.themed(QStringLiteral("pin_entry_dialog")));
}

} // namespace varnelo
