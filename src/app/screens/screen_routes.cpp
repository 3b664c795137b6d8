/*
 * Turns requests to open a page, or to follow an action link, into calls on the shared navigator,
 * state, launcher and message bar. The page routes only construct a screen and return it; the
 * caller pushes it, as openScreen does through openPage(). A link takes a longer path: actionLink
 * builds a target from the context and passes it to openActionLink(), which works through the
 * target's four callbacks. Two of those callbacks lead back to the navigator, and openScreen looks
 * its page up in context.routes.
 */
#include "app_state/app_state.h"
#include "platform/url_launcher.h"
#include "screens/action_link.h"
#include "screens/cloud_sync_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/information_screen.h"
#include "screens/notebook_editor_page.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/profile_screen.h"
#include "screens/screen_context.h"
#include "screens/store_print_settings.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"

namespace varnelo {

// Pages are built inside the navigator that shows them: a page built apart and moved into the
// window afterwards is polished again by the style sheet, and its labels lose the fonts they set.
ScreenRoutes standardRoutes(const ScreenContext &context)
{
    ScreenRoutes routes;
    routes.customerAccount = [&context](const CustomerDetailArguments &arguments) -> QWidget * {
        return new CustomerDetailScreen(context, arguments, &context.navigator);
    };
    routes.notebookEditor = [&context](qint64 notebookId) -> QWidget * {
        return new NotebookEditorPage(context, notebookId, false, &context.navigator);
    };
    routes.informationPage = [&context](InformationPage page) -> QWidget * {
        return createInformationScreen(context, page, &context.navigator);
    };
    routes.cloudSync = [&context]() -> QWidget * { return createCloudSyncScreen(context, &context.navigator); };
    routes.profile = [&context]() -> QWidget * { return new ProfileScreen(context, &context.navigator); };
    routes.notifications = [&context](const QString &openAtOnce) -> QWidget * {
        return new NotificationsScreen(context, openAtOnce, &context.navigator);
    };
    // The target is built anew for each link, and context.routes is read only when a link names a
    // screen, not while the routes are being made.
    routes.actionLink = [&context](const QString &link) { openActionLink(programLinkTarget(context), link); };
    return routes;
}

ActionLinkTarget programLinkTarget(const ScreenContext &context)
{
    ActionLinkTarget target;
    target.openExternal = [&context](const QUrl &url) { return context.launcher.open(url); };
    target.showTab = [&context](int tab) {
        // Pushed pages lie over the home page that holds the tabs, so they go first. The search
        // text is shared state and is emptied before the switch, so a term typed earlier is not
        // carried into the tab.
        context.navigator.popToHome();
        context.state.setSearchText(QString());
        context.state.setTab(tab);
    };
    target.openScreen = [&context](const QString &host) {
        // Calling an empty std::function throws, so a route is tested before its use.
        if (host == QLatin1String("cloud") && context.routes.cloudSync) {
            context.navigator.openPage(context.routes.cloudSync());
            return true;
        }
        if (host == QLatin1String("notifications") && context.routes.notifications) {
            context.navigator.openPage(context.routes.notifications(QString()));
            return true;
        }
        // The profile page also needs a backend: in a local build this host falls through to the
        // final false.
        if (host == QLatin1String("profile") && context.profiles && context.routes.profile) {
            context.navigator.openPage(context.routes.profile());
            return true;
        }
        if (host == QLatin1String("store")) {
            openStorePrintSettings(context, &context.navigator);
            return true;
        }
        return false;
    };
    target.showMessage = [&context](const QString &text) { context.messages.showMessage(text); };
    return target;
}

} // namespace varnelo
