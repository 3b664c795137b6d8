#include "winlayer/authenticode.h"

#include "win32.h"

#include <softpub.h>
#include <wintrust.h>

namespace winlayer {

TrustVerdict trustVerdictOf(long status, unsigned long lastError) noexcept
{
    switch (static_cast<HRESULT>(status)) {
    case ERROR_SUCCESS: return TrustVerdict::Trusted;
    case TRUST_E_NOSIGNATURE:
        // Reported too when the file could not be read at all; only these reasons mean the
        // file has no signature.
        switch (static_cast<HRESULT>(lastError)) {
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN: return TrustVerdict::NotTrusted;
        default: return TrustVerdict::CheckFailed;
        }
    // No verdict on the signature itself: the system could not run the check, or could not learn
    // whether a certificate was revoked.
    case TRUST_E_PROVIDER_UNKNOWN:
    case TRUST_E_ACTION_UNKNOWN:
    case CERT_E_REVOCATION_FAILURE:
    case CRYPT_E_REVOCATION_OFFLINE:
    case CRYPT_E_NO_REVOCATION_CHECK: return TrustVerdict::CheckFailed;
    default: break;
    }
    // A system error (the file missing, unreadable, locked, out of memory), as a plain code or
    // as an HRESULT of the Win32 facility, says nothing about the file's signature.
    if (status > 0 || HRESULT_FACILITY(status) == FACILITY_WIN32)
        return TrustVerdict::CheckFailed;
    return TrustVerdict::NotTrusted;
}

TrustVerdict verifyAuthenticode(const wchar_t *path) noexcept
{
    if (!path || !*path)
        return TrustVerdict::CheckFailed;
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    // Revocation of every certificate of the chain but the root, whose trust is its place in the
    // store: a revoked signing certificate must not pass.
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    const DWORD lastError = GetLastError();
    // The state the check kept is released whatever its verdict.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return trustVerdictOf(status, lastError);
}

} // namespace winlayer
