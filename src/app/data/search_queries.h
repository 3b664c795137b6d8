#pragma once

#include <QSet>
#include <QString>

namespace varnelo {

class SqliteConnection;

// Records found by what they hold rather than by their own fields, which the lists in memory
// search themselves.
struct StoreSearchMatches {
    QSet<qint64> customerIds; // customers with a movement whose description matches
    QSet<qint64> notebookIds; // notebooks with a row whose item name matches
    bool operator==(const StoreSearchMatches &) const = default;
};

namespace queries {

// The customers and notebooks (archived ones included: the lists hold none of them) whose
// movements' descriptions or rows' item names contain `foldedNeedle`, a text already folded by
// foldedForSearch; the stored side is folded by the same function in SQL. One read transaction.
StoreSearchMatches searchMatches(SqliteConnection &db, const QString &foldedNeedle);

} // namespace queries
} // namespace varnelo
