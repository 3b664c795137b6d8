#pragma once

#include <QByteArrayView>
#include <QCoroTask>
#include <QLatin1String>
#include <QString>

namespace varnelo {

class SecureStore;

// The app lock's PIN on this computer: never the PIN itself, only a random salt and the digest of
// salt + ":" + PIN, under two machine-wide keys of the secure store. Other installs on the same
// computer read these entries, so their names and format never change.
namespace pin_lock {

inline constexpr QLatin1String kSaltKey{"varnelo_desktop_pin_salt_v1"};
inline constexpr QLatin1String kHashKey{"varnelo_desktop_pin_hash_v1"};

// 24 bytes of the system's secure random source as 48 lowercase hexadecimal digits.
QString newSalt();
// Lowercase hexadecimal SHA-256 of the UTF-8 bytes of salt + ":" + pin (64 digits).
QString digest(const QString &salt, const QString &pin);
// Compares two digests in a time that does not depend on where they first differ.
bool sameDigest(QByteArrayView first, QByteArrayView second);

// Writes a new salt and the PIN's digest (both entries). Failures of the store propagate.
QCoro::Task<> save(SecureStore &store, QString pin);
// Removes both entries.
QCoro::Task<> clear(SecureStore &store);
// Whether a PIN is saved that can be checked: a salt of 48 and a digest of 64 lowercase
// hexadecimal digits. Anything else (missing, cut, edited) is no PIN: a lock on it could never open.
// Failures of the store propagate.
QCoro::Task<bool> isSet(SecureStore &store);
// Whether `pin` is the saved PIN; a missing salt or digest counts as a wrong PIN. Failures of the
// store propagate.
QCoro::Task<bool> check(SecureStore &store, QString pin);

} // namespace pin_lock

} // namespace varnelo
