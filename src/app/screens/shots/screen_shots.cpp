/*
 * Pairs each shot function with the pass it runs in, in one static table that is built on the
 * first call and handed out by reference afterwards. The themed entries stand before the ones
 * taken once, matching the order of the passes.
 */
#include "screens/shots/screen_shots.h"

namespace varnelo {

const QList<ScreenShots> &screenShots()
{
    using enum ScreenShots::Pass;
    static const QList<ScreenShots> entries{
        {EachTheme, homeTabShots},
        {EachTheme, accountShots},
        {EachTheme, notebookShots},
        {EachTheme, notebookLinkShots},
        {EachTheme, settingsShots},
        {EachTheme, settingsDialogShots},
        {EachTheme, accountDeletionShots},
        {EachTheme, informationShots},
        {EachTheme, notificationsShots},
        {EachTheme, profileShots},
        {EachTheme, aiAssistantShots},
        {EachTheme, lockScreenShots},
        {EachTheme, welcomeShots},
        {EachTheme, releaseShots},
        {Once, ledgerCellShots},
        {Once, statementPrintShots},
        {Once, notebookPrintShots},
    };
    return entries;
}

} // namespace varnelo
