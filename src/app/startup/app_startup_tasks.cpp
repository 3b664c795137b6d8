/*
 * Runs start-up work under a key and turns its outcome into a future that several callers can wait
 * on. run() looks up or creates the entry, start() stores it and launches the work, and runInto()
 * settles the promise behind it. run() then waits for that future up to the time-out and reports a
 * late or failed task as an AppStartupFailure carrying the caller's title and message.
 */
#include "startup/app_startup_tasks.h"

#include "async/with_timeout.h"

namespace varnelo {

AppStartupFailure::AppStartupFailure(QString title, QString message, QString causeType, QString causeText)
    : AppError(std::move(message)), m_title(std::move(title)), m_causeType(std::move(causeType)),
      m_causeText(std::move(causeText))
{
}

QString errorTypeName(const std::exception &error)
{
    // AppStartupFailure derives from AppError, so it is tested first; after the AppError test it
    // would be reported as plain "AppError".
    if (dynamic_cast<const AppStartupFailure *>(&error))
        return QStringLiteral("AppStartupFailure");
    if (dynamic_cast<const DatabaseError *>(&error))
        return QStringLiteral("DatabaseError");
    if (dynamic_cast<const FormatError *>(&error))
        return QStringLiteral("FormatError");
    if (dynamic_cast<const StateError *>(&error))
        return QStringLiteral("StateError");
    if (dynamic_cast<const AppError *>(&error))
        return QStringLiteral("AppError");
    return QStringLiteral("Exception");
}

QCoro::Task<> AppStartupTasks::runInto(
    Work work, std::shared_ptr<QPromise<void>> promise, QString key, quint64 id, std::shared_ptr<bool> alive)
{
    try {
        auto task = work();
        co_await std::move(task);
    } catch (...) {
        // A failed task is forgotten (unless a newer run replaced it) so the next pass runs it afresh.
        const auto current = *alive ? m_entries.constFind(key) : m_entries.cend();
        if (*alive && current != m_entries.cend() && current->id == id)
            m_entries.remove(key);
        promise->setException(std::current_exception());
    }
    promise->finish();
}

AppStartupTasks::Entry AppStartupTasks::start(const QString &key, const Work &work)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const Entry entry{promise->future(), ++m_nextId};
    // Stored before the work begins: a QCoro task runs at once up to its first suspension, so work
    // that throws straight away removes its entry inside runInto(), and a later insert would keep
    // that failure.
    m_entries.insert(key, entry);
    // An error thrown while starting counts as a failed result, like one thrown later.
    runInto(work, promise, key, entry.id, m_alive);
    return entry;
}

QCoro::Task<> AppStartupTasks::run(
    QString key, Work work, QString title, QString message, std::chrono::milliseconds timeout)
{
    // A copy, because a failing task removes its entry from the table while this waits.
    Entry entry = m_entries.contains(key) ? m_entries.value(key) : start(key, work);

    const bool inTime = co_await finishedWithin(entry.result, timeout);
    if (!inTime)
        throw AppStartupFailure(title, message, QStringLiteral("TimeoutException"),
            QStringLiteral("%1 did not finish within %2 ms").arg(key).arg(timeout.count()));
    try {
        entry.result.waitForFinished(); // finished already; rethrows the task's error
    } catch (const std::exception &error) {
        const auto *appError = dynamic_cast<const AppError *>(&error);
        throw AppStartupFailure(
            title, message, errorTypeName(error), appError ? appError->message() : QString::fromUtf8(error.what()));
    }
}

} // namespace varnelo
