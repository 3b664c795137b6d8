#pragma once

#include "screens/action_link.h"
#include "screens/screen_context.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QAction;

namespace varnelo {

class AppState;
class MessageBar;
class Navigator;
class UrlLauncher;
class AiAssistantButton;
class AnimatedHeaderIconButton;
class CloudSyncHeaderIcon;
class NotificationsHeaderButton;
class HomePrompts;
class ProfileHeader;
class ReleasePrompts;

// The home window: four tabs kept alive, a navigation rail on wide windows (850 px and more) or a
// bottom bar on narrow ones, and the header with the title or the search field.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 850;
    static constexpr int kRailWidth = 104;
    static constexpr int kBottomBarHeight = 62;
    static constexpr int kRailAssistantSize = 54;
    static constexpr int kBarAssistantSize = 62;
    static constexpr int kCrossFadeMs = 280;
    // The message check and the unread count's refresh come round this often.
    static constexpr int kMessageCheckMs = 45'000;

    HomeShell(const ScreenContext &context, QWidget *parent = nullptr);

    void selectTab(int index);
    void openSearch();
    void closeSearch();
    bool searchOpen() const { return m_searchOpen; }
    bool wideLayout() const;
    // The round assistant button in view (the rail's or the bottom bar's).
    AiAssistantButton *assistantButton() const;
    QWidget *tabScreen(int index) const;
    QLineEdit *searchField() const { return m_searchField; }
    void openLink(const QString &link);
    // Ctrl+N and the rail's "+": a customer on the accounts tab, a notebook elsewhere.
    QCoro::Task<> quickAdd();
    QCoro::Task<> addNotebook();
    // The header's cloud button: the cloud copy's page.
    void openCloudSync();
    // The header's bell (and a desktop notification's click, naming the announcement to open at
    // once): the notifications page; the unread count is read again once it closes.
    QCoro::Task<> openNotifications(QString openAtOnce = {});
    NotificationsHeaderButton *notificationsButton() const { return m_notificationsButton; }
    // Reads the signed-in user's unread count into the bell's badge (0 signed out); failures are
    // ignored until the next round.
    QCoro::Task<> refreshUnreadCount();
    // The service's popup for this user, when the shell is the window's top page in front: shown,
    // and its link opened when it closed with one.
    QCoro::Task<> checkMessages();
    bool messageCheckRunning() const { return m_messageCheckRunning; }
    // The greeting on the notebooks tab, which opens the profile screen.
    ProfileHeader *profileHeader() const { return m_profileHeader; }
    QCoro::Task<> openProfile();
    HomePrompts *prompts() const { return m_prompts; }
    // The window came to the foreground again: the release check (at most every 20 minutes).
    void applicationResumed();
    bool inForeground() const { return m_inForeground; }

Q_SIGNALS:
    // The shell's first frame is on screen: the desktop notifications may start watching.
    void started();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Paints the bottom bar with the notch the assistant button sits in.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void updateLayoutMode();
    // The bottom bar's assistant floats docked in the bar's notch, half above it.
    void placeBarAssistant();
    // The general assistant over the shell.
    void openAssistant();
    void showTabContent(int index);
    // The cloud icon's arrows turn while a sync pass runs.
    void followCloudSync();
    // After the first frame: start the desktop notifications, check messages and the count, and
    // keep doing both every 45 s.
    void start();
    bool messageCheckAllowed() const;
    // On screen, in the active window, with no page, dialog or menu above the shell.
    bool inFront() const;
    // Follows the application's state one turn of events later, acting only on a change (the
    // focus passing from a closing dialog to the window makes it inactive for an instant).
    void followApplication();
    void checkForRelease();

    const ScreenContext m_context;
    bool m_searchOpen = false;
    bool m_started = false;
    bool m_messageCheckRunning = false;
    bool m_inForeground = true;
    Qt::ApplicationState m_applicationState;
    ReleasePrompts *m_releasePrompts = nullptr;
    int m_shownTab = -1;
    int m_styledTab = -1; // the tab the bars were last drawn for

    QWidget *m_rail;
    QWidget *m_bottomBar;
    QList<QToolButton *> m_railItems, m_barItems;
    QLabel *m_railLogo, *m_railName;
    QToolButton *m_railAdd;
    AiAssistantButton *m_railAssistant, *m_barAssistant;
    QLabel *m_title;
    ProfileHeader *m_profileHeader;
    HomePrompts *m_prompts;
    QLineEdit *m_searchField;
    QAction *m_searchIcon;
    AnimatedHeaderIconButton *m_searchButton;
    QToolButton *m_searchClose;
    QWidget *m_searchBox;
    AnimatedHeaderIconButton *m_storeButton; // the store print settings, on the settings tab
    QToolButton *m_cloudButton; // the cloud copy, on every tab
    CloudSyncHeaderIcon *m_cloudIcon;
    NotificationsHeaderButton *m_notificationsButton;
    QTimer *m_messageTimer;
    QStackedWidget *m_tabs;
};

} // namespace varnelo
