#include "screens/settings/protection_card.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "platform/biometric_service.h"
#include "platform/clock.h"
#include "platform/pin_guess_limit.h"
#include "platform/pin_lock_store.h"
#include "screens/pin_wait_text.h"
#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/pin_setup_dialog.h"
#include "widgets/toggle_switch.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace varnelo {

namespace {

const QString kConfirmReason = QStringLiteral("أكد هويتك لتفعيل قفل فارنيلو باستخدام Windows Hello");
const QString kBiometricOn = QStringLiteral("تم تفعيل القفل باستخدام Windows Hello.");
const QString kPinOn = QStringLiteral("تم تفعيل القفل بالرمز السري على هذا الكمبيوتر.");
const QString kOff = QStringLiteral("أُوقف قفل التطبيق على هذا الكمبيوتر.");
const QString kCannotEnable = QStringLiteral("تعذر تفعيل قفل التطبيق: ");
const QString kCannotDisable = QStringLiteral("تعذر إيقاف قفل التطبيق: ");
const QString kConfirmOffReason = QStringLiteral("أكد هويتك لإيقاف قفل فارنيلو");
const QString kNotConfirmed = QStringLiteral("لم يتم التحقق من هويتك.");

// One step of a flow: a call of the secure store or the state.
using Step = std::function<QCoro::Task<>()>;

// Runs `steps` in order, then shows `done` (when given) while `guard` lives. The steps run to the
// end even when the screen goes meanwhile: stopping between them would leave one lock switched
// off and the other's PIN entries behind. The first failure stops the flow, so what the earlier
// steps stored stays and nothing after it runs; it is told after `failurePrefix`.
QCoro::Task<> runSteps(
    const ScreenContext &context, QPointer<QWidget> guard, QList<Step> steps, QString done, QString failurePrefix)
{
    try {
        for (const Step &step : std::as_const(steps)) {
            auto running = step();
            co_await std::move(running);
        }
        if (guard && !done.isEmpty())
            context.messages.showMessage(done);
    } catch (const AppError &error) {
        if (guard)
            context.messages.showMessage(failurePrefix + error.message());
    }
}

QCoro::Task<> setUpPinLock(const ScreenContext &context, QPointer<QWidget> guard)
{
    auto setUp = showPinSetupDialog(guard, context.theme.theme());
    const std::optional<QString> pin = co_await std::move(setUp);
    if (!guard || !pin)
        co_return;
    // The PIN's entries are written before the lock is switched on, so the lock never asks for a
    // PIN that was not stored.
    QList<Step> steps{[&context, chosen = *pin] { return pin_lock::save(context.security.secureStore, chosen); },
        [&context] { return context.state.setAppLock(AppLockKind::Pin); }};
    auto running = runSteps(context, guard, std::move(steps), kPinOn, kCannotEnable);
    co_await std::move(running);
}

// Whether the person at the computer may switch the lock off: Windows Hello for its lock (the PIN
// when the prompt cannot run and a PIN is saved), the PIN for the PIN lock. The refusal is told.
QCoro::Task<bool> confirmSwitchOff(const ScreenContext &context, QPointer<QWidget> guard)
{
    bool askPin = context.state.pinLockEnabled();
    if (context.state.biometricLockEnabled()) {
        try {
            const BiometricService::PromptOpen open(context.security.biometrics);
            auto prompt = context.security.biometrics.authenticate(kConfirmOffReason);
            const bool confirmed = co_await std::move(prompt);
            if (!confirmed && guard)
                context.messages.showMessage(kCannotDisable + kNotConfirmed);
            co_return confirmed;
        } catch (const AppError &) {
            // Windows Hello no longer runs here: the PIN beside it decides, and without one the
            // lock may go (whoever is here has already opened it).
            askPin = context.state.lockPinSet();
        }
    }
    if (!askPin || !guard)
        co_return guard != nullptr;
    PinGuessLimit &guesses = context.security.pinGuesses;
    if (const std::optional<qint64> wait = guesses.secondsLeft(context.security.clock.now())) {
        context.messages.showMessage(kCannotDisable + waitBeforePin(*wait));
        co_return false;
    }
    auto asking = showPinEntryDialog(guard, context.theme.theme(), QStringLiteral("إيقاف قفل التطبيق"),
        QStringLiteral("أدخل رمزك السري لإيقاف القفل على هذا الكمبيوتر."), QStringLiteral("إيقاف القفل"));
    const std::optional<QString> typed = co_await std::move(asking);
    if (!guard || !typed)
        co_return false;
    try {
        auto checking = pin_lock::check(context.security.secureStore, *typed);
        const bool matches = co_await std::move(checking);
        if (matches)
            guesses.rightPin();
        else
            guesses.wrongPin(context.security.clock.now());
        if (!matches && guard)
            context.messages.showMessage(kCannotDisable + QStringLiteral("الرمز غير صحيح."));
        co_return matches && !guard.isNull();
    } catch (const AppError &error) {
        if (guard)
            context.messages.showMessage(kCannotDisable + error.message());
        co_return false;
    }
}

} // namespace

