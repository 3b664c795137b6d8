/*
 * Takes pictures of one customer's account at a wide and a narrow window size by driving the real
 * accounts screen. Each round resizes the window, opens the first customer, lets the interface
 * settle, saves the picture and goes back to home, so the next size starts from the list again.
 */
#include "app_state/app_state.h"
#include "screens/accounts_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/movement_form_dialog.h"

#include <QWidget>

namespace varnelo {

// A customer's account beside the list, the same account pushed as a page, and, beside the list,
// its movement form and the statement's options.
void accountShots(ShotSession &shots)
{
    AppState &state = shots.state();
    auto *accounts = qobject_cast<AccountsScreen *>(shots.tabScreen(1));
    // first() below needs a non-empty list, so without a customer nothing is pictured.
    if (!accounts || state.customers().isEmpty())
        return;
    state.setTab(1);
    const qint64 first = state.customers().first().id;
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        shots.resizeWindow(size);
        accounts->openCustomer(first);
        settle();
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("account_") + ShotSession::sizeName(size)));
        // The dialogs belong to the wide round only, and need an account in the detail pane as
        // their parent.
        if (size.width() == 1280 && accounts->detailScreen()) {
            auto form = showMovementForm(
                accounts->detailScreen(), Theme::fromState(state), std::nullopt, state.defaultCurrency());
            shots.saveDialog(shots.themed(QStringLiteral("movement_form")));
            accounts->detailScreen()->statement(CustomerDetailScreen::StatementMode::Pdf);
            shots.saveDialog(shots.themed(QStringLiteral("statement_options")));
        }
        shots.context().navigator.popToHome();
        settle();
    }
    state.setTab(0);
}

} // namespace varnelo
