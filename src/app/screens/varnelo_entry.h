#pragma once

#include <QWidget>

class QStackedLayout;

namespace varnelo {

class BusyIndicator;
class VarneloEntryController;
class WelcomeScreen;
struct ScreenContext;
struct Theme;

// The top of the signed-in interface: the home shell, a progress indicator while a user's books
// open, or the welcome screen, as the entry controller decides.
class VarneloEntry : public QWidget {
    Q_OBJECT
public:
    // `home` (the home shell) becomes a child of the entry.
    VarneloEntry(
        const ScreenContext &context, VarneloEntryController &controller, QWidget *home, QWidget *parent = nullptr);

    QWidget *home() const { return m_home; }
    WelcomeScreen *welcome() const { return m_welcome; }

private:
    void showView();
    void applyTheme(const Theme &theme);

    VarneloEntryController &m_controller;
    QStackedLayout *m_pages;
    QWidget *m_home;
    QWidget *m_loading;
    BusyIndicator *m_progress;
    WelcomeScreen *m_welcome;
};

} // namespace varnelo
