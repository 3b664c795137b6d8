#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace varnelo {

// The system's prompt that asks the person at the computer to prove who they are (Windows Hello
// on Windows). Failures of the prompt itself are AppErrors; a refusal is `false`.
class BiometricService {
public:
    virtual ~BiometricService() = default;
    // Whether this computer offers the prompt; false when the question itself fails.
    virtual QCoro::Task<bool> isSupported() = 0;
    // Shows the prompt with `reason`; true when confirmed. The prompt stays open while the
    // program's window is in the background.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;

    // Whether a prompt that some part of the program holds open (PromptOpen) is showing: it takes
    // the window's focus, and the lock must not take that for the person leaving.
    bool promptOpen() const { return m_openPrompts > 0; }
    // Held by whoever shows the prompt outside the lock, for as long as it is open.
    class PromptOpen {
    public:
        explicit PromptOpen(BiometricService &service) : m_service(service) { ++m_service.m_openPrompts; }
        ~PromptOpen() { --m_service.m_openPrompts; }
        PromptOpen(const PromptOpen &) = delete;
        PromptOpen &operator=(const PromptOpen &) = delete;

    private:
        BiometricService &m_service;
    };

private:
    int m_openPrompts = 0;
};

// A computer without such a prompt: the lock uses the PIN.
class UnsupportedBiometricService final : public BiometricService {
public:
    QCoro::Task<bool> isSupported() override { co_return false; }
    QCoro::Task<bool> authenticate(QString reason) override;
};

} // namespace varnelo
