#pragma once

#include "data/report_queries.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnelo {

class SqliteConnection;

// Everything the reports tab shows, read in one transaction: the totals per currency (the
// currency of the newest movement first), the number of movements and the newest of them, the
// number of balance rows and the largest of them.
struct ReportOverview {
    QList<CustomerBalance> totals;
    qint64 movementCount = 0;
    QList<ReportMovement> newestMovements;
    qint64 balanceCount = 0;
    QList<CustomerCurrencyBalance> largestBalances;
};

namespace queries {

// Bounds are compared with the stored date text, as reportMovements does. The totals and counts
// are computed by the store; only `movementLimit` movements and `balanceLimit` balances are read.
ReportOverview reportOverview(SqliteConnection &db, const std::optional<QString> &from,
    const std::optional<QString> &to, int movementLimit, int balanceLimit);

} // namespace queries

// The totals per currency of a list of movements, newest first: each currency in the order it
// first occurs; kinds 1 and 3 add to and take from the receivable, 2 and 4 the payable; any other
// kind leaves the totals alone but still gives its currency an entry.
QList<CustomerBalance> currencyTotalsOf(const QList<ReportMovement> &newestFirst);

} // namespace varnelo
