// Typing in the notebook editor: every keystroke updates the totals on screen and queues a write.
// Measured on a notebook of 50 full pages (1,100 rows): the time from a key press in a cell until
// the repainted totals are on screen (one frame is 16 ms), and how long the user-interface thread
// is held at a time while the queued writes drain on the database thread.
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/ledger_queries.h"
#include "platform/app_paths.h"
#include "platform/url_launcher.h"
#include "screens/notebook_editor_page.h"
#include "support/memory_secure_store.h"
#include "support/screen_context.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "widgets/continuous_ledger_view.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_glyph_metrics.h"
#include "widgets/ledger_page_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <benchmark/benchmark.h>

using namespace varnelo;

namespace {

constexpr int kPages = 50;

struct EditorBench {
    QTemporaryDir folder;
    test::MemorySecureStore store;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    NotebookEditorPage *editor = nullptr;

    explicit EditorBench(bool continuous)
    {
        db = std::make_unique<AppDatabase>(folder.filePath("bench.db"));
        state = std::make_unique<AppState>(*db, store, folder.filePath("support"));
        blockingWait(state->initialize());
        blockingWait(state->setContinuousNotebook(continuous));
        // A trader who has seen the link spotlight already: it would cover the window.
        blockingWait(db->setSetting(NotebookLinkFlow::kSpotlightSeenKey, QStringLiteral("1")));
        const qint64 id = blockingWait(state->createNotebook(QStringLiteral("دفتر كبير"), QString()));
        blockingWait(db->run([id](SqliteConnection &c) {
            c.transaction([&] {
                for (int page = 2; page <= kPages; ++page)
                    queries::addNotebookPage(c, id);
                for (int page = 1; page <= kPages; ++page)
                    for (int row = 0; row < 22; ++row)
                        queries::saveLedgerEntry(c, id, page, row, QStringLiteral("صنف %1").arg(row), 1 + row % 5,
                            (row + 1) * 2500, QString());
            });
        }));
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        auto *navigator = new Navigator(window.get());
        auto *messages = new MessageBar(window.get());
        struct NoLauncher final : UrlLauncher {
            bool open(const QUrl &) override { return false; }
        };
        static NoLauncher launcher;
        editor = new NotebookEditorPage(
            test::contextFor(*window, *state, *navigator, *messages, launcher), id, false, window.get());
        window->resize(900, 900);
        editor->resize(900, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitFor([&] { return !editor->loading(); }, 10000))
            qFatal("the notebook did not load");
        editor->selectPage(kPages - 1); // the last page shows the notebook's total
        // The link button's one-time introduction ends before the measuring starts.
        QTest::qWait(LedgerLinkButton::kIntroDelayMs + LedgerLinkButton::kIntroMs + 600);
    }

    // A cell of the last page, scrolled into view first on the continuous sheet.
    LedgerCell *cell() const
    {
        const RowPosition at{kPages, 5};
        if (editor->view() == NotebookEditorPage::View::Continuous) {
            ContinuousLedgerView *sheet = editor->continuousView();
            sheet->focusCell(int(sheet->positions().indexOf(at)), LedgerField::Quantity, false);
            QApplication::processEvents();
        }
        return editor->cell(at, LedgerField::Quantity);
    }

    ~EditorBench()
    {
        blockingWait(editor->waitForSaves());
        window.reset();
        QTest::qWait(50);
    }
};

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(p * (samples.size() - 1) + 0.5))];
}

void keystrokeToTotals(benchmark::State &state, bool continuous)
{
    EditorBench bench(continuous);
    LedgerCell *cell = bench.cell();
    if (!cell) {
        state.SkipWithError("the cell is not on screen");
        return;
    }
    cell->setFocus();
    std::vector<double> samples;
    bool typeDigit = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A digit, then its removal: the quantity and every total change with each key.
        QTest::keyClick(cell, typeDigit ? Qt::Key_7 : Qt::Key_Backspace);
        QApplication::processEvents(); // the repaint of the changed totals
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        typeDigit = !typeDigit;
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["max_ms"] = percentile(samples, 1.0);
}

// A burst of 300 keystrokes typed faster than the writes finish; then the longest single stretch
// of work on the user-interface thread while the queue drains.
void uiThreadWhileWritesDrain(benchmark::State &state)
{
    EditorBench bench(false);
    LedgerCell *cell = bench.cell();
    cell->setFocus();
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i)
            QTest::keyClick(cell, i % 2 ? Qt::Key_Backspace : Qt::Key_3);
        auto drain = bench.editor->waitForSaves();
        double longest = 0;
        QElapsedTimer total;
        total.start();
        while (!drain.isReady()) {
            QElapsedTimer slice;
            slice.start();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, slice.nsecsElapsed() / 1e6);
        }
        state.SetIterationTime(total.nsecsElapsed() / 1e9);
        state.counters["longest_ui_slice_ms"] = longest;
    }
}

// A full page (22 rows × 3 cells with text) shown in the paged view: how many captures its cells
// need, and how many when the same page is shown again.
void glyphCapturesOnAFullPage(benchmark::State &state)
{
    QList<LedgerEntry> rows;
    const char16_t *items[]
        = {u"سكر", u"زيت طعام", u"أرز بسمتي", u"شاي", u"بن", u"جبنة بيضاء", u"صابون غسيل", u"فول مصري"};
    for (int i = 0; i < 22; ++i) {
        LedgerEntry row;
        row.notebookId = 1;
        row.rowIndex = i;
        row.itemName = QString::fromUtf16(items[i % 8]) + QStringLiteral(" ") + QString::number(i);
        row.quantity = 1 + i;
        row.unitPriceMinor = (i + 1) * 12500;
        rows.append(row);
    }
    const NotebookPages pages(1, {1}, rows);
    LedgerGlyphMetrics &metrics = LedgerGlyphMetrics::shared();
    auto showPage = [&] {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *view = new LedgerPageView(&window);
        view->applyTheme(Theme::startup(), Qt::black);
        window.resize(560, 112 + 22 * 24);
        view->resize(window.size());
        view->showPage(pages, 1, true);
        window.show();
        // Until every measurement asked for has been taken.
        QTest::qWait(50);
        if (!QTest::qWaitFor([&] { return metrics.pendingCount() == 0; }, 10000))
            qFatal("measurements did not finish");
        QTest::qWait(50);
    };
    for (auto _ : state) {
        metrics.clear();
        QElapsedTimer timer;
        timer.start();
        showPage();
        const int first = metrics.captureCount();
        const double firstMs = metrics.captureNanoseconds() / 1e6;
        showPage();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["first_show_captures"] = first;
        state.counters["second_show_captures"] = metrics.captureCount() - first;
        state.counters["capture_ms_total"] = firstMs;
        state.counters["capture_ms_each"] = first ? firstMs / first : 0;
    }
}

} // namespace

BENCHMARK(glyphCapturesOnAFullPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(keystrokeToTotals, paged, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_CAPTURE(keystrokeToTotals, continuous, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(uiThreadWhileWritesDrain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir accounts;
    AppPaths paths = AppPaths::defaults();
    paths.databasesFolder = accounts.filePath("databases");
    AppPaths::setCurrent(paths);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
