#include "assistant/ai_action_runner.h"

#include "app_state/app_state.h"
#include "assistant/ai_app_actions.h"
#include "assistant/ai_notebook_writes.h"
#include "models/currency_option.h"
#include "models/money.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace varnelo {

namespace {

const QString kType = QStringLiteral("type");
const QString kAddItems = QStringLiteral("add_items");
const QString kUpdateItem = QStringLiteral("update_item");
const QString kDeleteItem = QStringLiteral("delete_item");
const QString kAddMovement = QStringLiteral("add_movement");
const QString kCreateNotebook = QStringLiteral("create_notebook");
const QString kCreateCustomer = QStringLiteral("create_customer");
const QString kNotebookTotal = QStringLiteral("notebook_total");
const QString kCustomerBalance = QStringLiteral("customer_balance");
const QString kPrintStatement = QStringLiteral("print_statement");
const QString kOpenPage = QStringLiteral("open_page");
const QString kChangeTheme = QStringLiteral("change_theme");

// ---- the texts
namespace text {
const QString kUnsupported = QStringLiteral("عملية غير مدعومة.");
const QString kNotebookAmbiguous = QStringLiteral("يوجد أكثر من دفتر بهذا الاسم، اختر المقصود أولاً.");
const QString kNotebookNotFound = QStringLiteral("لم أجد دفتراً بهذا الاسم.");
const QString kCustomerMissing = QStringLiteral("حدّد اسم العميل.");
const QString kCustomerAmbiguous = QStringLiteral("يوجد أكثر من عميل بهذا الاسم، اختر المقصود أولاً.");
const QString kItemsAdded = QStringLiteral("أُضيف %1 %2 إلى الدفتر.");
const QString kOneItem = QStringLiteral("صنف");
const QString kItems = QStringLiteral("أصناف");
const QString kNoItemInRow = QStringLiteral("لا يوجد صنف في السطر %1.");
const QString kItemDeleted = QStringLiteral("حُذف الصنف.");
const QString kItemUpdated = QStringLiteral("عُدّل الصنف.");
const QString kMovementRecorded = QStringLiteral("سُجّلت الحركة في حساب العميل.");
const QString kNotebookTitleMissing = QStringLiteral("اكتب اسم الدفتر.");
const QString kNotebookExists = QStringLiteral("يوجد دفتر باسم «%1» مسبقاً.");
const QString kNotebookCreated = QStringLiteral("أُنشئ دفتر «%1».");
const QString kCustomerNameMissing = QStringLiteral("اكتب اسم العميل.");
const QString kCustomerExists = QStringLiteral("يوجد عميل باسم «%1» مسبقاً.");
const QString kCustomerCreated = QStringLiteral("أُضيف العميل «%1».");
const QString kPageTotal = QStringLiteral("مجموع الصفحة %1: %2");
const QString kNotebookTotal = QStringLiteral("المجموع الكلي للدفتر: %1");
const QString kCustomerNotFound = QStringLiteral("لم أجد عميلاً باسم «%1».");
const QString kAccountBalanced = QStringLiteral("الحساب متوازن، لا توجد حركات بعد.");
const QString kNoBalances = QStringLiteral("لا توجد أرصدة بعد.");
const QString kAllBalances = QStringLiteral("صافي كل الحسابات:");
const QString kBalanced = QStringLiteral("%1: متوازن");
const QString kInFavour = QStringLiteral("(لنا)");
const QString kAgainst = QStringLiteral("(علينا)");
const QString kStatementCustomerNotFound = QStringLiteral("لم أجد هذا العميل.");
const QString kThemeApplied = QStringLiteral("طُبّق المظهر الجديد.");
const QString kWeOwe = QStringLiteral("دين علينا");
const QString kOwedToUs = QStringLiteral("دين لنا");
} // namespace text

QString fieldText(const AiAction &action, const QString &key)
{
    return aiText(action.value(key));
}

QString trimmedField(const AiAction &action, const QString &key)
{
    return fieldText(action, key).trimmed();
}

bool blank(const QString &value)
{
    return value.trimmed().isEmpty();
}

// A number of an action: a JSON number, or text that reads as one; none otherwise.
std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// An integer of an action ("page", "row"), its fraction dropped; none when it is not a number.
std::optional<int> integerOf(const QJsonValue &value)
{
    const std::optional<double> number = numberOf(value);
    if (!number || !std::isfinite(*number) || std::abs(*number) > 1e9)
        return std::nullopt;
    return int(std::trunc(*number));
}

// A quantity of an item: refused beyond what a notebook row takes.
double quantityOf(const QJsonValue &value, double absent)
{
    const double quantity = numberOf(value).value_or(absent);
    if (!std::isfinite(quantity) || std::abs(quantity) > kMaxQuantity)
        throw AiActionException(tooLargeText());
    return quantity;
}

// A written row's total must stay within what can be entered.
void checkRowTotal(double quantity, MinorUnits unitPriceMinor)
{
    if (std::abs(quantity * double(unitPriceMinor)) > double(kMaxEnteredAmountMinor))
        throw AiActionException(tooLargeText());
}

bool exactly(const QString &a, const QString &b)
{
    return AiActionRunner::normal(a) == AiActionRunner::normal(b);
}

bool partly(const QString &item, const QString &name)
{
    const QString a = AiActionRunner::normal(item);
    const QString b = AiActionRunner::normal(name);
    return a.contains(b) || b.contains(a);
}

QString notebookName(const NotebookRecord &record)
{
    return record.title;
}

QString customerName(const CustomerRecord &record)
{
    return record.name;
}

// The first record of `records` named exactly `name`, else the only one named partly so.
template <typename Record>
std::optional<Record> findIn(const QList<Record> &records, const QString &name, QString (*nameOf)(const Record &))
{
    if (blank(name))
        return std::nullopt;
    for (const Record &record : records) {
        if (exactly(nameOf(record), name))
            return record;
    }
    std::optional<Record> only;
    for (const Record &record : records) {
        if (!partly(nameOf(record), name))
            continue;
        if (only)
            return std::nullopt;
        only = record;
    }
    return only;
}

// The trimmed names of the first `limit` records named partly `name`.
template <typename Record>
QStringList partlyNamed(const QList<Record> &records, const QString &name, QString (*nameOf)(const Record &), int limit)
{
    QStringList names;
    for (const Record &record : records) {
        if (names.size() == limit)
            break;
        if (partly(nameOf(record), name))
            names.append(nameOf(record).trimmed());
    }
    return names;
}

bool namesNotebook(const QString &type)
{
    return type == kAddItems || type == kUpdateItem || type == kDeleteItem || type == kNotebookTotal;
}

bool namesCustomer(const QString &type)
{
    return type == kAddMovement || type == kCustomerBalance || type == kPrintStatement;
}

// What the runner's coroutines hold: the state behind a guard and a copy of the scope, so that
// they never read the runner after an await.
struct Frame {
    QPointer<AppState> state;
    AiScope scope;

