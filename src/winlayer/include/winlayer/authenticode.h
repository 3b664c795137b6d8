#pragma once

namespace winlayer {

enum class TrustVerdict { Trusted, NotTrusted, CheckFailed };

// Whether the file at `path` carries an Authenticode signature that Windows trusts for this
// user: a signature whose chain ends in a trusted root, checked for revocation on every
// certificate but the root. NotTrusted for a file without a signature, with a signature that
// does not match its content, or one Windows does not trust (unknown root, expired, revoked,
// distrusted); CheckFailed when no verdict could be reached (no path, a file that cannot be read,
// revocation servers out of reach).
TrustVerdict verifyAuthenticode(const wchar_t *path) noexcept;

// The verdict for what WinVerifyTrust returned and the thread's last error right after it
// (exposed for tests). "No signature" is believed only when the last error says why: none found,
// a file of a form that cannot carry one, or no provider for its form; otherwise the file could
// not be checked.
TrustVerdict trustVerdictOf(long status, unsigned long lastError) noexcept;

} // namespace winlayer
