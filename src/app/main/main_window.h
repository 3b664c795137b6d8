#pragma once

#include "screens/screen_context.h"

#include <QMainWindow>

#include <memory>

class QStackedWidget;

namespace varnelo {

class PrintingService;
class ShareService;

class AppState;
class BiometricLockGate;
class FilePicker;
class ThemeController;
struct Theme;
class HomeShell;
class MessageBar;
class Navigator;
class UrlLauncher;
class VarneloEntry;
class VarneloEntryController;
struct Platform;

// The one window of the program: the start-up gate first, then the home shell under its navigator
// inside the app lock gate, with the message bar floating over all of them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 390;
    static constexpr int kMinimumHeight = 600;
    static constexpr int kThemeTransitionMs = 200;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
    // Deletes the screens (the program's end, before the state goes).
    void releaseScreens();
    void showGate(QWidget *gate);
    // Builds the home shell over the loaded state and follows the state's theme from now on. With
    // an entry controller (a cloud backend in this build), the shell sits in the entry gate, which
    // shows the welcome screen to a signed-out user instead.
    HomeShell *showHome(AppState &state, const Platform &platform, VarneloEntryController *entry = nullptr);
    // The release check the home shell runs; set before showHome (none: no check).
    void setReleaseServices(const ReleaseServices *releases) { m_releases = releases; }
    VarneloEntry *entry() const { return m_entry; }
    MessageBar &messages() const { return *m_messages; }
    Navigator *navigator() const { return m_navigator; }
    BiometricLockGate *lockGate() const { return m_lockGate; }
    const ScreenContext *screenContext() const { return m_context.get(); }

protected:
#ifdef Q_OS_WIN
    // Themes the title bar again after the system's settings, theme or colours change.
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    void fadeOutSnapshot();
    void applyTheme(const Theme &theme, bool changed);

    QStackedWidget *m_root;
    BiometricLockGate *m_lockGate = nullptr; // holds the navigator
    Navigator *m_navigator = nullptr;
    VarneloEntry *m_entry = nullptr;
    const ReleaseServices *m_releases = nullptr;
    MessageBar *m_messages;
    ThemeController *m_theme = nullptr;
    bool m_appliedDark = false;
    ScreenRoutes m_routes;
    std::unique_ptr<PrintingService> m_printing;
    std::unique_ptr<ShareService> m_share;
    std::unique_ptr<DocumentServices> m_documents;
    std::unique_ptr<SecurityServices> m_security;
    std::unique_ptr<ScreenContext> m_context; // what the screens under the navigator work with
};

} // namespace varnelo
