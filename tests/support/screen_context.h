#pragma once

#include "screens/screen_context.h"
#include "ui/theme_controller.h"

#include <QObject>
#include <QWidget>

#include <memory>

namespace varnelo::test {

// The context screens are built over in tests: the theme following `state` and the program's
// routes, owned by `window` (so they go with it) over the caller's navigator and message bar.
inline const ScreenContext &contextFor(
    QWidget &window, AppState &state, Navigator &navigator, MessageBar &messages, UrlLauncher &launcher)
{
    struct Holder : QObject {
        using QObject::QObject;
        ScreenRoutes routes;
        std::unique_ptr<ScreenContext> context;
    };
    auto *holder = new Holder(&window);
    auto *theme = new ThemeController(state, holder);
    holder->context
        = std::make_unique<ScreenContext>(ScreenContext{state, navigator, messages, launcher, *theme, holder->routes});
    holder->routes = standardRoutes(*holder->context);
    return *holder->context;
}

} // namespace varnelo::test
