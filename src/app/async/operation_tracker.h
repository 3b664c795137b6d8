#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>

namespace varnelo {

// Counts the operations of an object that are still running, so that its owner can wait for
// them to end before it destroys the object. Each operation holds a token for as long as it runs;
// tokens do not refer to the tracker, so one may outlive it.
class OperationTracker {
    struct Shared {
        int running = 0;
        std::shared_ptr<QPromise<void>> idle; // finished when `running` drops to zero
    };

public:
    class Token {
    public:
        Token(Token &&other) noexcept = default;
        Token &operator=(Token &&) = delete;
        Token(const Token &) = delete;
        ~Token()
        {
            if (!m_shared || --m_shared->running > 0 || !m_shared->idle)
                return;
            m_shared->idle->finish();
            m_shared->idle.reset();
        }

    private:
        friend class OperationTracker;
        explicit Token(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) { ++m_shared->running; }
        std::shared_ptr<Shared> m_shared;
    };

    Token begin() { return Token(m_shared); }
    int running() const { return m_shared->running; }

    // Finishes once no operation is running (at once when none is).
    QFuture<void> idle()
    {
        if (m_shared->running == 0) {
            QPromise<void> done;
            done.start();
            done.finish();
            return done.future();
        }
        if (!m_shared->idle) {
            m_shared->idle = std::make_shared<QPromise<void>>();
            m_shared->idle->start();
        }
        return m_shared->idle->future();
    }

private:
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace varnelo
