#pragma once

#include "models/app_error.h"
#include "platform/biometric_service.h"

#include <QStringList>

namespace varnelo::test {

// The identity prompt played by the test: `supported` answers the question, `answer` is the
// person's choice, `fail` makes the prompt itself fail. Remembers the reasons it was shown with.
struct FakeBiometricService final : BiometricService {
    bool supported = false;
    bool answer = true;
    bool fail = false;
    QStringList reasons;

    QCoro::Task<bool> isSupported() override
    {
        const bool result = supported;
        co_return result;
    }
    QCoro::Task<bool> authenticate(QString reason) override
    {
        reasons.append(reason);
        if (fail)
            throw StateError(QStringLiteral("تعذر فتح نافذة التحقق."));
        const bool result = answer;
        co_return result;
    }
};

} // namespace varnelo::test
