#include "screens/customer_detail_screen.h"
#include "screens/notebook_editor_page.h"
#include "screens/screen_context.h"

namespace varnelo {

ScreenRoutes standardRoutes(const ScreenContext &context)
{
    ScreenRoutes routes;
    routes.customerAccount = [&context](const CustomerDetailArguments &arguments) -> QWidget * {
        return new CustomerDetailScreen(context, arguments);
    };
    routes.notebookEditor
        = [&context](qint64 notebookId) -> QWidget * { return new NotebookEditorPage(context, notebookId, false); };
    return routes;
}

} // namespace varnelo
