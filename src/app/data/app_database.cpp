/*
 * Keeps one object per database file and runs each operation as a job on that file's worker
 * thread. An operation hands a lambda to run(), which awaits database() for an open connection and
 * then posts the job. database() and deleteLocalAccountData() share the open state: a flag, the
 * pending open and a generation number that tells a resumed waiter whether its open is still the
 * current one. The registry and this state have no lock, so callers must stay on one thread.
 */
#include "data/app_database.h"

#include "data/backup_restore.h"
#include "data/schema.h"
#include "models/app_error.h"
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace varnelo {

namespace {

struct Registry {
    std::unique_ptr<AppDatabase> instance;
    // The key is the full file name from accountFileName(), and the pointers lead into owned. That
    // vector holds unique_ptrs, so references handed out by forAccount() stay valid when it grows.
    QHash<QString, AppDatabase *> accounts; // cleaned id → object; never removed
    std::vector<std::unique_ptr<AppDatabase>> owned;
    bool shutdownHooked = false;
};

Registry &registry()
{
    static Registry r;
    // Before the application object exists the flag stays false, and the next call tries again.
    // Once set, it keeps the routine from being added twice.
    if (!r.shutdownHooked && QCoreApplication::instance()) {
        // Worker threads must stop before the application object goes away.
        qAddPostRoutine(&AppDatabase::shutdownAll);
        r.shutdownHooked = true;
    }
    return r;
}

void removeDatabaseFiles(const QString &path)
{
    // SQLite may keep a rollback journal, a write-ahead log and a shared-memory file beside the
    // database, such as tobrek_accounts.db-wal. They must go with it, or a new file of the same
    // name could meet an old journal.
    for (const QString &suffix :
        {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(path + suffix);
        // A file that does not exist is skipped. The first that cannot be removed throws, and
        // those after it in the list are left in place.
        if (file.exists() && !file.remove())
            throw DatabaseError(QStringLiteral("تعذر حذف ملف قاعدة البيانات: ") + file.errorString());
    }
}

} // namespace

AppDatabase &AppDatabase::instance()
{
    Registry &r = registry();
    // Only the object is made here; its file is not touched until the first operation.
    if (!r.instance)
        r.instance.reset(new AppDatabase(QString::fromLatin1(kDefaultFileName)));
    return *r.instance;
}

QString AppDatabase::accountFileName(const QString &accountId)
{
    static const QRegularExpression outside(QStringLiteral("[^a-zA-Z0-9_-]"));
    QString cleaned = accountId;
    // Dots and path separators are replaced too, so the result stays a bare file name inside the
    // databases folder. For example, ab.c@1 becomes ab_c_1 and the file tobrek_accounts_ab_c_1.db.
    cleaned.replace(outside, QStringLiteral("_"));
    return QStringLiteral("tobrek_accounts_%1.db").arg(cleaned);
}

AppDatabase &AppDatabase::forAccount(const QString &accountId)
{
    Registry &r = registry();
    const QString fileName = accountFileName(accountId);
    // Looked up by file name rather than by raw id, so that one account file has one object and
    // with it one connection.
    if (AppDatabase *existing = r.accounts.value(fileName))
        return *existing;
    r.owned.push_back(std::make_unique<AppDatabase>(fileName));
    r.accounts.insert(fileName, r.owned.back().get());
    return *r.owned.back();
}

AppDatabase &AppDatabase::signedOut()
{
    // Kept outside the registry, so shutdownAll() does not visit it. It has no worker to stop:
    // database() throws and deleteLocalAccountData() returns before either would create one.
    static AppDatabase stand_in{SignedOutTag{}};
    return stand_in;
}

// Objects without a worker were never used and are skipped. Databases built directly from a path
// are not in the registry and are not reached here.
void AppDatabase::shutdownAll()
{
    Registry &r = registry();
    if (r.instance && r.instance->m_worker)
        r.instance->m_worker->shutdown();
    for (const auto &db : r.owned) {
        if (db->m_worker)
            db->m_worker->shutdown();
    }
}

AppDatabase::AppDatabase(QString fileName) : m_fileName(std::move(fileName))
{
}

AppDatabase::AppDatabase(SignedOutTag) : m_signedOut(true)
{
}

AppDatabase::~AppDatabase() = default;

QString AppDatabase::path() const
{
    if (QFileInfo(m_fileName).isAbsolute())
        return m_fileName;
    // The folder is looked up at each call, so a bare name is not tied to the folder that was
    // current when the object was made.
    return QDir(AppPaths::current().databasesFolder).filePath(m_fileName);
}

DatabaseWorker &AppDatabase::worker()
{
    // Created on first need and then kept, even after the file is deleted, so a later open runs on
    // the same worker and pointers returned by database() last as long as this object. The worker
    // is named after the file alone, as in db:tobrek_accounts.db.
    if (!m_worker)
        m_worker = std::make_unique<DatabaseWorker>(QStringLiteral("db:") + QFileInfo(m_fileName).fileName());
    return *m_worker;
}

QCoro::Task<DatabaseWorker *> AppDatabase::database()
{
    if (m_signedOut)
        throw StateError(QStringLiteral("لا توجد قاعدة بيانات لحساب مسجّل."));
    if (m_open)
        co_return m_worker.get();
    // Nothing is awaited between this test and the assignment, so callers that arrive together
    // find the same future instead of opening the file twice.
    if (!m_pendingOpen) {
        const QString filePath = path();
        // The job captures the path and not this object, because it runs on another thread. The
        // folder is made first, since SQLite creates a missing file but not its directory.
        m_pendingOpen = worker().post([filePath](SqliteConnection &db) {
            QDir().mkpath(QFileInfo(filePath).absolutePath());
            openDatabaseFile(db, filePath);
        });
        ++m_openGeneration;
    }
    // Copied before suspending: another waiter may reset m_pendingOpen, or start a new open,
    // before this one resumes.
    const quint64 generation = m_openGeneration;
    const QFuture<void> pending = *m_pendingOpen;
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    try {
        co_await pending;
    } catch (...) {
        // Only the open this caller waited for is forgotten. If two callers wait on open 1 and it
        // fails, the first may already have started open 2 when the second resumes; the second
        // still holds 1 and leaves the new one alone. The object's life is tested first because
        // the generation is one of its members.
        if (alive.alive() && generation == m_openGeneration)
            m_pendingOpen.reset();
        throw;
    }
    // The object was destroyed during the await, so none of its members may be read from here on.
    if (!alive.alive())
        throw DatabaseWorker::closedError();
    // When a deletion has advanced the generation meanwhile, m_open stays false and the next use
    // opens the file again.
    if (generation == m_openGeneration) {
        m_pendingOpen.reset();
        m_open = true;
    }
    co_return m_worker.get();
}

QCoro::Task<> AppDatabase::deleteLocalAccountData()
{
    if (m_signedOut)
        co_return;
    if (m_pendingOpen) {
        // An open under way is awaited first, through a copy of the future, because its other
        // waiters may reset the member.
        const QFuture<void> pending = *m_pendingOpen;
        const LifetimeGuard::Watch alive = m_lifetime.watch();
        try {
            co_await pending;
        } catch (...) {
            // A file that failed to open is deleted all the same.
        }
        if (!alive.alive())
            throw DatabaseWorker::closedError();
    }
    // All three change before the deletion is posted, with no await between. A use that arrives
    // during the deletion therefore starts a new open instead of taking the closed connection for
    // an open one, and waiters of the earlier open can no longer mark it open.
    m_open = false;
    m_pendingOpen.reset();
    ++m_openGeneration;
    const QString filePath = path();
    QFuture<void> removed = worker().post([filePath](SqliteConnection &db) {
        // Closed in the same job and before the removal, since Windows normally refuses to delete
        // a file that is still open.
        db.close();
        removeDatabaseFiles(filePath);
    });
    co_await removed;
}

// ---- The operations: each one job on the database thread, over the queries of ledger_queries.

QCoro::Task<QList<CustomerRecord>> AppDatabase::customers()
{
    // Like the operations below, this is no coroutine itself: it returns the task of run().
    // Parameters are captured by value, because the job may run after this function has returned.
    return run([](SqliteConnection &db) { return queries::customers(db); });
}

QCoro::Task<std::optional<CustomerRecord>> AppDatabase::customer(qint64 id)
{
    return run([id](SqliteConnection &db) { return queries::customer(db, id); });
}

QCoro::Task<qint64> AppDatabase::createCustomer(QString name, QString phone, QString notes)
{
    return run([=](SqliteConnection &db) { return queries::createCustomer(db, name, phone, notes); });
}

QCoro::Task<> AppDatabase::updateCustomer(qint64 id, QString name, QString phone, QString notes)
{
    // The lambda returns nothing, so run() takes its void branch and the task reports only
    // completion or failure.
    return run([=](SqliteConnection &db) { queries::updateCustomer(db, id, name, phone, notes); });
}

QCoro::Task<> AppDatabase::archiveCustomer(qint64 id)
{
    return run([id](SqliteConnection &db) { queries::archiveCustomer(db, id); });
}

QCoro::Task<QList<NotebookRecord>> AppDatabase::notebooks()
{
    return run([](SqliteConnection &db) { return queries::notebooks(db); });
}

QCoro::Task<std::optional<NotebookRecord>> AppDatabase::notebook(qint64 id)
{
    return run([id](SqliteConnection &db) { return queries::notebook(db, id); });
}

QCoro::Task<qint64> AppDatabase::createNotebook(QString title, QString phone, QString notes)
{
    return run([=](SqliteConnection &db) { return queries::createNotebook(db, title, phone, notes); });
}

QCoro::Task<> AppDatabase::updateNotebook(qint64 id, QString title, QString phone, QString notes)
{
    return run([=](SqliteConnection &db) { queries::updateNotebook(db, id, title, phone, notes); });
}

QCoro::Task<> AppDatabase::linkNotebookToCustomer(qint64 notebookId, qint64 customerId)
{
    return run([=](SqliteConnection &db) { queries::linkNotebookToCustomer(db, notebookId, customerId); });
}

QCoro::Task<> AppDatabase::archiveNotebook(qint64 id, bool deleteMovements)
{
    return run([=](SqliteConnection &db) { queries::archiveNotebook(db, id, deleteMovements); });
}

QCoro::Task<QList<int>> AppDatabase::pageNumbers(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::pageNumbers(db, notebookId); });
}

