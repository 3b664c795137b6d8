#include "data/search_queries.h"

#include "data/sqlite_connection.h"

namespace varnelo::queries {

StoreSearchMatches searchMatches(SqliteConnection &db, const QString &foldedNeedle)
{
    StoreSearchMatches found;
    if (foldedNeedle.isEmpty())
        return found;
    // The stored side is folded on the fly by varnelo_search_match rather than kept folded in a
    // column of its own: a search looks inside the texts, which no index can answer, so it reads
    // every text either way; read from the (text, owner) indexes in text order, each distinct text
    // is folded once (the function remembers the last one), and the tables, the backups and the
    // triggers stay as they are. DISTINCT is left to the sets: asked of SQLite, it would walk the
    // owner's index and look every row up instead.
    db.transaction(
        [&] {
            db.each(QStringLiteral("SELECT customer_id FROM financial_transactions "
                                   "WHERE description > '' AND varnelo_search_match(description, ?1)"),
                {foldedNeedle}, [&](const SqliteStatement &row) { found.customerIds.insert(row.intValue(0)); });
            db.each(QStringLiteral("SELECT notebook_id FROM ledger_entries "
                                   "WHERE item_name > '' AND varnelo_search_match(item_name, ?1)"),
                {foldedNeedle}, [&](const SqliteStatement &row) { found.notebookIds.insert(row.intValue(0)); });
        },
        SqliteConnection::Lock::Read);
    return found;
}

} // namespace varnelo::queries
