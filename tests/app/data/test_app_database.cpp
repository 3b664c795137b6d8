/*
 * Runs the account databases against real files and checks their life cycle: names, first open,
 * failed open, destruction, deletion and backup. Calls on an AppDatabase return coroutines whose
 * work is done by a DatabaseWorker, and blockingWait() brings the result or the exception back
 * into the test. What matters throughout is that each awaiter gets an answer, even when the
 * database is signed out, stopped or already gone.
 */
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "models/app_error.h"
#include "platform/app_paths.h"
#include "support/test_database.h"

#include <QFile>
#include <QTest>
#include <QThread>

using namespace varnelo;
using namespace varnelo::test;

// Databases obtained through instance() and forAccount() are shared by the whole process, so each
// test that writes to one uses a name of its own. The others build an AppDatabase on a file in
// their own temporary folder.
class TestAppDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    // Must come before the first use of a database, so that the default files land in the
    // temporary folder and not among the user's data.
    void initTestCase()
    {
        AppPaths paths = AppPaths::defaults();
        paths.databasesFolder = m_folder.filePath("databases");
        AppPaths::setCurrent(paths);
    }

    void fileNames()
    {
        QCOMPARE(AppDatabase::instance().fileName(), QStringLiteral("tobrek_accounts.db"));
        QCOMPARE(&AppDatabase::instance(), &AppDatabase::instance());
        // Names are compared after replacement: the dot becomes an underscore, so both ids lead to
        // one object and one file, while a hyphen is kept and stays distinct.
        QCOMPARE(&AppDatabase::forAccount("a.b"), &AppDatabase::forAccount("a_b"));
        QVERIFY(&AppDatabase::forAccount("a.b") != &AppDatabase::forAccount("a-b"));
        // The @, the dot, the slash and the ü each become one underscore, which is why the name
        // ends in two.
        QCOMPARE(AppDatabase::forAccount("user@mail.com/ü").fileName(),
            QStringLiteral("tobrek_accounts_user_mail_com__.db"));
        QCOMPARE(AppDatabase::instance().path(), m_folder.filePath("databases/tobrek_accounts.db"));
    }

    void signedOutFailsEveryUse()
    {
        AppDatabase &db = AppDatabase::signedOut();
        QVERIFY(db.isSignedOut());
        try {
            blockingWait(db.customers());
            QFAIL("the signed-out database answered");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("لا توجد قاعدة بيانات لحساب مسجّل."));
        }
        // The error is about the missing account, not about the contents of the backup.
        QVERIFY_THROWS_EXCEPTION(StateError, blockingWait(db.restoreBackupBytes("{}")));
        blockingWait(db.deleteLocalAccountData()); // nothing to do, no failure
    }

    void defaultFileIsCreatedInTheDatabasesFolder()
    {
        AppDatabase &db = AppDatabase::instance();
        const qint64 id = blockingWait(db.createCustomer("عثمان", "0912", ""));
        QVERIFY(QFile::exists(db.path()));
        const auto customers = blockingWait(db.customers());
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers.first().id, id);
    }

    void concurrentFirstUsesShareOneOpen()
    {
        AppDatabase &db = AppDatabase::forAccount("concurrent");
        // All three are started before any is awaited, so they meet while the file is not yet
        // open. Equal worker pointers show that it was opened once.
        auto first = db.database();
        auto second = db.database();
        auto third = db.customers();
        DatabaseWorker *a = blockingWait(std::move(first));
        DatabaseWorker *b = blockingWait(std::move(second));
        QCOMPARE(a, b);
        QCOMPARE(blockingWait(std::move(third)).size(), 0);
    }

    void failedOpenIsRetried()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("blocked/account.db");
        // A file where the folder must be: the open fails until it is gone.
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppDatabase db(path);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, blockingWait(db.customers()));
        QVERIFY(QFile::remove(dir.filePath("blocked")));
        // The same object is used again: a failed open is not remembered, and the next call tries
        // anew.
        QCOMPARE(blockingWait(db.customers()).size(), 0);
    }

    void errorsReachTheAwaitingCoroutine()
    {
        QTemporaryDir dir;
        AppDatabase db(dir.filePath("x.db"));
        const qint64 customer = blockingWait(db.createCustomer("حسن", "", ""));
        const qint64 notebook = blockingWait(db.createNotebook("دفتر", "", ""));
        blockingWait(db.linkMovement(notebook, customer, "SDG", "", 1));
        // The lambda captures by reference and the coroutine reads those captures after it
        // resumes, so `again` is a named variable that outlives the wait.
        auto again = [&]() -> QCoro::Task<QString> {
            try {
                co_await db.linkMovement(notebook, customer, "SDG", "", 1);
            } catch (const StateError &e) {
                co_return e.message();
            }
            co_return QString();
        };
        QCOMPARE(blockingWait(again()), QStringLiteral("already linked"));
    }

    void jobsOfAStoppedWorkerFailTheirAwaiters()
    {
        // A job that never runs fails its future with an error: awaiting it throws, never reads a
        // result that does not exist. The first job ends the worker's loop, so the second may be
        // dropped by the stop or may still run; a job posted after the stop is always dropped.
        auto awaited = [](QFuture<int> f) -> QCoro::Task<int> { co_return co_await f; };
        DatabaseWorker worker(QStringLiteral("db:dropped"));
        QFuture<int> first = worker.post([](SqliteConnection &) {
            QThread::currentThread()->quit();
            return 1;
        });
        QFuture<int> queued = worker.post([](SqliteConnection &) { return 2; });
        // Waits until the first job has really run; otherwise the shutdown could come before the
        // loop was told to quit.
        first.waitForFinished();
        worker.shutdown();
        QFuture<int> late = worker.post([](SqliteConnection &) { return 3; });
        QVERIFY(queued.isFinished());
        try {
            // Either outcome is right for this job, the value 2 or a DatabaseError; only a future
            // left unfinished would be wrong.
            QCOMPARE(blockingWait(awaited(queued)), 2);
        } catch (const DatabaseError &) {
        }
        QVERIFY(late.isFinished());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, blockingWait(awaited(late)));
    }

    void aDatabaseDestroyedWhileOpeningFailsItsAwaiters()
    {
        QTemporaryDir dir;
        auto db = std::make_unique<AppDatabase>(dir.filePath("gone.db"));
        QCoro::Task<QList<CustomerRecord>> pending = db->customers(); // suspended on the open
        // Destroyed before the task is awaited: the suspended call must end with an error and not
        // wait forever.
        db.reset();
        QVERIFY_THROWS_EXCEPTION(AppError, blockingWait(std::move(pending)));
    }

    void deletingTheAccountFile()
    {
        AppDatabase &db = AppDatabase::forAccount("leaving");
        blockingWait(db.createCustomer("حسن", "", ""));
        QVERIFY(QFile::exists(db.path()));
        blockingWait(db.deleteLocalAccountData());
        QVERIFY(!QFile::exists(db.path()));
        // A later use creates an empty file again.
        QVERIFY(!blockingWait(db.hasBusinessData()));
        QVERIFY(QFile::exists(db.path()));
    }

    void backupThroughTheWorker()
    {
        QTemporaryDir dir;
        AppDatabase source(dir.filePath("a.db"));
        AppDatabase target(dir.filePath("b.db"));
        blockingWait(source.createCustomer("حسن", "", ""));
        const std::string json = blockingWait(source.exportBackup()).toJson();
        blockingWait(target.restoreBackupBytes(QByteArray::fromStdString(json)));
        QCOMPARE(blockingWait(target.customers()).first().name, QStringLiteral("حسن"));
        // Valid JSON, but an array where a backup is an object. The count after it shows that a
        // refused restore leaves the existing customer in place.
        QVERIFY_THROWS_EXCEPTION(FormatError, blockingWait(target.restoreBackupBytes("[]")));
        QCOMPARE(blockingWait(target.customers()).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "test_app_database.moc"
