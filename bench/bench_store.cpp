// Speed of the account database at the scale of a busy shop: 5,000 customers, 200,000 movements,
// 500 notebooks of 20 pages (about 200,000 notebook rows). The data set is generated once into
// VARNELO_BENCH_DIR (build/bench-data by default) and reused by later runs.
#include "async/blocking_wait.h"
#include "bench_seed.h"
#include "data/app_database.h"
#include "data/cloud_snapshot.h"
#include "data/demo_data.h"
#include "models/search_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace varnelo;

namespace {

using namespace varnelo::bench;

// A private copy for benchmarks that write.
QString copyOfSeed(const QString &name)
{
    const QString copy = QDir(benchFolder()).filePath(name);
    QFile::remove(copy);
    QFile::copy(seededFile(), copy);
    return copy;
}

AppDatabase &readDatabase()
{
    static AppDatabase db(seededFile());
    return db;
}

template <typename Query> void runQuery(benchmark::State &state, Query query)
{
    AppDatabase &db = readDatabase();
    blockingWait(db.database()); // opening is not part of the measurement
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = blockingWait(query(db));
        rows = std::size_t(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

void BM_customers(benchmark::State &state)
{
    runQuery(state, [](AppDatabase &db) { return db.customers(); });
}

void BM_notebooks(benchmark::State &state)
{
    runQuery(state, [](AppDatabase &db) { return db.notebooks(); });
}

void BM_allBalances(benchmark::State &state)
{
    runQuery(state, [](AppDatabase &db) { return db.allBalances(); });
}

void BM_balancesByCustomer(benchmark::State &state)
{
    runQuery(state, [](AppDatabase &db) { return db.balancesByCustomer(); });
}

// A search typed in the home field: customers by their movements' descriptions and notebooks by
// their rows' item names, the stored side folded in SQL.
void BM_searchMatches(benchmark::State &state)
{
    const QString needle = foldedForSearch(QStringLiteral("فاتورة"));
    AppDatabase &db = readDatabase();
    blockingWait(db.database());
    for (auto _ : state) {
        auto result = blockingWait(db.searchMatches(needle));
        benchmark::DoNotOptimize(result);
    }
}

void BM_reportMovementsOneMonth(benchmark::State &state)
{
    const QDate today = QDate::currentDate();
    const QString from = today.addMonths(-2).toString(Qt::ISODate);
    const QString to = today.addMonths(-1).toString(Qt::ISODate) + QStringLiteral("T23:59:59.999");
    runQuery(state, [&](AppDatabase &db) { return db.reportMovements(from, to); });
}

// The reports tab over all time: totals and counts in the store, 100 movements and 8 balances read.
void BM_reportOverviewAllTime(benchmark::State &state)
{
    AppDatabase &db = readDatabase();
    blockingWait(db.database());
    for (auto _ : state) {
        auto overview = blockingWait(db.reportOverview(std::nullopt, std::nullopt, 100, 8));
        benchmark::DoNotOptimize(overview);
    }
}

// The reference: every movement of all time carried out of the store.
void BM_reportMovementsAllTime(benchmark::State &state)
{
    runQuery(state, [](AppDatabase &db) { return db.reportMovements(std::nullopt, std::nullopt); });
}

void BM_saveLedgerEntryLinked(benchmark::State &state)
{
    AppDatabase db(copyOfSeed(QStringLiteral("save.db")));
    // The first demo notebook is linked to its customer.
    const qint64 notebook = blockingWait(db.run([](SqliteConnection &c) {
        return c.scalar(QStringLiteral("SELECT notebook_id FROM notebook_links ORDER BY notebook_id LIMIT 1"))
            .toLongLong();
    }));
    int i = 0;
    for (auto _ : state) {
        blockingWait(db.saveLedgerEntry(notebook, 7, 3, QStringLiteral("سكر"), 1 + (i++ % 9), 150000, QString()));
    }
}

void BM_exportBackupWithJson(benchmark::State &state)
{
    AppDatabase &db = readDatabase();
    blockingWait(db.database());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = blockingWait(db.exportBackup()).toJson();
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["bytes"] = double(bytes);
}

// What varnelo-cli export does: the document streamed in pieces (here counted, not written), so
// that memory stays the same at any size. Compare with BM_referencePlainSelectToJson.
void BM_exportBackupStreamed(benchmark::State &state)
{
    AppDatabase &db = readDatabase();
    blockingWait(db.database());
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = blockingWait(db.run([](SqliteConnection &c) {
            std::size_t pieces = 0;
            const qint64 written = writeBackupDocument(c, [&](std::string_view piece) { pieces += piece.size(); });
            benchmark::DoNotOptimize(pieces);
            return written;
        }));
    }
    state.counters["bytes"] = double(bytes);
}

// The reference: the same rows read with plain SELECT * and written as JSON text by the simplest
// loop, on this thread, without the worker.
void BM_referencePlainSelectToJson(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(seededFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const char *tables[] = {"notebooks", "notebook_pages", "ledger_entries", "customers", "financial_transactions",
        "notebook_links", "app_settings"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = "{";
        for (const char *table : tables) {
            out += "\"";
            out += table;
            out += "\":[";
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table).c_str(), -1, &stmt, nullptr);
            bool firstRow = true;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                out += firstRow ? "{" : ",{";
                firstRow = false;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    if (c > 0)
                        out += ",";
                    out += "\"";
                    out += sqlite3_column_name(stmt, c);
                    out += "\":";
                    const int type = sqlite3_column_type(stmt, c);
                    if (type == SQLITE_NULL) {
                        out += "null";
                    } else if (type == SQLITE_TEXT) {
                        out += "\"";
                        out += reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        out += "\"";
                    } else {
                        out += reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                    }
                }
                out += "}";
            }
            sqlite3_finalize(stmt);
            out += "],";
        }
        out.back() = '}';
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    sqlite3_close(db);
    state.counters["bytes"] = double(bytes);
}

