/*
 * Checks how the state of a file's signature becomes Trusted, NotTrusted or CheckFailed. The first
 * test hands status codes and last errors straight to trustVerdictOf, so it needs neither files
 * nor certificates. The other two give real paths to verifyAuthenticode: an unsigned copy of this
 * program, a text page, missing paths and a program changed after signing. NotTrusted is expected
 * where the answer is known and negative, CheckFailed where the check itself could not be
 * completed.
 */
#include "check.h"
#include "registry_fixture.h"
#include "winlayer/authenticode.h"

#include <softpub.h>
#include <wintrust.h>

using winlayer::TrustVerdict;

namespace {

const char *named(TrustVerdict verdict)
{
    switch (verdict) {
    case TrustVerdict::Trusted: return "Trusted";
    case TrustVerdict::NotTrusted: return "NotTrusted";
    case TrustVerdict::CheckFailed: return "CheckFailed";
    }
    // Reached only by a value outside the three named ones; the switch has no default.
    return "?";
}

} // namespace

namespace winlayer {
// Shown by name in a failure.
std::ostream &operator<<(std::ostream &out, TrustVerdict verdict)
{
    // The operator stands in the enum's own namespace so that argument-dependent lookup finds it
    // from code in other namespaces.
    return out << named(verdict);
}
} // namespace winlayer

TEST(authenticode_verdicts_of_the_trust_provider)
{
    struct Row {
        const char *name;
        long status;
        TrustVerdict verdict;
        unsigned long lastError = 0; // the thread's last error after the check
    };
    // TRUST_E_NOSIGNATURE does not settle the verdict alone, so its rows vary the last error: with
    // TRUST_E_SUBJECT_FORM_UNKNOWN the file is known to carry no signature and NotTrusted is due,
    // with ERROR_SHARING_VIOLATION it was never read and CheckFailed is due. Rows that leave
    // lastError out pass 0.
    const Row rows[] = {
        {"signed and trusted", ERROR_SUCCESS, TrustVerdict::Trusted},
        {"no signature", long(TRUST_E_NOSIGNATURE), TrustVerdict::NotTrusted, (unsigned long)TRUST_E_NOSIGNATURE},
        {"no signature: a form that carries none", long(TRUST_E_NOSIGNATURE), TrustVerdict::NotTrusted,
            (unsigned long)TRUST_E_SUBJECT_FORM_UNKNOWN},
        {"no signature: no provider for the form", long(TRUST_E_NOSIGNATURE), TrustVerdict::NotTrusted,
            (unsigned long)TRUST_E_PROVIDER_UNKNOWN},
        {"no signature: the file could not be read", long(TRUST_E_NOSIGNATURE), TrustVerdict::CheckFailed,
            ERROR_SHARING_VIOLATION},
        {"no signature: access denied", long(TRUST_E_NOSIGNATURE), TrustVerdict::CheckFailed,
            (unsigned long)HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"no signature, no reason given", long(TRUST_E_NOSIGNATURE), TrustVerdict::CheckFailed, ERROR_SUCCESS},
        {"not a program file", long(TRUST_E_SUBJECT_FORM_UNKNOWN), TrustVerdict::NotTrusted},
        {"content changed after signing", long(TRUST_E_BAD_DIGEST), TrustVerdict::NotTrusted},
        {"untrusted root", long(CERT_E_UNTRUSTEDROOT), TrustVerdict::NotTrusted},
        {"certificate expired", long(CERT_E_EXPIRED), TrustVerdict::NotTrusted},
        {"certificate revoked", long(CERT_E_REVOKED), TrustVerdict::NotTrusted},
        {"distrusted by the user", long(TRUST_E_EXPLICIT_DISTRUST), TrustVerdict::NotTrusted},
        {"signature not trusted", long(TRUST_E_SUBJECT_NOT_TRUSTED), TrustVerdict::NotTrusted},
        {"revocation servers out of reach", long(CRYPT_E_REVOCATION_OFFLINE), TrustVerdict::CheckFailed},
        {"revocation not learnt", long(CERT_E_REVOCATION_FAILURE), TrustVerdict::CheckFailed},
        {"no trust provider", long(TRUST_E_PROVIDER_UNKNOWN), TrustVerdict::CheckFailed},
        {"file missing, as a plain code", long(ERROR_FILE_NOT_FOUND), TrustVerdict::CheckFailed},
        {"file locked, as an HRESULT", long(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)), TrustVerdict::CheckFailed},
    };
    for (const Row &row : rows) {
        // Set before the check, so that a failure is printed with the name of its row; main clears
        // it after the case.
        check::setRow(row.name);
        CHECK_EQUAL(winlayer::trustVerdictOf(row.status, row.lastError), row.verdict);
    }
}

TEST(authenticode_of_files_through_the_system)
{
    const std::wstring folder = fixture::temporaryFolder();
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    // A program file of its own without a signature: this test program, copied.
    const std::wstring unsignedProgram = folder + L"Varnelo-9.9.9-Setup.exe";
    // FALSE lets the copy replace one left behind by a run that ended early.
    CHECK(CopyFileW(self, unsignedProgram.c_str(), FALSE));
    const std::wstring text = folder + L"not-a-program.exe";
    CHECK(fixture::writeFile(text, "<html>not an installer</html>"));
    struct Row {
        const char *name;
        std::wstring path;
        TrustVerdict verdict;
    };
    const Row rows[] = {
        {"an unsigned program", unsignedProgram, TrustVerdict::NotTrusted},
        {"a page saved as .exe", text, TrustVerdict::NotTrusted},
        {"no such file", folder + L"missing.exe", TrustVerdict::CheckFailed},
        {"empty path", L"", TrustVerdict::CheckFailed},
    };
    for (const Row &row : rows) {
        check::setRow(row.name);
        CHECK_EQUAL(winlayer::verifyAuthenticode(row.path.c_str()), row.verdict);
    }
    // Stands outside the table because a row's path is a std::wstring, which can be empty but
    // cannot be a null pointer.
    check::setRow("no path");
    CHECK_EQUAL(winlayer::verifyAuthenticode(nullptr), TrustVerdict::CheckFailed);
    DeleteFileW(unsignedProgram.c_str());
    DeleteFileW(text.c_str());
}

// A signed copy of this program changed after signing (made by run_under_wine.sh with
// osslsigncode): its signature no longer matches, whoever signed it.
TEST(authenticode_of_a_program_changed_after_signing)
{
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"WINLAYER_FIXTURES", folder, MAX_PATH + 1);
    // The call returns 0 for an unset variable, and the size it needs, above MAX_PATH here, when
    // the value does not fit. Only a length between the two means that the folder was read in
    // full.
    CHECK(length > 0 && length <= MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        return;
    const std::wstring changed = std::wstring(folder) + L"\\changed.exe";
    // A missing file would give CheckFailed below, as the table above expects, so this check tells
    // a missing fixture from a wrong verdict.
    CHECK(GetFileAttributesW(changed.c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK_EQUAL(winlayer::verifyAuthenticode(changed.c_str()), TrustVerdict::NotTrusted);
}
