#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "documents/customer_statement.h"
#include "models/currency_option.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/shot_session.h"

namespace varnelo {

// Statement pages as printed: the first customer's whole statement (first page, continuation,
// second currency) and one of a period without movements (an empty section), at 100 dpi.
void statementPrintShots(ShotSession &shots)
{
    AppState &state = shots.state();
    if (state.customers().isEmpty())
        return;
    const CustomerRecord customer = state.customers().first();
    StatementInput input;
    input.customer = customer;
    input.movements = blockingWait(state.database().transactionsForCustomer(customer.id, QString()));
    input.defaultCurrency = state.defaultCurrency();
    input.storeDescription = state.storeDescription();
    input.storePhone = state.storePhone();
    input.storeCountry = state.storeCountry();
    input.storeLogo = state.storeLogo();
    shots.savePdfPages(customerStatement(input), QStringLiteral("statement_all"), 4);
    StatementInput empty = input;
    empty.currencyFilter = CurrencyOption::usd().code;
    empty.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    empty.to = QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59));
    shots.savePdfPages(customerStatement(empty), QStringLiteral("statement_empty_period"), 1);
}

} // namespace varnelo
