#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "screens/notebook_list_screen.h"
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"

#include <QWidget>

namespace varnelo {

// The first notebook open in each of its views: 1280 wide, the spread beside the list; 1000 wide,
// one page beside the list; 420 wide, pushed as a page; and continuous, wide and narrow.
void notebookShots(ShotSession &shots)
{
    AppState &state = shots.state();
    auto *list = qobject_cast<NotebookListScreen *>(shots.tabScreen(0));
    if (!list || state.notebooks().isEmpty())
        return;
    const bool wasContinuous = state.continuousNotebook();
    state.setTab(0);
    const qint64 first = state.notebooks().first().id;
    struct Shot {
        const char *name;
        QSize size;
        bool continuous;
    };
    const Shot views[] = {{"spread", {1280, 800}, false}, {"paged", {1000, 800}, false}, {"paged", {420, 800}, false},
        {"continuous", {1280, 800}, true}, {"continuous", {420, 800}, true}};
    for (const Shot &view : views) {
        blockingWait(state.setContinuousNotebook(view.continuous));
        shots.resizeWindow(view.size);
        list->openNotebook(first);
        settle();
        shots.save(shots.window().grab(),
            shots.themed(
                QStringLiteral("notebook_%1_%2").arg(QLatin1String(view.name), ShotSession::sizeName(view.size))));
        shots.context().navigator.popToHome();
        settle();
    }
    blockingWait(state.setContinuousNotebook(wasContinuous));
}

} // namespace varnelo
