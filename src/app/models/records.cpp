#include "models/records.h"

#include "models/app_error.h"

namespace varnelo {

namespace {

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

[[noreturn]] void fail(const QString &key)
{
    throw FormatError(QStringLiteral("السجل ناقص أو تالف: الحقل «%1».").arg(key));
}

const QVariant &required(const QVariantMap &row, const QString &key)
{
    const auto it = row.constFind(key);
    if (it == row.cend() || it->isNull())
        fail(key);
    return *it;
}

qint64 requiredInteger(const QVariantMap &row, const QString &key)
{
    const QVariant &v = required(row, key);
    if (!isInteger(v))
        fail(key);
    return v.toLongLong();
}

QString requiredText(const QVariantMap &row, const QString &key)
{
    const QVariant &v = required(row, key);
    if (v.typeId() != QMetaType::QString)
        fail(key);
    return v.toString();
}

QString optionalText(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    if (v.isNull())
        return {};
    if (v.typeId() != QMetaType::QString)
        fail(key);
    return v.toString();
}

std::optional<qint64> optionalInteger(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    if (v.isNull())
        return std::nullopt;
    if (!isInteger(v))
        fail(key);
    return v.toLongLong();
}

} // namespace

CustomerRecord CustomerRecord::fromMap(const QVariantMap &row)
{
    required(row, QStringLiteral("created_at"));
    return {requiredInteger(row, QStringLiteral("id")), requiredText(row, QStringLiteral("name")),
        optionalText(row, QStringLiteral("phone")), optionalText(row, QStringLiteral("notes"))};
}

NotebookRecord NotebookRecord::fromMap(const QVariantMap &row)
{
    required(row, QStringLiteral("created_at"));
    optionalInteger(row, QStringLiteral("customer_id"));
    NotebookRecord record;
    record.id = requiredInteger(row, QStringLiteral("id"));
    record.title = requiredText(row, QStringLiteral("title"));
    record.phone = optionalText(row, QStringLiteral("phone"));
    record.notes = optionalText(row, QStringLiteral("notes"));
    record.pageCount = int(optionalInteger(row, QStringLiteral("page_count")).value_or(1));
    const QVariant customerName = row.value(QStringLiteral("customer_name"));
    if (!customerName.isNull())
        record.customerName = customerName.toString();
    return record;
}

LedgerEntry LedgerEntry::fromMap(const QVariantMap &row)
{
    LedgerEntry entry;
    entry.id = optionalInteger(row, QStringLiteral("id"));
    entry.notebookId = requiredInteger(row, QStringLiteral("notebook_id"));
    entry.pageNumber = int(requiredInteger(row, QStringLiteral("page_number")));
    entry.rowIndex = int(requiredInteger(row, QStringLiteral("row_index")));
    entry.itemName = optionalText(row, QStringLiteral("item_name"));
    const QVariant quantity = row.value(QStringLiteral("quantity"));
    if (quantity.typeId() == QMetaType::Double || isInteger(quantity))
        entry.quantity = quantity.toDouble(); // an integer value is widened
    else if (!quantity.isNull())
        fail(QStringLiteral("quantity"));
    entry.unitPriceMinor = optionalInteger(row, QStringLiteral("unit_price_minor")).value_or(0);
    entry.notes = optionalText(row, QStringLiteral("notes"));
    return entry;
}

bool LedgerEntry::isEmpty() const
{
    return itemName.trimmed().isEmpty() && quantity == 0 && unitPriceMinor == 0;
}

FinancialMovement FinancialMovement::fromMap(const QVariantMap &row)
{
    requiredInteger(row, QStringLiteral("customer_id"));
    FinancialMovement movement;
    movement.id = requiredInteger(row, QStringLiteral("id"));
    movement.date = requiredText(row, QStringLiteral("date"));
    movement.description = optionalText(row, QStringLiteral("description"));
    movement.amountMinor = requiredInteger(row, QStringLiteral("amount_minor"));
    movement.currencyCode = requiredText(row, QStringLiteral("currency_code"));
    movement.kind = int(requiredInteger(row, QStringLiteral("kind")));
    movement.notes = optionalText(row, QStringLiteral("notes"));
    return movement;
}

} // namespace varnelo
