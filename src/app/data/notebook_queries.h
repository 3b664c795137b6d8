#pragma once

#include "data/link_queries.h"
#include "models/records.h"

#include <QMap>

#include <optional>

namespace varnelo {

class SqliteConnection;

// Everything the notebook editor shows, read in one transaction.
struct NotebookContents {
    std::optional<NotebookRecord> notebook;
    QList<int> pages;
    QList<NotebookLink> links;
    QList<LedgerEntry> rows;
};

namespace queries {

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
// The total of one page, by its id in notebook_pages (as a page link keeps it).
MinorUnits pageTotal(SqliteConnection &db, qint64 pageId);

// The notebook (none when it does not exist), its pages, links and rows. A notebook without pages is given its page 1
// first.
NotebookContents notebookContents(SqliteConnection &db, qint64 notebookId);

} // namespace queries
} // namespace varnelo
