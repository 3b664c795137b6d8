#include "screens/cloud_sync_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/information_screen.h"
#include "screens/notebook_editor_page.h"
#include "screens/screen_context.h"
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
    return routes;
}

} // namespace varnelo
