#include "assistant/ai_action_parts.h"

#include "models/money.h"

#include <cmath>

namespace varnelo::detail {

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

bool namesNotebook(const QString &type)
{
    return type == kAddItems || type == kUpdateItem || type == kDeleteItem || type == kNotebookTotal;
}

bool namesCustomer(const QString &type)
{
    return type == kAddMovement || type == kCustomerBalance || type == kPrintStatement;
}

QStringList Frame::choicesFor(const AiAction &action) const
{
    const QString type = fieldText(action, kType);
    if (scope.mode == AiMode::General && namesNotebook(type)) {
        const QString name = fieldText(action, QStringLiteral("notebook"));
        if (blank(name) || findNotebook(name))
            return {};
        return partlyNamed(live().notebooks(), name, &notebookName, AiActionRunner::kMaxChoices);
    }
    if (scope.mode == AiMode::Customer || !namesCustomer(type))
        return {};
    const QString name = fieldText(action, QStringLiteral("customer"));
    if (blank(name) || findCustomer(name))
        return {};
    return partlyNamed(live().customers(), name, &customerName, AiActionRunner::kMaxChoices);
}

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

} // namespace varnelo::detail