    // The state, after checking it is still there.
    AppState &live() const
    {
        if (!state)
            throw StateError(QStringLiteral("the application state was closed"));
        return *state;
    }
    std::optional<NotebookRecord> findNotebook(const QString &name) const
    {
        return findIn(live().notebooks(), name, &notebookName);
    }
    std::optional<CustomerRecord> findCustomer(const QString &name) const
    {
        return findIn(live().customers(), name, &customerName);
    }
    int notebookChoices(const QString &name) const
    {
        return int(partlyNamed(live().notebooks(), name, &notebookName, AiActionRunner::kMaxChoices).size());
    }
    int customerChoices(const QString &name) const
    {
        return int(partlyNamed(live().customers(), name, &customerName, AiActionRunner::kMaxChoices).size());
    }

    // The notebook an action is about, or (with `creating`) the title and phone of the one to
    // create for it.
    NotebookTarget notebookTarget(const AiAction &action, bool creating) const
    {
        if (scope.mode == AiMode::Notebook && scope.notebookId)
            return NotebookTarget{*scope.notebookId, {}, {}};
        const QString name = fieldText(action, QStringLiteral("notebook"));
        if (const auto found = findNotebook(name))
            return NotebookTarget{found->id, {}, {}};
        if (!blank(name) && notebookChoices(name) >= 2)
            throw AiActionException(text::kNotebookAmbiguous);
        if (!creating || blank(name))
            throw AiActionException(text::kNotebookNotFound);
        return NotebookTarget{std::nullopt, name.trimmed(), trimmedField(action, QStringLiteral("new_phone"))};
    }
    qint64 notebookId(const AiAction &action) const { return *notebookTarget(action, false).id; }

