#pragma once

#include "screens/screen_context.h"
#include "updates/app_release_service.h"
#include "updates/update_installer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace varnelo {

// What the home shell's release check works with: the process's one service, the settings each
// update dialog's installer is made with, and the end of the program for the installer.
struct ReleaseServices {
    AppReleaseService &service;
    UpdateInstallerSettings installer;
    std::function<void(int exitCode)> exitApplication;
};

// The release check's dialogs over a screen: the maintenance notice and the update dialog, each
// following the theme while open; links go out through the context's launcher.
class ScreenReleasePrompts final : public ReleasePrompts {
    Q_OBJECT
public:
    // `screen` parents the dialogs and this object; `context` and `services` outlive it.
    ScreenReleasePrompts(const ScreenContext &context, const ReleaseServices &services, QWidget *screen);

    QCoro::Task<bool> showMaintenance(QString message) override;
    QCoro::Task<bool> showUpdate(AppReleaseInfo release) override;

private:
    const ScreenContext &m_context;
    const ReleaseServices &m_services;
    QPointer<QWidget> m_screen;
};

} // namespace varnelo
