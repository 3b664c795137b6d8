#pragma once

#include "data/report_queries.h"

#include <optional>

namespace varnelo {

// The figure a customer's tile shows: its net in the default currency, or, when it has no
// movement in that currency, in the currency of its largest balance; and how many further
// currencies hold a balance (not settled to 0), shown as "+1", "+2"….
struct CustomerTileNet {
    QString currencyCode;
    MinorUnits net = 0;
    int moreCurrencies = 0;
    bool operator==(const CustomerTileNet &) const = default;
};

// `rows` are one customer's balance rows, largest net first (as balancesByCustomer gives them);
// none without any.
std::optional<CustomerTileNet> customerTileNet(const QList<CustomerCurrencyBalance> &rows, const QString &defaultCode);

} // namespace varnelo
