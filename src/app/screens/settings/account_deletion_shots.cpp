#include "app_state/app_state.h"
#include "screens/screen_context.h"
#include "screens/settings_screen.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/delete_account_confirmation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace varnelo {

namespace {

constexpr int kSettingsTab = 3;

// The foot of the settings tab with the account's buttons, and an outcome of a deletion in the
// message bar when one is given. The pictures are taken without a cloud account, so the card is shown by hand.
void saveOutcome(ShotSession &shots, const QString &message, const QString &name)
{
    shots.state().setTab(kSettingsTab);
    shots.resizeWindow(QSize(1280, 800));
    auto *settings = shots.window().findChild<SettingsScreen *>();
    QWidget *card = settings ? settings->findChild<QWidget *>(QStringLiteral("accountActions")) : nullptr;
    if (!card)
        return;
    card->show();
    auto *scroll = settings->findChild<QScrollArea *>();
    settle();
    scroll->widget()->adjustSize();
    settle();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    if (!message.isEmpty())
        shots.context().messages.showMessage(message);
    settle();
    shots.save(shots.window().grab(), shots.themed(name));
    shots.context().messages.dismiss();
    card->hide();
    shots.state().setTab(0);
}

} // namespace

// The confirmation before the cloud account is deleted (as it opens, and ready to delete) and the
// settings tab's outcomes.
void accountDeletionShots(ShotSession &shots)
{
    Navigator *navigator = &shots.context().navigator;
    shots.resizeWindow(QSize(1280, 800));
    const Theme theme = Theme::fromState(shots.state());
    const QString email = QStringLiteral("al.nour.store@example.com");
    auto opening = confirmAccountDeletion(navigator, theme, email);
    shots.saveDialog(shots.themed(QStringLiteral("delete_account_dialog")));
    auto ready = confirmAccountDeletion(navigator, theme, email);
    shots.saveDialog(shots.themed(QStringLiteral("delete_account_dialog_ready")), [](QDialog *dialog) {
        auto *confirmation = static_cast<DeleteAccountConfirmationDialog *>(dialog);
        confirmation->phraseField()->setText(DeleteAccountConfirmationDialog::kPhrase);
        confirmation->understood()->setChecked(true);
    });
    saveOutcome(shots, QString(), QStringLiteral("settings_account_actions"));
    saveOutcome(shots, QStringLiteral("تم حذف حسابك وبياناته نهائياً."), QStringLiteral("settings_account_deleted"));
    saveOutcome(shots, QStringLiteral("بدأ حذف حسابك ولم يكتمل. أعد المحاولة لإتمام الحذف نهائياً."),
        QStringLiteral("settings_account_deletion_started"));
}

} // namespace varnelo
