/*
 * Keeps the last theme, compares by value, and stores a new one before announcing it; the theme
 * built at construction is read through theme(), not announced.
 */
#include "ui/theme_controller.h"

#include "app_state/app_state.h"

namespace varnelo {

ThemeController::ThemeController(AppState &state, QObject *parent)
    : QObject(parent), m_state(state), m_theme(Theme::fromState(state))
{
    connect(&state, &AppState::changed, this, &ThemeController::follow);
}

void ThemeController::follow()
{
    Theme theme = Theme::fromState(m_state);
    if (theme == m_theme)
        return;
    m_theme = std::move(theme);
    Q_EMIT themeChanged(m_theme);
}

} // namespace varnelo
