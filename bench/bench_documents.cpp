// Time and memory of building documents: a 100-page notebook printed whole (first, so that its
// peak memory is its own), and customer statements of 1,000 movements (about 35 pages) and 10,000.
#include "documents/customer_statement.h"
#include "documents/notebook_document.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace varnelo;

namespace {

// Builds synthetic notebooks and customer accounts and times turning them into PDF bytes. Each
// benchmark makes its input once before the timed loop, so only the PDF building is measured, and
// hands the size of the last PDF to a shared reporter. That reporter reads the process's peak
// memory, which can only grow, so the order of registration below decides what each figure means.
StatementInput statementOf(int movements)
{
    StatementInput input;
    input.customer = CustomerRecord{1, QStringLiteral("عثمان الأمين"), QStringLiteral("0912345678"), QString()};
    input.defaultCurrency = QStringLiteral("SDG");
    input.storeDescription = QStringLiteral("بقالة النيل");
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0));
    // Movements are 7 hours apart, so i = 2 falls at 23:00 on 1 January 2020 with the amount 1074,
    // and 10,000 of them span about eight years. Every tenth one, starting with the first, is in
    // USD.
    for (int i = 0; i < movements; ++i)
        input.movements.append(FinancialMovement{i + 1, start.addSecs(3600LL * 7 * i).toString(Qt::ISODateWithMs),
            QStringLiteral("بضاعة رقم %1").arg(i + 1), 1000 + 37LL * i, i % 10 == 0 ? "USD" : "SDG", 1 + i % 4, {}});
    return input;
}

// A paged notebook of `pages` full pages (22 rows each), printed whole with its grand total.
NotebookPrintInput notebookOf(int pages)
{
    NotebookPrintInput input;
    input.notebook = NotebookRecord{1, QStringLiteral("دفتر المحل"), QString(), QString(), pages, std::nullopt};
    input.storeDescription = QStringLiteral("بقالة النيل، مواد غذائية");
    input.storeCountry = QStringLiteral("الخرطوم");
    input.storePhone = QStringLiteral("0912345678");
    input.showGrandTotal = true;
    for (int p = 1; p <= pages; ++p) {
        input.pageNumbers.append(p);
        for (int row = 0; row < 22; ++row) {
            LedgerEntry entry;
            entry.notebookId = 1;
            entry.pageNumber = p;
            entry.rowIndex = row;
            entry.itemName = QStringLiteral("صنف رقم %1").arg(row + 1);
            entry.quantity = 1 + row % 5;
            entry.unitPriceMinor = 100 * (50 + row);
            // Both totals are summed from the same entries that are appended here, so they agree
            // with the rows.
            input.pageTotals[p] += entry.totalMinor();
            input.grandTotal += entry.totalMinor();
            input.entries.append(entry);
        }
    }
    return input;
}

void reportMemory(benchmark::State &state, std::size_t bytes)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pdf_kib"] = double(bytes) / 1024;
    // Linux gives ru_maxrss in KiB, so one division yields MiB.
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024; // of the whole program so far
}

void notebook(benchmark::State &state)
{
    const NotebookPrintInput input = notebookOf(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = buildNotebookPdf(input);
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf);
    }
    reportMemory(state, bytes);
}

void statement(benchmark::State &state)
{
    const StatementInput input = statementOf(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = customerStatement(input);
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf);
    }
    reportMemory(state, bytes);
}

} // namespace

BENCHMARK(notebook)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
// The smaller statement goes first, since its own peak could not show after the larger one; even
// so it cannot read below the notebook's peak.
BENCHMARK(statement)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Qt's font classes need this object, so it exists before a benchmark runs.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
