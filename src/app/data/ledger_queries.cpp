#include "data/ledger_queries.h"

#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "models/timestamp.h"

namespace varnelo::queries {

namespace {

// round(quantity × unit price) with SQLite's rounding (halves away from zero).
#define ROW_TOTAL "CAST(ROUND(quantity * unit_price_minor) AS INTEGER)"

const QString kCustomerColumns = QStringLiteral("c.id, c.name, c.phone, c.notes, c.created_at");

const QString kNotebookSelect
    = QStringLiteral("SELECT n.id, n.title, n.phone, n.notes, n.customer_id, n.created_at, "
                     "(SELECT name FROM customers c WHERE c.id = n.customer_id) AS customer_name, "
                     "(SELECT COUNT(*) FROM notebook_pages p WHERE p.notebook_id = n.id) AS page_count ");

// Marks a change that leaves no newer timestamp behind (a deleted row, an edited name), so that
// the lists still bring the record to the top.
void markActivity(SqliteConnection &db, const QString &key, const QString &now)
{
    if (db.execute(QStringLiteral("UPDATE app_settings SET value = ? WHERE key = ?"), {now, key}) == 0)
        db.execute(QStringLiteral("INSERT INTO app_settings(key, value) VALUES (?, ?)"), {key, now});
}

void markCustomer(SqliteConnection &db, qint64 id, const QString &now)
{
    markActivity(db, QStringLiteral("activity_customer_%1").arg(id), now);
}

void markNotebook(SqliteConnection &db, qint64 id, const QString &now)
{
    markActivity(db, QStringLiteral("activity_notebook_%1").arg(id), now);
}

// Sets every linked movement of the notebook to its current total: whole-notebook links always,
// page links of the given page (or all of them without one).
void synchroniseLinks(SqliteConnection &db, qint64 notebookId, std::optional<int> pageNumber, const QString &now)
{
    const QList<QVariantMap> links = pageNumber
        ? db.query(QStringLiteral("SELECT l.page_id, l.movement_id FROM notebook_links l "
                                  "WHERE l.notebook_id = ? AND (l.page_id = 0 OR l.page_id IN "
                                  "(SELECT id FROM notebook_pages WHERE notebook_id = ? AND page_number = ?))"),
            {notebookId, notebookId, *pageNumber})
        : db.query(
            QStringLiteral("SELECT page_id, movement_id FROM notebook_links WHERE notebook_id = ?"), {notebookId});
    if (links.isEmpty())
        return;
    std::optional<MinorUnits> wholeTotal;
    for (const auto &link : links) {
        const qint64 pageId = link.value(QStringLiteral("page_id")).toLongLong();
        MinorUnits total = 0;
        if (pageId == 0) {
            if (!wholeTotal)
                wholeTotal = notebookTotal(db, notebookId);
            total = *wholeTotal;
        } else {
            total = db.scalar(QStringLiteral("SELECT COALESCE(SUM(" ROW_TOTAL "), 0) FROM ledger_entries e "
                                             "JOIN notebook_pages p ON p.notebook_id = e.notebook_id "
                                             "AND p.page_number = e.page_number WHERE p.id = ?"),
                          {pageId})
                        .toLongLong();
        }
        db.execute(QStringLiteral("UPDATE financial_transactions SET amount_minor = ?, updated_at = ? WHERE id = ?"),
            {total, now, link.value(QStringLiteral("movement_id"))});
    }
}

// Removes the links of a notebook (or of one page id of it), deleting their movements first when
// asked.
void removeLinks(SqliteConnection &db, qint64 notebookId, std::optional<qint64> pageId, bool deleteMovements)
{
    const QString where
        = pageId ? QStringLiteral("notebook_id = ? AND page_id = ?") : QStringLiteral("notebook_id = ?");
    const SqlParams params = pageId ? SqlParams{notebookId, *pageId} : SqlParams{notebookId};
    if (deleteMovements)
        db.execute(QStringLiteral("DELETE FROM financial_transactions WHERE id IN "
                                  "(SELECT movement_id FROM notebook_links WHERE ")
                + where + QLatin1Char(')'),
            params);
    db.execute(QStringLiteral("DELETE FROM notebook_links WHERE ") + where, params);
}

QList<LedgerEntry> entriesFrom(SqliteConnection &db, const QString &sql, const SqlParams &params)
{
    QList<LedgerEntry> entries;
    for (const auto &row : db.query(sql, params))
        entries.append(LedgerEntry::fromMap(row));
    return entries;
}

QList<CustomerBalance> balancesFrom(SqliteConnection &db, const QString &sql, const SqlParams &params)
{
    QList<CustomerBalance> balances;
    for (const auto &row : db.query(sql, params))
        balances.append({row.value(QStringLiteral("currency_code")).toString(),
            row.value(QStringLiteral("receivable")).toLongLong(), row.value(QStringLiteral("payable")).toLongLong()});
    return balances;
}

} // namespace

// ---- Customers

QList<CustomerRecord> customers(SqliteConnection &db)
{
    QList<CustomerRecord> list;
    const auto rows = db.query(QStringLiteral("SELECT ") + kCustomerColumns
        + QStringLiteral(
            ", MAX(c.created_at, "
            "COALESCE((SELECT MAX(t.updated_at) FROM financial_transactions t WHERE t.customer_id = c.id), ''), "
            "COALESCE((SELECT s.value FROM app_settings s WHERE s.key = 'activity_customer_' || c.id), '')) "
            "AS last_activity FROM customers c WHERE c.archived = 0 "
            "ORDER BY last_activity DESC, c.id DESC"));
    list.reserve(rows.size());
    for (const auto &row : rows)
        list.append(CustomerRecord::fromMap(row));
    return list;
}

std::optional<CustomerRecord> customer(SqliteConnection &db, qint64 id)
{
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
    db.execute(QStringLiteral("UPDATE customers SET archived = 1 WHERE id = ?"), {id});
}

// ---- Notebooks and pages

QList<NotebookRecord> notebooks(SqliteConnection &db)
{
    QList<NotebookRecord> list;
    const auto rows = db.query(kNotebookSelect
        + QStringLiteral(
            ", MAX(n.created_at, "
            "COALESCE((SELECT MAX(e.updated_at) FROM ledger_entries e WHERE e.notebook_id = n.id), ''), "
            "COALESCE((SELECT MAX(p.created_at) FROM notebook_pages p WHERE p.notebook_id = n.id), ''), "
            "COALESCE((SELECT s.value FROM app_settings s WHERE s.key = 'activity_notebook_' || n.id), '')) "
            "AS last_activity FROM notebooks n WHERE n.archived = 0 "
            "ORDER BY last_activity DESC, n.id DESC"));
    list.reserve(rows.size());
    for (const auto &row : rows)
        list.append(NotebookRecord::fromMap(row));
    return list;
}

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
        markNotebook(db, id, db.nowText());
    });
}

