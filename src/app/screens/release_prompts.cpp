/*
 * Opens the maintenance and update dialogs over the screen and passes on the bool each one's task
 * ends with. m_screen empties itself when the screen is destroyed, and both methods then answer
 * false without opening anything.
 */
#include "screens/release_prompts.h"

#include "platform/url_launcher.h"
#include "widgets/maintenance_dialog.h"
#include "widgets/update_dialog.h"

namespace varnelo {

ScreenReleasePrompts::ScreenReleasePrompts(
    const ScreenContext &context, const ReleaseServices &services, QWidget *screen)
    : ReleasePrompts(screen), m_context(context), m_services(services), m_screen(screen)
{
}

QCoro::Task<bool> ScreenReleasePrompts::showMaintenance(QString message)
{
    if (!m_screen)
        co_return false;
    auto showing = showMaintenanceDialog(m_screen, m_context.theme, std::move(message));
    co_return co_await std::move(showing);
}

QCoro::Task<bool> ScreenReleasePrompts::showUpdate(AppReleaseInfo release)
{
    if (!m_screen)
        co_return false;
    UpdateDialogActions actions;
    // The launcher's address is captured rather than `this`, so an open dialog's links do not
    // depend on this object staying alive.
    actions.openLink = [launcher = &m_context.launcher](const QUrl &link) { return launcher->open(link); };
    actions.exitApplication = m_services.exitApplication;
    auto *installer = new UpdateInstaller(m_services.installer);
    auto showing = showUpdateDialog(m_screen, m_context.theme, std::move(release), installer, std::move(actions));
    co_return co_await std::move(showing);
}

} // namespace varnelo
