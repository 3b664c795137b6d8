#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace varnelo {

// Runs asynchronous work one piece after another: each starts when the previous one ended,
// whether it succeeded or failed. Its own failure reaches only its own caller.
class SerialQueue {
public:
    template <typename Work> auto enqueue(Work work) -> decltype(work())
    {
        QFuture<void> previous = m_tail;
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        m_tail = done->future();
        return runAfter(std::move(previous), std::move(done), std::move(work));
    }

    // Waits until everything queued so far has ended.
    QCoro::Task<> drain()
    {
        QFuture<void> tail = m_tail;
        if (tail.isValid() && !tail.isFinished())
            co_await tail;
    }

private:
    struct Finisher {
        std::shared_ptr<QPromise<void>> promise;
        ~Finisher() { promise->finish(); }
    };

    template <typename Work>
    static auto runAfter(QFuture<void> previous, std::shared_ptr<QPromise<void>> done, Work work) -> decltype(work())
    {
        Finisher finisher{std::move(done)};
        if (previous.isValid() && !previous.isFinished())
            co_await previous;
        auto task = work();
        co_return co_await std::move(task);
    }

    QFuture<void> m_tail;
};

} // namespace varnelo
