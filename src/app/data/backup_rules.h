#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace varnelo::backup {

// Bounds a restored document must keep. They are what the program itself writes and reads, with
// room left for what is written after the restore.

// Ids stay exact in every JSON reader (2^53) and leave the rest of the 64-bit range for new rows.
inline constexpr qint64 kMaxRowId = qint64(1) << 53;
// The magnitudes of all amounts of the document together, and of all notebook row totals
// together (and so of each one): every balance, report or page total is a sum of some of them, so
// none can leave the 64-bit range, and half of the range is left for what is written later.
// Amounts are signed: a movement linked to a notebook carries its total, which may be negative.
inline constexpr qint64 kMaxDocumentTotalMinor = qint64(1) << 62;
inline constexpr qint64 kMaxAmountMinor = kMaxDocumentTotalMinor;
inline constexpr qint64 kMaxPageNumber = 100'000;
// A page shows 22 rows, but a converted legacy page keeps every one of its entries, numbered on.
inline constexpr qint64 kMaxRowIndex = 100'000;
// The largest document a restore reads: larger sources are refused before they are read whole.
inline constexpr qsizetype kMaxBackupBytes = qsizetype(1) << 30;
inline constexpr int kMaxColumns = 11;

enum class ValueType : std::uint8_t { Integer, Real, Text };

// What one column of a backup row may hold.
struct ColumnRule {
    std::string_view name;
    ValueType type;
    qint64 min = 0; // integers only
    qint64 max = 0;
    bool nullable = false;
    bool required = false; // NOT NULL without a default: a row must carry it
};

struct TableRule {
    std::string_view name;
    std::span<const ColumnRule> columns;

    // Position of a column, or -1.
    int column(std::string_view name) const;
};

// The seven tables, in the order a backup lists them.
const std::array<TableRule, 7> &tableRules();
// Position of a table in tableRules(), or -1.
int tableIndex(std::string_view name);

} // namespace varnelo::backup
