#pragma once

#include <QCoroTask>

class QWidget;

namespace varnelo {

struct ScreenContext;

// The settings switch "قفل التطبيق بالبصمة أو رمز PIN". On: with Windows Hello the person confirms
// with the system prompt and the biometric lock replaces any PIN; without it (or when the prompt
// fails) a new PIN is set up and stored as a salted digest. Off: both locks end and the PIN's
// entries are removed. The outcome is told in the message bar; a failure of the secure store or
// the state stops the flow where it failed and is reported there too. Stops when `parent` closes.
QCoro::Task<> setAppLock(const ScreenContext &context, QWidget *parent, bool on, bool windowsHelloSupported);

} // namespace varnelo
