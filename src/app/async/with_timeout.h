#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <memory>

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

} // namespace varnelo
