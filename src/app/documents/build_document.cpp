#include "documents/build_document.h"

#include <QCoroFuture>
#include <QException>
#include <QtConcurrent/QtConcurrentRun>

namespace varnelo {

QCoro::Task<QByteArray> buildDocument(std::function<QByteArray()> build)
{
    QFuture<QByteArray> building = QtConcurrent::run(std::move(build));
    try {
        co_return co_await building;
    } catch (const QUnhandledException &wrapped) {
        // The worker's own exception (a StatementError…) rather than Qt's wrapper.
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace varnelo
