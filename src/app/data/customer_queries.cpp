/*
 * Reads and writes customers and their financial movements through the connection the caller
 * passes in. Reads turn rows into records, and the customer list is ordered by latest activity.
 * Writes trim the free text and store amounts without a sign. Editing a customer and deleting a
 * movement each call markCustomer in the same transaction, so the change and the mark succeed or
 * fail together.
 */
#include "data/customer_queries.h"

#include "data/record_activity.h"
#include "data/record_rows.h"
#include "data/sqlite_connection.h"
#include "models/timestamp.h"

namespace varnelo::queries {

namespace {

// The c. prefix obliges each query that uses this list to give customers the alias c.
const QString kCustomerColumns = QStringLiteral("c.id, c.name, c.phone, c.notes, c.created_at");

} // namespace

// ---- Customers

QList<CustomerRecord> customers(SqliteConnection &db)
{
    QList<CustomerRecord> list;
    // With several arguments SQLite's MAX picks the greatest within a row, but yields NULL if one
    // is NULL, hence the COALESCE to an empty text, which sorts below any other. For customer 7
    // the setting read is activity_customer_7. The values are compared as text, so they must share
    // a format whose text order is time order.
    db.each(QStringLiteral("SELECT ") + kCustomerColumns
            + QStringLiteral(
                ", MAX(c.created_at, "
                "COALESCE((SELECT m.changed_at FROM customer_movement_changes m WHERE m.customer_id = c.id), ''), "
                "COALESCE((SELECT s.value FROM app_settings s WHERE s.key = 'activity_customer_' || c.id), '')) "
                "AS last_activity FROM customers c WHERE c.archived = 0 "
                "ORDER BY last_activity DESC, c.id DESC"),
        {}, [&](const SqliteStatement &row) { list.append(customerAt(row)); });
    return list;
}

std::optional<CustomerRecord> customer(SqliteConnection &db, qint64 id)
{
    // Has no filter on archived, so a customer missing from the list can still be opened by id.
    const auto row = db.queryOne(
        QStringLiteral("SELECT ") + kCustomerColumns + QStringLiteral(" FROM customers c WHERE c.id = ?"), {id});
    if (!row)
        return std::nullopt;
    return CustomerRecord::fromMap(*row);
}

qint64 createCustomer(SqliteConnection &db, const QString &name, const QString &phone, const QString &notes)
{
    db.execute(QStringLiteral("INSERT INTO customers(name, phone, notes, created_at) VALUES (?, ?, ?, ?)"),
        {name.trimmed(), phone.trimmed(), notes.trimmed(), db.nowText()});
    // Gives the connection's latest insert, so no other insert may come between.
    return db.lastInsertId();
}

void updateCustomer(SqliteConnection &db, qint64 id, const QString &name, const QString &phone, const QString &notes)
{
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE customers SET name = ?, phone = ?, notes = ? WHERE id = ?"),
            {name.trimmed(), phone.trimmed(), notes.trimmed(), id});
        markCustomer(db, id, db.nowText());
    });
}

void archiveCustomer(SqliteConnection &db, qint64 id)
{
    // Only sets the flag: the row and its movements remain, and customers() stops listing it.
    db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {id});
}

// ---- Movements

QList<FinancialMovement> transactionsForCustomer(SqliteConnection &db, qint64 customerId, const QString &query)
{
    // Only an empty query skips the search; one of spaces goes to the matching branch. ?2 is used
    // three times there but bound once, so two values are enough.
    const auto rows = query.isEmpty()
        ? db.query(QStringLiteral("SELECT * FROM financial_transactions WHERE customer_id = ? "
                                  "ORDER BY date DESC, id DESC"),
            {customerId})
        // Compared as every search compares (varnelo_search_match folds both sides): literal text, no
        // wildcards, the spelling of hamza, taa marbuta and diacritics set aside.
        : db.query(QStringLiteral("SELECT * FROM financial_transactions WHERE customer_id = ? AND "
                                  "(varnelo_search_match(description, ?2) OR varnelo_search_match(notes, ?2) "
                                  "OR varnelo_search_match(currency_code, ?2)) ORDER BY date DESC, id DESC"),
            {customerId, query});
    QList<FinancialMovement> movements;
    movements.reserve(rows.size());
    for (const auto &row : rows)
        movements.append(FinancialMovement::fromMap(row));
    return movements;
}

qint64 createTransaction(SqliteConnection &db, qint64 customerId, const QDateTime &date, const QString &description,
    MinorUnits amountMinor, const QString &currencyCode, int kind, const QString &notes)
{
    // Read once, so created_at and updated_at of a new movement are equal.
    const QString now = db.nowText();
    db.execute(QStringLiteral("INSERT INTO financial_transactions(customer_id, date, description, amount_minor, "
                              "currency_code, kind, notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {customerId, timestampText(date), description.trimmed(), qAbs(amountMinor), currencyCode, kind, notes.trimmed(),
            now, now});
    return db.lastInsertId();
}

void updateTransaction(SqliteConnection &db, qint64 id, const QString &dateText, const QString &description,
    MinorUnits amountMinor, const QString &currencyCode, int kind, const QString &notes)
{
    // The date is stored as the caller's text, whereas createTransaction formats it with
    // timestampText; the list sorts by this text, so both need the same format. The amount loses
    // its sign, -1500 becoming 1500. The customer and created_at stay as they were.
    db.execute(QStringLiteral("UPDATE financial_transactions SET date = ?, description = ?, amount_minor = ?, "
                              "currency_code = ?, kind = ?, notes = ?, updated_at = ? WHERE id = ?"),
        {dateText, description.trimmed(), qAbs(amountMinor), currencyCode, kind, notes.trimmed(), db.nowText(), id});
}

void deleteTransaction(SqliteConnection &db, qint64 id)
{
    db.transaction([&] {
        // The owner has to be read before the delete, since the row is gone afterwards. For an
        // unknown id the value is null, nothing is deleted and no customer is marked.
        const QVariant customerId
            = db.scalar(QStringLiteral("SELECT customer_id FROM financial_transactions WHERE id = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM financial_transactions WHERE id = ?"), {id});
        if (!customerId.isNull())
            markCustomer(db, customerId.toLongLong(), db.nowText());
    });
}

} // namespace varnelo::queries
