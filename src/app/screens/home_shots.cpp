#include "app_state/app_state.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"

#include <QWidget>

namespace varnelo {

// Each of the four tabs of the home window at each size.
void homeTabShots(ShotSession &shots)
{
    static const char *const names[] = {"notebooks", "accounts", "reports", "settings"};
    for (const int tab : {0, 1, 2, 3}) {
        shots.state().setTab(tab);
        // The light/dark transition and the tab's fade end before the pictures are taken.
        settle();
        // The reports and settings tabs also at the width that shows their side panels.
        QList<QSize> sizes{QSize(1280, 800), QSize(420, 800)};
        if (tab >= 2)
            sizes.append(QSize(1600, 900));
        for (const QSize size : std::as_const(sizes)) {
            shots.resizeWindow(size);
            shots.save(shots.window().grab(),
                shots.themed(QStringLiteral("%1_%2").arg(QLatin1String(names[tab]), ShotSession::sizeName(size))));
        }
    }
    shots.state().setTab(0);
}

} // namespace varnelo