void linkNotebookToCustomer(SqliteConnection &db, qint64 notebookId, qint64 customerId)
{
    db.execute(QStringLiteral("UPDATE notebooks SET customer_id = ? WHERE id = ?"), {customerId, notebookId});
}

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
        if (pages < 2 || pageId.isNull())
            return;
        const QString now = db.nowText();
        removeLinks(db, notebookId, pageId.toLongLong(), deleteMovements);
        db.execute(QStringLiteral("DELETE FROM ledger_entries WHERE notebook_id = ? AND page_number = ?"),
            {notebookId, pageNumber});
        db.execute(QStringLiteral("DELETE FROM notebook_pages WHERE id = ?"), {pageId});
        // Renumbered in two steps so that the unique indexes never see a duplicate on the way.
        for (const QString &table : {QStringLiteral("notebook_pages"), QStringLiteral("ledger_entries")}) {
            db.execute(QStringLiteral("UPDATE %1 SET page_number = page_number + 1000000 "
                                      "WHERE notebook_id = ? AND page_number > ?")
                           .arg(table),
                {notebookId, pageNumber});
            db.execute(QStringLiteral("UPDATE %1 SET page_number = page_number - 1000001 "
                                      "WHERE notebook_id = ? AND page_number > 1000000")
                           .arg(table),
                {notebookId});
        }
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

