/*
 * Sorts a release link into page or installer in up to two steps, and adds a byte check and a file
 * name builder for the download. The address is judged first, and an empty result means that it
 * settles nothing. The header function gives a definite answer for any input, with page as its
 * fallback. No function keeps results from one call to the next.
 */
#include "updates/update_links.h"

#include <QRegularExpression>

namespace varnelo {

std::optional<UpdateLinkKind> updateLinkKindFromUrl(const QUrl &link)
{
    if (link.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || link.host().isEmpty())
        return UpdateLinkKind::page;
    // QUrl::path() leaves out the query and fragment, so "/Setup.EXE?x=1" is compared as
    // "/setup.exe" and counts as an installer.
    const QString path = link.path().toLower();
    if (path.endsWith(QLatin1String(".exe")))
        return UpdateLinkKind::installer;
    if (path.isEmpty() || path.endsWith(u'/') || path.endsWith(QLatin1String(".html"))
        || path.endsWith(QLatin1String(".htm")) || path.endsWith(QLatin1String(".apk")))
        return UpdateLinkKind::page;
    return std::nullopt;
}

UpdateLinkKind updateLinkKindFromHeaders(
    const std::optional<QByteArray> &contentDisposition, const std::optional<QByteArray> &contentType)
{
    // Accepts the plain and the extended form: filename*=UTF-8''My%20App.exe captures
    // My%20App.exe. When a header holds both, the one that comes first decides.
    static const QRegularExpression fileName(
        QStringLiteral("filename\\*?=(?:UTF-8'')?\"?([^\";]+)"), QRegularExpression::CaseInsensitiveOption);
    if (contentDisposition) {
        const QRegularExpressionMatch match = fileName.match(QString::fromLatin1(*contentDisposition));
        if (match.hasMatch()) {
            // Percent groups are decoded to bytes before the UTF-8 step, since one character may
            // span several groups: %C3%A9 becomes é.
            const QString name
                = QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).trimmed().toLatin1())).trimmed();
            if (!name.isEmpty())
                return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? UpdateLinkKind::installer
                                                                                 : UpdateLinkKind::page;
        }
    }
    if (!contentType)
        return UpdateLinkKind::page;
    // Parameters are cut off, so "application/octet-stream; charset=binary" still matches. split()
    // returns at least one element, so first() is valid even for an empty value.
    const QString type = QString::fromLatin1(contentType->split(';').first()).trimmed().toLower();
    static const QStringList programs{QStringLiteral("application/octet-stream"),
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-msdos-program"),
        QStringLiteral("application/x-dosexec"), QStringLiteral("application/x-executable"),
        QStringLiteral("application/vnd.microsoft.portable-executable")};
    return programs.contains(type) ? UpdateLinkKind::installer : UpdateLinkKind::page;
}

bool looksLikeInstaller(const QByteArray &bytes)
{
    return bytes.size() >= 2 && bytes[0] == 77 && bytes[1] == 90;
}

QString installerFileName(const QString &version)
{
    // Other characters are dropped, not replaced: "1.2/3 b" gives "Varnelo-1.23b-Setup.exe".
    // Without slashes the result cannot name another folder.
    QString kept;
    for (const QChar c : version)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' || c == u'+'
            || c == u'-')
            kept.append(c);
    return QStringLiteral("Varnelo-") + kept + QStringLiteral("-Setup.exe");
}

} // namespace varnelo
