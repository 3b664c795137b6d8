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

void DatabaseWorker::shutdown()
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(m_context, [this] { m_connection.close(); });
    m_thread.quit();
    m_thread.wait();
    delete m_context;
    m_context = nullptr;
}

} // namespace varnelo
