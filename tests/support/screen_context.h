#pragma once

#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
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

// A right-to-left window holding a navigator and a message bar, with the context that screens
// placed in it are built over.
class ScreenWindow : public QWidget {
public:
    ScreenWindow(AppState &state, UrlLauncher &launcher)
        : m_navigator(new Navigator(this)), m_messages(new MessageBar(this)),
          m_context(contextFor(*this, state, *m_navigator, *m_messages, launcher))
    {
    }
    Navigator &navigator() const { return *m_navigator; }
    MessageBar &messages() const { return *m_messages; }
    const ScreenContext &context() const { return m_context; }

private:
    Navigator *m_navigator;
    MessageBar *m_messages;
    const ScreenContext &m_context;
};

} // namespace varnelo::test
