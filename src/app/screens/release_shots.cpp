#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"
#include "updates/update_installer.h"
#include "widgets/maintenance_dialog.h"
#include "widgets/update_dialog.h"

namespace varnelo {

namespace {

using Phase = UpdateDialog::Phase;

AppReleaseInfo pictureRelease(bool mandatory)
{
    AppReleaseInfo release;
    release.latestVersion = QStringLiteral("1.4.0");
    release.latestBuild = 80;
    release.mandatory = mandatory;
    release.notes = QStringLiteral("طباعة أسرع للدفاتر الطويلة، وإصلاحات في النسخة السحابية.");
    release.downloadLink = QStringLiteral("https://varnelo.example/download/Varnelo-1.4.0-Setup.exe");
    release.integrity = InstallerIntegrity{QByteArray(32, '\1'), QByteArray(64, '\2')};
    return release;
}

// One phase of the dialog over the window, as the download would reach it; never started.
void saveUpdateDialog(ShotSession &shots, const QString &name, bool mandatory, Phase phase, qint64 received = 0,
    qint64 total = -1, const QString &message = {})
{
    UpdateInstallerSettings settings;
    auto *dialog = new UpdateDialog(pictureRelease(mandatory), new UpdateInstaller(settings), UpdateDialogActions{},
        shots.context().theme, &shots.context().navigator);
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
