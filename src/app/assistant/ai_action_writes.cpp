// The write actions, applied when the user confirms their card.
#include "assistant/ai_action_parts.h"
#include "models/currency_option.h"
#include "models/money.h"

#include <QDateTime>
#include <QJsonArray>

namespace varnelo::detail {

namespace {

// The customer an action is for, created when its name finds nobody.
QCoro::Task<qint64> resolveCustomer(Frame frame, AiAction action)
{
    // Without an id in the scope, customer mode falls through to the name in the action like the
    // other modes.
    if (frame.scope.mode == AiMode::Customer && frame.scope.customerId)
        co_return *frame.scope.customerId;
    const QString name = fieldText(action, QStringLiteral("customer"));
    if (blank(name))
        throw AiActionException(text::kCustomerMissing);
    if (const auto found = frame.findCustomer(name))
        co_return found->id;
    // No match can mean nobody or several candidates, and the number of choices tells the two
    // apart. This must stay ahead of the creation, or an ambiguous name would add one more
    // customer beside those it could have meant.
    if (frame.choicesFor(action).size() >= 2)
        throw AiActionException(text::kCustomerAmbiguous);
    // new_phone is the field foldCreateIntoWrites fills from a merged create; it matters only
    // here, when the customer is really new.
    const qint64 id
        = co_await frame.live().createCustomer(name.trimmed(), trimmedField(action, QStringLiteral("new_phone")));
    co_return id;
}

// Reads and checks the whole action first and writes afterwards, so a malformed item throws before
// the database is touched.
QCoro::Task<QString> addItems(Frame frame, AiAction action)
{
    NotebookItemWrite write;
    write.notebook = frame.notebookTarget(action, true);
    write.page = frame.givenPage(action);
    // The fallback page is set only when the action gives no page of its own, which keeps a
    // requested page distinct from an assumed one.
    if (!write.page)
        write.fallbackPage = frame.pageOf(action);
    const QJsonValue items = action.value(QStringLiteral("items"));
    // A missing or null list is let through and becomes an empty array below. Another non-list
    // value is a format error, since toArray() would silently turn it into an empty list.
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        throw FormatError(QStringLiteral("%1: \"items\" is not a list").arg(actionPlace(action)));
    for (const QJsonValue value : items.toArray()) {
        // Numbers the item from 1 for error messages: with two items already read, the next one is
        // reported as item 3.
        const QString where = QStringLiteral("%1, item %2").arg(actionPlace(action)).arg(write.items.size() + 1);
        if (!value.isObject())
            throw FormatError(where + QStringLiteral(": not an object"));
        const QJsonObject item = value.toObject();
        NotebookItem written;
        written.name = fieldText(item, QStringLiteral("name")).trimmed();
        // An item without a quantity counts as one piece.
        written.quantity = quantityField(item, where, 1);
        written.unitPriceMinor = amountField(item, QStringLiteral("unit_price"), where);
        checkRowTotal(written.quantity, written.unitPriceMinor);
        write.items.append(written);
    }
    AppState &state = frame.live();
    // The job captures its own copy of write, so it does not depend on this coroutine's locals,
    // and write can still be counted for the result text.
    auto job = [write](SqliteConnection &db) { writeNotebookItems(db, write); };
    QCoro::Task<> writing = state.database().run(std::move(job));
    co_await std::move(writing);
    co_await frame.live().refresh();
    const auto count = write.items.size();
    co_return text::kItemsAdded.arg(count).arg(count == 1 ? text::kOneItem : text::kItems);
}

// Shared by update and delete, which differ in how the copied entry is altered. A delete saves a
// blank entry at the same index instead of removing the row, so the numbers of the other rows do
// not shift.
QCoro::Task<QString> changeItem(Frame frame, AiAction action, bool deleting)
{
    const qint64 notebookId = frame.notebookId(action);
    const int page = co_await resolvePage(frame, notebookId, action);
    // Rows are counted from 1 in the action and from 0 in the store: row 3 looks for index 2. A
    // missing row becomes 0, which looks for index -1.
    const int row = integerField(action, QStringLiteral("row"), actionPlace(action)).value_or(0);
    AppDatabase &db = frame.live().database();
    const QList<LedgerEntry> entries = co_await db.entriesForPage(notebookId, page);
    frame.live();
    const auto stored = std::find_if(
        entries.begin(), entries.end(), [row](const LedgerEntry &entry) { return entry.rowIndex == row - 1; });
    // A stored but empty row is refused like an absent one; the context leaves such rows out too.
    if (stored == entries.end() || stored->isEmpty())
        throw AiActionException(text::kNoItemInRow.arg(row));
    // Works on a copy that starts from the stored values, so what the action does not mention, the
    // notes among them, is saved back unchanged.
    LedgerEntry entry = *stored;
    if (deleting) {
        entry.itemName.clear();
        entry.quantity = 0;
        entry.unitPriceMinor = 0;
        entry.notes.clear();
    } else {
        // A field that is missing or null leaves the row's value.
        const QString where = actionPlace(action);
        if (!action.value(QStringLiteral("name")).isUndefined() && !action.value(QStringLiteral("name")).isNull())
            entry.itemName = fieldText(action, QStringLiteral("name"));
        // The stored quantity is the fallback here, whereas addItems falls back to 1.
        entry.quantity = quantityField(action, where, entry.quantity);
        // Checks that a price was given before converting it, so that a missing one cannot
        // overwrite the stored price.
        if (numberField(action, QStringLiteral("unit_price"), where))
            entry.unitPriceMinor = amountField(action, QStringLiteral("unit_price"), where);
        // Checks the combined result, because changing just the quantity can make the total too
        // large with the old price.
        checkRowTotal(entry.quantity, entry.unitPriceMinor);
    }
    // The state drops a save meant for another account's store without a word; the card must not
    // then say the row was changed.
    if (&frame.live().database() != &db)
        throw StateError(QStringLiteral("the account changed while the row was being read"));
    // The store the row was read from is passed along, so the state can tell whether the save
    // still belongs to the open account.
    co_await frame.live().saveEntry(
        notebookId, page, entry.rowIndex, entry.itemName, entry.quantity, entry.unitPriceMinor, entry.notes, &db);
    co_await frame.live().refresh();
    co_return deleting ? text::kItemDeleted : text::kItemUpdated;
}

QCoro::Task<QString> addMovement(Frame frame, AiAction action)
{
    // The sign is discarded and the direction field alone decides who owes: an amount of -50 is
    // recorded as 5000 minor units.
    const MinorUnits amount = std::abs(amountField(action, QStringLiteral("amount"), actionPlace(action)));
    // Taken before the customer is resolved, so that the comparison after the await can detect a
    // change of account.
    AppDatabase &db = frame.live().database();
    const qint64 customerId = co_await resolveCustomer(frame, action);
    AppState &state = frame.live();
    // The customer's id belongs to the store it was read from or created in.
    if (&state.database() != &db)
        throw StateError(QStringLiteral("the account changed while the customer was being found"));
    // Upper case lets "usd" match "USD". A missing or unlisted currency is replaced by the default
    // one rather than refused.
    QString currency = fieldText(action, QStringLiteral("currency")).toUpper();
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    const bool known = std::any_of(
        currencies.begin(), currencies.end(), [&](const CurrencyOption &option) { return option.code == currency; });
    if (!known)
        currency = state.defaultCurrency();
    // Stored as 2 for "we_owe" and 1 for anything else, a missing direction included.
    const int kind = fieldText(action, QStringLiteral("direction")) == QLatin1String("we_owe") ? 2 : 1;
    co_await db.createTransaction(customerId, QDateTime::currentDateTime(),
        trimmedField(action, QStringLiteral("description")), amount, currency, kind);
    co_await frame.live().refresh();
    co_return text::kMovementRecorded;
}

// What tells a "create_notebook" from a "create_customer".
struct Creation {
    // Selects both the list searched for duplicates and the create call.
    bool notebook;
    // The action's field that holds the name: "title" for a notebook, "name" for a customer.
    QString key;
    QString missing;
    // This text and created take the name as %1; missing is thrown as it stands.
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
    // Only an exact match blocks the create; a partial one is allowed, so similar names can exist
    // side by side.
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
    // Creation is filled by position and its last four members are all strings, so a swapped pair
    // would compile and show the wrong text.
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

// Fixes the deleting flag, because the table in executeAction needs steps that take just a frame
// and an action.
QCoro::Task<QString> updateItem(Frame frame, AiAction action)
{
    return changeItem(std::move(frame), std::move(action), false);
}

QCoro::Task<QString> deleteItem(Frame frame, AiAction action)
{
    return changeItem(std::move(frame), std::move(action), true);
}

} // namespace

// The table is built once, on the first call, and its keys mirror AiActionRunner::isWrite. Frame
// and action are moved on, so the step that runs owns them for as long as it is suspended.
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

} // namespace varnelo::detail
