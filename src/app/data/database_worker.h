#pragma once

#include "data/sqlite_connection.h"
#include "models/app_error.h"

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
// coroutine through the future; so does the failure of a job that never ran because the worker
// stopped.
class DatabaseWorker {
public:
    explicit DatabaseWorker(const QString &threadName);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    template <typename Job> auto post(Job job) -> QFuture<std::invoke_result_t<Job &, SqliteConnection &>>
    {
        using Result = std::invoke_result_t<Job &, SqliteConnection &>;
        auto settled = std::make_shared<SettledPromise<Result>>();
        QFuture<Result> future = settled->promise.future();
        if (!m_context) {
            settled.reset(); // fails the future: the worker has stopped
            return future;
        }
        QMetaObject::invokeMethod(m_context, [this, settled, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job(m_connection);
                else
                    settled->promise.addResult(job(m_connection));
            } catch (...) {
                settled->promise.setException(std::current_exception());
            }
            settled->promise.finish();
        });
        return future;
    }

    // The failure of a job that was dropped because its worker or database went away first.
    static DatabaseError closedError();

    // Stops the thread after the jobs already posted; the connection is closed.
    void shutdown();

private:
    // A job's promise. When the job is dropped without running (the worker stopped first), the
    // promise fails with an error instead of ending cancelled and empty, so an awaiting coroutine
    // gets an exception rather than reading a result that does not exist.
    template <typename Result> struct SettledPromise {
        QPromise<Result> promise;
        SettledPromise() { promise.start(); }
        ~SettledPromise()
        {
            if (promise.future().isFinished())
                return;
            promise.setException(std::make_exception_ptr(closedError()));
            promise.finish();
        }
    };

    QThread m_thread;
    QObject *m_context;
    SqliteConnection m_connection;
};

} // namespace varnelo
