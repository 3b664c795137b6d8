#pragma once

// The pieces the action runner's steps share: the action's fields, name matching, and the frame
// its coroutines hold instead of the runner.
#include "app_state/app_state.h"
#include "assistant/ai_action_runner.h"
#include "assistant/ai_action_texts.h"
#include "assistant/ai_notebook_writes.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <optional>

namespace varnelo::detail {

inline const QString kType = QStringLiteral("type");
inline const QString kAddItems = QStringLiteral("add_items");
inline const QString kUpdateItem = QStringLiteral("update_item");
inline const QString kDeleteItem = QStringLiteral("delete_item");
inline const QString kAddMovement = QStringLiteral("add_movement");
inline const QString kCreateNotebook = QStringLiteral("create_notebook");
inline const QString kCreateCustomer = QStringLiteral("create_customer");
inline const QString kNotebookTotal = QStringLiteral("notebook_total");
inline const QString kCustomerBalance = QStringLiteral("customer_balance");
inline const QString kPrintStatement = QStringLiteral("print_statement");
inline const QString kOpenPage = QStringLiteral("open_page");
inline const QString kChangeTheme = QStringLiteral("change_theme");

// A field of an action as text (aiText), and trimmed.
QString fieldText(const AiAction &action, const QString &key);
QString trimmedField(const AiAction &action, const QString &key);
bool blank(const QString &value);
// A number of an action: a JSON number, or text that reads as one; none otherwise.
std::optional<double> numberOf(const QJsonValue &value);
// A number field of an action or item: none when missing or null; a JSON number or text that
// reads as one; anything else is refused (FormatError naming the field and `where`).
std::optional<double> numberField(const QJsonObject &object, const QString &key, const QString &where);
// An integer field ("page", "row"), its fraction dropped.
std::optional<int> integerField(const QJsonObject &object, const QString &key, const QString &where);
// An item's "quantity" (`absent` when missing), refused beyond what a notebook row takes.
double quantityField(const QJsonObject &object, const QString &where, double absent);
// An amount or price field in minor units (0 when missing), refused beyond what can be entered.
MinorUnits amountField(const QJsonObject &object, const QString &key, const QString &where);
// How refusals name an action: "the action add_items".
QString actionPlace(const AiAction &action);
// A written row's total must stay within what can be entered.
void checkRowTotal(double quantity, MinorUnits unitPriceMinor);
// Names equal in their normal forms; either normal form holding the other.
bool exactly(const QString &a, const QString &b);
bool partly(const QString &item, const QString &name);
QString notebookName(const NotebookRecord &record);
QString customerName(const CustomerRecord &record);
// The types whose name field is a notebook's ("add_items", "update_item", "delete_item",
// "notebook_total") or a customer's ("add_movement", "customer_balance", "print_statement").
bool namesNotebook(const QString &type);
bool namesCustomer(const QString &type);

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
    // The names to choose from when the action's name fits several records.
    QStringList choicesFor(const AiAction &action) const;

    // The notebook an action is about, or (with `creating`) the title and phone of the one to
    // create for it.
    NotebookTarget notebookTarget(const AiAction &action, bool creating) const
    {
        if (scope.mode == AiMode::Notebook && scope.notebookId)
            return NotebookTarget{*scope.notebookId, {}, {}};
        const QString name = fieldText(action, QStringLiteral("notebook"));
        if (const auto found = findNotebook(name))
            return NotebookTarget{found->id, {}, {}};
        if (choicesFor(action).size() >= 2)
            throw AiActionException(text::kNotebookAmbiguous);
        if (!creating || blank(name))
            throw AiActionException(text::kNotebookNotFound);
        return NotebookTarget{std::nullopt, name.trimmed(), trimmedField(action, QStringLiteral("new_phone"))};
    }
    qint64 notebookId(const AiAction &action) const { return *notebookTarget(action, false).id; }

    // The page the action names, else the scope's; none leaves it to the notebook's pages.
    std::optional<int> pageOf(const AiAction &action) const
    {
        if (const auto page = givenPage(action))
            return page;
        if (scope.mode == AiMode::Notebook)
            return scope.currentPage;
        return std::nullopt;
    }
    std::optional<int> givenPage(const AiAction &action) const
    {
        return integerField(action, QStringLiteral("page"), actionPlace(action));
    }
};

using ActionStep = QCoro::Task<QString> (*)(Frame, AiAction);

// Runs the step of the action's type; without one, fails with `refusal` or (without a refusal)
// gives an empty text.
QCoro::Task<QString> runStep(
    const QHash<QString, ActionStep> &steps, Frame frame, AiAction action, std::optional<QString> refusal);

// The page of `notebookId` the action is on: the given one (which must exist), else the scope's,
// else the notebook's last, else a new one.
QCoro::Task<int> resolvePage(Frame frame, qint64 notebookId, AiAction action);

// The writes (ai_action_writes.cpp), the answers and the request's context (ai_action_reads.cpp).
QCoro::Task<QString> executeAction(Frame frame, AiAction action);
QCoro::Task<QString> answerAction(Frame frame, AiAction action);
QCoro::Task<AiContext> buildContextFor(Frame frame);

} // namespace varnelo::detail
