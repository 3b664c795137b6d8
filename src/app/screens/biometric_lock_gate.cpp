#include "screens/biometric_lock_gate.h"

#include "app_state/app_state.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "platform/biometric_service.h"
#include "platform/clock.h"
#include "platform/pin_lock_store.h"
#include "screens/lock_recovery.h"
#include "screens/pin_wait_text.h"
#include "ui/message_bar.h"
#include "ui/theme_controller.h"
#include "widgets/link_spotlight.h"
#include "widgets/lock_screen.h"
#include "widgets/pin_setup_dialog.h"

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
const QString kWrongPin = QStringLiteral("الرمز غير صحيح. حاول مرة أخرى.");
const QString kStoreFailed = QStringLiteral("تعذر التحقق من الرمز المحفوظ.");
const QString kForgotPin = QStringLiteral("نسيت الرمز؟");
const QString kRecoverAccess = QStringLiteral("استعادة الدخول");
const QString kNewPinFailed = QStringLiteral("فُتحت دفاترك، لكن تعذر حفظ الرمز الجديد: ");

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
      m_stack(new QStackedLayout(this)), m_pinBlockTimer(new QTimer(this)), m_waitTicker(new QTimer(this))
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
    m_waitTicker->setInterval(1000);
    connect(m_waitTicker, &QTimer::timeout, this, [this] {
        if (!m_pinBlockedUntil || *m_pinBlockedUntil <= m_context.security.clock.now()) {
            m_waitTicker->stop();
            return;
        }
        m_steadyStatus = true;
        showWaitLeft();
        rebuild();
        m_steadyStatus = false;
    });

    m_lockScreen->applyTheme(context.theme.theme());
    connect(&context.theme, &ThemeController::themeChanged, m_lockScreen, &LockScreen::applyTheme);
    connect(m_lockScreen, &LockScreen::authenticateRequested, this, [this] { authenticate(); });
    connect(m_lockScreen, &LockScreen::pinSubmitted, this, [this] { unlockWithPin(); });
    connect(m_lockScreen, &LockScreen::usePinRequested, this, &BiometricLockGate::usePinInstead);
    connect(m_lockScreen, &LockScreen::recoveryRequested, this, [this] { recover(); });
    connect(m_lockScreen, &LockScreen::cancelRequested, this, &BiometricLockGate::cancelRecovery);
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

bool BiometricLockGate::pinEntryShown() const
{
    return !biometricMode() || m_pinInstead;
}

bool BiometricLockGate::promptFailing() const
{
    return m_promptUnavailable || m_failedPrompts >= kPromptFailuresBeforeOffer;
}

void BiometricLockGate::showWaitLeft()
{
    const qint64 left = m_context.security.clock.now().msecsTo(*m_pinBlockedUntil);
    // The wrong PIN that started the block stays said while its seconds count down.
    const bool afterWrongPin = m_message && m_message->startsWith(kWrongPin);
    m_message = (afterWrongPin ? kWrongPin + QLatin1Char(' ') : QString()) + waitBeforePin((left + 999) / 1000);
}

void BiometricLockGate::cancelRecovery()
{
    if (m_recovering && m_context.cloud)
        m_context.cloud->cancelBrowserSignIn();
}

void BiometricLockGate::usePinInstead()
{
    if (!biometricMode() || !m_context.state.lockPinSet() || m_busy)
        return;
    m_pinInstead = true;
    m_message.reset();
    rebuild();
    m_lockScreen->focusInput();
}