namespace {
constexpr int kMaxPagesAddedByARow = 1000;
} // namespace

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
        const bool hasContent
            = !itemName.trimmed().isEmpty() || quantity != 0 || unitPriceMinor != 0 || !notes.trimmed().isEmpty();
        if (hasContent) {
            db.execute(QStringLiteral("INSERT OR REPLACE INTO ledger_entries(notebook_id, page_number, row_index, "
                                      "item_name, quantity, unit_price_minor, notes, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {notebookId, pageNumber, rowIndex, itemName, quantity, unitPriceMinor, notes, now});
        } else if (db.execute(QStringLiteral("DELETE FROM ledger_entries WHERE notebook_id = ? AND page_number = ? "
                                             "AND row_index = ?"),
                       {notebookId, pageNumber, rowIndex})
            > 0) {
            markNotebook(db, notebookId, now);
        }
        synchroniseLinks(db, notebookId, pageNumber, now);
    });
}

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

MinorUnits notebookTotal(SqliteConnection &db, qint64 notebookId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(" ROW_TOTAL "), 0) FROM ledger_entries WHERE notebook_id = ?"),
            {notebookId})
        .toLongLong();
}

// ---- Movements

QList<FinancialMovement> transactionsForCustomer(SqliteConnection &db, qint64 customerId, const QString &query)
{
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
    db.execute(QStringLiteral("UPDATE financial_transactions SET date = ?, description = ?, amount_minor = ?, "
                              "currency_code = ?, kind = ?, notes = ?, updated_at = ? WHERE id = ?"),
        {dateText, description.trimmed(), qAbs(amountMinor), currencyCode, kind, notes.trimmed(), db.nowText(), id});
}

void deleteTransaction(SqliteConnection &db, qint64 id)
{
    db.transaction([&] {
        const QVariant customerId
            = db.scalar(QStringLiteral("SELECT customer_id FROM financial_transactions WHERE id = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM financial_transactions WHERE id = ?"), {id});
        if (!customerId.isNull())
            markCustomer(db, customerId.toLongLong(), db.nowText());
    });
}

// ---- Links

QList<NotebookLink> notebookLinks(SqliteConnection &db, qint64 notebookId)
{
    QList<NotebookLink> links;
    for (const auto &row : db.query(
             QStringLiteral("SELECT l.notebook_id, l.page_id, l.movement_id, l.customer_id, "
                            "COALESCE((SELECT p.page_number FROM notebook_pages p WHERE p.id = l.page_id), 0) AS page, "
                            "CASE WHEN EXISTS (SELECT 1 FROM financial_transactions t "
                            "JOIN customers c ON c.id = t.customer_id "
                            "WHERE t.id = l.movement_id AND c.archived = 0) THEN 0 ELSE 1 END AS broken "
                            "FROM notebook_links l WHERE l.notebook_id = ? ORDER BY l.page_id"),
             {notebookId})) {
        links.append({row.value(QStringLiteral("notebook_id")).toLongLong(),
            row.value(QStringLiteral("page_id")).toLongLong(), row.value(QStringLiteral("movement_id")).toLongLong(),
            row.value(QStringLiteral("customer_id")).toLongLong(), int(row.value(QStringLiteral("page")).toLongLong()),
            row.value(QStringLiteral("broken")).toLongLong() != 0});
    }
    return links;
}

QHash<qint64, qint64> customerLinkSources(SqliteConnection &db, qint64 customerId)
{
    QHash<qint64, qint64> sources;
    for (const auto &row : db.query(QStringLiteral("SELECT movement_id, notebook_id FROM notebook_links "
                                                   "WHERE customer_id = ?"),
             {customerId}))
        sources.insert(row.value(QStringLiteral("movement_id")).toLongLong(),
            row.value(QStringLiteral("notebook_id")).toLongLong());
    return sources;
}

void linkMovement(SqliteConnection &db, qint64 notebookId, qint64 customerId, const QString &currencyCode,
    const QString &description, int kind)
{
    db.transaction([&] {
        const bool available
            = db.queryOne(QStringLiteral("SELECT 1 FROM notebooks WHERE id = ? AND archived = 0"), {notebookId})
            && db.queryOne(QStringLiteral("SELECT 1 FROM customers WHERE id = ? AND archived = 0"), {customerId});
        if (!available)
            throw StateError(QStringLiteral("source unavailable"));
        if (db.queryOne(QStringLiteral("SELECT 1 FROM notebook_links WHERE notebook_id = ?"), {notebookId}))
            throw StateError(QStringLiteral("already linked"));
        const QString now = db.nowText();
        db.execute(QStringLiteral("INSERT INTO financial_transactions(customer_id, date, description, amount_minor, "
                                  "currency_code, kind, notes, created_at, updated_at) "
                                  "VALUES (?, ?, ?, 0, ?, ?, '', ?, ?)"),
            {customerId, now, description, currencyCode, kind, now, now});
        const qint64 movementId = db.lastInsertId();
        db.execute(QStringLiteral("INSERT INTO notebook_links(notebook_id, page_id, movement_id, customer_id) "
                                  "VALUES (?, 0, ?, ?)"),
            {notebookId, movementId, customerId});
        synchroniseLinks(db, notebookId, std::nullopt, now);
    });
}

