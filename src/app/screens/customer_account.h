#pragma once

#include "models/records.h"

#include <QHash>
#include <QList>

#include <optional>

namespace varnelo {

// The gap between the account's cards and rows, inside its pieces as between them.
inline constexpr int kAccountGap = 10;

// What the account screen last read of one customer; its pieces read it, only the screen writes it.
struct CustomerAccount {
    std::optional<CustomerRecord> customer;
    QList<CustomerBalance> storedBalances; // in the store's order
    QList<CustomerBalance> balances; // the default currency's first
    QList<FinancialMovement> movements;
    QHash<qint64, qint64> linkSources; // movement id → the notebook its amount comes from
};

} // namespace varnelo
