#include "main/main_window.h"

#include "cloud/customer_push_notifications.h"
#include "cloud/varnelo_entry_controller.h"
#include "cloud/varnelo_saas_service.h"
#include "main/qt_printing_service.h"
#include "platform/platform.h"
#include "platform/reduced_motion.h"
#include "platform/share_service.h"
#include "screens/biometric_lock_gate.h"
#include "screens/home_shell.h"
#include "screens/screen_context.h"
#include "screens/varnelo_entry.h"
#include "ui/form_keys.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <winlayer/title_bar.h>
#endif

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>

namespace varnelo {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_root(new QStackedWidget(this)), m_messages(nullptr)
{
    setWindowTitle(QStringLiteral("فارنيلو"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_root);
    m_messages = new MessageBar(this);
    pressFocusedButtonOnEnter(this);
}

MainWindow::~MainWindow()
{
    releaseScreens();
}

void MainWindow::releaseScreens()
{
    // The screens go before the context they were built over; the lock gate takes the navigator
    // with it.
    delete m_lockGate;
    m_lockGate = nullptr;
    m_navigator = nullptr;
    m_entry = nullptr;
}

void MainWindow::showGate(QWidget *gate)
{
    m_root->addWidget(gate);
    m_root->setCurrentWidget(gate);
}

HomeShell *MainWindow::showHome(AppState &state, const Platform &platform, VarneloEntryController *entry)
{
    m_navigator = new Navigator(m_root);
    m_theme = new ThemeController(state, this);
    m_share = std::make_unique<ClipboardShareService>(platform.urlLauncher);
    m_printing = std::make_unique<QtPrintingService>();
    m_documents = std::make_unique<DocumentServices>(
        DocumentServices{*m_printing, *m_share, QDir::tempPath(), platform.filePicker});
    m_security = std::make_unique<SecurityServices>(
        SecurityServices{platform.secureStore, platform.biometrics, platform.clock});
    m_context = std::make_unique<ScreenContext>(
        ScreenContext{state, *m_navigator, *m_messages, platform.urlLauncher, *m_theme, m_routes, *m_documents,
            *m_security, entry ? entry->service() : nullptr, entry ? entry->service() : nullptr,
            entry ? entry->service() : nullptr, entry ? entry->pushNotifications() : nullptr, m_releases});
    m_routes = standardRoutes(*m_context);
    auto *shell = new HomeShell(*m_context, m_navigator);
    if (CustomerPushNotifications *notifications = entry ? entry->pushNotifications() : nullptr) {
        // A desktop notification's click opens the announcements on it, over whatever is shown.
        notifications->setOpener([shell = QPointer<HomeShell>(shell)](const QString &announcementId) {
            if (!shell)
                return false;
            shell->openNotifications(announcementId);
            return true;
        });
        connect(shell, &HomeShell::started, notifications, &CustomerPushNotifications::enableForCustomers);
    }
    if (entry) {
        m_entry = new VarneloEntry(*m_context, *entry, shell, m_navigator);
        m_navigator->setHome(m_entry);
    } else {
        m_navigator->setHome(shell);
    }
    // The lock gate is the outermost screen: while locked nothing under it is shown.
    m_lockGate = new BiometricLockGate(*m_context, m_navigator, m_root);
    m_root->addWidget(m_lockGate);
    QWidget *gate = m_root->widget(0);
    m_root->setCurrentWidget(m_lockGate);
    if (gate != m_lockGate) {
        m_root->removeWidget(gate);
        gate->deleteLater();
    }
    applyTheme(m_theme->theme(), false);
    connect(m_theme, &ThemeController::themeChanged, this, [this](const Theme &theme) { applyTheme(theme, true); });
    return shell;
}

#ifdef Q_OS_WIN
bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const auto *msg = static_cast<const MSG *>(message);
    // After Qt's own handling of the change, which may set the title bar's dark mode again.
    if (eventType == "windows_generic_MSG" && winlayer::changesTitleBarTheme(msg->message)) {
        QTimer::singleShot(0, this, [this] { winlayer::applyTitleBarTheme(reinterpret_cast<void *>(winId())); });
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif

void MainWindow::applyTheme(const Theme &theme, bool changed)
{
    // Between light and dark the old look fades out over the new one.
    if (changed && theme.dark != m_appliedDark && isVisible() && !prefersReducedMotion())
        fadeOutSnapshot();
    m_appliedDark = theme.dark;
    theme.applyToApplication();
    m_messages->applyTheme(theme);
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