QCoro::Task<int> AppDatabase::addNotebookPage(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::addNotebookPage(db, notebookId); });
}

QCoro::Task<bool> AppDatabase::deleteNotebookPage(qint64 notebookId, int pageNumber, bool deleteMovements)
{
    return run(
        [=](SqliteConnection &db) { return queries::deleteNotebookPage(db, notebookId, pageNumber, deleteMovements); });
}

QCoro::Task<QList<LedgerEntry>> AppDatabase::entriesForPage(qint64 notebookId, int pageNumber)
{
    return run([=](SqliteConnection &db) { return queries::entriesForPage(db, notebookId, pageNumber); });
}

QCoro::Task<QList<LedgerEntry>> AppDatabase::allEntries(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::allEntries(db, notebookId); });
}

QCoro::Task<> AppDatabase::saveLedgerEntry(qint64 notebookId, int pageNumber, int rowIndex, QString itemName,
    double quantity, MinorUnits unitPriceMinor, QString notes, bool addMissingPages)
{
    return run([=](SqliteConnection &db) {
        // The inner lambda may capture by reference, as it is used only while the job, which owns
        // the copies, is running. A failure while saving the row also undoes the pages added
        // before it.
        db.transaction([&] {
            if (addMissingPages)
                queries::addPagesUpTo(db, notebookId, pageNumber);
            queries::saveLedgerEntry(db, notebookId, pageNumber, rowIndex, itemName, quantity, unitPriceMinor, notes);
        });
    });
}

