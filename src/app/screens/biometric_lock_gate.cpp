#include "screens/biometric_lock_gate.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "platform/biometric_service.h"
#include "platform/clock.h"
#include "platform/pin_lock_store.h"
#include "ui/message_bar.h"
#include "ui/theme_controller.h"
#include "widgets/link_spotlight.h"
#include "widgets/lock_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>

#include <utility>

namespace varnelo {

namespace {

const QString kPromptReason = QStringLiteral("استخدم Windows Hello لفتح فارنيلو");
const QString kNotVerified = QStringLiteral("لم يتم التحقق. اضغط للمحاولة مرة أخرى.");
const QString kPromptFailed = QStringLiteral("تعذر إكمال التحقق. حاول فتح دفاترك بالبصمة مجددًا.");
const QString kWait = QStringLiteral("انتظر قليلاً ثم حاول إدخال الرمز مرة أخرى.");
const QString kWrongPin = QStringLiteral("الرمز غير صحيح. حاول مرة أخرى.");
const QString kStoreFailed = QStringLiteral("تعذر التحقق من الرمز المحفوظ.");

} // namespace

WindowLifecycle lifecycleFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: return WindowLifecycle::Resumed;
    case Qt::ApplicationHidden: return WindowLifecycle::Hidden;
    case Qt::ApplicationSuspended: return WindowLifecycle::Paused;
    case Qt::ApplicationInactive: break;
    }
    return WindowLifecycle::Inactive;
}

BiometricLockGate::BiometricLockGate(const ScreenContext &context, QWidget *child, QWidget *parent)
    : QWidget(parent), m_context(context), m_child(child), m_lockScreen(new LockScreen(this)),
      m_stack(new QStackedLayout(this)), m_pinBlockTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("biometricLockGate"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The lock screen comes first, so the child is hidden from the moment it is added and is
    // never drawn before the first decision.
    m_stack->addWidget(m_lockScreen);
    m_stack->addWidget(m_child);

    m_pinBlockTimer->setObjectName(QStringLiteral("pinBlockTimer"));
    m_pinBlockTimer->setSingleShot(true);
    m_pinBlockTimer->setInterval(kPinBlockMs);
    connect(m_pinBlockTimer, &QTimer::timeout, this, &BiometricLockGate::clearPinBlock);

    m_lockScreen->applyTheme(context.theme.theme());
    connect(&context.theme, &ThemeController::themeChanged, m_lockScreen, &LockScreen::applyTheme);
    connect(m_lockScreen, &LockScreen::authenticateRequested, this, [this] { authenticate(); });
    connect(m_lockScreen, &LockScreen::pinSubmitted, this, [this] { unlockWithPin(); });
    connect(&context.state, &AppState::changed, this, &BiometricLockGate::rebuild);

    m_applicationLifecycle = lifecycleFor(QApplication::applicationState());
    connect(qApp, &QApplication::applicationStateChanged, this, &BiometricLockGate::followApplication);
    rebuild();
}

void BiometricLockGate::stopFollowingApplication()
{
    m_following = false;
}

void BiometricLockGate::followApplication(Qt::ApplicationState)
{
    // Looked at once the events of this turn are handled: the focus passing from a closing
    // dialog to the window can make the application inactive for an instant, which is not the
    // window leaving the foreground.
    QTimer::singleShot(0, this, [this] {
        const WindowLifecycle now = lifecycleFor(QApplication::applicationState());
        if (!m_following || now == m_applicationLifecycle)
            return;
        m_applicationLifecycle = now;
        handleLifecycle(now);
    });
}

bool BiometricLockGate::lockEnabled() const
{
    return m_context.state.biometricLockEnabled() || m_context.state.pinLockEnabled();
}

bool BiometricLockGate::biometricMode() const
{
    return m_context.state.biometricLockEnabled();
}

void BiometricLockGate::rebuild()
{
    if (!lockEnabled()) {
        m_initialLockScheduled = false;
        m_locked = false;
    } else if (!m_unlockedOnce && !m_initialLockScheduled) {
        // The lock at start (or when a lock is switched on): locked at once so that nothing of the
        // child is ever drawn, the prompt raised once the window has shown its first frame.
        lockNow();
        QTimer::singleShot(0, this, [this] {
            if (m_locked)
                authenticate();
        });
    }
    showView();
}

