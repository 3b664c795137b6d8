/*
 * Reads and checks the fields of an assistant action, matches the names in it to records, and
 * picks the step and page it runs on. The number readers build on numberField(): unreadable input
 * raises FormatError, while amounts beyond the entry bounds raise AiActionException. The
 * coroutines take their Frame and action by value, so they own them across awaits, and reach the
 * state through Frame::live(), which throws once it is gone.
 */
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
    // Text such as " 12.5 " is accepted after trimming; booleans, arrays and objects fall through
    // to none.
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<double> numberField(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    // Absence is not an error here; each caller picks its own default.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<double> number = numberOf(value);
    // The finite test is needed because text such as "nan" or "inf" converts successfully.
    if (!number || !std::isfinite(*number))
        throw FormatError(QStringLiteral("%1: \"%2\" is not a number").arg(where, key));
    return number;
}

std::optional<int> integerField(const QJsonObject &object, const QString &key, const QString &where)
{
    const std::optional<double> number = numberField(object, key, where);
    if (!number)
        return std::nullopt;
    // Checked before the cast, since converting a double outside the range of int is undefined
    // behaviour.
    if (std::abs(*number) > 1e9)
        throw FormatError(QStringLiteral("%1: \"%2\" is out of range").arg(where, key));
    // Truncates towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int(std::trunc(*number));
}

double quantityField(const QJsonObject &object, const QString &where, double absent)
{
    const double quantity = numberField(object, QStringLiteral("quantity"), where).value_or(absent);
    if (std::abs(quantity) > kMaxQuantity)
        throw AiActionException(tooLargeText());
    return quantity;
}

MinorUnits amountField(const QJsonObject &object, const QString &key, const QString &where)
{
    // 12.5 becomes 1250 minor units. The bound is tested on the double, before the conversion to
    // an integer type, and holds for both signs.
    const double scaled = numberField(object, key, where).value_or(0) * 100.0;
    if (std::abs(scaled) > double(kMaxEnteredAmountMinor))
        throw AiActionException(tooLargeText());
    return roundHalfAwayFromZero(scaled);
}

QString actionPlace(const AiAction &action)
{
    return QStringLiteral("the action %1").arg(fieldText(action, kType));
}

// A written row's total must stay within what can be entered.
void checkRowTotal(double quantity, MinorUnits unitPriceMinor)
{
    // Quantity and price can each be within bounds while their product is not. Multiplying as
    // doubles avoids integer overflow.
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
    // Works both ways, so a longer spoken name still finds a shorter record name. Empty text is
    // contained in every text, which is why findIn() and choicesFor() turn blank names away first.
    return a.contains(b) || b.contains(a);
}

// This and customerName() are passed as `nameOf` to findIn() and partlyNamed(), which take a plain
// function pointer.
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
    // Notebook names are offered in general mode only, customer names in every mode but the
    // customer one.
    if (scope.mode == AiMode::General && namesNotebook(type)) {
        const QString name = fieldText(action, QStringLiteral("notebook"));
        // A name that already resolves needs no choice. With "Rent 1" and "Rent 2", the name
        // "Rent" fits both partly, so findNotebook() gives none and both are offered.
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
    // An unknown type gives a null function pointer, which the two tests below rely on.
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
    // A page named by the action is checked against the store, so a wrong number is refused
    // instead of creating a page.
    if (const auto given = frame.givenPage(action)) {
        const int page = *given;
        const QList<int> pages = co_await db.pageNumbers(notebookId);
        if (!pages.contains(page))
            throw AiActionException(missingPageText(page));
        co_return page;
    }
    // With no page given, pageOf() can only yield the scope's current page, and only in notebook
    // mode.
    if (const auto page = frame.pageOf(action))
        co_return *page;
    const QList<int> pages = co_await db.pageNumbers(notebookId);
    // Takes the highest number, so the result does not depend on the order of the list.
    if (!pages.isEmpty())
        co_return *std::max_element(pages.begin(), pages.end());
    // A notebook without pages gets one here, so the step has a page to work on.
    const int added = co_await db.addNotebookPage(notebookId);
    co_return added;
}

} // namespace varnelo::detail
