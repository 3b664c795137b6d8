/*
 * Turns one settings row into release information for this program. Text, flags and the
 * installer's digest and signature fall back to a default or to none when absent or malformed,
 * while a malformed build number throws and gives no result at all. releaseColumns() names the
 * columns the reading relies on, so a field read here must be listed there as well.
 */
#include "updates/app_release_info.h"

#include "models/app_error.h"

#include <QJsonValue>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>

#ifndef VARNELO_BUILTIN_DOWNLOAD_PAGE
#define VARNELO_BUILTIN_DOWNLOAD_PAGE ""
#endif

namespace varnelo {

Q_LOGGING_CATEGORY(releaseInfoLog, "varnelo.updates.release")

namespace {

const QString kTable = QStringLiteral("app_public_settings");

// Throws with the column in the message, such as "app_public_settings.latest_windows_build is not
// a number".
[[noreturn]] void refuse(const char *field, const char *expected)
{
    throw FormatError(QStringLiteral("%1.%2 is not %3").arg(kTable, QLatin1String(field), QLatin1String(expected)));
}

// A number or a flag is read as its text; an object or an array is left out (logged, naming the
// field), so one odd field takes its default instead of losing the row.
std::optional<QString> optionalText(const QJsonObject &row, const char *field)
{
    const QJsonValue value = row.value(QLatin1String(field));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    // true becomes the text "true", and 12 becomes "12".
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    qCWarning(releaseInfoLog).noquote() << QStringLiteral("%1.%2 is %3, not text; left out")
                                               .arg(kTable, QLatin1String(field),
                                                   value.isObject() ? QStringLiteral("an object")
                                                                    : QStringLiteral("an array"));
    return std::nullopt;
}

std::optional<qint64> optionalWholeNumber(const QJsonObject &row, const char *field)
{
    const QJsonValue value = row.value(QLatin1String(field));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A fraction is cut off; what is not a number, or lies beyond what a build number can be, is
    // refused.
    const double number = value.toDouble(std::nan(""));
    // The text "12" is refused too. The limit of 1e15 lies below 2^53, up to which a double holds
    // every whole number exactly, and well inside qint64, so the conversion cannot overflow.
    if (!value.isDouble() || !std::isfinite(number) || std::fabs(number) > 1e15)
        refuse(field, "a number");
    // Cut towards zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<qint64>(std::trunc(number));
}

bool isTrue(const QJsonObject &row, const char *field)
{
    const QJsonValue value = row.value(QLatin1String(field));
    // Only a JSON true counts; 1, the text "true" and an absent field are all false, with no
    // error.
    return value.isBool() && value.toBool();
}

// The digest and signature, both well formed, or none (logged, naming the field).
std::optional<InstallerIntegrity> integrityOf(const QJsonObject &row)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // 64 bytes make 21 groups of three and one byte over: 84 characters, then two more and the
    // padding ==, which gives the 86 here.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]{86}==$"));
    const QJsonValue digest = row.value(QLatin1String("windows_installer_sha256"));
    const QJsonValue signature = row.value(QLatin1String("windows_installer_signature"));
    // A row with neither is normal and not logged; one without the other goes on and fails the
    // check of the absent one.
    if ((digest.isNull() || digest.isUndefined()) && (signature.isNull() || signature.isUndefined()))
        return std::nullopt;
    if (!digest.isString() || !hex.match(digest.toString()).hasMatch()) {
        qCWarning(releaseInfoLog) << kTable << "windows_installer_sha256 is not 64 lower-case hexadecimal digits";
        return std::nullopt;
    }
    if (!signature.isString() || !base64.match(signature.toString()).hasMatch()) {
        qCWarning(releaseInfoLog) << kTable << "windows_installer_signature is not the Base64 of 64 bytes";
        return std::nullopt;
    }
    return InstallerIntegrity{
        QByteArray::fromHex(digest.toString().toLatin1()), QByteArray::fromBase64(signature.toString().toLatin1())};
}

} // namespace

QString builtInDownloadPage()
{
    return QString::fromUtf8(VARNELO_BUILTIN_DOWNLOAD_PAGE);
}

QString releaseColumns()
{
    return QStringLiteral("latest_android_version,latest_android_build,latest_windows_version,latest_windows_build,"
                          "update_mandatory,update_notes,android_download_url,windows_download_url,"
                          "maintenance_enabled,maintenance_message,windows_installer_sha256,"
                          "windows_installer_signature");
}

AppReleaseInfo releaseInfoFromRow(const QJsonObject &row, const QString &downloadPage)
{
    AppReleaseInfo info;
    info.latestVersion = optionalText(row, "latest_windows_version").value_or(kAppVersion);
    // An absent version or build takes kAppVersion or kAppBuild, each on its own.
    info.latestBuild = optionalWholeNumber(row, "latest_windows_build").value_or(kAppBuild);
    info.mandatory = isTrue(row, "update_mandatory");
    info.notes = optionalText(row, "update_notes").value_or(QString());
    // The page passed in serves only when the row gives no usable text; an empty text in the row
    // is kept.
    info.downloadLink = optionalText(row, "windows_download_url").value_or(downloadPage);
    info.maintenance = isTrue(row, "maintenance_enabled");
    info.maintenanceMessage = optionalText(row, "maintenance_message").value_or(QString());
    info.integrity = integrityOf(row);
    return info;
}

} // namespace varnelo
