/*
 * Stores the caller's time text in app_settings under one key per record, so a newer mark replaces
 * the older one.
 */
#include "data/record_activity.h"

#include "data/sqlite_connection.h"

namespace varnelo::queries {

namespace {

void markActivity(SqliteConnection &db, const QString &key, const QString &now)
{
    // No updated row means the key is new, so the insert meets no duplicate key.
    if (db.execute(QStringLiteral("UPDATE app_settings SET value = ? WHERE key = ?"), {now, key}) == 0)
        db.execute(QStringLiteral("INSERT INTO app_settings(key, value) VALUES (?, ?)"), {key, now});
}

} // namespace

void markCustomer(SqliteConnection &db, qint64 id, const QString &now)
{
    markActivity(db, QStringLiteral("activity_customer_%1").arg(id), now);
}

void markNotebook(SqliteConnection &db, qint64 id, const QString &now)
{
    markActivity(db, QStringLiteral("activity_notebook_%1").arg(id), now);
}

} // namespace varnelo::queries
