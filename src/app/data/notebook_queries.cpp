/*
 * Stores notebooks, their numbered pages and the rows on them, and computes the totals that linked
 * movements carry. Rows refer to their page by notebook id and page number, while links use the
 * page's id, so renumbering must change pages and rows together but leaves links valid. Saving a
 * row and deleting a page both call synchroniseLinks within their transaction, and that function
 * calls back into notebookTotal and pageTotal here. Some functions open a transaction inside
 * another's, so db.transaction has to allow nesting.
 */
#include "data/notebook_queries.h"

#include "data/record_activity.h"
#include "data/record_rows.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"

namespace varnelo::queries {

namespace {

// round(quantity × unit price) with SQLite's rounding (halves away from zero).
#define ROW_TOTAL "CAST(ROUND(quantity * unit_price_minor) AS INTEGER)"

// Ends before FROM so that a caller can append further columns, as notebooks() does, or go
// straight on to the FROM clause.
const QString kNotebookSelect
    = QStringLiteral("SELECT n.id, n.title, n.phone, n.notes, n.customer_id, n.created_at, "
                     "(SELECT name FROM customers c WHERE c.id = n.customer_id) AS customer_name, "
                     "(SELECT COUNT(*) FROM notebook_pages p WHERE p.notebook_id = n.id) AS page_count ");

QList<LedgerEntry> entriesFrom(SqliteConnection &db, const QString &sql, const SqlParams &params)
{
    QList<LedgerEntry> entries;
    for (const auto &row : db.query(sql, params))
        entries.append(LedgerEntry::fromMap(row));
    return entries;
}

// Bounds how many pages one call of addPagesUpTo can insert: with 3 pages present, page 1003 is
// accepted and page 1004 is refused.
constexpr int kMaxPagesAddedByARow = 1000;

} // namespace

// ---- Notebooks and pages

QList<NotebookRecord> notebooks(SqliteConnection &db)
{
    // Lists unarchived notebooks, most recently active first, with the higher id first on a tie.
    // Activity is the latest of the notebook's creation, its rows' updates, its pages' creation
    // and the time stored under its activity key, such as activity_notebook_7 for id 7. SQLite's
    // MAX with several arguments gives NULL if one is NULL, hence the COALESCE to an empty string,
    // which sorts before any other text.
    QList<NotebookRecord> list;
    db.each(kNotebookSelect
            + QStringLiteral(
                ", MAX(n.created_at, "
                "COALESCE((SELECT MAX(e.updated_at) FROM ledger_entries e WHERE e.notebook_id = n.id), ''), "
                "COALESCE((SELECT MAX(p.created_at) FROM notebook_pages p WHERE p.notebook_id = n.id), ''), "
                "COALESCE((SELECT s.value FROM app_settings s WHERE s.key = 'activity_notebook_' || n.id), '')) "
                "AS last_activity FROM notebooks n WHERE n.archived = 0 "
                "ORDER BY last_activity DESC, n.id DESC"),
        {}, [&](const SqliteStatement &row) { list.append(notebookAt(row)); });
    return list;
}

// Unlike the list above, this also finds archived notebooks.
std::optional<NotebookRecord> notebook(SqliteConnection &db, qint64 id)
{
    const auto row = db.queryOne(kNotebookSelect + QStringLiteral("FROM notebooks n WHERE n.id = ?"), {id});
    if (!row)
        return std::nullopt;
    return NotebookRecord::fromMap(*row);
}

qint64 createNotebook(SqliteConnection &db, const QString &title, const QString &phone, const QString &notes)
{
    qint64 id = 0;
    // The notebook and its page 1 are created together, so a failure cannot leave a notebook
    // without a page.
    db.transaction([&] {
        const QString now = db.nowText();
        db.execute(QStringLiteral("INSERT INTO notebooks(title, phone, notes, created_at) VALUES (?, ?, ?, ?)"),
            {title.trimmed(), phone.trimmed(), notes.trimmed(), now});
        id = db.lastInsertId();
        db.execute(QStringLiteral("INSERT INTO notebook_pages(notebook_id, page_number, created_at) VALUES (?, 1, ?)"),
            {id, now});
    });
    return id;
}

void updateNotebook(SqliteConnection &db, qint64 id, const QString &title, const QString &phone, const QString &notes)
{
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE notebooks SET title = ?, phone = ?, notes = ? WHERE id = ?"),
            {title.trimmed(), phone.trimmed(), notes.trimmed(), id});
        // An edit of the title, phone or notes touches none of the timestamps in those tables that
        // notebooks() sorts by, so the activity is marked separately.
        markNotebook(db, id, db.nowText());
    });
}

