/*
 * Keeps each linked movement in financial_transactions equal to the total of the notebook or page
 * it stands for. A notebook_links row joins the two sides, and page_id 0 means the whole notebook.
 * linkMovement inserts the movement and its link, then lets synchroniseLinks fill in the amount.
 * Later changes to rows or pages call synchroniseLinks again inside their own transaction, while
 * removeLinks and unlinkMovement end the connection and either keep or delete the movement.
 */
#include "data/link_queries.h"

#include "data/notebook_queries.h"
#include "data/record_activity.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"

namespace varnelo::queries {

// Selects the links that a change can affect, then recomputes their totals from the stored rows,
// so it has to run after the rows are written. With page 3 given, the whole-notebook link and
// links to page 3 are updated, while a link to page 5 is left alone.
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
    // The whole-notebook total is computed at most once per call, on the first link that needs it,
    // and reused for further links with page_id 0.
    std::optional<MinorUnits> wholeTotal;
    for (const auto &link : links) {
        const qint64 pageId = link.value(QStringLiteral("page_id")).toLongLong();
        MinorUnits total = 0;
        if (pageId == 0) {
            if (!wholeTotal)
                wholeTotal = notebookTotal(db, notebookId);
            total = *wholeTotal;
        } else {
            total = pageTotal(db, pageId);
        }
        db.execute(QStringLiteral("UPDATE financial_transactions SET amount_minor = ?, updated_at = ? WHERE id = ?"),
            {total, now, link.value(QStringLiteral("movement_id"))});
    }
}

// Without a page id every link of the notebook goes, page links included; with one, a
// whole-notebook link stays. The same condition and parameters serve both deletes, so they cover
// the same links.
void removeLinks(SqliteConnection &db, qint64 notebookId, std::optional<qint64> pageId, bool deleteMovements)
{
    const QString where
        = pageId ? QStringLiteral("notebook_id = ? AND page_id = ?") : QStringLiteral("notebook_id = ?");
    const SqlParams params = pageId ? SqlParams{notebookId, *pageId} : SqlParams{notebookId};
    // The movements must go first, because their ids are found through the link rows that the next
    // statement deletes.
    if (deleteMovements)
        db.execute(QStringLiteral("DELETE FROM financial_transactions WHERE id IN "
                                  "(SELECT movement_id FROM notebook_links WHERE ")
                + where + QLatin1Char(')'),
            params);
    db.execute(QStringLiteral("DELETE FROM notebook_links WHERE ") + where, params);
}

// A link counts as broken unless its movement exists and the customer that movement now belongs to
// exists and is not archived. That customer is read from the movement, not from the link's own
// customer_id.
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
        // The values fill NotebookLink by position, so their order must follow the order of its
        // fields.
        links.append({row.value(QStringLiteral("notebook_id")).toLongLong(),
            row.value(QStringLiteral("page_id")).toLongLong(), row.value(QStringLiteral("movement_id")).toLongLong(),
            row.value(QStringLiteral("customer_id")).toLongLong(), int(row.value(QStringLiteral("page")).toLongLong()),
            row.value(QStringLiteral("broken")).toLongLong() != 0});
    }
    return links;
}

// Maps movement id to notebook id, so a caller can look up which notebook a customer's movement
// comes from.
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
    // The checks and both inserts share one transaction, so a StateError or a failed insert leaves
    // no movement without its link.
    db.transaction([&] {
        const bool available
            = db.queryOne(QStringLiteral("SELECT 1 FROM notebooks WHERE id = ? AND archived = 0"), {notebookId})
            && db.queryOne(QStringLiteral("SELECT 1 FROM customers WHERE id = ? AND archived = 0"), {customerId});
        if (!available)
            throw StateError(QStringLiteral("source unavailable"));
        // Any link of the notebook blocks a new one here, a page link as well as a whole-notebook
        // link.
        if (db.queryOne(QStringLiteral("SELECT 1 FROM notebook_links WHERE notebook_id = ?"), {notebookId}))
            throw StateError(QStringLiteral("already linked"));
        const QString now = db.nowText();
        db.execute(QStringLiteral("INSERT INTO financial_transactions(customer_id, date, description, amount_minor, "
                                  "currency_code, kind, notes, created_at, updated_at) "
                                  "VALUES (?, ?, ?, 0, ?, ?, '', ?, ?)"),
            {customerId, now, description, currencyCode, kind, now, now});
        // The id has to be read before the next insert, which would change what lastInsertId
        // gives.
        const qint64 movementId = db.lastInsertId();
        db.execute(QStringLiteral("INSERT INTO notebook_links(notebook_id, page_id, movement_id, customer_id) "
                                  "VALUES (?, 0, ?, ?)"),
            {notebookId, movementId, customerId});
        // The movement was inserted with amount 0; this replaces it with the notebook's current
        // total.
        synchroniseLinks(db, notebookId, std::nullopt, now);
    });
}

void unlinkMovement(SqliteConnection &db, qint64 movementId, bool deleteMovement)
{
    // A movement without a link marks nothing, yet is still deleted when deleteMovement is set. A
    // movement that is kept retains its last synchronised amount.
    db.transaction([&] {
        const QString now = db.nowText();
        // The notebook and customer are known only from the link row, so they are marked before it
        // is deleted.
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

} // namespace varnelo::queries