QCoro::Task<QMap<int, MinorUnits>> AppDatabase::pageTotals(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::pageTotals(db, notebookId); });
}

QCoro::Task<MinorUnits> AppDatabase::notebookTotal(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::notebookTotal(db, notebookId); });
}

QCoro::Task<QList<FinancialMovement>> AppDatabase::transactionsForCustomer(qint64 customerId, QString query)
{
    return run([=](SqliteConnection &db) { return queries::transactionsForCustomer(db, customerId, query); });
}

QCoro::Task<qint64> AppDatabase::createTransaction(qint64 customerId, QDateTime date, QString description,
    MinorUnits amountMinor, QString currencyCode, int kind, QString notes)
{
    return run([=](SqliteConnection &db) {
        return queries::createTransaction(db, customerId, date, description, amountMinor, currencyCode, kind, notes);
    });
}

QCoro::Task<> AppDatabase::updateTransaction(qint64 id, QString dateText, QString description, MinorUnits amountMinor,
    QString currencyCode, int kind, QString notes)
{
    return run([=](SqliteConnection &db) {
        queries::updateTransaction(db, id, dateText, description, amountMinor, currencyCode, kind, notes);
    });
}

QCoro::Task<> AppDatabase::deleteTransaction(qint64 id)
{
    return run([=](SqliteConnection &db) { queries::deleteTransaction(db, id); });
}

