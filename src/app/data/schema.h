#pragma once

#include <QStringList>

namespace varnelo {

class SqliteConnection;

inline constexpr int kSchemaVersion = 8;

// The seven tables in the order backups list them (parents before children where it matters).
const QStringList &businessAndSettingsTables();

// Creates every table and index the file lacks.
void createSchema(SqliteConnection &db);

// Adds the indexes the list queries need at scale (nothing when they exist).
void ensurePerformanceIndexes(SqliteConnection &db);
// Removes them, for a whole replace of the content, which builds them again at its end in one sort
// each instead of one index step per row.
void dropPerformanceIndexes(SqliteConnection &db);

// Brings a file of versions 1..6 up to date, converting a legacy file once.
void upgradeSchema(SqliteConnection &db);

// Replaces the 21 triggers that stamp a fresh __cloud_revision after every change.
void installCloudRevisionTriggers(SqliteConnection &db);

// The balances per customer and currency (customer_balances), the latest change of each customer's
// movements (customer_movement_changes) and the six triggers on the movements that keep them:
// installed, with the tables filled from the movements, when any piece is missing or differs;
// nothing is written when all is in place.
void installBalanceTable(SqliteConnection &db);
// For a whole replace of the movements: without the triggers the rows go in without a step each,
// and the table is counted again from the movements in one pass at the end.
void dropBalanceTriggers(SqliteConnection &db);
void rebuildCustomerBalances(SqliteConnection &db);

// Prepares an open connection: foreign keys on, schema created or upgraded in one exclusive
// transaction, indexes and triggers installed.
void prepareDatabase(SqliteConnection &db);

// Opens (creating when missing) and prepares a database file: foreign keys on, schema created or
// upgraded in one exclusive transaction, triggers installed. On failure the connection is closed
// and the file is left as it was.
void openDatabaseFile(SqliteConnection &db, const QString &path);

} // namespace varnelo
