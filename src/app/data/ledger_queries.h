#pragma once

#include "models/records.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <optional>

namespace varnelo {

class SqliteConnection;
class SqliteStatement;

// A row of notebook_links with what the editor needs to show it.
struct NotebookLink {
    qint64 notebookId = 0;
    qint64 pageId = 0; // 0 links the whole notebook
    qint64 movementId = 0;
    qint64 customerId = 0;
    int page = 0; // the linked page's number; 0 for a whole-notebook link or a vanished page
    bool broken = false; // the movement, or its customer, is gone or archived
    bool operator==(const NotebookLink &) const = default;
};

// Everything the notebook editor shows, read in one transaction.
struct NotebookContents {
    std::optional<NotebookRecord> notebook;
    QList<int> pages;
    QList<NotebookLink> links;
    QList<LedgerEntry> rows;
};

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

// The synchronous queries behind AppDatabase; each runs on the database worker's thread with its
// connection. Multi-statement changes are one transaction each.
namespace queries {

// Customers
QList<CustomerRecord> customers(SqliteConnection &db);
std::optional<CustomerRecord> customer(SqliteConnection &db, qint64 id);
qint64 createCustomer(SqliteConnection &db, const QString &name, const QString &phone, const QString &notes);
void updateCustomer(SqliteConnection &db, qint64 id, const QString &name, const QString &phone, const QString &notes);
void archiveCustomer(SqliteConnection &db, qint64 id);

// Notebooks and pages
QList<NotebookRecord> notebooks(SqliteConnection &db);
std::optional<NotebookRecord> notebook(SqliteConnection &db, qint64 id);
qint64 createNotebook(SqliteConnection &db, const QString &title, const QString &phone, const QString &notes);
void updateNotebook(SqliteConnection &db, qint64 id, const QString &title, const QString &phone, const QString &notes);
void linkNotebookToCustomer(SqliteConnection &db, qint64 notebookId, qint64 customerId);
void archiveNotebook(SqliteConnection &db, qint64 id, bool deleteMovements);
QList<int> pageNumbers(SqliteConnection &db, qint64 notebookId);
int addNotebookPage(SqliteConnection &db, qint64 notebookId);
bool deleteNotebookPage(SqliteConnection &db, qint64 notebookId, int pageNumber, bool deleteMovements);

// Notebook rows
QList<LedgerEntry> entriesForPage(SqliteConnection &db, qint64 notebookId, int pageNumber);
QList<LedgerEntry> allEntries(SqliteConnection &db, qint64 notebookId);
// Inserts, replaces or (when it became empty) deletes the row and brings the notebook's links up to
// date.
void saveLedgerEntry(SqliteConnection &db, qint64 notebookId, int pageNumber, int rowIndex, const QString &itemName,
    double quantity, MinorUnits unitPriceMinor, const QString &notes);
// Adds the pages after the last one up to `pageNumber` (the continuous sheet writes below the last
// page); a page more than 1000 beyond the last is refused.
void addPagesUpTo(SqliteConnection &db, qint64 notebookId, int pageNumber);
QMap<int, MinorUnits> pageTotals(SqliteConnection &db, qint64 notebookId);
MinorUnits notebookTotal(SqliteConnection &db, qint64 notebookId);

// Movements
QList<FinancialMovement> transactionsForCustomer(SqliteConnection &db, qint64 customerId, const QString &query = {});
qint64 createTransaction(SqliteConnection &db, qint64 customerId, const QDateTime &date, const QString &description,
    MinorUnits amountMinor, const QString &currencyCode, int kind, const QString &notes = {});
// The date is stored as given (timestamp text), so that an edit that leaves it alone keeps it exactly.
void updateTransaction(SqliteConnection &db, qint64 id, const QString &dateText, const QString &description,
    MinorUnits amountMinor, const QString &currencyCode, int kind, const QString &notes = {});
void deleteTransaction(SqliteConnection &db, qint64 id);

// Links
QList<NotebookLink> notebookLinks(SqliteConnection &db, qint64 notebookId);
// The notebook (none when it does not exist), its pages, links and rows. A notebook without pages is given its page 1
// first.
NotebookContents notebookContents(SqliteConnection &db, qint64 notebookId);
QHash<qint64, qint64> customerLinkSources(SqliteConnection &db, qint64 customerId);
void linkMovement(SqliteConnection &db, qint64 notebookId, qint64 customerId, const QString &currencyCode,
    const QString &description, int kind);
void unlinkMovement(SqliteConnection &db, qint64 movementId, bool deleteMovement = false);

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

// Settings and the rest
QMap<QString, QString> settings(SqliteConnection &db);
void setSetting(SqliteConnection &db, const QString &key, const QString &value);
bool hasBusinessData(SqliteConnection &db);

} // namespace queries
} // namespace varnelo
