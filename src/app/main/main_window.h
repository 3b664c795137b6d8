#pragma once

#include <QMainWindow>

class QStackedWidget;

namespace varnelo {

class AppState;
class HomeShell;
class MessageBar;
class Navigator;
class UrlLauncher;

// The one window of the program: the start-up gate first, then the home shell under its navigator,
// with the message bar floating over both.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 390;
    static constexpr int kMinimumHeight = 600;
    static constexpr int kThemeTransitionMs = 200;

    explicit MainWindow(QWidget *parent = nullptr);
    void showGate(QWidget *gate);
    // Builds the home shell over the loaded state and follows the state's theme from now on.
    HomeShell *showHome(AppState &state, UrlLauncher &launcher);
    MessageBar &messages() const { return *m_messages; }
    Navigator *navigator() const { return m_navigator; }

private:
    void fadeOutSnapshot();

    QStackedWidget *m_root;
    Navigator *m_navigator = nullptr;
    MessageBar *m_messages;
};

} // namespace varnelo