void unlinkMovement(SqliteConnection &db, qint64 movementId, bool deleteMovement)
{
    db.transaction([&] {
        const QString now = db.nowText();
        for (const auto &row : db.query(QStringLiteral("SELECT notebook_id, customer_id FROM notebook_links "
                                                       "WHERE movement_id = ?"),
                 {movementId})) {
            markNotebook(db, row.value(QStringLiteral("notebook_id")).toLongLong(), now);
            markCustomer(db, row.value(QStringLiteral("customer_id")).toLongLong(), now);
        }
        db.execute(QStringLiteral("DELETE FROM notebook_links WHERE movement_id = ?"), {movementId});
        if (deleteMovement)
            db.execute(QStringLiteral("DELETE FROM financial_transactions WHERE id = ?"), {movementId});
    });
}

// ---- Balances and reports

QList<CustomerBalance> customerBalances(SqliteConnection &db, qint64 customerId)
{
    return balancesFrom(db,
        QStringLiteral("SELECT t.currency_code, " BALANCE_SUMS "FROM financial_transactions t WHERE t.customer_id = ? "
                       "GROUP BY t.currency_code ORDER BY t.currency_code"),
        {customerId});
}

// Sums per customer and currency, read in index order; the customer list then only joins one row
// per group.
#define GROUPED_BALANCES                                                                                               \
    "(SELECT t.customer_id, t.currency_code, " BALANCE_SUMS "FROM financial_transactions t "                           \
    "GROUP BY t.customer_id, t.currency_code) g JOIN customers c ON c.id = g.customer_id WHERE c.archived = 0 "

QList<CustomerBalance> allBalances(SqliteConnection &db)
{
    return balancesFrom(db,
        QStringLiteral("SELECT g.currency_code, COALESCE(SUM(g.receivable), 0) AS receivable, "
                       "COALESCE(SUM(g.payable), 0) AS payable FROM " GROUPED_BALANCES
                       "GROUP BY g.currency_code ORDER BY g.currency_code"),
        {});
}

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
    QMap<QString, CustomerBalance> totals;
    for (const CustomerCurrencyBalance &row : rows) {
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
    SqlParams params;
    if (from) {
        sql += QStringLiteral(" AND t.date >= ?");
        params.append(*from);
    }
    if (to) {
        sql += QStringLiteral(" AND t.date <= ?");
        params.append(*to);
    }
    // Newest first; movements of the same moment in the order they were added, newest first.
    sql += QStringLiteral(" ORDER BY t.date DESC, t.id DESC");
    db.each(sql, params, [&](const SqliteStatement &row) { list.append(reportMovementFrom(row)); });
    return list;
}

// ---- Settings and the rest

QMap<QString, QString> settings(SqliteConnection &db)
{
    QMap<QString, QString> map;
    for (const auto &row : db.query(QStringLiteral("SELECT key, value FROM app_settings "
                                                   "WHERE typeof(key) = 'text' AND value IS NOT NULL")))
        map.insert(row.value(QStringLiteral("key")).toString(), row.value(QStringLiteral("value")).toString());
    return map;
}

void setSetting(SqliteConnection &db, const QString &key, const QString &value)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings(key, value) VALUES (?, ?)"), {key, value});
}

bool hasBusinessData(SqliteConnection &db)
{
    for (const char *table : {"notebooks", "notebook_pages", "ledger_entries", "customers", "financial_transactions"}) {
        if (db.queryOne(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table))))
            return true;
    }
    return false;
}

NotebookContents notebookContents(SqliteConnection &db, qint64 notebookId)
{
    NotebookContents contents;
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
