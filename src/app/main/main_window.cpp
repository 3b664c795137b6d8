#include "main/main_window.h"

#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "platform/reduced_motion.h"
#include "screens/accounts_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/home_shell.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_list_screen.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/ledger_glyph_metrics.h"
#include "widgets/ledger_page_view.h"
#include "widgets/link_spotlight.h"
#include "widgets/linked_total_row.h"
#include "widgets/movement_form_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace varnelo {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_root(new QStackedWidget(this)), m_messages(nullptr)
{
    setWindowTitle(QStringLiteral("فارنيلو"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setLayoutDirection(Qt::RightToLeft);
    setCentralWidget(m_root);
    m_messages = new MessageBar(this);
}

void MainWindow::showGate(QWidget *gate)
{
    m_root->addWidget(gate);
    m_root->setCurrentWidget(gate);
}

HomeShell *MainWindow::showHome(AppState &state, UrlLauncher &launcher)
{
    m_navigator = new Navigator(m_root);
    auto *shell = new HomeShell(state, *m_navigator, *m_messages, launcher, m_navigator);
    m_navigator->setHome(shell);
    m_root->addWidget(m_navigator);
    QWidget *gate = m_root->widget(0);
    m_root->setCurrentWidget(m_navigator);
    if (gate != m_navigator) {
        m_root->removeWidget(gate);
        gate->deleteLater();
    }
    // Restyling the whole program is costly: only a changed theme is applied, not every change
    // of the state (a search keystroke, a list refresh).
    auto applyTheme = [this, &state, applied = std::optional<Theme>()]() mutable {
        const Theme theme = Theme::fromState(state);
        if (applied == theme)
            return;
        // Between light and dark the old look fades out over the new one.
        if (applied && theme.dark != applied->dark && isVisible() && !prefersReducedMotion())
            fadeOutSnapshot();
        applied = theme;
        theme.applyToApplication();
        m_messages->applyTheme(theme);
    };
    applyTheme();
    connect(&state, &AppState::changed, this, applyTheme);
    return shell;
}

void MainWindow::fadeOutSnapshot()
{
    auto *snapshot = new QLabel(this);
    snapshot->setPixmap(grab());
    snapshot->setGeometry(rect());
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    snapshot->show();
    snapshot->raise();
    auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
    fade->setDuration(kThemeTransitionMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

} // namespace varnelo