    // The page the action names, else the scope's; none leaves it to the notebook's pages.
    std::optional<int> pageOf(const AiAction &action) const
    {
        if (const auto page = integerOf(action.value(QStringLiteral("page"))))
            return page;
        if (scope.mode == AiMode::Notebook)
            return scope.currentPage;
        return std::nullopt;
    }
    bool pageGiven(const AiAction &action) const { return integerOf(action.value(QStringLiteral("page"))).has_value(); }
};

// The page of `notebookId` the action is on: the given one (which must exist), else the scope's,
// else the notebook's last, else a new one.
QCoro::Task<int> resolvePage(Frame frame, qint64 notebookId, AiAction action)
{
    AppDatabase &db = frame.live().database();
    if (integerOf(action.value(QStringLiteral("page")))) {
        const int page = *integerOf(action.value(QStringLiteral("page")));
        const QList<int> pages = co_await db.pageNumbers(notebookId);
        if (!pages.contains(page))
            throw AiActionException(missingPageText(page));
        co_return page;
    }
    if (const auto page = frame.pageOf(action))
        co_return *page;
    const QList<int> pages = co_await db.pageNumbers(notebookId);
    if (!pages.isEmpty())
        co_return *std::max_element(pages.begin(), pages.end());
    const int added = co_await db.addNotebookPage(notebookId);
    co_return added;
}

// The customer an action is for, created when its name finds nobody.
QCoro::Task<qint64> resolveCustomer(Frame frame, AiAction action)
{
    if (frame.scope.mode == AiMode::Customer && frame.scope.customerId)
        co_return *frame.scope.customerId;
    const QString name = fieldText(action, QStringLiteral("customer"));
    if (blank(name))
        throw AiActionException(text::kCustomerMissing);
    if (const auto found = frame.findCustomer(name))
        co_return found->id;
    if (frame.customerChoices(name) >= 2)
        throw AiActionException(text::kCustomerAmbiguous);
    const qint64 id
        = co_await frame.live().createCustomer(name.trimmed(), trimmedField(action, QStringLiteral("new_phone")));
    co_return id;
}

QCoro::Task<QString> addItems(Frame frame, AiAction action)
{
    NotebookItemWrite write;
    write.notebook = frame.notebookTarget(action, true);
    if (frame.pageGiven(action))
        write.page = *integerOf(action.value(QStringLiteral("page")));
    else
        write.fallbackPage = frame.pageOf(action);
    for (const QJsonValue value : action.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        NotebookItem written;
        written.name = fieldText(item, QStringLiteral("name")).trimmed();
        written.quantity = quantityOf(item.value(QStringLiteral("quantity")), 1);
        written.unitPriceMinor = AiActionRunner::minor(item.value(QStringLiteral("unit_price")));
        checkRowTotal(written.quantity, written.unitPriceMinor);
        write.items.append(written);
    }
    AppState &state = frame.live();
    auto job = [write](SqliteConnection &db) { writeNotebookItems(db, write); };
    QCoro::Task<> writing = state.database().run(std::move(job));
    co_await std::move(writing);
    co_await frame.live().refresh();
    const auto count = write.items.size();
    co_return text::kItemsAdded.arg(count).arg(count == 1 ? text::kOneItem : text::kItems);
}

QCoro::Task<QString> changeItem(Frame frame, AiAction action, bool deleting)
{
    const qint64 notebookId = frame.notebookId(action);
    const int page = co_await resolvePage(frame, notebookId, action);
    const int row = integerOf(action.value(QStringLiteral("row"))).value_or(0);
    AppDatabase &db = frame.live().database();
    const QList<LedgerEntry> entries = co_await db.entriesForPage(notebookId, page);
    frame.live();
    const auto stored = std::find_if(
        entries.begin(), entries.end(), [row](const LedgerEntry &entry) { return entry.rowIndex == row - 1; });
    if (stored == entries.end() || stored->isEmpty())
        throw AiActionException(text::kNoItemInRow.arg(row));
    LedgerEntry entry = *stored;
    if (deleting) {
        entry.itemName.clear();
        entry.quantity = 0;
        entry.unitPriceMinor = 0;
        entry.notes.clear();
    } else {
        if (action.contains(QStringLiteral("name")))
            entry.itemName = fieldText(action, QStringLiteral("name"));
        if (action.contains(QStringLiteral("quantity")))
            entry.quantity = quantityOf(action.value(QStringLiteral("quantity")), 0);
        if (action.contains(QStringLiteral("unit_price")))
            entry.unitPriceMinor = AiActionRunner::minor(action.value(QStringLiteral("unit_price")));
        checkRowTotal(entry.quantity, entry.unitPriceMinor);
    }
    co_await frame.live().saveEntry(
        notebookId, page, entry.rowIndex, entry.itemName, entry.quantity, entry.unitPriceMinor, entry.notes, &db);
    co_await frame.live().refresh();
    co_return deleting ? text::kItemDeleted : text::kItemUpdated;
}

QCoro::Task<QString> addMovement(Frame frame, AiAction action)
{
    const MinorUnits amount = std::abs(AiActionRunner::minor(action.value(QStringLiteral("amount"))));
    const qint64 customerId = co_await resolveCustomer(frame, action);
    AppState &state = frame.live();
    QString currency = fieldText(action, QStringLiteral("currency")).toUpper();
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    const bool known = std::any_of(
        currencies.begin(), currencies.end(), [&](const CurrencyOption &option) { return option.code == currency; });
    if (!known)
        currency = state.defaultCurrency();
    const int kind = fieldText(action, QStringLiteral("direction")) == QLatin1String("we_owe") ? 2 : 1;
    co_await state.database().createTransaction(customerId, QDateTime::currentDateTime(),
        trimmedField(action, QStringLiteral("description")), amount, currency, kind);
    co_await frame.live().refresh();
    co_return text::kMovementRecorded;
}

// What tells a "create_notebook" from a "create_customer".
struct Creation {
    bool notebook;
    QString key;
    QString missing;
    QString exists;
    QString created;
};

QCoro::Task<QString> createRecord(Frame frame, AiAction action, Creation kind)
{
    const QString name = trimmedField(action, kind.key);
    if (name.isEmpty())
        throw AiActionException(kind.missing);
    AppState &state = frame.live();
    QStringList existing;
    if (kind.notebook) {
        for (const NotebookRecord &record : state.notebooks())
            existing.append(record.title);
    } else {
        for (const CustomerRecord &record : state.customers())
            existing.append(record.name);
    }
    if (std::any_of(existing.begin(), existing.end(), [&](const QString &other) { return exactly(other, name); }))
        throw AiActionException(kind.exists.arg(name));
    const QString phone = trimmedField(action, QStringLiteral("phone"));
    if (kind.notebook)
        co_await state.createNotebook(name, phone);
    else
        co_await state.createCustomer(name, phone);
    co_return kind.created.arg(name);
}

QCoro::Task<QString> createNotebook(Frame frame, AiAction action)
{
    return createRecord(std::move(frame), std::move(action),
        Creation{
            true, QStringLiteral("title"), text::kNotebookTitleMissing, text::kNotebookExists, text::kNotebookCreated});
}

QCoro::Task<QString> createCustomer(Frame frame, AiAction action)
{
    return createRecord(std::move(frame), std::move(action),
        Creation{
            false, QStringLiteral("name"), text::kCustomerNameMissing, text::kCustomerExists, text::kCustomerCreated});
}

QCoro::Task<QString> updateItem(Frame frame, AiAction action)
{
    return changeItem(std::move(frame), std::move(action), false);
}

QCoro::Task<QString> deleteItem(Frame frame, AiAction action)
{
    return changeItem(std::move(frame), std::move(action), true);
}

using ActionStep = QCoro::Task<QString> (*)(Frame, AiAction);

// Runs the step of the action's type; without one, fails with `refusal` or (without a refusal)
// gives an empty text.
QCoro::Task<QString> runStep(
    const QHash<QString, ActionStep> &steps, Frame frame, AiAction action, std::optional<QString> refusal)
{
    const ActionStep step = steps.value(fieldText(action, kType));
    if (!step && refusal)
        throw AiActionException(*refusal);
    if (!step)
        co_return QString();
    QString result = co_await step(std::move(frame), std::move(action));
    co_return result;
}

QCoro::Task<QString> executeAction(Frame frame, AiAction action)
{
    static const QHash<QString, ActionStep> writes = {
        {kAddItems, &addItems},
        {kUpdateItem, &updateItem},
        {kDeleteItem, &deleteItem},
        {kAddMovement, &addMovement},
        {kCreateNotebook, &createNotebook},
        {kCreateCustomer, &createCustomer},
    };
    return runStep(writes, std::move(frame), std::move(action), text::kUnsupported);
}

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
    if (balance.receivable == balance.payable)
        return text::kBalanced.arg(currencyDisplayName(balance.currencyCode));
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
    for (const CustomerBalance &balance : balances) {
        if (balance.currencyCode != defaultCurrency)
            lines.append(balanceLine(balance));
    }
    return lines;
}

