// Automatic sync passes at the benchmark scale (5,000 customers, 200,000 movements, 200,000 notebook
// rows), against a cloud account in memory, so that what is measured is this program's share of a
// pass: "nothing changed" (the hash of the last export is reused; one small request), "one row
// changed" (export, hash, gzip, publish) and "restore" (download, local copy, checked restore,
// reload of the state). Counters give the bytes a pass would send and receive.
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "bench_seed.h"
#include "data/demo_data.h"
#include "data/ledger_queries.h"
#include "support/fake_cloud_snapshot_backend.h"
#include "support/memory_secure_store.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace varnelo;
using namespace std::chrono_literals;

namespace {

using namespace varnelo::bench;

// One computer over a private copy of the seeded file, signed in to the account in memory, its
// timers out of the way so that only the measured passes run.
struct Computer {
    explicit Computer(const QString &name, test::FakeCloudSnapshotBackend &cloud)
    {
        const QString copy = QDir(benchFolder()).filePath(name);
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::copy(seededFile(), copy);
        db = std::make_unique<AppDatabase>(copy);
        state = std::make_unique<AppState>(*db, secureStore, support.path());
        blockingWait(state->initialize());
        state->cloudSync().setIntervals(24h, 24h);
        state->cloudSync().setBackend(&cloud);
        state->setCommercialProfile(QVariantMap{{QStringLiteral("id"), QStringLiteral("u1")}});
        settle();
    }
    ~Computer()
    {
        state->cloudSync().stop();
        state->cloudSync().setBackend(nullptr);
        blockingWait(state->drain());
    }
    void settle()
    {
        while (state->cloudSync().running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // One pass. The one more pass a restore asks for waits for its (day-long) debounce: it is the
    // next iteration's business.
    void pass() { blockingWait(state->cloudSync().runAutomaticCloudSync()); }
    std::optional<QString> agreedHash()
    {
        const QMap<QString, QString> settings = blockingWait(db->settings());
        return settings.contains(QStringLiteral("__cloud_last_hash"))
            ? std::optional<QString>(settings.value(QStringLiteral("__cloud_last_hash")))
            : std::nullopt;
    }

    QTemporaryDir support;
    test::MemorySecureStore secureStore;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<AppState> state;
};

void BM_passNothingChanged(benchmark::State &state)
{
    test::FakeCloudSnapshotBackend cloud;
    Computer here(QStringLiteral("sync_nothing.db"), cloud);
    here.pass(); // the export whose hash the next passes reuse
    const int before = int(cloud.calls.size());
    for (auto _ : state)
        here.pass();
    state.counters["requests_per_pass"] = double(int(cloud.calls.size()) - before) / double(state.iterations());
    state.counters["bytes_sent"] = 0;
    if (here.state->cloudSync().status() != QLatin1String("synced"))
        state.SkipWithError("the pass did not end synced");
}

void BM_passOneRowChanged(benchmark::State &state)
{
    test::FakeCloudSnapshotBackend cloud;
    Computer here(QStringLiteral("sync_one_row.db"), cloud);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        blockingWait(here.db->setSetting(QStringLiteral("bench_row"), QString::number(++i)));
        state.ResumeTiming();
        here.pass();
    }
    state.counters["bytes_sent"] = double(cloud.snapshot.size());
    if (cloud.published < 1 + int(state.iterations()))
        state.SkipWithError("a pass did not publish");
}

void BM_passRestore(benchmark::State &state)
{
    // Two cloud copies that differ in one setting; each pass finds the other one in the cloud.
    test::FakeCloudSnapshotBackend cloud;
    Computer here(QStringLiteral("sync_restore.db"), cloud);
    Computer other(QStringLiteral("sync_restore_other.db"), cloud);
    QByteArray snapshots[2];
    CloudSnapshotRow rows[2];
    for (int k = 0; k < 2; ++k) {
        blockingWait(other.db->setSetting(QStringLiteral("bench_side"), QString::number(k)));
        other.pass();
        snapshots[k] = cloud.snapshot;
        rows[k] = *cloud.row;
    }
    cloud.snapshot = snapshots[0];
    cloud.row = rows[0];
    here.pass(); // agrees with copy 0
    int k = 1;
    for (auto _ : state) {
        cloud.snapshot = snapshots[k];
        cloud.row = rows[k];
        here.pass();
        k = 1 - k;
    }
    state.counters["bytes_received"] = double(snapshots[0].size());
    if (here.agreedHash() != rows[1 - k].contentHash)
        state.SkipWithError("the last pass did not restore");
}

} // namespace

BENCHMARK(BM_passNothingChanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_passOneRowChanged)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_passRestore)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(2)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the state reads fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
