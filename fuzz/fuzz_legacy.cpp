// Builds a file of the earlier generation of the program from each input (rows of its seven tables
// with values of any type) and opens it, which converts it. A refused conversion must leave the file
// as it was; an accepted one must give a sound file of the current version.
#include "data/backup_check.h"
#include "data/backup_document.h"
#include "data/schema.h"
#include "fuzz_support.h"
#include "models/app_error.h"

#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

using namespace varnelo;

namespace {

// Turns fuzzer bytes into an in-memory database with the old tables, runs the conversion on it and
// aborts when the outcome breaks a rule, which is how the fuzzer learns of a failure. The input
// chooses how many rows there are, their tables and their values. A text dump and a verdict on the
// values are taken before the conversion, because it may change the tables. A refusal is then
// compared with the dump, while a success goes through version, soundness and, for plausible
// values, backup checks.
struct LegacyTable {
    const char *name;
    int columns;
};

// Each count must equal the number of columns in kSchema, because the INSERT names no columns.
// SQLite refuses a row with the wrong number of values, and the catch around the insert would hide
// that, leaving the table empty in every run.
constexpr LegacyTable kTables[] = {
    {"people", 6},
    {"clients", 7},
    {"notebooks", 4},
    {"pages", 4},
    {"entries", 13},
    {"account_transactions", 10},
    {"app_settings", 2},
};

// Apart from the id keys, the declared types are only affinities in SQLite, so a blob can sit in
// an INTEGER column. app_settings has no key, so the same setting_key may occur twice.
constexpr const char *kSchema
    = "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, notes TEXT, created_at TEXT, "
      "archived INTEGER);"
      "CREATE TABLE clients (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, notes TEXT, created_at TEXT, "
      "archived INTEGER, legacy_person_id INTEGER);"
      "CREATE TABLE notebooks (id INTEGER PRIMARY KEY, person_id INTEGER, title TEXT, created_at TEXT);"
      "CREATE TABLE pages (id INTEGER PRIMARY KEY, notebook_id INTEGER, page_number INTEGER, created_at TEXT);"
      "CREATE TABLE entries (id INTEGER PRIMARY KEY, page_id INTEGER, entry_date TEXT, description TEXT, "
      "quantity_milli INTEGER, unit_price_minor INTEGER, amount_minor INTEGER, currency_code TEXT, "
      "direction INTEGER, is_financial INTEGER, voided INTEGER, notes TEXT, created_at TEXT);"
      "CREATE TABLE account_transactions (id INTEGER PRIMARY KEY, client_id INTEGER, party_name TEXT, "
      "entry_date TEXT, note TEXT, amount_minor INTEGER, currency_code TEXT, direction INTEGER, voided INTEGER, "
      "created_at TEXT);"
      "CREATE TABLE app_settings (setting_key TEXT, setting_value TEXT);"
      "PRAGMA user_version = 2;";

// Values near the ones old files hold, and the awkward ones.
QVariant value(FuzzedDataProvider &input)
{
    // Once the input runs out this picks 0, so the remaining columns of a row become NULL. The
    // narrow range in case 1 makes equal ids and matching references between tables likely.
    switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0: return QVariant();
    case 1: return QVariant(qint64(input.ConsumeIntegralInRange<int>(-3, 12)));
    case 2: return QVariant(input.ConsumeIntegral<qint64>());
    case 3: return QVariant(input.ConsumeFloatingPoint<double>());
    case 4: return QVariant(QString::fromUtf8(input.ConsumeRandomLengthString(24)));
    case 5:
        return QVariant(input.PickValueInArray({QStringLiteral("2023-05-02"), QStringLiteral("2023-05-02T10:00:00.000"),
            QStringLiteral(" علي "), QStringLiteral(""), QStringLiteral("SDG")}));
    default: return QVariant(QByteArray::fromStdString(input.ConsumeRandomLengthString(8))); // a blob
    }
}