QCoro::Task<QString> notebookTotal(Frame frame, AiAction action)
{
    const qint64 notebookId = frame.notebookId(action);
    const QMap<int, MinorUnits> totals = co_await frame.live().database().pageTotals(notebookId);
    if (fieldText(action, QStringLiteral("scope")) == QLatin1String("page")) {
        const int page = co_await resolvePage(frame, notebookId, action);
        co_return text::kPageTotal.arg(page).arg(formatMinorNumber(totals.value(page, 0)));
    }
    MinorUnits sum = 0;
    for (const MinorUnits total : totals)
        sum += total;
    co_return text::kNotebookTotal.arg(formatMinorNumber(sum));
}

QCoro::Task<QString> customerBalance(Frame frame, AiAction action)
{
    const QString name = fieldText(action, QStringLiteral("customer"));
    AppState &state = frame.live();
    if (frame.scope.mode == AiMode::Customer || !blank(name)) {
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
        co_return balanceLines(balances, frame.live().defaultCurrency()).join(QLatin1Char('\n'));
    }
    const QList<CustomerBalance> balances = co_await state.database().allBalances();
    if (balances.isEmpty())
        co_return text::kNoBalances;
    QStringList lines{text::kAllBalances};
    lines += balanceLines(balances, frame.live().defaultCurrency());
    co_return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> answerAction(Frame frame, AiAction action)
{
    static const QHash<QString, ActionStep> questions = {
        {kNotebookTotal, &notebookTotal},
        {kCustomerBalance, &customerBalance},
    };
    return runStep(questions, std::move(frame), std::move(action), std::nullopt);
}

nlohmann::ordered_json jsonText(const QString &value)
{
    return value.toUtf8().toStdString();
}

// The titles, names and currencies every mode but the notebook's sends.
void addLists(AiContext &context, const AppState &state, AiMode mode)
{
    if (mode == AiMode::General) {
        nlohmann::ordered_json notebooks = nlohmann::ordered_json::array();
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
        row["row"] = entry.rowIndex + 1;
        row["name"] = jsonText(entry.itemName);
        row["quantity"] = entry.quantity;
        row["unit_price"] = double(entry.unitPriceMinor) / 100.0;
        rows.push_back(std::move(row));
    }
    context["rows_on_current_page"] = std::move(rows);
    co_return context;
}

} // namespace

