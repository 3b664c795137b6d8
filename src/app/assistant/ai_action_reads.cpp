// The two questions, answered as soon as the reply arrives, and the context of each request.
#include "assistant/ai_action_parts.h"
#include "models/currency_option.h"
#include "models/money.h"

namespace varnelo::detail {

namespace {

// Scans the list for the code and gives back the code itself when no option has it, so a balance
// in an unlisted currency still gets a label.
QString currencyDisplayName(const QString &code)
{
    for (const CurrencyOption &option : CurrencyOption::all()) {
        if (option.code == code)
            return option.name;
    }
    return code;
}

QString balanceLine(const CustomerBalance &balance)
{
    // Equal sides produce the balanced text with the currency's name and no figure, so the
    // formatting below runs just for a non-zero difference.
    if (balance.receivable == balance.payable)
        return text::kBalanced.arg(currencyDisplayName(balance.currencyCode));
    // The sign is dropped from the net figure and the side is told in words instead: a receivable
    // of 5000 against a payable of 2000 ends in kInFavour, the reverse in kAgainst.
    return formatMinor(std::abs(balance.net()), balance.currencyCode) + QLatin1Char(' ')
        + (balance.receivable > balance.payable ? text::kInFavour : text::kAgainst);
}

// One line per currency, the default currency first, then the others in their order.
QStringList balanceLines(const QList<CustomerBalance> &balances, const QString &defaultCurrency)
{
    QStringList lines;
    for (const CustomerBalance &balance : balances) {
        if (balance.currencyCode == defaultCurrency)
            lines.append(balanceLine(balance));
    }
    // The second pass takes what the first one skipped. Two passes keep the incoming order among
    // the other currencies, which a sort would not promise, and a default currency without a
    // balance simply adds no line.
    for (const CustomerBalance &balance : balances) {
        if (balance.currencyCode != defaultCurrency)
            lines.append(balanceLine(balance));
    }
    return lines;
}

// One query fetches the totals of the notebook's pages, and both scopes are answered from that
// map. A scope other than "page", a missing one included, is answered with the whole notebook.
QCoro::Task<QString> notebookTotal(Frame frame, AiAction action)
{
    const qint64 notebookId = frame.notebookId(action);
    const QMap<int, MinorUnits> totals = co_await frame.live().database().pageTotals(notebookId);
    if (fieldText(action, QStringLiteral("scope")) == QLatin1String("page")) {
        const int page = co_await resolvePage(frame, notebookId, action);
        // A page without an entry in the map counts as 0 rather than as an error. The first arg()
        // fills the page number, the second the amount.
        co_return text::kPageTotal.arg(page).arg(formatMinorNumber(totals.value(page, 0)));
    }
    MinorUnits sum = 0;
    for (const MinorUnits total : totals)
        sum += total;
    co_return text::kNotebookTotal.arg(formatMinorNumber(sum));
}

// Picks between one customer and all accounts. Customer mode or a given name leads to one
// customer; a blank name in the other modes leads to the list over everybody.
QCoro::Task<QString> customerBalance(Frame frame, AiAction action)
{
    const QString name = fieldText(action, QStringLiteral("customer"));
    AppState &state = frame.live();
    if (frame.scope.mode == AiMode::Customer || !blank(name)) {
        // In customer mode the id comes from the scope alone, so a different name in the action is
        // ignored. If the scope has no id either, the answer is the not-found text.
        std::optional<qint64> id = frame.scope.mode == AiMode::Customer ? frame.scope.customerId : std::nullopt;
        if (frame.scope.mode != AiMode::Customer) {
            if (const auto found = frame.findCustomer(name))
                id = found->id;
        }
        if (!id)
            co_return text::kCustomerNotFound.arg(name.trimmed());
        const QList<CustomerBalance> balances = co_await state.database().customerBalances(*id);
        if (balances.isEmpty())
            co_return text::kAccountBalanced;
        // The state is asked for again through frame after the await instead of reusing the
        // reference taken above, since the coroutine holds just a guard and the state may have
        // gone while it was suspended.
        co_return balanceLines(balances, frame.live().defaultCurrency()).join(QLatin1Char('\n'));
    }
    const QList<CustomerBalance> balances = co_await state.database().allBalances();
    if (balances.isEmpty())
        co_return text::kNoBalances;
    // The heading goes in as the first line, so the joined text reads as a title with the currency
    // lines below it.
    QStringList lines{text::kAllBalances};
    lines += balanceLines(balances, frame.live().defaultCurrency());
    co_return lines.join(QLatin1Char('\n'));
}

} // namespace

// Looks the action's type up in a table built on the first call. The keys have to stay in step
// with AiActionRunner::isQuery; for a type outside the table runStep is given no refusal text.
QCoro::Task<QString> answerAction(Frame frame, AiAction action)
{
    static const QHash<QString, ActionStep> questions = {
        {kNotebookTotal, &notebookTotal},
        {kCustomerBalance, &customerBalance},
    };
    return runStep(questions, std::move(frame), std::move(action), std::nullopt);
}

namespace {

// nlohmann strings are UTF-8 in a std::string, so the UTF-16 text is converted first and then
// turns into a JSON string on return.
nlohmann::ordered_json jsonText(const QString &value)
{
    return value.toUtf8().toStdString();
}

// The titles, names and currencies every mode but the notebook's sends.
void addLists(AiContext &context, const AppState &state, AiMode mode)
{
    // Just the general mode gets the notebook and customer lists; the currencies and the default
    // one below are added for whichever mode calls this.
    if (mode == AiMode::General) {
        nlohmann::ordered_json notebooks = nlohmann::ordered_json::array();
        // mid() stops at the end of a shorter list: of 200 notebooks the first 150 are sent, of 20
        // all 20.
        for (const NotebookRecord &notebook : state.notebooks().mid(0, AiActionRunner::kMaxContextNotebooks))
            notebooks.push_back(jsonText(notebook.title.trimmed()));
        context["notebooks"] = std::move(notebooks);
        nlohmann::ordered_json customers = nlohmann::ordered_json::array();
        for (const CustomerRecord &customer : state.customers().mid(0, AiActionRunner::kMaxContextCustomers))
            customers.push_back(jsonText(customer.name.trimmed()));
        context["customers"] = std::move(customers);
    }
    nlohmann::ordered_json currencies = nlohmann::ordered_json::array();
    for (const CurrencyOption &currency : CurrencyOption::all())
        currencies.push_back(jsonText(currency.code));
    context["currencies"] = std::move(currencies);
    context["default_currency"] = jsonText(state.defaultCurrency());
}

} // namespace

QCoro::Task<AiContext> buildContextFor(Frame frame)
{
    AiContext context = AiContext::object();
    if (frame.scope.mode == AiMode::Customer)
        context["customer"] = jsonText(frame.scope.customerName);
    if (frame.scope.mode != AiMode::Notebook) {
        addLists(context, frame.live(), frame.scope.mode);
        co_return context;
    }
    context["notebook"] = jsonText(frame.scope.notebookTitle);
    AppDatabase &db = frame.live().database();
    QList<int> pages;
    if (frame.scope.notebookId)
        pages = co_await db.pageNumbers(*frame.scope.notebookId);
    // The page shown wins, then the highest existing page, then 1: pages 1, 2 and 5 with no
    // current page give 5. The emptiness test has to come first, because the end iterator of an
    // empty list must not be dereferenced.
    const int page
        = frame.scope.currentPage.value_or(pages.isEmpty() ? 1 : *std::max_element(pages.begin(), pages.end()));
    QList<LedgerEntry> entries;
    if (frame.scope.notebookId)
        entries = co_await db.entriesForPage(*frame.scope.notebookId, page);
    context["current_page"] = page;
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    for (const int number : pages)
        numbers.push_back(number);
    context["pages"] = std::move(numbers);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const LedgerEntry &entry : entries) {
        if (entry.isEmpty())
            continue;
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        // The number comes from the stored index, not from the count of rows sent, so skipped rows
        // leave gaps: indexes 0 and 2 become rows 1 and 3. changeItem subtracts the 1 again to
        // find the row.
        row["row"] = entry.rowIndex + 1;
        row["name"] = jsonText(entry.itemName);
        row["quantity"] = entry.quantity;
        // Minor units become major ones, 1250 being sent as 12.5. The cast comes before the
        // division so that the fraction is kept.
        row["unit_price"] = double(entry.unitPriceMinor) / 100.0;
        rows.push_back(std::move(row));
    }
    context["rows_on_current_page"] = std::move(rows);
    co_return context;
}

} // namespace varnelo::detail
