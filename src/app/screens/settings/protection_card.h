#pragma once

#include "screens/settings/settings_card.h"

#include <QCoroTask>

class QLabel;

namespace varnelo {

class ToggleSwitch;

// "الحماية والخصوصية": the app lock's switch. Its subtitle and icon say whether this computer offers
// Windows Hello (asked once, when the card is built) or the lock takes a PIN of 4 digits.
class ProtectionCard final : public SettingsCard {
public:
    ProtectionCard(const ScreenContext &context, QWidget *page);
    bool windowsHelloSupported() const { return m_windowsHello; }

protected:
    void refresh() override;
    void applyTheme(const Theme &theme) override;

private:
    QCoro::Task<> readWindowsHelloSupport();
    QCoro::Task<> switchLock(bool on);

    bool m_windowsHello = false;
    ToggleSwitch *m_lock;
    QLabel *m_lockSubtitle = nullptr;
    QLabel *m_lockIcon = nullptr;
};

// The settings switch "قفل التطبيق بالبصمة أو رمز PIN". On: with Windows Hello the person confirms
// with the system prompt and the biometric lock replaces any PIN; without it (or when the prompt
// fails) a new PIN is set up and stored as a salted digest. Off: both locks end and the PIN's
// entries are removed. The outcome is told in the message bar; a failure of the secure store or
// the state stops the flow where it failed and is reported there too. Stops when `parent` closes.
QCoro::Task<> setAppLock(const ScreenContext &context, QWidget *parent, bool on, bool windowsHelloSupported);

} // namespace varnelo
