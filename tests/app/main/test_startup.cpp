/*
 * Runs the start-up sequence against fake operations and checks its order, retries, time limits
 * and error reporting. FakeStartup supplies coroutines that count their runs and can be told to
 * fail or to take time; VarneloStartup runs them through load, which gives the app state or throws
 * AppStartupFailure. Calling load again on the same object is a retry, so the run counts show
 * which tasks were repeated and which were remembered.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "startup/varnelo_startup.h"
#include "support/memory_secure_store.h"
#include "support/test_database.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Counts the runs of every task and lets a test make any of them fail or hang.
struct FakeStartup {
    // Keyed by the short names given to step, such as "open"; the start-up's own task names
    // differ, as in "account-cleanup".
    QHash<QString, int> runs;
    QSet<QString> failing;
    QHash<QString, int> delayMs;
    bool backendReady = false;
    int notifications = 0;
    QTemporaryDir folder;
    MemorySecureStore secureStore;
    // Declared after folder because its initialiser uses that path; members are destroyed in
    // reverse order, so the database closes before its folder is removed.
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(folder.filePath("startup.db"));

    // The file is created before the start-up runs, so loading the settings is quick.
    FakeStartup() { blockingWait(db->database()); }
    int statesCreated = 0;

    // The returned function refers to this object, and a waiting coroutine still reads the
    // captured key from it. The tests therefore declare FakeStartup before the start-up that holds
    // the operations, so that it is destroyed last.
    std::function<QCoro::Task<>()> step(const QString &key)
    {
        return [this, key]() -> QCoro::Task<> {
            // Counted before the delay and the failure, so a run that hangs or throws is counted
            // too.
            ++runs[key];
            if (delayMs.value(key) > 0) {
                QTimer timer;
                timer.start(delayMs.value(key));
                co_await timer;
            }
            if (failing.contains(key))
                throw DatabaseError(QStringLiteral("database is locked"));
        };
    }

    StartupOperations operations()
    {
        StartupOperations ops;
        ops.initializeDatabaseEngine = step("engine");
        ops.setUpWindow = step("window");
        ops.initializeBackend = step("backend");
        // Read when the start-up asks, not when the operations are built, so a test may change the
        // flag in between.
        ops.backendReady = [this] { return backendReady; };
        ops.recoverDeletedAccountCleanup = step("cleanup");
        ops.initializeLoginCallbacks = step("callbacks");
        ops.openDefaultDatabase = step("open");
        ops.createState = [this] {
            ++statesCreated;
            return std::make_unique<AppState>(*db, secureStore, folder.filePath("support"));
        };
        ops.initializeNotifications = [this]() -> QCoro::Task<> {
            ++notifications;
            co_return;
        };
        return ops;
    }
};

// Gives the title of the failure, or an empty string when the load succeeds, so comparing with an
// expected title also proves that it failed. Other exceptions pass through to the test.
QString failureOf(detail::VarneloStartup &startup)
{
    try {
        blockingWait(startup.load([](const QString &) {}));
    } catch (const AppStartupFailure &failure) {
        return failure.title();
    }
    return {};
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullPassInOrder()
    {
        FakeStartup fake;
        detail::VarneloStartup startup(fake.operations());
        QStringList texts;
        AppState *state = blockingWait(startup.load([&](const QString &text) { texts.append(text); }));
        QVERIFY(state);
        // The texts are compared as a whole list, so a missing, repeated or reordered stage fails
        // the test.
        QCOMPARE(texts,
            QStringList({"نجهّز قاعدة بيانات دفاترك…", "نجهّز نافذة فارنيلو…", "نجهّز الاتصال بحسابك…",
                "نتحقق من ملفات حسابك…", "نفتح دفاترك المحفوظة…", "نرتّب إعدادات دفاترك…"}));
        QCOMPARE(fake.runs.value("callbacks"), 0); // the backend is not ready: skipped entirely
    }

    void retryAfterTheDatabaseFailedRerunsOnlyWhatFailed()
    {
        FakeStartup fake;
        fake.backendReady = true;
        fake.failing.insert("open");
        detail::VarneloStartup startup(fake.operations());
        QCOMPARE(failureOf(startup), QStringLiteral("تعذر فتح البيانات المحلية"));
        // The state is built on the opened database, so a failed open must end the pass before
        // createState is called.
        QCOMPARE(fake.statesCreated, 0);

        fake.failing.clear();
        AppState *state = blockingWait(startup.load([](const QString &) {}));
        // Engine, backend and clean-up succeeded in the first pass and stay at one run; only the
        // failed open is run again, making two.
        QCOMPARE(fake.runs.value("engine"), 1);
        QCOMPARE(fake.runs.value("backend"), 1);
        QCOMPARE(fake.runs.value("cleanup"), 1);
        QCOMPARE(fake.runs.value("open"), 2);
        QCOMPARE(fake.statesCreated, 1);

        // A later pass reuses the same state.
        QCOMPARE(blockingWait(startup.load([](const QString &) {})), state);
        QCOMPARE(fake.statesCreated, 1);
    }

    void optionalTasksNeverStopTheStart()
    {
        FakeStartup fake;
        // Needed even though the backend task is made to fail: without it the login callbacks
        // would be skipped, and their failure would not be tested.
        fake.backendReady = true;
        fake.failing = {"window", "backend", "callbacks"};
        detail::VarneloStartup startup(fake.operations());
        QVERIFY(blockingWait(startup.load([](const QString &) {})));
        // Each failing task was run (once) and the start went on past it to the rest.
        for (const char *task : {"engine", "window", "backend", "cleanup", "callbacks", "open"})
            QVERIFY2(fake.runs.value(task) == 1, task);
        QCOMPARE(fake.statesCreated, 1);
    }

    void slowTaskTimesOutAndARetryJoinsIt()
    {
        FakeStartup fake;
        // The clean-up takes 1500 ms against a limit of 500 ms, so both the first load and the
        // retry run out of time while the same run is still going.
        fake.delayMs.insert("cleanup", 1500);
        StartupOperations ops = fake.operations();
        ops.timeoutScale = 0.05; // the clean-up's 10 s become 500 ms
        detail::VarneloStartup startup(std::move(ops));
        QCOMPARE(failureOf(startup), QStringLiteral("تعذر التحقق من ملفات الحساب"));
        QVERIFY(startup.tasks().has("account-cleanup")); // still running, kept

        // The retry waits for the same task again: the clean-up is not started a second time.
        QCOMPARE(failureOf(startup), QStringLiteral("تعذر التحقق من ملفات الحساب"));
        // The two loads use about 1000 ms, so after this wait some 2200 ms have passed and the
        // 1500 ms clean-up is done. The next load can then take its result without a new run.
        QTest::qWait(1200);
        QVERIFY(blockingWait(startup.load([](const QString &) {})));
        QCOMPARE(fake.runs.value("cleanup"), 1);
    }

    void errorFileOnlyForTaskFailures()
    {
        QTemporaryDir temp;
        const QString file = QDir(temp.path()).filePath("varnelo-startup-error.txt");
        // An exception that is not an AppStartupFailure gets the general title and message; its
        // own text, "boom", is not shown.
        const AppStartupFailure shown = startupFailureToShow(std::runtime_error("boom"), temp.path());
        QCOMPARE(shown.title(), QStringLiteral("تعذر فتح فارنيلو"));
        QCOMPARE(shown.message(),
            QStringLiteral("حدث خطأ أثناء تهيئة التطبيق. أغلق أي نسخة أخرى من فارنيلو ثم أعد المحاولة."));
        QVERIFY(!QFile::exists(file));

        const AppStartupFailure failure(QStringLiteral("تعذر فتح البيانات المحلية"), QStringLiteral("m"),
            QStringLiteral("DatabaseError"), QStringLiteral("database is locked"));
        // A task failure keeps its title, and the file holds title, error type and detail on three
        // lines. The message "m" is left out of it.
        QCOMPARE(startupFailureToShow(failure, temp.path()).title(), failure.title());
        QCOMPARE(QString::fromUtf8(fileBytes(file)),
            QStringLiteral("تعذر فتح البيانات المحلية\nDatabaseError\ndatabase is locked"));
    }

    void notificationsStartOnce()
    {
        FakeStartup fake;
        detail::VarneloStartup startup(fake.operations());
        startup.initializeNotifications();
        startup.initializeNotifications();
        // The fake counts without suspending, so the total can be read straight after the calls.
        // No load is needed first.
        QCOMPARE(fake.notifications, 1);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
