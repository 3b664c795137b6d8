#include "data/report_overview.h"

#include "data/sqlite_connection.h"

namespace varnelo {

namespace queries {

namespace {

// The movements of non-archived customers inside the bounds, as `t` joined with `c`.
struct PeriodFilter {
    QString where;
    SqlParams params;
};

PeriodFilter periodFilter(const std::optional<QString> &from, const std::optional<QString> &to)
{
    PeriodFilter filter{QStringLiteral(" FROM financial_transactions t JOIN customers c ON c.id = t.customer_id "
                                       "WHERE c.archived = 0"),
        {}};
    // Only the bounds that are given appear, so that the date index serves a range.
    if (from) {
        filter.where += QStringLiteral(" AND t.date >= ?");
        filter.params.append(*from);
    }
    if (to) {
        filter.where += QStringLiteral(" AND t.date <= ?");
        filter.params.append(*to);
    }
    return filter;
}

} // namespace

namespace {

// Puts the currencies in the order of their newest movement in the period (newest date, then
// highest id), reading the movements from the newest until every currency has been met.
void orderByNewestMovement(SqliteConnection &db, const PeriodFilter &period, QList<CustomerBalance> &totals)
{
    QStringList order;
    SqliteStatement &newest = db.cached(
        QStringLiteral("SELECT t.currency_code") + period.where + QStringLiteral(" ORDER BY t.date DESC, t.id DESC"));
    newest.bindAll(period.params);
    while (order.size() < totals.size() && newest.step()) {
        const QString code = newest.textValue(0);
        if (!order.contains(code))
            order.append(code);
    }
    newest.reset();
    std::stable_sort(totals.begin(), totals.end(), [&](const CustomerBalance &a, const CustomerBalance &b) {
        return order.indexOf(a.currencyCode) < order.indexOf(b.currencyCode);
    });
}

} // namespace

ReportOverview reportOverview(SqliteConnection &db, const std::optional<QString> &from,
    const std::optional<QString> &to, int movementLimit, int balanceLimit)
{
    ReportOverview overview;
    const PeriodFilter period = periodFilter(from, to);
    db.transaction(
        [&] {
            const QList<CustomerCurrencyBalance> balances = balancesByCustomer(db);
            overview.balanceCount = balances.size();
            overview.largestBalances = balances.mid(0, balanceLimit);
            if (!from && !to) {
                // All time: the totals are the sums of the balance rows.
                overview.totals = balancesByCurrency(balances);
                // and the count is the kept count of each customer's movements
                overview.movementCount
                    = db.scalar(QStringLiteral("SELECT COALESCE(SUM(g.movements), 0) FROM customer_balances g "
                                               "JOIN customers c ON c.id = g.customer_id WHERE c.archived = 0"))
                          .toLongLong();
            } else {
                db.each(QStringLiteral("SELECT t.currency_code, " BALANCE_SUMS ", COUNT(*)") + period.where
                        + QStringLiteral(" GROUP BY t.currency_code"),
                    period.params, [&](const SqliteStatement &row) {
                        overview.totals.append({row.textValue(0), row.intValue(1), row.intValue(2)});
                        overview.movementCount += row.intValue(3);
                    });
            }
            orderByNewestMovement(db, period, overview.totals);

            SqlParams limited = period.params;
            limited.append(movementLimit);
            db.each(QStringLiteral("SELECT " REPORT_MOVEMENT_COLUMNS) + period.where
                    + QStringLiteral(" ORDER BY t.date DESC, t.id DESC LIMIT ?"),
                limited, [&](const SqliteStatement &row) { overview.newestMovements.append(reportMovementFrom(row)); });
        },
        SqliteConnection::Lock::Read);
    return overview;
}

} // namespace queries

QList<CustomerBalance> currencyTotalsOf(const QList<ReportMovement> &newestFirst)
{
    QList<CustomerBalance> totals;
    for (const ReportMovement &item : newestFirst) {
        const FinancialMovement &m = item.movement;
        auto it = std::find_if(
            totals.begin(), totals.end(), [&](const CustomerBalance &t) { return t.currencyCode == m.currencyCode; });
        if (it == totals.end())
            it = totals.insert(totals.end(), CustomerBalance{m.currencyCode});
        switch (m.kind) {
        case 1: it->receivable += m.amountMinor; break;
        case 3: it->receivable -= m.amountMinor; break;
        case 2: it->payable += m.amountMinor; break;
        case 4: it->payable -= m.amountMinor; break;
        default: break;
        }
    }
    return totals;
}

} // namespace varnelo