AiActionRunner::AiActionRunner(AppState &state, AiScope scope) : m_state(&state), m_scope(std::move(scope))
{
}

QCoro::Task<AiContext> AiActionRunner::buildContext() const
{
    return buildContextFor(Frame{m_state, m_scope});
}

bool AiActionRunner::isWrite(const QString &type)
{
    return type == kAddItems || type == kUpdateItem || type == kDeleteItem || type == kAddMovement
        || type == kCreateNotebook || type == kCreateCustomer;
}

bool AiActionRunner::isQuery(const QString &type)
{
    return type == kNotebookTotal || type == kCustomerBalance;
}

bool AiActionRunner::isEditable(const QString &type)
{
    return type == kAddItems || type == kUpdateItem || type == kAddMovement;
}

bool AiActionRunner::isAppAction(const QString &type)
{
    return type == kPrintStatement || type == kOpenPage || type == kChangeTheme;
}

QString AiActionRunner::summary(const AiAction &action) const
{
    const QString type = fieldText(action, kType);
    if (type == kAddItems)
        return QStringLiteral("إضافة أصناف");
    if (type == kUpdateItem)
        return QStringLiteral("تعديل الصنف في السطر ") + fieldText(action, QStringLiteral("row"));
    if (type == kDeleteItem)
        return QStringLiteral("حذف الصنف في السطر ") + fieldText(action, QStringLiteral("row"));
    if (type == kAddMovement)
        return fieldText(action, QStringLiteral("direction")) == QLatin1String("we_owe") ? text::kWeOwe
                                                                                         : text::kOwedToUs;
    if (type == kCreateNotebook)
        return QStringLiteral("إنشاء دفتر «%1»").arg(fieldText(action, QStringLiteral("title")));
    if (type == kCreateCustomer)
        return QStringLiteral("إضافة عميل «%1»").arg(fieldText(action, QStringLiteral("name")));
    if (type == kNotebookTotal)
        return fieldText(action, QStringLiteral("scope")) == QLatin1String("page") ? QStringLiteral("مجموع الصفحة")
                                                                                   : QStringLiteral("مجموع الدفتر");
    if (type == kCustomerBalance)
        return QStringLiteral("الرصيد");
    if (type == kPrintStatement)
        return QStringLiteral("طباعة كشف حساب");
    if (type == kOpenPage)
        return QStringLiteral("فتح صفحة");
    if (type == kChangeTheme)
        return QStringLiteral("تغيير المظهر");
    return QStringLiteral("عملية");
}