QCoro::Task<> setAppLock(const ScreenContext &context, QWidget *parent, bool on, bool windowsHelloSupported)
{
    const QPointer<QWidget> guard(parent);
    if (!on) {
        auto confirming = confirmSwitchOff(context, guard);
        if (!co_await std::move(confirming))
            co_return;
        // The lock goes before its PIN, so a failure between the two never leaves a lock without one.
        QList<Step> steps{[&context] { return context.state.setAppLock(AppLockKind::Off); },
            [&context] { return pin_lock::clear(context.security.secureStore); },
            [&context] { return context.state.reloadAppLock(); }};
        auto disabling = runSteps(context, guard, std::move(steps), kOff, kCannotDisable);
        co_await std::move(disabling);
        co_return;
    }
    if (windowsHelloSupported) {
        bool promptFailed = false;
        bool confirmed = false;
        try {
            const BiometricService::PromptOpen open(context.security.biometrics);
            auto prompt = context.security.biometrics.authenticate(kConfirmReason);
            confirmed = co_await std::move(prompt);
        } catch (const AppError &) {
            // A prompt that cannot run (no sensor, not set up) leaves the PIN as the way to lock.
            promptFailed = true;
        }
        if (!guard)
            co_return;
        if (!promptFailed) {
            if (confirmed) {
                // A PIN saved earlier stays beside Windows Hello: the lock offers it when the
                // prompt stops working.
                QList<Step> steps{[&context] { return context.state.setAppLock(AppLockKind::Biometric); }};
                auto enabling = runSteps(context, guard, std::move(steps), kBiometricOn, kCannotEnable);
                co_await std::move(enabling);
            }
            co_return;
        }
    }
    auto settingUp = setUpPinLock(context, guard);
    co_await std::move(settingUp);
}

ProtectionCard::ProtectionCard(const ScreenContext &context, QWidget *page)
    : SettingsCard(context, page, QStringLiteral("الحماية والخصوصية"))
{
    QFrame *card = addFrame();
    m_lock = new ToggleSwitch;
    m_lock->setObjectName(QStringLiteral("appLock"));
    card->layout()->addWidget(switchRow(card, QStringLiteral(":/icons/settings/pin.svg"),
        QStringLiteral("قفل التطبيق بالبصمة أو رمز PIN"), QString(), m_lock, &m_lockSubtitle, &m_lockIcon));
    connect(m_lock, &ToggleSwitch::toggled, this, [this](bool on) { switchLock(on); });
    readWindowsHelloSupport();
}

void ProtectionCard::refresh()
{
    m_lock->showState(m_context.state.biometricLockEnabled() || m_context.state.pinLockEnabled());
}

void ProtectionCard::applyTheme(const Theme &theme)
{
    SettingsCard::applyTheme(theme);
    m_lock->applyTheme(theme);
}

QCoro::Task<> ProtectionCard::readWindowsHelloSupport()
{
    QPointer<ProtectionCard> self(this);
    bool supported = false;
    try {
        auto ask = m_context.security.biometrics.isSupported();
        supported = co_await std::move(ask);
    } catch (const AppError &) {
        supported = false;
    }
    if (!self)
        co_return;
    m_windowsHello = supported;
    m_lockSubtitle->setText(supported ? QStringLiteral("استخدم Windows Hello على هذا الكمبيوتر.")
                                      : QStringLiteral("هذا الكمبيوتر لا يوفّر Windows Hello؛ استخدم رمزاً من 4 أرقام."));
    m_lockSubtitle->show();
    m_icons.replace(m_lockIcon,
        supported ? QStringLiteral(":/icons/settings/fingerprint.svg") : QStringLiteral(":/icons/settings/pin.svg"),
        m_context.theme.theme().primary);
}

QCoro::Task<> ProtectionCard::switchLock(bool on)
{
    QPointer<ProtectionCard> self(this);
    auto change = setAppLock(m_context, page(), on, m_windowsHello);
    co_await std::move(change);
    // A declined prompt or a cancelled PIN changes nothing: the switch goes back to the state.
    if (self)
        refresh();
}

} // namespace varnelo
