#pragma once

#include "data/sqlite_connection.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <type_traits>

namespace varnelo {

// Owns one SQLite connection and the thread it is confined to. Jobs are functions of the
// connection; they run one after another in the order they were posted, and each gives a future
// that a coroutine on the UI thread awaits. An exception thrown by a job reaches the awaiting
// coroutine through the future.
class DatabaseWorker {
public:
    explicit DatabaseWorker(const QString &threadName);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    template <typename Job> auto post(Job job) -> QFuture<std::invoke_result_t<Job &, SqliteConnection &>>
    {
        using Result = std::invoke_result_t<Job &, SqliteConnection &>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(m_context, [this, promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job(m_connection);
                else
                    promise->addResult(job(m_connection));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Stops the thread after the jobs already posted; the connection is closed.
    void shutdown();

private:
    QThread m_thread;
    QObject *m_context;
    SqliteConnection m_connection;
};

} // namespace varnelo
