/*
 * Reads balances and movements for the reports. One customer's balances are summed from the
 * movements themselves, while those over many customers come from the kept customer_balances rows;
 * both follow the same kind rules. Archived customers are left out except in customerBalances,
 * which filters by customer id alone.
 */
#include "data/report_queries.h"

#include "data/sqlite_connection.h"

namespace varnelo::queries {

namespace {

// Columns are looked up by name, so each statement passed in must yield currency_code, receivable
// and payable.
QList<CustomerBalance> balancesFrom(SqliteConnection &db, const QString &sql, const SqlParams &params)
{
    QList<CustomerBalance> balances;
    for (const auto &row : db.query(sql, params))
        balances.append({row.value(QStringLiteral("currency_code")).toString(),
            row.value(QStringLiteral("receivable")).toLongLong(), row.value(QStringLiteral("payable")).toLongLong()});
    return balances;
}

} // namespace

QList<CustomerBalance> customerBalances(SqliteConnection &db, qint64 customerId)
{
    return balancesFrom(db,
        QStringLiteral("SELECT t.currency_code, " BALANCE_SUMS "FROM financial_transactions t WHERE t.customer_id = ? "
                       "GROUP BY t.currency_code ORDER BY t.currency_code"),
        {customerId});
}

// The kept sums per customer and currency (customer_balances, one row per group, kept by the
// movements' triggers), of the customers the lists show.
#define GROUPED_BALANCES "customer_balances g JOIN customers c ON c.id = g.customer_id WHERE c.archived = 0 "

QList<CustomerBalance> allBalances(SqliteConnection &db)
{
    return balancesFrom(db,
        QStringLiteral("SELECT g.currency_code, COALESCE(SUM(g.receivable), 0) AS receivable, "
                       "COALESCE(SUM(g.payable), 0) AS payable FROM " GROUPED_BALANCES
                       "GROUP BY g.currency_code ORDER BY g.currency_code"),
        {});
}

// Sorted by the size of the net, whichever side it falls on: receivable 100 and payable 400 give
// 300, ahead of a net of 200. Customer id and currency code settle ties, so a caller that cuts the
// list short, as reportOverview does, gets the same rows each time.
QList<CustomerCurrencyBalance> balancesByCustomer(SqliteConnection &db)
{
    QList<CustomerCurrencyBalance> list;
    db.each(
        QStringLiteral("SELECT g.customer_id, c.name, g.currency_code, g.receivable, g.payable FROM " GROUPED_BALANCES
                       "ORDER BY ABS(g.receivable - g.payable) DESC, g.customer_id, g.currency_code"),
        {}, [&](const SqliteStatement &row) {
            list.append({row.intValue(0), row.textValue(1), row.textValue(2), row.intValue(3), row.intValue(4)});
        });
    return list;
}

QList<CustomerBalance> balancesByCurrency(const QList<CustomerCurrencyBalance> &rows)
{
    // The map keeps its keys sorted, which gives the result its currency order.
    QMap<QString, CustomerBalance> totals;
    for (const CustomerCurrencyBalance &row : rows) {
        // The first row of a currency inserts an empty total; rows of 500/0 and 200/300 then add
        // up to 700/300.
        CustomerBalance &total = totals[row.currencyCode];
        total.currencyCode = row.currencyCode;
        total.receivable += row.receivable;
        total.payable += row.payable;
    }
    return totals.values();
}

ReportMovement reportMovementFrom(const SqliteStatement &row)
{
    ReportMovement item;
    // Positions follow REPORT_MOVEMENT_COLUMNS; column 1 is skipped here because the customer id
    // belongs to the outer item.
    item.movement = {row.intValue(0), row.textValue(2), row.textValue(3), row.intValue(4), row.textValue(5),
        int(row.intValue(6)), row.textValue(7)};
    item.customerId = row.intValue(1);
    item.createdAt = row.textValue(8);
    item.updatedAt = row.textValue(9);
    item.customerName = row.textValue(10);
    return item;
}

QList<ReportMovement> reportMovements(
    SqliteConnection &db, const std::optional<QString> &from, const std::optional<QString> &to)
{
    QList<ReportMovement> list;
    // Only the bounds that are given appear in the statement, so that the date index serves a range.
    QString sql = QStringLiteral(
        "SELECT " REPORT_MOVEMENT_COLUMNS " FROM financial_transactions t JOIN customers c ON c.id = t.customer_id "
        "WHERE c.archived = 0");
    // Values are appended in the order their placeholders join the statement, since they are bound
    // by position.
    SqlParams params;
    if (from) {
        sql += QStringLiteral(" AND t.date >= ?");
        params.append(*from);
    }
    // Both bounds are inclusive but compare as text: a bound '2024-05-01' leaves out
    // '2024-05-01T10:00', because a longer text sorts after its own prefix.
    if (to) {
        sql += QStringLiteral(" AND t.date <= ?");
        params.append(*to);
    }
    // Newest first; movements of the same moment in the order they were added, newest first.
    sql += QStringLiteral(" ORDER BY t.date DESC, t.id DESC");
    db.each(sql, params, [&](const SqliteStatement &row) { list.append(reportMovementFrom(row)); });
    return list;
}

} // namespace varnelo::queries
