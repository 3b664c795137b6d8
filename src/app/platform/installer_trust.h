#pragma once

#include <QString>

namespace varnelo {

// What the system says of a downloaded installer's own code signature (Authenticode on Windows).
enum class InstallerTrust {
    trusted, // signed, and the signature chains to an authority the system trusts
    notTrusted, // unsigned, or signed in a way the system refuses
    checkFailed, // the system could not tell (its check failed)
    notApplicable, // this system has no such signature for programs
};

// Asks the system about the file at `path`; may take a while (revocation lists), so callers run it
// off the user-interface thread.
InstallerTrust checkInstallerTrust(const QString &path);

} // namespace varnelo
