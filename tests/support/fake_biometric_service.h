#pragma once

#include "models/app_error.h"
#include "platform/biometric_service.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <memory>

namespace varnelo::test {

// The identity prompt played by the test: `supported` answers the question, `answer` is the
// person's choice, `fail` makes the prompt itself fail; with `hold` the prompt stays open until
// release() (as the system's prompt does while the person looks at it). Remembers the reasons it
// was shown with.
struct FakeBiometricService final : BiometricService {
    bool supported = false;
    bool answer = true;
    bool fail = false;
    bool hold = false;
    QStringList reasons;

    bool open() const { return m_open != nullptr; }
    // Ends the held prompt with the current `answer` or `fail`.
    void release()
    {
        if (auto prompt = std::move(m_open))
            prompt->finish();
    }

    QCoro::Task<bool> isSupported() override
    {
        const bool result = supported;
        co_return result;
    }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        reasons.append(reason);
        if (hold) {
            m_open = std::make_shared<QPromise<void>>();
            m_open->start();
            QFuture<void> closed = m_open->future();
            co_await closed;
        }
        if (fail)
            throw StateError(QStringLiteral("تعذر فتح نافذة التحقق."));
        const bool result = answer;
        co_return result;
    }

private:
    std::shared_ptr<QPromise<void>> m_open;
};

} // namespace varnelo::test