void BiometricLockGate::rebuild()
{
    if (!m_context.state.lockPinSet())
        m_pinInstead = false; // no PIN to type instead any more
    if (!lockEnabled()) {
        m_initialLockScheduled = false;
        m_locked = false;
        // The books are open and nothing locks them: a lock switched on from here starts
        // unlocked and locks when the window next leaves the foreground (or at the next start).
        m_unlockedOnce = true;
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
    LockScreenState view;
    view.biometric = !pinEntryShown();
    view.busy = m_busy;
    view.message = m_message;
    view.cancellable = m_recovering && m_context.cloud;
    view.steady = m_steadyStatus;
    const bool pinSet = m_context.state.lockPinSet();
    view.offerPin = biometricMode() && !m_pinInstead && pinSet && promptFailing();
    if (pinEntryShown())
        view.recovery = kForgotPin;
    else if (promptFailing() && !pinSet)
        view.recovery = kRecoverAccess;
    m_lockScreen->showState(view);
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
    // The next lock tries Windows Hello again.
    m_pinInstead = false;
    m_failedPrompts = 0;
    m_promptUnavailable = false;
}

void BiometricLockGate::unlockAfterPin()
{
    m_lockScreen->clearPin();
    m_failedPinAttempts = 0;
    m_pinBlockedUntil.reset();
    m_pinBlockTimer->stop();
    m_waitTicker->stop();
    unlock();
}

void BiometricLockGate::startVerifying()
{
    m_busy = true;
    m_message.reset();
    rebuild();
}

void BiometricLockGate::clearPinBlock()
{
    m_pinBlockedUntil.reset();
    m_waitTicker->stop();
    // The block's countdown gives way to the reassuring line: the PIN may be typed again.
    m_message.reset();
    rebuild();
}

void BiometricLockGate::handleLifecycle(WindowLifecycle change)
{
    if (change != WindowLifecycle::Resumed) {
        m_wentToBackground = true;
        // The identity prompt itself takes the focus (the lock's own, or the settings' asking to
        // switch the lock on or off): its return must not lock or prompt again.
        if (m_busy || m_context.security.biometrics.promptOpen()) {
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
    if (pinEntryShown()) {
        rebuild();
        m_lockScreen->focusInput();
        co_return;
    }
    startVerifying();

    const QPointer<BiometricLockGate> self(this);
    std::optional<QString> message;
    bool verified = false;
    bool unavailable = false;
    try {
        auto prompt = m_context.security.biometrics.authenticate(kPromptReason);
        verified = co_await std::move(prompt);
        if (!verified)
            message = kNotVerified;
    } catch (const AppError &) {
        message = kPromptFailed;
        unavailable = true;
    }
    if (!self)
        co_return; // the gate went while the prompt was open: nothing of it is left to clear
    if (verified) {
        unlock();
    } else {
        // Once Windows Hello fails again and again (or cannot run), the PIN or the recovery is offered.
        ++m_failedPrompts;
        m_promptUnavailable = m_promptUnavailable || unavailable;
        m_message = message;
    }
    m_busy = false;
    rebuild();
}

QCoro::Task<> BiometricLockGate::unlockWithPin()
{
    if (m_busy)
        co_return;
    if (m_pinBlockedUntil && *m_pinBlockedUntil > m_context.security.clock.now()) {
        // Refused without looking at the PIN, and not counted; what was typed stays in the field.
        showWaitLeft();
        rebuild();
        co_return;
    }
    startVerifying();

    const QPointer<BiometricLockGate> self(this);
    const ScreenContext context = m_context;
    const QString typed = m_lockScreen->pinText();
    std::optional<bool> matches;
    bool pinGone = false;
    try {
        auto checking = pin_lock::check(context.security.secureStore, typed);
        matches = co_await std::move(checking);
        if (!*matches) {
            // A PIN that is no longer saved (the store was reset meanwhile) can never be typed:
            // the lock is read again and, without its PIN, opens.
            auto looking = pin_lock::isSet(context.security.secureStore);
            pinGone = !co_await std::move(looking);
            if (pinGone) {
                auto reloading = context.state.reloadAppLock();
                co_await std::move(reloading);
            }
        }
    } catch (const AppError &) {
        // Left unset: the store could not be read, which is not a wrong PIN.
        matches.reset();
    }
    if (!self)
        co_return;
    if (pinGone && !lockEnabled()) {
        unlockAfterPin();
    } else if (!matches) {
        m_message = kStoreFailed;
    } else if (!*matches) {
        ++m_failedPinAttempts;
        m_lockScreen->clearPin();
        m_message = kWrongPin;
        if (m_failedPinAttempts > kMaxWrongPins) {
            m_failedPinAttempts = 0;
            m_pinBlockedUntil = m_context.security.clock.now().addMSecs(kPinBlockMs);
            m_pinBlockTimer->start();
            m_waitTicker->start();
            m_message = kWrongPin + QLatin1Char(' ') + waitBeforePin(kPinBlockMs / 1000);
        }
    } else {
        unlockAfterPin();
    }
    m_busy = false;
    rebuild();
    if (m_locked)
        m_lockScreen->focusInput();
}

QCoro::Task<> BiometricLockGate::recover()
{
    if (m_busy || !m_locked)
        co_return;
    startVerifying();

    const QPointer<BiometricLockGate> self(this);
    const ScreenContext context = m_context;
    std::optional<QString> failure;
    bool proven = false;
    m_recovering = true;
    rebuild(); // the wait for the browser can be given up
    try {
        auto proving = proveLockOwner(context);
        proven = co_await std::move(proving);
        if (!proven)
            failure = kNotVerified;
    } catch (const AppError &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    m_recovering = false;
    if (!proven) {
        m_message = failure;
        m_busy = false;
        rebuild();
        co_return;
    }

    // The owner is known: a new PIN replaces the forgotten one (or stands beside Windows Hello).
    // Cancelling keeps the old PIN; the books open either way.
    auto choosing = showPinSetupDialog(this, context.theme.theme());
    const std::optional<QString> pin = co_await std::move(choosing);
    if (!self)
        co_return;
    std::optional<QString> saveFailure;
    if (pin) {
        try {
            auto saving = pin_lock::save(context.security.secureStore, *pin);
            co_await std::move(saving);
            auto reloading = context.state.reloadAppLock();
            co_await std::move(reloading);
        } catch (const AppError &error) {
            saveFailure = kNewPinFailed + error.message();
        }
        if (!self)
            co_return;
    }
    unlockAfterPin();
    m_busy = false;
    rebuild();
    if (saveFailure)
        m_context.messages.showMessage(*saveFailure);
}

} // namespace varnelo
