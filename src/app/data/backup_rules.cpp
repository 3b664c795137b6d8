/*
 * Constant tables of the columns a backup row may fill, with the look-ups that turn a document's
 * names into positions. Those positions are the shared currency: the stream reader stores them in
 * each row, and the restore uses them to index its own arrays and SQL columns. The order of the
 * tables matters too, as the restore starts a table only once all those before it are done.
 */
#include "data/backup_rules.h"

#include <limits>

namespace varnelo::backup {

namespace {

// Negated for the lower bound, so the range is symmetric and leaves out the single qint64 below
// -max.
constexpr qint64 kAnyInteger = std::numeric_limits<qint64>::max();

// Not marked required: an absent column is left out of the INSERT, and the database fills it.
constexpr ColumnRule id{"id", ValueType::Integer, 1, kMaxRowId};
constexpr ColumnRule createdAt{"created_at", ValueType::Text, 0, 0, false, true};
constexpr ColumnRule updatedAt{"updated_at", ValueType::Text, 0, 0, false, true};
constexpr ColumnRule phone{"phone", ValueType::Text};
constexpr ColumnRule notes{"notes", ValueType::Text};
constexpr ColumnRule archived{"archived", ValueType::Integer, -kAnyInteger, kAnyInteger}; // not 0 = archived
constexpr ColumnRule requiredNotebook{"notebook_id", ValueType::Integer, 1, kMaxRowId, false, true};
constexpr ColumnRule requiredCustomer{"customer_id", ValueType::Integer, 1, kMaxRowId, false, true};
constexpr ColumnRule requiredPageNumber{"page_number", ValueType::Integer, 1, kMaxPageNumber, false, true};

// customer_id is spelled out instead of using requiredCustomer, because a notebook may have none.
constexpr ColumnRule notebooks[] = {
    id,
    {"title", ValueType::Text, 0, 0, false, true},
    phone,
    notes,
    {"customer_id", ValueType::Integer, 1, kMaxRowId, true},
    archived,
    createdAt,
};
constexpr ColumnRule notebookPages[] = {id, requiredNotebook, requiredPageNumber, createdAt};
// These 11 columns fill kMaxColumns, the size of Row::values; one more needs that constant raised.
constexpr ColumnRule ledgerEntries[] = {
    id,
    requiredNotebook,
    requiredPageNumber,
    {"row_index", ValueType::Integer, 0, kMaxRowIndex, false, true},
    {"item_name", ValueType::Text},
    {"quantity", ValueType::Real},
    {"unit_price_minor", ValueType::Integer, -kMaxAmountMinor, kMaxAmountMinor},
    notes,
    {"legacy_date", ValueType::Text, 0, 0, true},
    {"legacy_currency_code", ValueType::Text, 0, 0, true},
    updatedAt,
};
constexpr ColumnRule customers[] = {
    id,
    {"name", ValueType::Text, 0, 0, false, true},
    phone,
    notes,
    archived,
    createdAt,
};
constexpr ColumnRule financialTransactions[] = {
    id,
    requiredCustomer,
    {"date", ValueType::Text, 0, 0, false, true},
    {"description", ValueType::Text},
    {"amount_minor", ValueType::Integer, -kMaxAmountMinor, kMaxAmountMinor, false, true},
    {"currency_code", ValueType::Text, 0, 0, false, true},
    {"kind", ValueType::Integer, 1, 4, false, true},
    notes,
    createdAt,
    updatedAt,
};
constexpr ColumnRule notebookLinks[] = {
    requiredNotebook,
    {"page_id", ValueType::Integer, 0, kMaxRowId}, // 0: a link of the whole notebook
    {"movement_id", ValueType::Integer, 1, kMaxRowId, false, true},
    requiredCustomer,
};
constexpr ColumnRule appSettings[] = {
    {"key", ValueType::Text, 0, 0, false, true},
    {"value", ValueType::Text, 0, 0, false, true},
};

} // namespace

// Exact, case-sensitive match. The position holds for this table only: "notes" is 3 in notebooks
// but 7 in ledger_entries.
int TableRule::column(std::string_view wanted) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == wanted)
            return int(i);
    }
    return -1;
}

const std::array<TableRule, 7> &tableRules()
{
    // The spans point at the arrays above, which live as long as the program. The size 7 is
    // repeated in Outline and in the restore.
    static const std::array<TableRule, 7> tables{{
        {"notebooks", notebooks},
        {"notebook_pages", notebookPages},
        {"ledger_entries", ledgerEntries},
        {"customers", customers},
        {"financial_transactions", financialTransactions},
        {"notebook_links", notebookLinks},
        {"app_settings", appSettings},
    }};
    return tables;
}

// "ledger_entries" gives 2; for an unknown name the reader gets -1 and skips the member's value.
int tableIndex(std::string_view name)
{
    const auto &tables = tableRules();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name == name)
            return int(i);
    }
    return -1;
}

} // namespace varnelo::backup
