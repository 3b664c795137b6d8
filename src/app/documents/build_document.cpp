/*
 * Moves the builder into a worker task, then awaits and returns its bytes.
 */
#include "documents/build_document.h"

#include "async/on_worker_thread.h"

namespace varnelo {

QCoro::Task<QByteArray> buildDocument(std::function<QByteArray()> build)
{
    auto building = onWorkerThread(std::move(build));
    co_return co_await std::move(building);
}

} // namespace varnelo
