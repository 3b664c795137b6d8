#pragma once

namespace varnelo {

class SqliteConnection;

// Converts the data of the earlier generation of the program (people, clients, notebooks, pages,
// entries, account_transactions, app_settings) into the current schema. The old tables stay in
// place renamed to legacy_*. Runs inside the caller's upgrade transaction.
void convertLegacyData(SqliteConnection &db);

} // namespace varnelo
