#pragma once

#include "models/app_error.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPromise>

#include <chrono>
#include <functional>
#include <memory>

namespace varnelo {

// A start-up task failed: its own title and message, and what made it fail.
class AppStartupFailure : public AppError {
public:
    AppStartupFailure(QString title, QString message, QString causeType, QString causeText);
    const QString &title() const { return m_title; }
    const QString &causeType() const { return m_causeType; }
    const QString &causeText() const { return m_causeText; }

private:
    QString m_title, m_causeType, m_causeText;
};

// The named start-up tasks. A task that succeeded is never run again; one still running is joined
// rather than started twice; one that failed is run afresh by the next pass. Waiting is bounded by
// the task's time-out, but a task that timed out keeps running and keeps its entry.
class AppStartupTasks {
public:
    using Work = std::function<QCoro::Task<>()>;

    QCoro::Task<> run(QString key, Work work, QString title, QString message, std::chrono::milliseconds timeout);
    bool has(const QString &key) const { return m_entries.contains(key); }

private:
    struct Entry {
        QFuture<void> result;
        quint64 id = 0;
    };
    Entry start(const QString &key, const Work &work);
    QCoro::Task<> runInto(
        Work work, std::shared_ptr<QPromise<void>> promise, QString key, quint64 id, std::shared_ptr<bool> alive);

    QHash<QString, Entry> m_entries;
    quint64 m_nextId = 0;
    // Tasks outlive a runner that is gone (tests): they look here before touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~AppStartupTasks() { *m_alive = false; }
};

// A short name of an error's type for reports ("DatabaseError", "StateError", …).
QString errorTypeName(const std::exception &error);

} // namespace varnelo