// Sets only the notebook's own customer_id; it creates no movement and no notebook_links row.
void linkNotebookToCustomer(SqliteConnection &db, qint64 notebookId, qint64 customerId)
{
    db.execute(QStringLiteral("UPDATE notebooks SET customer_id = ? WHERE id = ?"), {customerId, notebookId});
}

// The notebook's pages and rows stay stored and only its links are removed. Movements that are
// kept hold their last amount, as no link updates them any more.
void archiveNotebook(SqliteConnection &db, qint64 id, bool deleteMovements)
{
    db.transaction([&] {
        removeLinks(db, id, std::nullopt, deleteMovements);
        db.execute(QStringLiteral("UPDATE notebooks SET archived = 1 WHERE id = ?"), {id});
    });
}

QList<int> pageNumbers(SqliteConnection &db, qint64 notebookId)
{
    QList<int> numbers;
    for (const auto &row : db.query(QStringLiteral("SELECT page_number FROM notebook_pages WHERE notebook_id = ? "
                                                   "ORDER BY page_number"),
             {notebookId}))
        numbers.append(int(row.value(QStringLiteral("page_number")).toLongLong()));
    return numbers;
}

// Returns the new page's number, one past the highest, or 1 for a notebook without pages.
int addNotebookPage(SqliteConnection &db, qint64 notebookId)
{
    int next = 0;
    db.transaction([&] {
        next = int(db.scalar(QStringLiteral("SELECT COALESCE(MAX(page_number), 0) + 1 FROM notebook_pages "
                                            "WHERE notebook_id = ?"),
                         {notebookId})
                       .toLongLong());
        db.execute(QStringLiteral("INSERT INTO notebook_pages(notebook_id, page_number, created_at) VALUES (?, ?, ?)"),
            {notebookId, next, db.nowText()});
    });
    return next;
}

bool deleteNotebookPage(SqliteConnection &db, qint64 notebookId, int pageNumber, bool deleteMovements)
{
    bool deleted = false;
    db.transaction([&] {
        const qint64 pages
            = db.scalar(QStringLiteral("SELECT COUNT(*) FROM notebook_pages WHERE notebook_id = ?"), {notebookId})
                  .toLongLong();
        const QVariant pageId
            = db.scalar(QStringLiteral("SELECT id FROM notebook_pages WHERE notebook_id = ? AND page_number = ?"),
                {notebookId, pageNumber});
        // A notebook keeps at least one page, so its last page is refused just like an unknown
        // page number; in both cases the function returns false and changes nothing.
        if (pages < 2 || pageId.isNull())
            return;
        const QString now = db.nowText();
        // Only links to this page are removed. A whole-notebook link stays and gets its reduced
        // total further down.
        removeLinks(db, notebookId, pageId.toLongLong(), deleteMovements);
        db.execute(QStringLiteral("DELETE FROM ledger_entries WHERE notebook_id = ? AND page_number = ?"),
            {notebookId, pageNumber});
        db.execute(QStringLiteral("DELETE FROM notebook_pages WHERE id = ?"), {pageId});
        // Renumbered in two steps so that the unique indexes never see a duplicate on the way.
        for (const QString &table : {QStringLiteral("notebook_pages"), QStringLiteral("ledger_entries")}) {
            // Deleting page 2 of 4 first moves pages 3 and 4 to 1000003 and 1000004, then
            // subtracting 1000001 brings them back as 2 and 3. This relies on ordinary page
            // numbers staying at or below 1000000, since the second step picks rows by that limit.
            db.execute(QStringLiteral("UPDATE %1 SET page_number = page_number + 1000000 "
                                      "WHERE notebook_id = ? AND page_number > ?")
                           .arg(table),
                {notebookId, pageNumber});
            db.execute(QStringLiteral("UPDATE %1 SET page_number = page_number - 1000001 "
                                      "WHERE notebook_id = ? AND page_number > 1000000")
                           .arg(table),
                {notebookId});
        }
        // Runs after both tables are renumbered, because pageTotal matches rows to a page through
        // the page number.
        synchroniseLinks(db, notebookId, std::nullopt, now);
        markNotebook(db, notebookId, now);
        deleted = true;
    });
    return deleted;
}

// ---- Notebook rows

QList<LedgerEntry> entriesForPage(SqliteConnection &db, qint64 notebookId, int pageNumber)
{
    return entriesFrom(db,
        QStringLiteral("SELECT * FROM ledger_entries WHERE notebook_id = ? AND page_number = ? "
                       "ORDER BY row_index"),
        {notebookId, pageNumber});
}

QList<LedgerEntry> allEntries(SqliteConnection &db, qint64 notebookId)
{
    return entriesFrom(db,
        QStringLiteral("SELECT * FROM ledger_entries WHERE notebook_id = ? "
                       "ORDER BY page_number, row_index"),
        {notebookId});
}