void BiometricLockGate::showView()
{
    QWidget *wanted = m_locked ? static_cast<QWidget *>(m_lockScreen) : m_child;
    const bool switching = m_stack->currentWidget() != wanted;
    m_lockScreen->showState(biometricMode(), m_busy, m_message);
    m_stack->setCurrentWidget(wanted);
    if (!switching)
        return;
    if (m_locked) {
        hideChildWindows();
        // The message bar floats above the gate: what it says (names, amounts) and its action
        // (writing a PDF) must not stay on the lock screen.
        m_context.messages.dismiss();
        // So does a spotlight over the window: it would take the first key or click meant for
        // the PIN.
        for (LinkSpotlight *spotlight : window()->findChildren<LinkSpotlight *>())
            spotlight->close();
        m_lockScreen->focusInput();
    } else {
        restoreChildWindows();
    }
}

void BiometricLockGate::hideChildWindows()
{
    // A dialog of the child (a movement form, a sheet) is a window of its own: hiding the child
    // leaves it on screen, and, being window-modal, it would keep the keyboard from the lock
    // screen. It is hidden, not closed, so what was typed into it is still there after unlocking.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (const QWidget *owner = top->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner == m_child) {
                top->hide();
                m_hiddenWindows.append(top);
                break;
            }
        }
    }
}

void BiometricLockGate::restoreChildWindows()
{
    const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenWindows, {});
    for (const QPointer<QWidget> &window : hidden)
        if (window)
            window->show();
}

void BiometricLockGate::lockNow()
{
    m_unlockedOnce = false;
    m_initialLockScheduled = true;
    m_locked = true;
}

void BiometricLockGate::unlock()
{
    m_locked = false;
    m_unlockedOnce = true;
    m_message.reset();
}

void BiometricLockGate::clearPinBlock()
{
    m_pinBlockedUntil.reset();
    rebuild();
}

void BiometricLockGate::handleLifecycle(WindowLifecycle change)
{
    if (change != WindowLifecycle::Resumed) {
        m_wentToBackground = true;
        // The identity prompt itself takes the focus: its return must not prompt again.
        if (m_busy) {
            m_ignoreNextResume = true;
            return;
        }
        if (lockEnabled() && !m_locked) {
            lockNow();
            m_message.reset();
            rebuild();
        }
        return;
    }
    if (!m_wentToBackground)
        return;
    m_wentToBackground = false;
    if (m_ignoreNextResume) {
        m_ignoreNextResume = false;
        return;
    }
    if (!m_busy && lockEnabled()) {
        lockNow();
        rebuild();
        authenticate();
    }
}

QCoro::Task<> BiometricLockGate::authenticate()
{
    if (m_busy)
        co_return;
    if (!lockEnabled()) {
        m_locked = false;
        rebuild();
        co_return;
    }
    if (!biometricMode()) {
        rebuild();
        m_lockScreen->focusInput();
        co_return;
    }
    m_busy = true;
    m_message.reset();
    rebuild();

    const QPointer<BiometricLockGate> self(this);
    std::optional<QString> message;
    bool verified = false;
    try {
        auto prompt = m_context.security.biometrics.authenticate(kPromptReason);
        verified = co_await std::move(prompt);
        if (!verified)
            message = kNotVerified;
    } catch (const AppError &) {
        message = kPromptFailed;
    }
    if (!self)
        co_return; // the gate went while the prompt was open: nothing of it is left to clear
    if (verified)
        unlock();
    else
        m_message = message;
    m_busy = false;
    rebuild();
}

QCoro::Task<> BiometricLockGate::unlockWithPin()
{
    if (m_busy)
        co_return;
    if (m_pinBlockedUntil && *m_pinBlockedUntil > m_context.security.clock.now()) {
        // Refused without looking at the PIN; what was typed stays in the field.
        m_message = kWait;
        rebuild();
        co_return;
    }
    m_busy = true;
    m_message.reset();
    rebuild();

    const QPointer<BiometricLockGate> self(this);
    const QString typed = m_lockScreen->pinText();
    std::optional<bool> matches;
    try {
        auto checking = pin_lock::check(m_context.security.secureStore, typed);
        matches = co_await std::move(checking);
    } catch (const AppError &) {
        // Left unset: the store could not be read, which is not a wrong PIN.
    }
    if (!self)
        co_return;
    if (!matches) {
        m_message = kStoreFailed;
    } else if (!*matches) {
        ++m_failedPinAttempts;
        m_lockScreen->clearPin();
        if (m_failedPinAttempts > kMaxWrongPins) {
            m_failedPinAttempts = 0;
            m_pinBlockedUntil = m_context.security.clock.now().addMSecs(kPinBlockMs);
            m_pinBlockTimer->start();
        }
        m_message = kWrongPin;
    } else {
        m_lockScreen->clearPin();
        m_failedPinAttempts = 0;
        m_pinBlockedUntil.reset();
        unlock();
    }
    m_busy = false;
    rebuild();
    if (m_locked)
        m_lockScreen->focusInput();
}

} // namespace varnelo
