#pragma once

#include <QStringList>

namespace varnelo {

class AppState;
class MainWindow;

// Renders the home window and its main screens at each size, light and dark, as PNG files into
// `folder` (the program's --screenshots): the entries each screen provides in screens/shots/, in
// their order. A tool: it waits in nested event loops, so it is run from the event loop, never
// from inside a coroutine.
QStringList renderScreenshots(MainWindow &window, AppState &state, const QString &folder);

} // namespace varnelo