QString AiActionRunner::targetLabel(const AiAction &action) const
{
    const QString type = fieldText(action, kType);
    if (namesCustomer(type)) {
        if (m_scope.mode == AiMode::Customer)
            return QStringLiteral("العميل: ") + m_scope.customerName;
        const QString name = fieldText(action, QStringLiteral("customer"));
        if (blank(name))
            return QStringLiteral("كل حسابات العملاء");
        if (const auto found = findCustomer(name))
            return QStringLiteral("العميل: ") + found->name;
        return QStringLiteral("عميل جديد: ") + name;
    }
    if (type == kOpenPage || type == kChangeTheme)
        return QStringLiteral("التطبيق");
    if (type == kCreateNotebook) {
        const QString title = fieldText(action, QStringLiteral("title"));
        const auto found = findNotebook(title);
        if (found && exactly(found->title, title))
            return QStringLiteral("يوجد دفتر بهذا الاسم مسبقاً");
        return QStringLiteral("دفتر جديد: ") + title;
    }
    if (type == kCreateCustomer) {
        const QString name = fieldText(action, QStringLiteral("name"));
        const auto found = findCustomer(name);
        if (found && exactly(found->name, name))
            return QStringLiteral("يوجد عميل بهذا الاسم مسبقاً");
        return QStringLiteral("عميل جديد: ") + name;
    }
    QString notebook;
    if (m_scope.mode == AiMode::Notebook) {
        notebook = m_scope.notebookTitle;
    } else {
        const QString name = fieldText(action, QStringLiteral("notebook"));
        const auto found = findNotebook(name);
        notebook = found ? found->title : QStringLiteral("دفتر جديد: ") + name;
    }
    QString label = QStringLiteral("الدفتر: ") + notebook;
    if (action.contains(QStringLiteral("page")) && !action.value(QStringLiteral("page")).isNull())
        label += QStringLiteral(" • صفحة ") + fieldText(action, QStringLiteral("page"));
    else if (m_scope.mode == AiMode::Notebook && m_scope.currentPage)
        label += QStringLiteral(" • صفحة ") + QString::number(*m_scope.currentPage);
    return label;
}

