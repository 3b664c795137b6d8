// Restores every input as a backup document over a small database in memory. A refused document
// must leave the content exactly as it was; an accepted one must leave a sound file whose export
// is accepted again.
#include "data/backup_check.h"
#include "data/backup_document.h"
#include "data/backup_restore.h"
#include "data/schema.h"
#include "fuzz_support.h"
#include "models/app_error.h"

#include <cstdio>
#include <cstdlib>

using namespace varnelo;

namespace {

constexpr char kStartingContent[]
    = R"({"format":"tobrek_accounts_backup","version":1,"createdAt":"t",)"
      R"("notebooks":[{"id":1,"title":"دفتر","phone":"","notes":"","customer_id":1,"archived":0,"created_at":"t"}],)"
      R"("notebook_pages":[{"id":1,"notebook_id":1,"page_number":1,"created_at":"t"}],)"
      R"("ledger_entries":[{"id":1,"notebook_id":1,"page_number":1,"row_index":0,"item_name":"سكر","quantity":2.0,)"
      R"("unit_price_minor":150,"notes":"","legacy_date":null,"legacy_currency_code":null,"updated_at":"t"}],)"
      R"("customers":[{"id":1,"name":"حسن","phone":"","notes":"","archived":0,"created_at":"t"}],)"
      R"("financial_transactions":[{"id":1,"customer_id":1,"date":"t","description":"","amount_minor":300,)"
      R"("currency_code":"SDG","kind":1,"notes":"","created_at":"t","updated_at":"t"}],)"
      R"("notebook_links":[{"notebook_id":1,"page_id":1,"movement_id":1,"customer_id":1}],)"
      R"("app_settings":[{"key":"dark_mode","value":"true"}]})";

SqliteConnection &database()
{
    static SqliteConnection *db = [] {
        auto *connection = new SqliteConnection;
        openDatabaseFile(*connection, QStringLiteral(":memory:"));
        restoreBackup(*connection, QByteArray(kStartingContent));
        return connection;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SqliteConnection &db = database();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::string before = fuzz::tablesText(db);
    try {
        restoreBackup(db, bytes);
    } catch (const AppError &) {
        if (fuzz::tablesText(db) != before) {
            std::fprintf(stderr, "a refused document changed the database\n");
            std::abort();
        }
        return 0;
    }
    fuzz::requireSoundDatabase(db);
    // What the program holds now, it can back up and restore again.
    const std::string json = readBackupDocument(db).toJson();
    try {
        backup::checkBackup(QByteArray(json.data(), qsizetype(json.size())));
    } catch (const AppError &error) {
        std::fprintf(stderr, "the export of an accepted document is refused: %s\n", error.what());
        std::abort();
    }
    return 0;
}
