#include "platform/installer_trust.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "winlayer/authenticode.h"

#include <string>
#endif

namespace varnelo {

InstallerTrust checkInstallerTrust(const QString &path)
{
#ifdef Q_OS_WIN
    const std::wstring wide = path.toStdWString();
    switch (winlayer::verifyAuthenticode(wide.c_str())) {
    case winlayer::TrustVerdict::Trusted: return InstallerTrust::trusted;
    case winlayer::TrustVerdict::NotTrusted: return InstallerTrust::notTrusted;
    case winlayer::TrustVerdict::CheckFailed: break;
    }
    return InstallerTrust::checkFailed;
#else
    Q_UNUSED(path);
    return InstallerTrust::notApplicable;
#endif
}

} // namespace varnelo
