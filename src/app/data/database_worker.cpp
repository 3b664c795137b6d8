#include "data/database_worker.h"

namespace varnelo {

DatabaseWorker::DatabaseWorker(const QString &threadName) : m_context(new QObject)
{
    m_thread.setObjectName(threadName);
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

DatabaseWorker::~DatabaseWorker()
{
    shutdown();
}

DatabaseError DatabaseWorker::closedError()
{
    return DatabaseError(QStringLiteral("أُغلقت قاعدة البيانات قبل تنفيذ العملية."));
}

void DatabaseWorker::shutdown()
{
    if (!m_context)
        return;
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(m_context, [this] { m_connection.close(); });
        m_thread.quit();
        m_thread.wait();
    }
    // Jobs still queued are dropped with the context; their promises fail (SettledPromise).
    delete m_context;
    m_context = nullptr;
    // The thread is gone, so the connection is this thread's now; closed here when the loop
    // ended before it reached the close.
    m_connection.close();
}

} // namespace varnelo