// The reference the snapshot export is held to: the sqlite3 shell writing the same tables as JSON
// (to /dev/null), when the machine has it.
void BM_referenceSqliteJsonShell(benchmark::State &state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("no sqlite3 shell on this machine");
        return;
    }
    const QString statements = QStringLiteral(
        "SELECT * FROM notebooks; SELECT * FROM notebook_pages; SELECT * FROM ledger_entries; SELECT * FROM customers; "
        "SELECT * FROM financial_transactions; SELECT * FROM notebook_links; SELECT * FROM app_settings;");
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(shell, {QStringLiteral("-json"), QStringLiteral("-readonly"), seededFile(), statements});
        process.waitForFinished(-1);
    }
}

// The cloud snapshot as a pass makes it: one read snapshot streamed into gzip (level 6) and, in
// canonical order, into SHA-256. Compare with BM_referencePlainSelectToJson.
void BM_cloudSnapshotExport(benchmark::State &state)
{
    AppDatabase &db = readDatabase();
    blockingWait(db.database());
    SnapshotExport last;
    for (auto _ : state) {
        last = blockingWait(db.run([](SqliteConnection &c) { return exportSnapshot(c, SnapshotContent::CloudSafe); }));
        benchmark::DoNotOptimize(last.gzip.data());
    }
    state.counters["json_bytes"] = double(last.jsonBytes);
    state.counters["gzip_bytes"] = double(last.gzip.size());
}

// What a pass puts back: the snapshot's gzip inflated, checked and restored in one transaction.
void BM_cloudSnapshotRestore(benchmark::State &state)
{
    const QByteArray gzip = blockingWait(readDatabase().run([](SqliteConnection &c) {
        return exportSnapshot(c, SnapshotContent::CloudSafe);
    })).gzip;
    AppDatabase db(copyOfSeed(QStringLiteral("snapshot_restore.db")));
    blockingWait(db.database());
    for (auto _ : state) {
        blockingWait(db.run([gzip](SqliteConnection &c) { restoreSnapshot(c, gzip, SnapshotRestore{}); }));
    }
}

void BM_restoreBackupBytes(benchmark::State &state)
{
    std::string json;
    {
        AppDatabase &source = readDatabase();
        json = blockingWait(source.exportBackup()).toJson();
    }
    const QByteArray bytes = QByteArray::fromStdString(json);
    AppDatabase db(copyOfSeed(QStringLiteral("restore.db")));
    blockingWait(db.database());
    for (auto _ : state)
        blockingWait(db.restoreBackupBytes(bytes));
}

} // namespace

#define LIST_QUERY(name)                                                                                               \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)
LIST_QUERY(BM_customers);
LIST_QUERY(BM_notebooks);
LIST_QUERY(BM_allBalances);
LIST_QUERY(BM_balancesByCustomer);
LIST_QUERY(BM_searchMatches);
LIST_QUERY(BM_reportMovementsOneMonth);
LIST_QUERY(BM_reportOverviewAllTime);
LIST_QUERY(BM_reportMovementsAllTime);
BENCHMARK(BM_saveLedgerEntryLinked)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_exportBackupWithJson)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_exportBackupStreamed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_referencePlainSelectToJson)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_referenceSqliteJsonShell)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_cloudSnapshotExport)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_cloudSnapshotRestore)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_restoreBackupBytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    seededFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppDatabase::shutdownAll();
    return 0;
}