// Does nothing when the page number is not beyond the last page; with last page 3 and a request
// for 5, it inserts 4 and 5. It opens no transaction, so a caller that needs the pages and its own
// writes to succeed together must provide one.
void addPagesUpTo(SqliteConnection &db, qint64 notebookId, int pageNumber)
{
    const int last = int(db.scalar(QStringLiteral("SELECT COALESCE(MAX(page_number), 0) FROM notebook_pages "
                                                  "WHERE notebook_id = ?"),
                               {notebookId})
                             .toLongLong());
    if (pageNumber <= last)
        return;
    if (pageNumber < 1 || pageNumber - last > kMaxPagesAddedByARow)
        throw StateError(QStringLiteral("رقم الصفحة غير صالح: ") + QString::number(pageNumber));
    const QString now = db.nowText();
    for (int page = last + 1; page <= pageNumber; ++page)
        db.execute(QStringLiteral("INSERT INTO notebook_pages(notebook_id, page_number, created_at) VALUES (?, ?, ?)"),
            {notebookId, page, now});
}

void saveLedgerEntry(SqliteConnection &db, qint64 notebookId, int pageNumber, int rowIndex, const QString &itemName,
    double quantity, MinorUnits unitPriceMinor, const QString &notes)
{
    db.transaction([&] {
        const QString now = db.nowText();
        // Text of spaces alone counts as empty, but a single nonzero number is enough to keep the
        // row. Text that is kept is stored as given, without trimming.
        const bool hasContent
            = !itemName.trimmed().isEmpty() || quantity != 0 || unitPriceMinor != 0 || !notes.trimmed().isEmpty();
        if (hasContent) {
            // Replacing depends on a unique index over the row's position; the old row is removed
            // and a new one inserted, so columns not listed here do not carry over.
            db.execute(QStringLiteral("INSERT OR REPLACE INTO ledger_entries(notebook_id, page_number, row_index, "
                                      "item_name, quantity, unit_price_minor, notes, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {notebookId, pageNumber, rowIndex, itemName, quantity, unitPriceMinor, notes, now});
        } else if (db.execute(QStringLiteral("DELETE FROM ledger_entries WHERE notebook_id = ? AND page_number = ? "
                                             "AND row_index = ?"),
                       {notebookId, pageNumber, rowIndex})
            > 0) {
            // A saved row carries its own updated_at, but a deleted one leaves no timestamp
            // behind, so the activity is marked here, and only if a row was really deleted.
            markNotebook(db, notebookId, now);
        }
        synchroniseLinks(db, notebookId, pageNumber, now);
    });
}

// Pages without rows are missing from the map, so a caller must read a missing page as 0.
QMap<int, MinorUnits> pageTotals(SqliteConnection &db, qint64 notebookId)
{
    QMap<int, MinorUnits> totals;
    for (const auto &row : db.query(QStringLiteral("SELECT page_number, SUM(" ROW_TOTAL ") AS total "
                                                   "FROM ledger_entries WHERE notebook_id = ? GROUP BY page_number"),
             {notebookId}))
        totals.insert(int(row.value(QStringLiteral("page_number")).toLongLong()),
            row.value(QStringLiteral("total")).toLongLong());
    return totals;
}

// Each row is rounded before summing, so the total matches the sum of the row totals: two rows of
// 1.5 × 333 give 500 each and 1000 together, not 999. A notebook without rows gives 0.
MinorUnits notebookTotal(SqliteConnection &db, qint64 notebookId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(" ROW_TOTAL "), 0) FROM ledger_entries WHERE notebook_id = ?"),
            {notebookId})
        .toLongLong();
}

// Finds the page's current number through its id, so the result stays right after renumbering. An
// unknown id gives 0, as does an empty page.
MinorUnits pageTotal(SqliteConnection &db, qint64 pageId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(" ROW_TOTAL "), 0) FROM ledger_entries e "
                               "JOIN notebook_pages p ON p.notebook_id = e.notebook_id "
                               "AND p.page_number = e.page_number WHERE p.id = ?"),
            {pageId})
        .toLongLong();
}

NotebookContents notebookContents(SqliteConnection &db, qint64 notebookId)
{
    NotebookContents contents;
    // One transaction keeps pages, links and rows consistent with each other, and it also covers
    // the page that may be inserted. For an unknown id the lists stay empty.
    db.transaction([&] {
        contents.notebook = notebook(db, notebookId);
        if (!contents.notebook)
            return;
        contents.pages = pageNumbers(db, notebookId);
        if (contents.pages.isEmpty()) {
            addNotebookPage(db, notebookId);
            contents.pages = pageNumbers(db, notebookId);
        }
        contents.links = notebookLinks(db, notebookId);
        contents.rows = allEntries(db, notebookId);
    });
    return contents;
}

} // namespace varnelo::queries
