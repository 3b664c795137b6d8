#include "main/screenshot_tool.h"

#include "app_state/app_state.h"
#include "main/main_window.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/shot_session.h"

#include <QDir>

namespace varnelo {

QStringList renderScreenshots(MainWindow &window, AppState &state, const QString &folder)
{
    QDir().mkpath(folder);
    const ScreenContext *context = window.screenContext();
    if (!context)
        return {};
    ShotSession shots(window, *context, folder);
    const bool wasDark = state.darkMode();
    for (const bool dark : {false, true}) {
        shots.switchTheme(dark);
        for (const ScreenShots &entry : screenShots())
            if (entry.pass == ScreenShots::Pass::EachTheme)
                entry.take(shots);
    }
    shots.switchTheme(wasDark);
    for (const ScreenShots &entry : screenShots())
        if (entry.pass == ScreenShots::Pass::Once)
            entry.take(shots);
    return shots.written();
}

} // namespace varnelo
