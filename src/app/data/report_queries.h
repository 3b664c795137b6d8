#pragma once

#include "models/records.h"

#include <optional>

namespace varnelo {

class SqliteConnection;
class SqliteStatement;

struct CustomerCurrencyBalance {
    qint64 customerId = 0;
    QString customerName;
    QString currencyCode;
    MinorUnits receivable = 0;
    MinorUnits payable = 0;
    MinorUnits net() const { return receivable - payable; }
};

// Receivable and payable of the movements `t` in SQL, as every balance computes them: kinds 1 and 3
// add to and take from the receivable, 2 and 4 the payable.
#define BALANCE_SUMS                                                                                                   \
    "COALESCE(SUM(CASE t.kind WHEN 1 THEN t.amount_minor WHEN 3 THEN -t.amount_minor ELSE 0 END), 0) AS receivable, "  \
    "COALESCE(SUM(CASE t.kind WHEN 2 THEN t.amount_minor WHEN 4 THEN -t.amount_minor ELSE 0 END), 0) AS payable "

// The columns reportMovementFrom reads, from financial_transactions t joined with customers c.
#define REPORT_MOVEMENT_COLUMNS                                                                                        \
    "t.id, t.customer_id, t.date, t.description, t.amount_minor, t.currency_code, t.kind, t.notes, t.created_at, "     \
    "t.updated_at, c.name"

struct ReportMovement {
    FinancialMovement movement;
    qint64 customerId = 0;
    QString customerName;
    QString createdAt;
    QString updatedAt;
};

namespace queries {

// Balances and reports
QList<CustomerBalance> customerBalances(SqliteConnection &db, qint64 customerId);
QList<CustomerBalance> allBalances(SqliteConnection &db);
QList<CustomerCurrencyBalance> balancesByCustomer(SqliteConnection &db);
// The balance rows summed per currency, in the order of the currency codes (as allBalances gives them).
QList<CustomerBalance> balancesByCurrency(const QList<CustomerCurrencyBalance> &rows);
// A movement row selected with REPORT_MOVEMENT_COLUMNS.
ReportMovement reportMovementFrom(const SqliteStatement &row);
QList<ReportMovement> reportMovements(
    SqliteConnection &db, const std::optional<QString> &from, const std::optional<QString> &to);

} // namespace queries
} // namespace varnelo