QStringList AiActionRunner::choicesFor(const AiAction &action) const
{
    const QString type = fieldText(action, kType);
    if (m_scope.mode == AiMode::General && namesNotebook(type)) {
        const QString name = fieldText(action, QStringLiteral("notebook"));
        if (blank(name) || findNotebook(name))
            return {};
        return partlyNamed(m_state->notebooks(), name, &notebookName, kMaxChoices);
    }
    if (m_scope.mode == AiMode::Customer || !namesCustomer(type))
        return {};
    const QString name = fieldText(action, QStringLiteral("customer"));
    if (blank(name) || findCustomer(name))
        return {};
    return partlyNamed(m_state->customers(), name, &customerName, kMaxChoices);
}

QString AiActionRunner::pageLabel(const QString &page)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("notebooks"), QStringLiteral("الدفاتر")},
        {QStringLiteral("accounts"), QStringLiteral("حسابات العملاء")},
        {QStringLiteral("reports"), QStringLiteral("التقارير")},
        {QStringLiteral("settings"), QStringLiteral("الإعدادات")},
        {QStringLiteral("terms"), QStringLiteral("بنود الاستخدام")},
        {QStringLiteral("privacy"), QStringLiteral("سياسة الخصوصية")},
        {QStringLiteral("about"), QStringLiteral("عن التطبيق")},
        {QStringLiteral("store"), QStringLiteral("بيانات المتجر للطباعة")},
        {QStringLiteral("profile"), QStringLiteral("ملفك الشخصي")},
        {QStringLiteral("notifications"), QStringLiteral("الإشعارات")},
        {QStringLiteral("cloud"), QStringLiteral("المزامنة السحابية")},
        {QStringLiteral("contact"), QStringLiteral("تواصل معنا")},
        {QStringLiteral("developer"), QStringLiteral("عن المطور")},
    };
    return labels.value(page, page);
}

QCoro::Task<QString> AiActionRunner::answer(AiAction action) const
{
    return answerAction(Frame{m_state, m_scope}, std::move(action));
}

QCoro::Task<QString> AiActionRunner::execute(AiAction action) const
{
    return executeAction(Frame{m_state, m_scope}, std::move(action));
}

