#pragma once

#include "models/app_error.h"
#include "platform/installer_trust.h"
#include "updates/app_release_info.h"
#include "updates/update_links.h"

#include <QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace varnelo {

class ProcessLauncher;

// A download failure, with the sentence the update dialog shows.
class UpdateDownloadException : public AppError {
public:
    using AppError::AppError;
};

// The download was cancelled through its token.
class UpdateDownloadCancelled : public AppError {
public:
    UpdateDownloadCancelled() : AppError(QStringLiteral("cancelled")) { }
};

// Cancels one download; the dialog keeps it while the download runs.
class UpdateCancelToken : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool cancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelRequested();

private:
    bool m_cancelled = false;
};

struct UpdateInstallResult {
    bool success = false;
    QString message; // on failure, for the user; may be empty
};

// What the installer works with: the system's temporary folder (the downloads go in
// `varnelo-update` there), the TLS settings of its HTTP client, the release key it checks
// signatures with, the way programs are started and the system's judgement of a program's own
// signature.
struct UpdateInstallerSettings {
    QString temporaryFolder;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    QByteArray releasePublicKey;
    ProcessLauncher *processes = nullptr;
    std::function<InstallerTrust(const QString &path)> trust = checkInstallerTrust;
    std::chrono::milliseconds headTimeout{8000};
    // A download that receives nothing for this long has lost its connection.
    std::chrono::milliseconds stallTimeout{60000};
    // A download announced or grown beyond this is no installer of ours and is stopped.
    qint64 maxBytes = qint64(1) << 30;
};

// The messages of downloads and installs, as the dialog shows them.
namespace update_texts {
inline const QString kNoInstaller = QStringLiteral("الرابط لم يُرجع ملف تثبيت صالحاً. أعد المحاولة أو افتحه في المتصفح.");
inline const QString kIncomplete = QStringLiteral("لم يكتمل تحميل التحديث. أعد المحاولة.");
inline const QString kCertificate = QStringLiteral("شهادة أمان موقع التحديث غير صالحة، لذلك أوقفنا التحميل.");
inline const QString kConnectionLost
    = QStringLiteral("انقطع الاتصال أثناء تحميل التحديث. تأكد من الإنترنت ثم أعد المحاولة.");
inline const QString kCannotSave
    = QStringLiteral("تعذّر حفظ التحديث على الجهاز. تأكد من وجود مساحة كافية ثم أعد المحاولة.");
inline const QString kCannotStart = QStringLiteral("تعذّر تشغيل مثبّت التحديث. أعد المحاولة أو حمّله من المتصفح.");
// The checks before a downloaded file is run.
inline const QString kDigestMismatch = QStringLiteral(
    "ملف التحديث الذي وصل لا يطابق الإصدار المنشور، لذلك حذفناه ولم نشغّله. أعد المحاولة أو حمّله من المتصفح.");
inline const QString kBadSignature
    = QStringLiteral("توقيع التحديث غير صحيح، لذلك حذفنا الملف ولم نشغّله. حمّل التحديث من صفحة فارنيلو في المتصفح.");
inline const QString kNotSigned
    = QStringLiteral("لا يحمل هذا الإصدار توقيعاً يسمح بتثبيته من داخل فارنيلو. حمّله من صفحة فارنيلو في المتصفح.");
inline const QString kNotTrustedByWindows
    = QStringLiteral("رفض ويندوز توقيع مثبّت التحديث، لذلك حذفناه ولم نشغّله. حمّل التحديث من صفحة فارنيلو في المتصفح.");
inline const QString kCannotRead = QStringLiteral("تعذّر قراءة ملف التحديث للتحقق منه. أعد المحاولة.");
// "تعذّر الوصول إلى ملف التحديث (رمز 404). أعد المحاولة لاحقاً."; "—" without a status.
QString unreachable(std::optional<int> status);
} // namespace update_texts

// Deletes the downloads folder under `temporaryFolder`; never fails.
void clearUpdateDownloads(const QString &temporaryFolder);
// The downloads folder: `varnelo-update` in `temporaryFolder`.
QString updateDownloadFolder(const QString &temporaryFolder);

// Finds out what a release's link is, downloads an installer into the temporary folder and runs
// it once its digest, the release key's signature and (on Windows) its own code signature hold.
// One per update dialog.
class UpdateInstaller : public QObject {
    Q_OBJECT
public:
    explicit UpdateInstaller(UpdateInstallerSettings settings, QObject *parent = nullptr);
    ~UpdateInstaller() override;

    const UpdateInstallerSettings &settings() const { return m_settings; }

    // By the address, else by a HEAD request's headers (8 s; a failed request is a page).
    QCoro::Task<UpdateLinkKind> classify(QUrl link);
    // The installer's path once downloaded and looking like a Windows program; fails with
    // UpdateDownloadException (its message for the user) or UpdateDownloadCancelled. `progress`
    // gets (received, total) with total −1 while unknown.
    QCoro::Task<QString> download(QUrl link, std::shared_ptr<UpdateCancelToken> cancel,
        std::function<void(qint64 received, qint64 total)> progress, QString version);
    // Runs `file` with "/SP-" once its SHA-256 equals the published digest, the signature of
    // that digest verifies with the built-in release key, and the system does not refuse its code
    // signature (a system that cannot tell does not hold it back); a file that fails a check is
    // deleted. Never throws.
    QCoro::Task<UpdateInstallResult> install(QString file, std::optional<InstallerIntegrity> integrity);
    void clearDownloads() const;

private:
    UpdateInstallerSettings m_settings;
    QNetworkAccessManager *m_network;
};

} // namespace varnelo