QCoro::Task<QList<NotebookLink>> AppDatabase::notebookLinks(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::notebookLinks(db, notebookId); });
}

QCoro::Task<NotebookContents> AppDatabase::notebookContents(qint64 notebookId)
{
    return run([=](SqliteConnection &db) { return queries::notebookContents(db, notebookId); });
}

QCoro::Task<QHash<qint64, qint64>> AppDatabase::customerLinkSources(qint64 customerId)
{
    return run([=](SqliteConnection &db) { return queries::customerLinkSources(db, customerId); });
}

QCoro::Task<> AppDatabase::linkMovement(
    qint64 notebookId, qint64 customerId, QString currencyCode, QString description, int kind)
{
    return run([=](SqliteConnection &db) {
        queries::linkMovement(db, notebookId, customerId, currencyCode, description, kind);
    });
}

QCoro::Task<> AppDatabase::unlinkMovement(qint64 movementId, bool deleteMovement)
{
    return run([=](SqliteConnection &db) { queries::unlinkMovement(db, movementId, deleteMovement); });
}

QCoro::Task<QList<CustomerBalance>> AppDatabase::customerBalances(qint64 customerId)
{
    return run([=](SqliteConnection &db) { return queries::customerBalances(db, customerId); });
}

QCoro::Task<QList<CustomerBalance>> AppDatabase::allBalances()
{
    return run([](SqliteConnection &db) { return queries::allBalances(db); });
}

QCoro::Task<QList<CustomerCurrencyBalance>> AppDatabase::balancesByCustomer()
{
    return run([](SqliteConnection &db) { return queries::balancesByCustomer(db); });
}

QCoro::Task<QList<ReportMovement>> AppDatabase::reportMovements(std::optional<QString> from, std::optional<QString> to)
{
    return run([=](SqliteConnection &db) { return queries::reportMovements(db, from, to); });
}

QCoro::Task<ReportOverview> AppDatabase::reportOverview(
    std::optional<QString> from, std::optional<QString> to, int movementLimit, int balanceLimit)
{
    // The whole overview is built in one job, so no other job of this worker can change the data
    // between its parts.
    return run(
        [=](SqliteConnection &db) { return queries::reportOverview(db, from, to, movementLimit, balanceLimit); });
}

QCoro::Task<StoreSearchMatches> AppDatabase::searchMatches(QString foldedNeedle)
{
    return run([=](SqliteConnection &db) { return queries::searchMatches(db, foldedNeedle); });
}

QCoro::Task<QMap<QString, QString>> AppDatabase::settings()
{
    return run([](SqliteConnection &db) { return queries::settings(db); });
}

QCoro::Task<> AppDatabase::setSetting(QString key, QString value)
{
    return run([=](SqliteConnection &db) { queries::setSetting(db, key, value); });
}

QCoro::Task<> AppDatabase::setSettings(QList<std::pair<QString, QString>> values)
{
    return run([values = std::move(values)](SqliteConnection &db) {
        db.transaction([&] {
            // Pairs are written in list order, so for a key given twice the later value is written
            // last. An empty list writes nothing.
            for (const auto &[key, value] : values)
                queries::setSetting(db, key, value);
        });
    });
}

QCoro::Task<bool> AppDatabase::hasBusinessData()
{
    return run([](SqliteConnection &db) { return queries::hasBusinessData(db); });
}

QCoro::Task<BackupDocument> AppDatabase::exportBackup()
{
    return run([](SqliteConnection &db) { return readBackupDocument(db); });
}

QCoro::Task<> AppDatabase::restoreBackupBytes(QByteArray bytes)
{
    // No transaction is opened here, unlike in setSettings(); what a failed restore leaves behind
    // is decided by restoreBackup().
    return run([bytes = std::move(bytes)](SqliteConnection &db) { restoreBackup(db, bytes); });
}

} // namespace varnelo