QCoro::Task<> AiActionRunner::applyTheme(AiAction action, AiAppActions &app) const
{
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("green"), 0xFF4F7942},
        {QStringLiteral("purple"), 0xFF6F40DF},
        {QStringLiteral("red"), 0xFFF41100},
    };
    const QString color = fieldText(action, QStringLiteral("color"));
    const QJsonValue dark = action.value(QStringLiteral("dark_mode"));
    if (colors.contains(color))
        co_await app.setPrimaryColor(QColor::fromRgba(colors.value(color)));
    if (dark.isBool())
        co_await app.setDarkMode(dark.toBool());
}

std::optional<qint64> AiActionRunner::customerIdFor(const AiAction &action) const
{
    if (m_scope.mode == AiMode::Customer)
        return m_scope.customerId;
    if (const auto found = findCustomer(fieldText(action, QStringLiteral("customer"))))
        return found->id;
    return std::nullopt;
}

QCoro::Task<AiAppActionOutcome> AiActionRunner::run(AiAction action, AiAppActions &app) const
{
    const QString type = fieldText(action, kType);
    AiAppActionOutcome outcome;
    if (type == kOpenPage) {
        outcome.closesAssistant = true;
        app.openActionLink(QStringLiteral("app://") + fieldText(action, QStringLiteral("page")));
    } else if (type == kPrintStatement) {
        if (const auto customer = customerIdFor(action)) {
            outcome.closesAssistant = true;
            app.openCustomerStatement(*customer);
        } else {
            outcome.error = text::kStatementCustomerNotFound;
        }
    } else if (type == kChangeTheme) {
        // Nothing of the runner is read after this await.
        QCoro::Task<> applying = applyTheme(action, app);
        co_await std::move(applying);
        outcome.result = text::kThemeApplied;
    }
    co_return outcome;
}

QString AiActionRunner::normal(const QString &name)
{
    return name.simplified().toLower();
}

qint64 AiActionRunner::minor(const QJsonValue &value)
{
    const std::optional<double> number = numberOf(value);
    if (!number)
        return 0;
    const double scaled = *number * 100.0;
    if (!std::isfinite(scaled) || std::abs(scaled) > double(kMaxEnteredAmountMinor))
        throw AiActionException(tooLargeText());
    return roundHalfAwayFromZero(scaled);
}

std::optional<NotebookRecord> AiActionRunner::findNotebook(const QString &name) const
{
    return findIn(m_state->notebooks(), name, &notebookName);
}

std::optional<CustomerRecord> AiActionRunner::findCustomer(const QString &name) const
{
    return findIn(m_state->customers(), name, &customerName);
}

QList<AiAction> foldCreateIntoWrites(const QList<AiAction> &actions)
{
    QList<AiAction> folded = actions;
    for (qsizetype i = 0; i < folded.size();) {
        const QString type = fieldText(folded[i], kType);
        const bool notebook = type == kCreateNotebook;
        if (!notebook && type != kCreateCustomer) {
            ++i;
            continue;
        }
        const QString name
            = AiActionRunner::normal(fieldText(folded[i], notebook ? QStringLiteral("title") : QStringLiteral("name")));
        const QString writeType = notebook ? kAddItems : kAddMovement;
        const QString writeKey = notebook ? QStringLiteral("notebook") : QStringLiteral("customer");
        qsizetype target = -1;
        for (qsizetype j = 0; !name.isEmpty() && j < folded.size() && target < 0; ++j) {
            if (fieldText(folded[j], kType) == writeType
                && AiActionRunner::normal(fieldText(folded[j], writeKey)) == name)
                target = j;
        }
        if (target < 0) {
            ++i;
            continue;
        }
        const QString phone = trimmedField(folded[i], QStringLiteral("phone"));
        if (!phone.isEmpty())
            folded[target].insert(QStringLiteral("new_phone"), phone);
        folded.removeAt(i);
    }
    return folded;
}

} // namespace varnelo
