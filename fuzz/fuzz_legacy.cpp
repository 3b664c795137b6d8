// Builds a file of the earlier generation of the program from each input (rows of its seven tables
// with values of any type) and opens it, which converts it. A refused conversion must leave the file
// as it was; an accepted one must give a sound file of the current version.
#include "data/schema.h"
#include "fuzz_support.h"
#include "models/app_error.h"

#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

using namespace varnelo;

namespace {

struct LegacyTable {
    const char *name;
    int columns;
};

constexpr LegacyTable kTables[] = {
    {"people", 6},
    {"clients", 7},
    {"notebooks", 4},
    {"pages", 4},
    {"entries", 13},
    {"account_transactions", 10},
    {"app_settings", 2},
};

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    SqliteConnection db;
    db.open(QStringLiteral(":memory:"));
    db.exec(QString::fromLatin1(kSchema));
    const int rows = input.ConsumeIntegralInRange(0, 40);
    for (int r = 0; r < rows && input.remaining_bytes() > 0; ++r) {
        const LegacyTable &table = input.PickValueInArray(kTables);
        SqlParams params;
        QStringList marks;
        for (int c = 0; c < table.columns; ++c) {
            params.append(value(input));
            marks.append(QStringLiteral("?"));
        }
        try {
            db.execute(
                QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table.name), marks.join(',')), params);
        } catch (const AppError &) {
            // a second row with the same id
        }
    }
    const std::string before = fuzz::tablesText(db);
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
    return 0;
}