// Whether the generated file holds only what the earlier generation wrote: ids from its counters,
// page numbers from 1, amounts and quantities of a shop. Files of that kind must convert into a
// file whose backup restores.
bool heldOnlyWhatOldFilesHold(SqliteConnection &db)
{
    // Builds a condition that is true for a bad value; NULL passes. For direction with the limits
    // -1 and 1, 0 is fine, 2 fails the range, and 0.5 fails only by its typeof, since it lies
    // inside the range.
    auto integerOrNull = [](const char *column, const char *low, const char *high) {
        return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 < %2 OR %1 > %3))")
            .arg(QLatin1String(column), QLatin1String(low), QLatin1String(high));
    };
    const QString id = integerOrNull("id", "1", "1000000000");
    const struct {
        const char *table;
        QStringList bad;
    } checks[] = {
        {"people", {id, integerOrNull("archived", "-1000000", "1000000")}},
        {"clients",
            {id, integerOrNull("archived", "-1000000", "1000000"),
                integerOrNull("legacy_person_id", "1", "1000000000")}},
        {"notebooks", {id, integerOrNull("person_id", "1", "1000000000")}},
        {"pages", {id, integerOrNull("notebook_id", "1", "1000000000"), integerOrNull("page_number", "1", "1000")}},
        {"entries",
            {id, integerOrNull("page_id", "1", "1000000000"), integerOrNull("quantity_milli", "-1000000", "1000000"),
                integerOrNull("unit_price_minor", "-1000000000000", "1000000000000"),
                integerOrNull("amount_minor", "-1000000000000", "1000000000000"), integerOrNull("direction", "-1", "1"),
                integerOrNull("is_financial", "0", "1"), integerOrNull("voided", "0", "1")}},
        {"account_transactions",
            {id, integerOrNull("client_id", "1", "1000000000"),
                integerOrNull("amount_minor", "-1000000000000", "1000000000000"), integerOrNull("direction", "-1", "1"),
                integerOrNull("voided", "0", "1")}},
    };
    // One bad value in any row is enough for false. Text columns and app_settings are not looked
    // at, so they do not affect the verdict.
    for (const auto &check : checks) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                .arg(QLatin1String(check.table), check.bad.join(QStringLiteral(" OR ")));
        if (db.scalar(sql).toInt() != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    SqliteConnection db;
    db.open(QStringLiteral(":memory:"));
    db.exec(QString::fromLatin1(kSchema));
    const int rows = input.ConsumeIntegralInRange(0, 40);
    // Without the second test, an exhausted input would go on adding people rows made of NULLs.
    for (int r = 0; r < rows && input.remaining_bytes() > 0; ++r) {
        const LegacyTable &table = input.PickValueInArray(kTables);
        SqlParams params;
        QStringList marks;
        for (int c = 0; c < table.columns; ++c) {
            params.append(value(input));
            marks.append(QStringLiteral("?"));
        }
        // An id that is neither NULL nor an integer is refused as well. Either way the row is
        // dropped and the loop goes on.
        try {
            db.execute(
                QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table.name), marks.join(',')), params);
        } catch (const AppError &) {
            // a second row with the same id
        }
    }
    const std::string before = fuzz::tablesText(db);
    const bool likeOldFiles = heldOnlyWhatOldFilesHold(db);
    // Only AppError counts as a refusal; another exception leaves this function and ends the run
    // as a crash.
    try {
        prepareDatabase(db);
    } catch (const AppError &) {
        if (fuzz::tablesText(db) != before) {
            std::fprintf(stderr, "a refused conversion changed the file\n");
            std::abort();
        }
        return 0;
    }
    if (db.userVersion() != kSchemaVersion) {
        std::fprintf(stderr, "a converted file is not of the current version\n");
        std::abort();
    }
    fuzz::requireSoundDatabase(db);
    // Other files may hold values that the backup check refuses, so a refusal counts as a failure
    // only for plausible ones.
    if (likeOldFiles) {
        const std::string json = readBackupDocument(db).toJson();
        try {
            backup::checkBackup(QByteArray(json.data(), qsizetype(json.size())));
        } catch (const AppError &error) {
            std::fprintf(stderr, "the backup of a converted file is refused: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
