#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace varnelo {

// Waits for the future at most `timeout`; true when it finished in time. The future itself is
// neither cancelled nor consumed: its result or error stays for whoever reads it.
template <typename T> QCoro::Task<bool> finishedWithin(QFuture<T> future, std::chrono::milliseconds timeout)
{
    if (future.isFinished())
        co_return true;
    auto outcome = std::make_shared<QPromise<bool>>();
    outcome->start();
    auto settle = [outcome](bool inTime) {
        if (!outcome->future().isFinished()) {
            outcome->addResult(inTime);
            outcome->finish();
        }
    };
    QFutureWatcher<T> watcher;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [settle] { settle(true); });
    QObject::connect(&timer, &QTimer::timeout, [settle] { settle(false); });
    watcher.setFuture(future);
    timer.start(timeout);
    QFuture<bool> result = outcome->future();
    co_return co_await result;
}

namespace detail {

template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<> runInto(
    QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome, std::shared_ptr<QPromise<void>> done)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    done->finish();
}

} // namespace detail

// The task's result, or none when it did not end within `timeout`; its error is thrown. The task is
// not cancelled: it runs on and its late result is dropped.
template <typename T> QCoro::Task<std::optional<T>> resultWithin(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    detail::runInto(std::move(task), outcome, done);
    QCoro::Task<bool> waiting = finishedWithin(done->future(), timeout);
    const bool inTime = co_await std::move(waiting);
    if (!inTime)
        co_return std::nullopt;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(outcome->value);
}

} // namespace varnelo
