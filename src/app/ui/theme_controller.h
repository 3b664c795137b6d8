#pragma once

#include "ui/theme.h"

#include <QObject>

namespace varnelo {

class AppState;

// The theme of the program, rebuilt from the state on each of its changes. It emits
// themeChanged only when the theme really changed (a search keystroke or a list refresh does not
// restyle anything); every screen connects its applyTheme to it.
class ThemeController : public QObject {
    Q_OBJECT
public:
    explicit ThemeController(AppState &state, QObject *parent = nullptr);
    const Theme &theme() const { return m_theme; }

Q_SIGNALS:
    void themeChanged(const Theme &theme);

private:
    void follow();

    AppState &m_state;
    Theme m_theme;
};

} // namespace varnelo
