#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"
#include "updates/release_signature.h"
#include "updates/update_installer.h"
#include "widgets/maintenance_dialog.h"
#include "widgets/update_dialog.h"

namespace varnelo {

namespace {

using Phase = UpdateDialog::Phase;

// The test release key (tests/fixtures/release_key) and its signature of a made-up digest: the
// pictures' dialogs offer the download whatever key the build carries.
const QString kPictureKey = QStringLiteral("wy6QthF4DSFs6rX6f1/vF7nkpJSlbm3za8aJ4SduTsI=");
const QByteArray kPictureDigest = "541b3e9daa09b20bf85fa273e5cbd3e80185aa4ec298e765db87742b70138a53";
const QByteArray kPictureSignature
    = "kEHEeZjGaqVqYzDlTVi6jndvHBNv/cc9pb6+tN2ESDeOnDk6D84tCIPQeH0np2u0ZV0SYWYKqgq3t3jt1FL4Aw==";

AppReleaseInfo pictureRelease(bool mandatory, bool signedRelease)
{
    AppReleaseInfo release;
    release.latestVersion = QStringLiteral("1.4.0");
    release.latestBuild = 80;
    release.mandatory = mandatory;
    release.notes = QStringLiteral("طباعة أسرع للدفاتر الطويلة، وإصلاحات في النسخة السحابية.");
    release.downloadLink = QStringLiteral("https://varnelo.example/download/Varnelo-1.4.0-Setup.exe");
    if (signedRelease)
        release.integrity
            = InstallerIntegrity{QByteArray::fromHex(kPictureDigest), QByteArray::fromBase64(kPictureSignature)};
    return release;
}

// One phase of the dialog over the window, as the download would reach it; never started.
void saveUpdateDialog(ShotSession &shots, const QString &name, bool mandatory, Phase phase, qint64 received = 0,
    qint64 total = -1, const QString &message = {}, bool signedRelease = true)
{
    UpdateInstallerSettings settings;
    settings.releasePublicKey = releasePublicKeyFrom(kPictureKey);
    auto *dialog = new UpdateDialog(pictureRelease(mandatory, signedRelease), new UpdateInstaller(settings),
        UpdateDialogActions{}, shots.context().theme, &shots.context().navigator);
    dialog->showPhaseForPicture(phase, received, total, message);
    dialog->open();
    settle([dialog] { return dialog->isVisible(); });
    shots.save(dialog->grab(), shots.themed(name));
    delete dialog;
}

} // namespace

// The update dialog in each of its phases and the maintenance notice.
void releaseShots(ShotSession &shots)
{
    shots.resizeWindow(QSize(1280, 800));
    saveUpdateDialog(shots, QStringLiteral("update_dialog_idle"), false, Phase::idle);
    // A release without a digest and signature: its main action is the browser's.
    saveUpdateDialog(shots, QStringLiteral("update_dialog_browser_only"), false, Phase::idle, 0, -1, {}, false);
    saveUpdateDialog(shots, QStringLiteral("update_dialog_checking"), false, Phase::checking);
    saveUpdateDialog(shots, QStringLiteral("update_dialog_installing"), true, Phase::installing);
    saveUpdateDialog(shots, QStringLiteral("update_dialog_downloading"), false, Phase::downloading,
        35 * 1048576 + 300000, 82 * 1048576);
    saveUpdateDialog(
        shots, QStringLiteral("update_dialog_downloading_unknown_size"), false, Phase::downloading, 12 * 1048576);
    saveUpdateDialog(
        shots, QStringLiteral("update_dialog_failed"), false, Phase::failed, 0, -1, update_texts::kDigestMismatch);
    saveUpdateDialog(shots, QStringLiteral("update_dialog_mandatory"), true, Phase::idle);
    saveUpdateDialog(shots, QStringLiteral("update_dialog_mandatory_failed"), true, Phase::failed, 0, -1,
        update_texts::kConnectionLost);
    auto notice = showMaintenanceDialog(&shots.context().navigator, shots.context().theme, QString());
    shots.saveDialog(shots.themed(QStringLiteral("maintenance_dialog")));
}

} // namespace varnelo
