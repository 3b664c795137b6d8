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

// Balance rows per customer and currency (with their number of movements), largest magnitude
// first. The sums run over the covering balance index in its own order; customers are joined per
// group, not per movement.
struct GroupedBalance {
    CustomerCurrencyBalance balance;
    qint64 movements = 0;
};

QList<GroupedBalance> groupedBalances(SqliteConnection &db)
{
    QList<GroupedBalance> rows;
    db.each(QStringLiteral(
                "SELECT g.customer_id, c.name, g.currency_code, g.r, g.y, g.n FROM (SELECT t.customer_id, "
                "t.currency_code, "
                "COALESCE(SUM(CASE t.kind WHEN 1 THEN t.amount_minor WHEN 3 THEN -t.amount_minor ELSE 0 END), 0) AS r, "
                "COALESCE(SUM(CASE t.kind WHEN 2 THEN t.amount_minor WHEN 4 THEN -t.amount_minor ELSE 0 END), 0) AS y, "
                "COUNT(*) AS n FROM financial_transactions t GROUP BY t.customer_id, t.currency_code) g "
                "JOIN customers c ON c.id = g.customer_id WHERE c.archived = 0 "
                "ORDER BY ABS(g.r - g.y) DESC, g.customer_id, g.currency_code"),
        {}, [&](const SqliteStatement &row) {
            rows.append({{row.intValue(0), row.textValue(1), row.textValue(2), row.intValue(3), row.intValue(4)},
                row.intValue(5)});
        });
    return rows;
}

// Puts the currencies in the order of their newest movement in the period (newest date, then
// highest id), reading the movements from the newest until every currency has been met.
void orderByNewestMovement(SqliteConnection &db, const PeriodFilter &period, QList<CurrencyTotals> &totals)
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
    std::stable_sort(totals.begin(), totals.end(), [&](const CurrencyTotals &a, const CurrencyTotals &b) {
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
            const QList<GroupedBalance> grouped = groupedBalances(db);
            overview.balanceCount = grouped.size();
            for (qsizetype i = 0; i < grouped.size() && i < balanceLimit; ++i)
                overview.largestBalances.append(grouped[i].balance);

            if (!from && !to) {
                // All time: the totals are the sums of the balance rows.
                for (const GroupedBalance &row : grouped) {
                    auto it = std::find_if(overview.totals.begin(), overview.totals.end(),
                        [&](const CurrencyTotals &t) { return t.currencyCode == row.balance.currencyCode; });
                    if (it == overview.totals.end())
                        it = overview.totals.insert(overview.totals.end(), CurrencyTotals{row.balance.currencyCode});
                    it->receivable += row.balance.receivable;
                    it->payable += row.balance.payable;
                    overview.movementCount += row.movements;
                }
            } else {
                db.each(QStringLiteral(
                            "SELECT t.currency_code, "
                            "SUM(CASE t.kind WHEN 1 THEN t.amount_minor WHEN 3 THEN -t.amount_minor ELSE 0 END), "
                            "SUM(CASE t.kind WHEN 2 THEN t.amount_minor WHEN 4 THEN -t.amount_minor ELSE 0 END), "
                            "COUNT(*)")
                        + period.where + QStringLiteral(" GROUP BY t.currency_code"),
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

QList<CurrencyTotals> currencyTotalsOf(const QList<ReportMovement> &newestFirst)
{
    QList<CurrencyTotals> totals;
    for (const ReportMovement &item : newestFirst) {
        const FinancialMovement &m = item.movement;
        auto it = std::find_if(
            totals.begin(), totals.end(), [&](const CurrencyTotals &t) { return t.currencyCode == m.currencyCode; });
        if (it == totals.end())
            it = totals.insert(totals.end(), CurrencyTotals{m.currencyCode});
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
