#pragma once

#include "async/lifetime_guard.h"
#include "data/backup_document.h"
#include "data/database_worker.h"
#include "data/ledger_queries.h"
#include "data/report_overview.h"
#include "data/search_queries.h"

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>

namespace varnelo {

// One database file. Objects live for the whole process: the default file, one per account and
// the signed-out stand-in whose every use fails. The file is opened on first use, on its own
// worker thread; every operation is a coroutine that awaits its job there.
class AppDatabase {
public:
    static constexpr const char *kDefaultFileName = "tobrek_accounts.db";

    static AppDatabase &instance();
    static AppDatabase &forAccount(const QString &accountId);
    static AppDatabase &signedOut();
    // The file name of an account: every character outside a–z, A–Z, 0–9, _ and - becomes _.
    static QString accountFileName(const QString &accountId);
    // Closes every connection; called once when the program ends.
    static void shutdownAll();

    // A database at a path of its own (tools, tests, benchmarks); a bare file name lies in the
    // databases folder.
    explicit AppDatabase(QString fileName);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    const QString &fileName() const { return m_fileName; }
    QString path() const;
    bool isSignedOut() const { return m_signedOut; }

    // The open connection's worker, opening the file first when needed. Concurrent first uses share
    // one open; a failed open is forgotten so the next use tries again.
    QCoro::Task<DatabaseWorker *> database();
    // Closes and deletes this object's file; nothing for the signed-out stand-in.
    QCoro::Task<> deleteLocalAccountData();

    // Runs a function of the connection on the database thread.
    template <typename Job> auto run(Job job) -> QCoro::Task<std::invoke_result_t<Job &, SqliteConnection &>>;

    // Customers
    QCoro::Task<QList<CustomerRecord>> customers();
    QCoro::Task<std::optional<CustomerRecord>> customer(qint64 id);
    QCoro::Task<qint64> createCustomer(QString name, QString phone, QString notes);
    QCoro::Task<> updateCustomer(qint64 id, QString name, QString phone, QString notes);
    QCoro::Task<> archiveCustomer(qint64 id);

    // Notebooks and pages
    QCoro::Task<QList<NotebookRecord>> notebooks();
    QCoro::Task<std::optional<NotebookRecord>> notebook(qint64 id);
    QCoro::Task<qint64> createNotebook(QString title, QString phone, QString notes);
    QCoro::Task<> updateNotebook(qint64 id, QString title, QString phone, QString notes);
    QCoro::Task<> linkNotebookToCustomer(qint64 notebookId, qint64 customerId);
    QCoro::Task<> archiveNotebook(qint64 id, bool deleteMovements);
    QCoro::Task<QList<int>> pageNumbers(qint64 notebookId);
    QCoro::Task<int> addNotebookPage(qint64 notebookId);
    QCoro::Task<bool> deleteNotebookPage(qint64 notebookId, int pageNumber, bool deleteMovements);

    // Notebook rows
    QCoro::Task<QList<LedgerEntry>> entriesForPage(qint64 notebookId, int pageNumber);
    QCoro::Task<QList<LedgerEntry>> allEntries(qint64 notebookId);
    // With `addMissingPages`, the pages up to the row's own are added first, in the same transaction.
    QCoro::Task<> saveLedgerEntry(qint64 notebookId, int pageNumber, int rowIndex, QString itemName, double quantity,
        MinorUnits unitPriceMinor, QString notes, bool addMissingPages = false);
    QCoro::Task<QMap<int, MinorUnits>> pageTotals(qint64 notebookId);
    QCoro::Task<MinorUnits> notebookTotal(qint64 notebookId);

    // Movements
    QCoro::Task<QList<FinancialMovement>> transactionsForCustomer(qint64 customerId, QString query = {});
    QCoro::Task<qint64> createTransaction(qint64 customerId, QDateTime date, QString description,
        MinorUnits amountMinor, QString currencyCode, int kind, QString notes = {});
    QCoro::Task<> updateTransaction(qint64 id, QString dateText, QString description, MinorUnits amountMinor,
        QString currencyCode, int kind, QString notes = {});
    QCoro::Task<> deleteTransaction(qint64 id);

    // Links
    QCoro::Task<QList<NotebookLink>> notebookLinks(qint64 notebookId);
    QCoro::Task<NotebookContents> notebookContents(qint64 notebookId);
    QCoro::Task<QHash<qint64, qint64>> customerLinkSources(qint64 customerId);
    QCoro::Task<> linkMovement(
        qint64 notebookId, qint64 customerId, QString currencyCode, QString description, int kind);
    QCoro::Task<> unlinkMovement(qint64 movementId, bool deleteMovement = false);

    // Balances and reports
    QCoro::Task<QList<CustomerBalance>> customerBalances(qint64 customerId);
    QCoro::Task<QList<CustomerBalance>> allBalances();
    QCoro::Task<QList<CustomerCurrencyBalance>> balancesByCustomer();
    QCoro::Task<QList<ReportMovement>> reportMovements(std::optional<QString> from, std::optional<QString> to);
    QCoro::Task<ReportOverview> reportOverview(
        std::optional<QString> from, std::optional<QString> to, int movementLimit, int balanceLimit);

    // Search inside movements and notebook rows (the needle folded by foldedForSearch)
    QCoro::Task<StoreSearchMatches> searchMatches(QString foldedNeedle);

    // Settings and the rest
    QCoro::Task<QMap<QString, QString>> settings();
    QCoro::Task<> setSetting(QString key, QString value);
    // Several settings in one transaction: all are stored or none.
    QCoro::Task<> setSettings(QList<std::pair<QString, QString>> values);
    QCoro::Task<bool> hasBusinessData();

    // Backups
    QCoro::Task<BackupDocument> exportBackup();
    QCoro::Task<> restoreBackupBytes(QByteArray bytes);

private:
    struct SignedOutTag { };
    explicit AppDatabase(SignedOutTag);
    DatabaseWorker &worker();

    QString m_fileName;
    bool m_signedOut = false;
    bool m_open = false;
    std::optional<QFuture<void>> m_pendingOpen;
    quint64 m_openGeneration = 0;
    std::unique_ptr<DatabaseWorker> m_worker;
    LifetimeGuard m_lifetime; // coroutines check it after each awaited step
};

template <typename Job> auto AppDatabase::run(Job job) -> QCoro::Task<std::invoke_result_t<Job &, SqliteConnection &>>
{
    using Result = std::invoke_result_t<Job &, SqliteConnection &>;
    // Futures are named before they are awaited: g++ 12 destroys temporaries of a co_await
    // expression twice.
    DatabaseWorker *worker = co_await database();
    if constexpr (std::is_void_v<Result>) {
        QFuture<void> done = worker->post(std::move(job));
        co_await done;
    } else {
        // Results travel in a shared pointer so that large ones (a backup) are never copied.
        QFuture<std::shared_ptr<Result>> done = worker->post(
            [job = std::move(job)](SqliteConnection &db) mutable { return std::make_shared<Result>(job(db)); });
        std::shared_ptr<Result> shared = co_await done;
        co_return std::move(*shared);
    }
}

} // namespace varnelo
