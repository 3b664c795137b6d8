#pragma once

#include "models/records.h"

#include <QDateTime>

#include <optional>

namespace varnelo {

class SqliteConnection;

namespace queries {

// Customers
QList<CustomerRecord> customers(SqliteConnection &db);
std::optional<CustomerRecord> customer(SqliteConnection &db, qint64 id);
qint64 createCustomer(SqliteConnection &db, const QString &name, const QString &phone, const QString &notes);
void updateCustomer(SqliteConnection &db, qint64 id, const QString &name, const QString &phone, const QString &notes);
void archiveCustomer(SqliteConnection &db, qint64 id);

// Movements
QList<FinancialMovement> transactionsForCustomer(SqliteConnection &db, qint64 customerId, const QString &query = {});
qint64 createTransaction(SqliteConnection &db, qint64 customerId, const QDateTime &date, const QString &description,
    MinorUnits amountMinor, const QString &currencyCode, int kind, const QString &notes = {});
// The date is stored as given (timestamp text), so that an edit that leaves it alone keeps it exactly.
void updateTransaction(SqliteConnection &db, qint64 id, const QString &dateText, const QString &description,
    MinorUnits amountMinor, const QString &currencyCode, int kind, const QString &notes = {});
void deleteTransaction(SqliteConnection &db, qint64 id);

} // namespace queries
} // namespace varnelo
