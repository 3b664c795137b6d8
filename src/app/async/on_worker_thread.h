#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QException>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace varnelo {

// Runs `work` on Qt's thread pool and resumes here with its result. The work's own exception
// reaches the caller, not the QUnhandledException Qt wraps it in.
template <typename Work> auto onWorkerThread(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    auto future = QtConcurrent::run(std::move(work));
    try {
        co_return co_await future;
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace varnelo
