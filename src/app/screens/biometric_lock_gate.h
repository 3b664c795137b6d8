#pragma once

#include "platform/pin_guess_limit.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace varnelo {

class LockScreen;

// The window's place in the foreground, as the lock sees it.
enum class WindowLifecycle { Resumed, Inactive, Hidden, Paused };

// The application's state as a lifecycle change: active is resumed, inactive, hidden and
// suspended are the three ways of leaving the foreground.
WindowLifecycle lifecycleFor(Qt::ApplicationState state);

// The outermost screen of the signed-in interface. While unlocked it shows its child unchanged;
// while locked it shows the lock screen and nothing of the child (hidden, so neither seen nor
// reachable by keyboard). It locks at start when a lock is enabled and whenever the window leaves
// the foreground, and unlocks through the system's identity prompt or the PIN.
class BiometricLockGate : public QWidget {
    Q_OBJECT
public:
    // The next wrong PIN after these blocks the PIN for a while (the same rule as elsewhere).
    static constexpr int kMaxWrongPins = PinGuessLimit::kFreeWrongPins;
    static constexpr int kPinBlockMs = PinGuessLimit::kBlockSeconds * 1000;
    // After this many failed Windows Hello prompts in a row the lock offers the PIN or the recovery.
    static constexpr int kPromptFailuresBeforeOffer = 3;

    BiometricLockGate(const ScreenContext &context, QWidget *child, QWidget *parent = nullptr);

    // A change of the window's place in the foreground. The gate follows the application's state
    // itself; tests (which have no other windows to switch to) play the changes here.
    void handleLifecycle(WindowLifecycle change);
    // Stops following the application's state (tests play the lifecycle themselves).
    void stopFollowingApplication();

    // Runs the identity prompt (biometric lock) or shows the PIN field (PIN lock).
    QCoro::Task<> authenticate();
    // Checks the PIN typed into the lock screen.
    QCoro::Task<> unlockWithPin();
    // The way back for a forgotten PIN or a Windows Hello that fails: the owner proves who they
    // are (lock_recovery), chooses a new PIN, and the program opens.
    QCoro::Task<> recover();
    // Shows the PIN field instead of the Windows Hello button.
    void usePinInstead();
    // Gives up a recovery that waits for the browser's return.
    void cancelRecovery();

    bool locked() const { return m_locked; }
    bool busy() const { return m_busy; }
    int failedPinAttempts() const { return m_failedPinAttempts; }
    std::optional<QDateTime> pinBlockedUntil() const { return m_pinBlockedUntil; }
    std::optional<QString> message() const { return m_message; }
    QWidget *child() const { return m_child; }
    LockScreen *lockScreen() const { return m_lockScreen; }

private:
    bool lockEnabled() const;
    bool biometricMode() const;
    // Whether the lock screen shows the PIN field (a PIN lock, or the PIN instead of Windows Hello).
    bool pinEntryShown() const;
    bool promptFailing() const;
    void showWaitLeft();
    // Decides what to show after any change of the state or of the gate.
    void rebuild();
    void showView();
    void lockNow();
    void unlock();
    // Unlocks after the PIN question ended (right PIN, PIN gone, recovery): the field, the count
    // of wrong PINs and any block start afresh.
    void unlockAfterPin();
    void clearPinBlock();
    // Marks a verification as running (the button waits) and clears the last message.
    void startVerifying();
    void hideChildWindows();
    void restoreChildWindows();
    void followApplication(Qt::ApplicationState state);

    ScreenContext m_context;
    QWidget *m_child;
    LockScreen *m_lockScreen;
    QStackedLayout *m_stack;
    bool m_following = true;
    std::optional<WindowLifecycle> m_applicationLifecycle;

    bool m_locked = false;
    bool m_busy = false;
    bool m_unlockedOnce = false;
    bool m_initialLockScheduled = false;
    bool m_wentToBackground = false;
    bool m_ignoreNextResume = false;
    int m_failedPinAttempts = 0;
    std::optional<QDateTime> m_pinBlockedUntil;
    QTimer *m_pinBlockTimer; // child "pinBlockTimer": clears pinBlockedUntil when it fires
    QTimer *m_waitTicker; // updates the seconds left of the block on screen
    bool m_pinInstead = false;
    int m_failedPrompts = 0;
    bool m_promptUnavailable = false;
    bool m_recovering = false; // a recovery waits for the owner's proof
    bool m_steadyStatus = false; // the status changes only its figure (the countdown): no fade
    std::optional<QString> m_message;
    QList<QPointer<QWidget>> m_hiddenWindows; // the child's dialogs, hidden while locked
};

} // namespace varnelo
