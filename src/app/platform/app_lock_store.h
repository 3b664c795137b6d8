#pragma once

#include <QCoroTask>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace varnelo {

class SecureStore;

// Which lock guards the program on this computer. The lock belongs to the computer, like the PIN
// it checks: one lock for every account whose books are kept here, so that no account's settings
// can switch on a lock whose PIN is missing or replace another account's PIN.
enum class AppLockKind { Off, Pin, Biometric };

namespace app_lock {

// "off", "pin" or "biometric"; written whenever the lock is switched, so that an absent entry
// means the lock was never chosen on this computer.
inline constexpr QLatin1String kKindKey{"varnelo_desktop_app_lock_v1"};

QString kindText(AppLockKind kind);
// Unknown texts count as no lock: a lock nobody can name cannot be opened either.
AppLockKind kindFromText(const QString &text);

// The computer's lock, or none when it was never chosen here. Failures of the store propagate.
QCoro::Task<std::optional<AppLockKind>> readKind(SecureStore &store);
QCoro::Task<> writeKind(SecureStore &store, AppLockKind kind);

} // namespace app_lock

} // namespace varnelo
