#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace varnelo {

// A release's link: a page to open in the browser, or an installer to download.
enum class UpdateLinkKind { page, installer };

// What the address alone tells: not https or no host → a page; a path ending in ".exe" → an
// installer; an empty path, one ending in "/", ".html", ".htm" or ".apk" → a page; otherwise none
// (the server's headers decide).
std::optional<UpdateLinkKind> updateLinkKindFromUrl(const QUrl &link);

// What a HEAD answer's headers tell (either may be absent): the file name of content-disposition
// when it has one (an installer when it ends in ".exe"), else the content type.
UpdateLinkKind updateLinkKindFromHeaders(
    const std::optional<QByteArray> &contentDisposition, const std::optional<QByteArray> &contentType);

// At least two bytes, the first two "MZ": the mark a Windows program starts with.
bool looksLikeInstaller(const QByteArray &bytes);

// "Varnelo-<version>-Setup.exe", the version cut to 0-9, A-Z, a-z, ".", "+" and "-".
QString installerFileName(const QString &version);

} // namespace varnelo
