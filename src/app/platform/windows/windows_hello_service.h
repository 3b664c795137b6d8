#pragma once

#include "platform/biometric_service.h"

namespace varnelo {

// Windows Hello through the system's user consent verifier (C++/WinRT). Each question runs on a
// worker thread of its own apartment, so the window keeps drawing while the prompt is open.
// Confirmed is true; cancelled or too many tries is false; a prompt that cannot run (no device,
// not set up, disabled by policy, busy) or any system error is an AppError.
class WindowsHelloService final : public BiometricService {
public:
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};

} // namespace varnelo
