#pragma once

#include "screens/action_link.h"
#include "screens/screen_context.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QAction;

namespace varnelo {

class AppState;
class MessageBar;
class Navigator;
class UrlLauncher;
class AnimatedHeaderIconButton;
class CloudSyncHeaderIcon;

// The home window: four tabs kept alive, a navigation rail on wide windows (850 px and more) or a
// bottom bar on narrow ones, and the header with the title or the search field.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 850;
    static constexpr int kRailWidth = 104;
    static constexpr int kBottomBarHeight = 62;
    static constexpr int kCrossFadeMs = 280;

    HomeShell(const ScreenContext &context, QWidget *parent = nullptr);

    void selectTab(int index);
    void openSearch();
    void closeSearch();
    bool searchOpen() const { return m_searchOpen; }
    bool wideLayout() const;
    QWidget *tabScreen(int index) const;
    QLineEdit *searchField() const { return m_searchField; }
    void openLink(const QString &link);
    // Ctrl+N and the rail's "+": a customer on the accounts tab, a notebook elsewhere.
    QCoro::Task<> quickAdd();
    QCoro::Task<> addNotebook();
    // The header's cloud button: the cloud copy's page.
    void openCloudSync();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void updateLayoutMode();
    void showTabContent(int index);
    // The cloud icon's arrows turn while a sync pass runs.
    void followCloudSync();

    const ScreenContext m_context;
    bool m_searchOpen = false;
    int m_shownTab = -1;
    int m_styledTab = -1; // the tab the bars were last drawn for

    QWidget *m_rail;
    QWidget *m_bottomBar;
    QList<QToolButton *> m_railItems, m_barItems;
    QLabel *m_railLogo, *m_railName;
    QToolButton *m_railAdd;
    QLabel *m_title;
    QLineEdit *m_searchField;
    QAction *m_searchIcon;
    AnimatedHeaderIconButton *m_searchButton;
    QToolButton *m_searchClose;
    QWidget *m_searchBox;
    AnimatedHeaderIconButton *m_storeButton; // the store print settings, on the settings tab
    QToolButton *m_cloudButton; // the cloud copy, on every tab
    CloudSyncHeaderIcon *m_cloudIcon;
    QStackedWidget *m_tabs;
};

} // namespace varnelo
