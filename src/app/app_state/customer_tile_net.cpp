/*
 * Picks the one currency balance a customer's tile shows, preferring the default currency and
 * otherwise taking the first row, and counts the other currencies still open.
 */
#include "app_state/customer_tile_net.h"

namespace varnelo {

std::optional<CustomerTileNet> customerTileNet(const QList<CustomerCurrencyBalance> &rows, const QString &defaultCode)
{
    if (rows.isEmpty())
        return std::nullopt;
    const auto inDefault = std::find_if(rows.cbegin(), rows.cend(),
        [&](const CustomerCurrencyBalance &row) { return row.currencyCode == defaultCode; });
    const CustomerCurrencyBalance &shown = inDefault != rows.cend() ? *inDefault : rows.first();
    CustomerTileNet tile{shown.currencyCode, shown.net(), 0};
    // Nets of 500 (shown), -200 and 0 give moreCurrencies 1.
    for (const CustomerCurrencyBalance &row : rows) {
        if (row.currencyCode != shown.currencyCode && row.net() != 0)
            ++tile.moreCurrencies;
    }
    return tile;
}

} // namespace varnelo
