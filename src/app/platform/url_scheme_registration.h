#pragma once

#include <QString>

namespace varnelo {

// Makes the system start this program with the login-callback address when the browser is sent
// back to it, for the current user only. On Windows: the scheme's keys under the user's classes
// in the registry, for the running program file (winlayer::registerUrlScheme). Elsewhere: a hidden desktop entry in the
// user's applications folder that handles the scheme, made the scheme's default with xdg-mime. Failures are silent:
// sign-in then simply never returns, and the program still works.
void registerLoginCallbackScheme(const QString &programPath);

// The desktop entry written on Linux (exposed for tests): its Exec line quotes the program's path
// as desktop entries require.
QString loginCallbackDesktopEntry(const QString &programPath);
inline constexpr QStringView kLoginDesktopEntryName = u"varnelo-login-callback.desktop";

} // namespace varnelo
