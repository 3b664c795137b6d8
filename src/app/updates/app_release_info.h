#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace varnelo {

// This program's own release.
inline const QString kAppVersion = QStringLiteral("1.3.44");
inline constexpr qint64 kAppBuild = 76;

// What makes a downloaded installer runnable: the SHA-256 of the published file and the release
// key's Ed25519 signature of those 32 bytes.
struct InstallerIntegrity {
    QByteArray sha256; // 32 bytes
    QByteArray signature; // 64 bytes

    bool operator==(const InstallerIntegrity &) const = default;
};

// What one release check learned from the public settings row.
struct AppReleaseInfo {
    QString latestVersion = kAppVersion;
    qint64 latestBuild = kAppBuild;
    bool mandatory = false;
    QString notes;
    QString downloadLink;
    bool maintenance = false;
    QString maintenanceMessage;
    // None when the row publishes no digest and signature (or malformed ones): such a release is
    // never installed from inside the program, only offered in the browser.
    std::optional<InstallerIntegrity> integrity;

    bool newerThanThisBuild() const { return latestBuild > kAppBuild; }
};

// The product's download page of this build (the CMake setting VARNELO_DOWNLOAD_PAGE), for a row
// without a download link; empty when none was set.
QString builtInDownloadPage();

// The columns read from `app_public_settings`.
QString releaseColumns();

// Reads the row field by field; a build number of the wrong type is refused with a FormatError
// naming the table and the field. A text field takes a number's or a flag's text; one holding an
// object or an array is logged and takes its default, as missing and null fields do
// (`downloadPage` for the link).
AppReleaseInfo releaseInfoFromRow(const QJsonObject &row, const QString &downloadPage);

} // namespace varnelo
