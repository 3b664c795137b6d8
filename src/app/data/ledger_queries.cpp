/*
 * Reads and writes the application's settings and tells whether a file already holds records,
 * which seeding checks before it fills one.
 */
#include "data/ledger_queries.h"

#include "data/sqlite_connection.h"

namespace varnelo::queries {

QMap<QString, QString> settings(SqliteConnection &db)
{
    QMap<QString, QString> map;
    // SQLite columns may hold other types than declared, so keys that are not text and null values
    // are left out of the map.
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
    // Settings are not counted, while an archived customer is.
    for (const char *table : {"notebooks", "notebook_pages", "ledger_entries", "customers", "financial_transactions"}) {
        if (db.queryOne(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table))))
            return true;
    }
    return false;
}

} // namespace varnelo::queries
