/*
 * Takes three sets of pictures of the settings tab and of its effect on the other tabs, through
 * one ShotSession whose window and app state they share. Each set chooses its own window size and
 * tab, since the one before may leave both changed. The colour and font size are altered last and
 * then put back.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "screens/settings_screen.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"

#include <QScrollArea>
#include <QToolButton>

namespace varnelo {

namespace {

constexpr int kSettingsTab = 3;

// The store's print settings sheet, opened from the settings tab's header button.
void saveStoreSheet(ShotSession &shots)
{
    shots.window().resize(1280, 800);
    shots.state().setTab(kSettingsTab);
    settle();
    auto *store = shots.window().findChild<QToolButton *>(QStringLiteral("storePrintSettings"));
    if (!store)
        return;
    store->click();
    shots.saveDialog(shots.themed(QStringLiteral("store_print_settings")));
    shots.state().setTab(0);
}

// The whole length of the settings column, at both widths.
void saveFullLength(ShotSession &shots)
{
    shots.state().setTab(kSettingsTab);
    for (const int width : {1280, 420}) {
        shots.resizeWindow(QSize(width, 800));
        auto *scroll = shots.window().findChild<SettingsScreen *>()->findChild<QScrollArea *>();
        QWidget *content = scroll->widget();
        // The content's laid-out size, kept so that it can be put back after the picture.
        const QSize viewport = content->size();
        // Grabbing the content alone takes in what scrolling would hide, so it first grows to its
        // full height. heightForWidth gives -1 where the height does not depend on the width; the
        // size hint's height serves then.
        content->resize(viewport.width(),
            content->heightForWidth(viewport.width()) > 0 ? content->heightForWidth(viewport.width())
                                                          : content->sizeHint().height());
        shots.save(content->grab(), shots.themed(QStringLiteral("settings_full_%1").arg(width)));
        content->resize(viewport);
    }
}

// The other tabs after the primary colour and the font size were changed from the settings.
void saveRestyledTabs(ShotSession &shots)
{
    AppState &state = shots.state();
    // Read before anything changes: both values are needed at the end to undo the restyling.
    const QColor primary = state.primaryColor();
    const double scale = state.fontScale();
    shots.window().resize(1280, 800);
    blockingWait(state.setPrimaryColor(QColor(0xFF6F40DF)));
    blockingWait(state.setFontScale(AppState::kMaxFontScale));
    for (const int tab : {0, 1, 2}) {
        state.setTab(tab);
        settle();
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("restyled_tab%1").arg(tab)));
    }
    blockingWait(state.setPrimaryColor(primary));
    blockingWait(state.setFontScale(scale));
    settle();
    state.setTab(0);
}

} // namespace

void settingsShots(ShotSession &shots)
{
    saveStoreSheet(shots);
    saveFullLength(shots);
    saveRestyledTabs(shots);
}

} // namespace varnelo
