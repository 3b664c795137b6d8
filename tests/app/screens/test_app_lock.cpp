#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "main/main_window.h"
#include "platform/app_lock_store.h"
#include "platform/pin_lock_store.h"
#include "screens/biometric_lock_gate.h"
#include "screens/settings/protection_card.h"
#include "support/dialogs.h"
#include "support/fake_biometric_service.h"
#include "support/manual_clock.h"
#include "support/memory_secure_store.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "support/test_platform.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/link_spotlight.h"
#include "widgets/lock_screen.h"
#include "widgets/pin_field.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using namespace varnelo;
using namespace varnelo::test;

Q_DECLARE_METATYPE(varnelo::WindowLifecycle)

namespace {

const QString kPin = QStringLiteral("2580");
const QString kWrongPin = QStringLiteral("الرمز غير صحيح. حاول مرة أخرى.");
const QString kWaitOneSecond = QStringLiteral("انتظر ثانية واحدة ثم حاول إدخال الرمز مرة أخرى.");
const QString kReassurance = QStringLiteral("بياناتك محفوظة، ولن تظهر إلا بعد التحقق.");
const QString kNoWay = QStringLiteral(
    "لا توجد طريقة لاستعادة الدخول على هذا الكمبيوتر: لم يُسجَّل فيه دخول بحساب Google، ولا يتوفر فيه Windows Hello.");
const QString kRecoveryReason = QStringLiteral("أكد هويتك لتعيين رمز سري جديد لفارنيلو");
const QString kConfirmOffReason = QStringLiteral("أكد هويتك لإيقاف قفل فارنيلو");
const QString kStoreFailed = QStringLiteral("تعذر التحقق من الرمز المحفوظ.");
const QString kNotVerified = QStringLiteral("لم يتم التحقق. اضغط للمحاولة مرة أخرى.");
const QString kPromptFailed = QStringLiteral("تعذر إكمال التحقق. حاول فتح دفاترك بالبصمة مجددًا.");
const QString kUnlockReason = QStringLiteral("استخدم Windows Hello لفتح فارنيلو");
const QString kConfirmReason = QStringLiteral("أكد هويتك لتفعيل قفل فارنيلو باستخدام Windows Hello");
const QString kSaltKey = QStringLiteral("varnelo_desktop_pin_salt_v1");
const QString kHashKey = QStringLiteral("varnelo_desktop_pin_hash_v1");
const QString kLockKey = QStringLiteral("varnelo_desktop_app_lock_v1");

enum class Lock { Off, Pin, Biometric };

// The ledgers under the gate: a field the keyboard could reach, and a count of the times they
// were shown.
class Ledgers : public QWidget {
public:
    Ledgers()
    {
        auto *layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
    }
    QLineEdit *field;
    int shown = 0;

protected:
    void showEvent(QShowEvent *event) override
    {
        ++shown;
        QWidget::showEvent(event);
    }
};

// A window with its security services (the state's secure store, the prompt and a clock the test
// moves) over the screen context of a test window.
struct LockRig {
    LockRig(AppState &state, UrlLauncher &launcher, MemorySecureStore &secureStore)
        : store(secureStore),
          window(state, launcher), security{store, prompt, clock}, context{state, window.navigator(), window.messages(),
                                                                       launcher, window.context().theme,
                                                                       window.context().routes,
                                                                       window.context().documents, security}
    {
        window.resize(800, 640);
    }

    // The gate over fresh ledgers, shown in the window; the application's own state changes are
    // left out so that only the test's lifecycle changes count.
    BiometricLockGate *showGate()
    {
        ledgers = new Ledgers;
        gate = new BiometricLockGate(context, ledgers, &window);
        gate->stopFollowingApplication();
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(gate);
        window.show();
        window.activateWindow();
        return gate;
    }

    MemorySecureStore &store;
    FakeBiometricService prompt;
    ManualClock clock;
    ScreenWindow window;
    SecurityServices security;
    ScreenContext context;
    BiometricLockGate *gate = nullptr;
    Ledgers *ledgers = nullptr;
};

QString expectedDigest(const QString &salt, const QString &pin)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QString(salt + QStringLiteral(":") + pin).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

} // namespace

class TestAppLock : public QObject {
    Q_OBJECT

    StateFixture m_fixture;
    RecordingUrlLauncher m_launcher;
    std::unique_ptr<LockRig> m_rig;

    AppState &state() { return *m_fixture.state; }
    LockRig &rig() { return *m_rig; }
    BiometricLockGate &gate() { return *m_rig->gate; }
    QLineEdit *pinField() { return gate().lockScreen()->pinField(); }

    void setLock(Lock lock)
    {
        const AppLockKind kind = lock == Lock::Pin ? AppLockKind::Pin
            : lock == Lock::Biometric              ? AppLockKind::Biometric
                                                   : AppLockKind::Off;
        blockingWait(state().setAppLock(kind));
    }

    bool pinSaved() const
    {
        return m_fixture.secureStore.values.contains(kSaltKey) || m_fixture.secureStore.values.contains(kHashKey);
    }

    // Types `pin` into the lock screen and presses Enter; waits for the check to end.
    void submitPin(const QString &pin)
    {
        pinField()->clear();
        QTest::keyClicks(pinField(), pin);
        QTest::keyClick(pinField(), Qt::Key_Return);
        QTRY_VERIFY(!gate().busy());
    }

    // The gate shows the lock screen and nothing of the ledgers.
    void verifyLocked()
    {
        QVERIFY(gate().locked());
        QVERIFY(gate().lockScreen()->isVisible());
        QVERIFY(!rig().ledgers->isVisible());
        QVERIFY(!rig().ledgers->field->hasFocus());
    }

    // Sets the PIN lock on with the PIN saved, starts the gate and waits for the lock screen.
    void startPinLocked()
    {
        blockingWait(pin_lock::save(rig().store, kPin));
        setLock(Lock::Pin);
        rig().showGate();
        QVERIFY(QTest::qWaitForWindowActive(&rig().window));
        verifyLocked();
    }

    // The setting flow of the switch, run to its end (dialogs are answered by answerDialogs).
    void runSetting(bool on, bool helloSupported)
    {
        auto running = setAppLock(rig().context, &rig().window, on, helloSupported);
        blockingWait(std::move(running));
    }

private Q_SLOTS:
    void init()
    {
        // Every test starts on a computer where no lock was ever chosen.
        m_fixture.secureStore.values.clear();
        m_fixture.secureStore.failing = false;
        m_fixture.reset();
        m_rig = std::make_unique<LockRig>(state(), m_launcher, m_fixture.secureStore);
    }
    void cleanup() { m_rig.reset(); }

    // The stored format other installs read: a 48-digit salt, a fresh one on every save, and the
    // SHA-256 of salt + ":" + PIN in lowercase hexadecimal.
    void pinEntriesFormat()
    {
        blockingWait(pin_lock::save(rig().store, kPin));
        const QString salt = rig().store.values.value(kSaltKey);
        const QString hash = rig().store.values.value(kHashKey);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(salt).hasMatch(), qPrintable(salt));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch());
        QCOMPARE(hash, expectedDigest(salt, kPin));
        // A digest computed outside the program for a fixed salt.
        QCOMPARE(pin_lock::digest(QStringLiteral("000102030405060708090a0b0c0d0e0f1011121314151617"), kPin),
            QStringLiteral("8c928b8919420ccae07768154651b4cbbf15942847b304c3dc67db74da0da305"));

        blockingWait(pin_lock::save(rig().store, kPin));
        QVERIFY(rig().store.values.value(kSaltKey) != salt);
        QCOMPARE(rig().store.values.value(kHashKey), expectedDigest(rig().store.values.value(kSaltKey), kPin));
        QVERIFY(blockingWait(pin_lock::check(rig().store, kPin)));
        QVERIFY(!blockingWait(pin_lock::check(rig().store, QStringLiteral("2581"))));

        blockingWait(pin_lock::clear(rig().store));
        QVERIFY(!pinSaved());
    }

    void sameDigest_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << QByteArray("ab12") << QByteArray("ab12") << true;
        QTest::newRow("last differs") << QByteArray("ab12") << QByteArray("ab13") << false;
        QTest::newRow("first differs") << QByteArray("bb12") << QByteArray("ab12") << false;
        QTest::newRow("prefix") << QByteArray("ab1") << QByteArray("ab12") << false;
        QTest::newRow("empty against text") << QByteArray() << QByteArray("a") << false;
    }
    void sameDigest()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, same);
        QCOMPARE(pin_lock::sameDigest(first, second), same);
        QCOMPARE(pin_lock::sameDigest(second, first), same);
    }

    // Started with the PIN lock on, the ledgers are never shown before the right PIN.
    void startsLockedUntilTheRightPin()
    {
        startPinLocked();
        QTRY_COMPARE(QApplication::focusWidget(), pinField());
        QCOMPARE(pinField()->echoMode(), QLineEdit::Password);
        QCOMPARE(gate().lockScreen()->statusText(), QStringLiteral("بياناتك محفوظة، ولن تظهر إلا بعد التحقق."));
        // Letters and a fifth digit never reach the field.
        QTest::keyClicks(pinField(), QStringLiteral("12a345"));
        QCOMPARE(pinField()->text(), QStringLiteral("1234"));
        QTest::keyClick(pinField(), Qt::Key_Return);
        QTRY_VERIFY(!gate().busy());
        verifyLocked();
        QCOMPARE(gate().lockScreen()->statusText(), kWrongPin);
        QCOMPARE(rig().ledgers->shown, 0);
        // The prompt belongs to the other lock: the PIN lock never raises it.
        QVERIFY(rig().prompt.reasons.isEmpty());
        // The lock screen follows the theme while it shows.
        for (const bool dark : {true, false}) {
            blockingWait(state().setDarkMode(dark));
            const QImage shot = gate().lockScreen()->grab().toImage();
            QCOMPARE(shot.pixelColor(shot.width() / 2, 1), Theme::fromState(state()).background);
        }

        submitPin(kPin);
        QVERIFY(!gate().locked());
        QVERIFY(rig().ledgers->isVisible());
        QVERIFY(!gate().lockScreen()->isVisible());
        QCOMPARE(gate().failedPinAttempts(), 0);
    }

    void pinOutcomes_data()
    {
        QTest::addColumn<QString>("stored"); // which entries the store holds, or "failing"
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("message");
        const QStringList fourWrong{
            QStringLiteral("1111"), QStringLiteral("0000"), QStringLiteral("9999"), QStringLiteral("2581")};
        const QStringList wrong{QStringLiteral("1111")};
        const QString both = QStringLiteral("both");
        QTest::newRow("right") << both << QStringList{kPin} << true << 0 << QString();
        QTest::newRow("right after four wrong") << both << fourWrong + QStringList{kPin} << true << 0 << QString();
        QTest::newRow("wrong") << both << wrong << false << 1 << kWrongPin;
        QTest::newRow("too short") << both << QStringList{QStringLiteral("258")} << false << 1 << kWrongPin;
        // The PIN's entries went while the lock showed (the store was reset): a lock nothing can
        // open opens.
        QTest::newRow("nothing saved") << QStringLiteral("none") << QStringList{QStringLiteral("1111")} << true << 0
                                       << QString();
        QTest::newRow("salt only") << QStringLiteral("salt") << QStringList{kPin} << true << 0 << QString();
        QTest::newRow("digest only") << QStringLiteral("hash") << QStringList{kPin} << true << 0 << QString();
        QTest::newRow("store fails") << QStringLiteral("failing") << QStringList{kPin} << false << 0 << kStoreFailed;
    }
    void pinOutcomes()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, attempts);
        QFETCH(bool, unlocked);
        QFETCH(int, failed);
        QFETCH(QString, message);
        startPinLocked();
        if (stored == QLatin1String("none") || stored == QLatin1String("hash"))
            rig().store.values.remove(kSaltKey);
        if (stored == QLatin1String("none") || stored == QLatin1String("salt"))
            rig().store.values.remove(kHashKey);
        rig().store.failing = stored == QLatin1String("failing");

        for (const QString &attempt : std::as_const(attempts))
            submitPin(attempt);
        QCOMPARE(!gate().locked(), unlocked);
        QCOMPARE(rig().ledgers->isVisible(), unlocked);
        QCOMPARE(gate().failedPinAttempts(), failed);
        QCOMPARE(gate().message().value_or(QString()), message);
        if (!unlocked)
            QCOMPARE(gate().lockScreen()->statusText(), message);
        QVERIFY(!gate().pinBlockedUntil());
    }

    // The fifth wrong PIN blocks the field for 30 seconds without a look at the store; once the
    // time has passed and the timer has fired, checking starts again from a count of 0.
    void fiveWrongPinsBlockForThirtySeconds()
    {
        startPinLocked();
        for (int i = 1; i <= 4; ++i) {
            submitPin(QStringLiteral("1111"));
            QCOMPARE(gate().failedPinAttempts(), i);
            QVERIFY(!gate().pinBlockedUntil());
        }
        const QDateTime fifthAt = rig().clock.now();
        submitPin(QStringLiteral("1111"));
        QCOMPARE(gate().lockScreen()->statusText(),
            kWrongPin + QStringLiteral(" انتظر 30 ثانية ثم حاول إدخال الرمز مرة أخرى."));

        QCOMPARE(gate().failedPinAttempts(), 0);
        QCOMPARE(gate().pinBlockedUntil(), std::optional<QDateTime>(fifthAt.addSecs(30)));
        auto *timer = gate().findChild<QTimer *>(QStringLiteral("pinBlockTimer"));
        QVERIFY(timer && timer->isActive() && timer->isSingleShot());
        QCOMPARE(timer->interval(), 30'000);

        // The seconds left count down on the screen, after the words that started the block.
        rig().clock.advance(12'000);
        QTRY_COMPARE(gate().lockScreen()->statusText(),
            kWrongPin + QStringLiteral(" انتظر 18 ثانية ثم حاول إدخال الرمز مرة أخرى."));
        // Only the figure changed: the line does not fade in again every second.
        const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(
            gate().lockScreen()->findChild<QLabel *>(QStringLiteral("lockStatus"))->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 1.0);
        rig().clock.advance(10'000);
        QTRY_COMPARE(gate().lockScreen()->statusText(),
            kWrongPin + QStringLiteral(" انتظر 8 ثوانٍ ثم حاول إدخال الرمز مرة أخرى."));

        // Even the right PIN is refused unread and uncounted, and stays in the field.
        rig().clock.advance(7'000);
        const int reads = rig().store.reads;
        submitPin(kPin);
        QCOMPARE(rig().store.reads, reads);
        QCOMPARE(gate().failedPinAttempts(), 0);
        QCOMPARE(gate().lockScreen()->statusText(), kWrongPin + QLatin1Char(' ') + kWaitOneSecond);
        QCOMPARE(pinField()->text(), kPin);
        verifyLocked();

        rig().clock.advance(1'000);
        timer->start(0); // the 30 seconds are over
        QTRY_VERIFY(!gate().pinBlockedUntil());
        QVERIFY(!timer->isActive());
        QCOMPARE(gate().lockScreen()->statusText(), kReassurance);
        submitPin(QStringLiteral("1111"));
        QVERIFY(rig().store.reads > reads);
        QCOMPARE(gate().failedPinAttempts(), 1);
        QCOMPARE(gate().lockScreen()->statusText(), kWrongPin);
        submitPin(kPin);
        QVERIFY(!gate().locked());
        QCOMPARE(gate().failedPinAttempts(), 0);
    }

    void biometricUnlock_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << true << false << QString();
        QTest::newRow("declined") << false << false << kNotVerified;
        QTest::newRow("prompt fails") << false << true << kPromptFailed;
    }
    // The biometric lock prompts once the window shows; a refusal or a failed prompt leaves it
    // locked with its message, and the button asks again.
    void biometricUnlock()
    {
        QFETCH(bool, answer);
        QFETCH(bool, fail);
        QFETCH(QString, message);
        setLock(Lock::Biometric);
        rig().prompt.answer = answer;
        rig().prompt.fail = fail;
        rig().showGate();
        QTRY_COMPARE(rig().prompt.reasons, QStringList{kUnlockReason});
        QTRY_VERIFY(!gate().busy());
        QCOMPARE(gate().locked(), !message.isEmpty());
        QCOMPARE(gate().message().value_or(QString()), message);
        if (!message.isEmpty()) {
            QCOMPARE(rig().ledgers->shown, 0);
            QVERIFY(!pinField()->isVisible());
            rig().prompt.fail = false;
            rig().prompt.answer = true;
            gate().lockScreen()->unlockButton()->click();
            QTRY_VERIFY(!gate().locked());
            QCOMPARE(rig().prompt.reasons.size(), 2);
        }
        QVERIFY(rig().ledgers->isVisible());
    }

    void promptOwnFocusChange_data()
    {
        QTest::addColumn<bool>("backBeforeAnswer");
        QTest::newRow("focus back before the answer") << true;
        QTest::newRow("focus back after the answer") << false;
    }
    // The system prompt takes the focus from the window and gives it back: no second prompt.
    void promptOwnFocusChange()
    {
        QFETCH(bool, backBeforeAnswer);
        setLock(Lock::Biometric);
        rig().prompt.hold = true;
        rig().showGate();
        QTRY_VERIFY(rig().prompt.open());
        QVERIFY(gate().busy());
        QCOMPARE(gate().lockScreen()->unlockButton()->accessibleName(), QStringLiteral("جارٍ التحقق من بصمتك…"));
        QVERIFY(!gate().lockScreen()->unlockButton()->isEnabled());

        gate().handleLifecycle(WindowLifecycle::Inactive);
        if (backBeforeAnswer)
            gate().handleLifecycle(WindowLifecycle::Resumed);
        rig().prompt.release();
        QTRY_VERIFY(!gate().busy());
        if (!backBeforeAnswer)
            gate().handleLifecycle(WindowLifecycle::Resumed);
        QCOMPARE(rig().prompt.reasons.size(), 1);
        QVERIFY(!gate().locked());
        QVERIFY(rig().ledgers->isVisible());
    }

    void leavingTheWindow_data()
    {
        QTest::addColumn<bool>("biometric");
        QTest::addColumn<WindowLifecycle>("leaving");
        QTest::newRow("biometric, inactive") << true << WindowLifecycle::Inactive;
        QTest::newRow("biometric, hidden") << true << WindowLifecycle::Hidden;
        QTest::newRow("PIN, inactive") << false << WindowLifecycle::Inactive;
        QTest::newRow("PIN, paused") << false << WindowLifecycle::Paused;
    }
    // Leaving the window hides the ledgers at once; coming back raises the prompt or the PIN field.
    void leavingTheWindow()
    {
        QFETCH(bool, biometric);
        QFETCH(WindowLifecycle, leaving);
        if (biometric) {
            setLock(Lock::Biometric);
            rig().showGate();
            QVERIFY(QTest::qWaitForWindowActive(&rig().window));
            QTRY_VERIFY(!gate().locked());
        } else {
            startPinLocked();
            submitPin(kPin);
        }
        rig().ledgers->field->setFocus();
        const int prompts = rig().prompt.reasons.size();

        gate().handleLifecycle(leaving);
        verifyLocked(); // at once, without a turn of the event loop
        rig().prompt.answer = false;
        gate().handleLifecycle(WindowLifecycle::Resumed);
        QTRY_VERIFY(!gate().busy());
        verifyLocked();
        if (biometric) {
            QCOMPARE(rig().prompt.reasons.size(), prompts + 1);
            QCOMPARE(gate().lockScreen()->statusText(), kNotVerified);
        } else {
            QCOMPARE(rig().prompt.reasons.size(), prompts);
            QTRY_COMPARE(QApplication::focusWidget(), pinField());
        }
        // A second return without leaving first changes nothing.
        gate().handleLifecycle(WindowLifecycle::Resumed);
        QCOMPARE(rig().prompt.reasons.size(), prompts + (biometric ? 1 : 0));
    }

    // A dialog of the ledgers is hidden with them, keeps nothing modal over the lock screen, and
    // comes back as it was after unlocking.
    void childDialogsHideWhileLocked()
    {
        startPinLocked();
        submitPin(kPin);
        auto *form = new QDialog(rig().ledgers);
        auto *amount = new QLineEdit(form);
        form->open();
        QTest::keyClicks(amount, QStringLiteral("12"));
        QCOMPARE(QApplication::activeModalWidget(), form);

        gate().handleLifecycle(WindowLifecycle::Inactive);
        verifyLocked();
        QVERIFY(!form->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        gate().handleLifecycle(WindowLifecycle::Resumed);
        submitPin(kPin);
        QVERIFY(!gate().locked());
        QVERIFY(form->isVisible());
        QCOMPARE(amount->text(), QStringLiteral("12"));
        QCOMPARE(QApplication::activeModalWidget(), form);
    }

    // What floats over the window (a message with its action, the link spotlight) goes when it locks.
    void nothingFloatsOverTheLockScreen()
    {
        startPinLocked();
        submitPin(kPin);
        rig().window.messages().showPersistent(QStringLiteral("حُفظ كشف حساب سعيد"), QStringLiteral("فتح"), [] {});
        QPointer<LinkSpotlight> spotlight = new LinkSpotlight(&rig().window, QRect(10, 10, 40, 40));
        spotlight->show();

        gate().handleLifecycle(WindowLifecycle::Inactive);
        verifyLocked();
        QCOMPARE(rig().window.messages().text(), QString());
        QTRY_VERIFY(!spotlight);
    }

    // With both settings off the gate never locks; switching the lock off while locked unlocks.
    void lockOffIsTransparent()
    {
        rig().showGate();
        QVERIFY(QTest::qWaitForWindowActive(&rig().window));
        QVERIFY(rig().ledgers->isVisible());
        for (const WindowLifecycle change : {WindowLifecycle::Inactive, WindowLifecycle::Resumed,
                 WindowLifecycle::Hidden, WindowLifecycle::Paused, WindowLifecycle::Resumed}) {
            gate().handleLifecycle(change);
            QTest::qWait(0);
            QVERIFY(!gate().locked());
            QVERIFY(rig().ledgers->isVisible());
        }
        QVERIFY(rig().prompt.reasons.isEmpty());

        // Switched on while the books are open, the lock waits for the window to leave.
        blockingWait(pin_lock::save(rig().store, kPin));
        setLock(Lock::Pin);
        QVERIFY(!gate().locked());
        QVERIFY(rig().ledgers->isVisible());
        gate().handleLifecycle(WindowLifecycle::Inactive);
        verifyLocked();
        setLock(Lock::Off);
        QVERIFY(!gate().locked());
        QVERIFY(rig().ledgers->isVisible());
        // Switched on again: the same, however often.
        setLock(Lock::Pin);
        QVERIFY(!gate().locked());
    }

    // The program's window puts the whole signed-in interface under the gate; the message bar
    // stays above the lock screen.
    void mainWindowLocksItsScreens()
    {
        blockingWait(pin_lock::save(m_fixture.secureStore, kPin));
        setLock(Lock::Pin);
        TestPlatform platform(m_fixture.secureStore);
        MainWindow window;
        window.resize(900, 700);
        window.showHome(state(), platform.platform());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        BiometricLockGate *lockGate = window.lockGate();
        QVERIFY(lockGate && lockGate->locked());
        QVERIFY(!window.navigator()->isVisible());
        QCOMPARE(lockGate->child(), window.navigator());
        window.messages().showMessage(QStringLiteral("رسالة"));
        QVERIFY(window.messages().isVisible());
        QWidget *atMessage = window.childAt(window.messages().geometry().center());
        QVERIFY(atMessage == &window.messages() || window.messages().isAncestorOf(atMessage));

        QLineEdit *field = lockGate->lockScreen()->pinField();
        QTest::keyClicks(field, kPin);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!lockGate->locked());
        QVERIFY(window.navigator()->isVisible());
        window.releaseScreens();
        m_fixture.drain();
    }

    void lifecycleOfApplicationState_data()
    {
        QTest::addColumn<Qt::ApplicationState>("state");
        QTest::addColumn<WindowLifecycle>("lifecycle");
        QTest::newRow("active") << Qt::ApplicationActive << WindowLifecycle::Resumed;
        QTest::newRow("inactive") << Qt::ApplicationInactive << WindowLifecycle::Inactive;
        QTest::newRow("hidden") << Qt::ApplicationHidden << WindowLifecycle::Hidden;
        QTest::newRow("suspended") << Qt::ApplicationSuspended << WindowLifecycle::Paused;
    }
    void lifecycleOfApplicationState()
    {
        QFETCH(Qt::ApplicationState, state);
        QFETCH(WindowLifecycle, lifecycle);
        QCOMPARE(lifecycleFor(state), lifecycle);
    }

    // Switching on with Windows Hello: a declined prompt changes nothing, a confirmed one puts the
    // biometric lock in the PIN lock's place (the PIN stays beside it), a failed one falls back to
    // setting up a PIN.
    void switchOnWithWindowsHello()
    {
        blockingWait(pin_lock::save(rig().store, kPin));
        const auto stored = rig().store.values;
        rig().window.show();

        rig().prompt.answer = false;
        runSetting(true, true);
        QCOMPARE(rig().prompt.reasons, QStringList{kConfirmReason});
        QVERIFY(!state().biometricLockEnabled());
        QVERIFY(!state().pinLockEnabled());
        QCOMPARE(rig().store.values, stored);

        rig().prompt.answer = true;
        setLock(Lock::Pin);
        runSetting(true, true);
        QVERIFY(state().biometricLockEnabled());
        QVERIFY(!state().pinLockEnabled());
        QCOMPARE(rig().store.values.value(kLockKey), QStringLiteral("biometric"));
        QVERIFY(blockingWait(pin_lock::check(rig().store, kPin)));
        QCOMPARE(rig().window.messages().text(), QStringLiteral("تم تفعيل القفل باستخدام Windows Hello."));

        setLock(Lock::Off);
        blockingWait(pin_lock::clear(rig().store));
        rig().prompt.fail = true;
        answerDialogs(&rig().window, {QStringLiteral("إلغاء")});
        runSetting(true, true);
        QVERIFY(!state().biometricLockEnabled());
        QVERIFY(!state().pinLockEnabled());
    }

    void pinSetUpValidation_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("pinError");
        QTest::addColumn<QString>("confirmationError");
        QTest::newRow("different") << QStringLiteral("1234") << QStringLiteral("1243") << QString()
                                   << QStringLiteral("الرمزان غير متطابقين.");
        QTest::newRow("short") << QStringLiteral("123") << QStringLiteral("123") << QStringLiteral("أدخل أربعة أرقام.")
                               << QString();
        QTest::newRow("empty") << QString() << QString() << QStringLiteral("أدخل أربعة أرقام.") << QString();
        QTest::newRow("confirmation short")
            << QStringLiteral("1234") << QStringLiteral("123") << QString() << QStringLiteral("الرمزان غير متطابقين.");
    }
    // The set-up dialog closes only with two equal four-digit entries; Enter saves.
    void pinSetUpValidation()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, pinError);
        QFETCH(QString, confirmationError);
        setLock(Lock::Biometric);
        rig().window.show();
        auto running = setAppLock(rig().context, &rig().window, true, false);
        const QPointer<QDialog> dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("إعداد رمز سري"));
        auto *first = dialog->findChild<QLineEdit *>(QStringLiteral("pin"));
        auto *second = dialog->findChild<QLineEdit *>(QStringLiteral("confirmation"));
        QCOMPARE(first->echoMode(), QLineEdit::Password);
        QCOMPARE(second->maxLength(), 4);
        QTest::keyClicks(first, pin);
        QTest::keyClicks(second, confirmation);
        button(dialog, QStringLiteral("حفظ"))->click();
        QVERIFY(dialog->isVisible());
        const auto errorOf = [dialog](const char *name) {
            auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
            return label->isVisible() ? label->text() : QString();
        };
        QCOMPARE(errorOf("pinError"), pinError);
        QCOMPARE(errorOf("confirmationError"), confirmationError);
        QVERIFY(!pinSaved());

        first->setText(QStringLiteral("4321"));
        second->setText(QStringLiteral("4321"));
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Return);
        blockingWait(std::move(running));
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(state().pinLockEnabled());
        QVERIFY(!state().biometricLockEnabled());
        QVERIFY(blockingWait(pin_lock::check(rig().store, QStringLiteral("4321"))));
        QCOMPARE(rig().window.messages().text(), QStringLiteral("تم تفعيل القفل بالرمز السري على هذا الكمبيوتر."));
    }

    // Cancelling the set-up changes nothing.
    void pinSetUpCancelled()
    {
        rig().window.show();
        answerDialogs(&rig().window, {QStringLiteral("إلغاء")});
        runSetting(true, false);
        QVERIFY(!state().pinLockEnabled());
        QVERIFY(!pinSaved());
    }

    // A store that cannot be written leaves the lock off and says so.
    void pinSetUpStoreFailure()
    {
        rig().window.show();
        rig().store.failing = true;
        auto running = setAppLock(rig().context, &rig().window, true, false);
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(kPin);
        dialog->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(kPin);
        button(dialog, QStringLiteral("حفظ"))->click();
        blockingWait(std::move(running));
        QVERIFY(!state().pinLockEnabled());
        QVERIFY2(rig().window.messages().text().startsWith(QStringLiteral("تعذر ")),
            qPrintable(rig().window.messages().text()));
    }

    void lockNeedsAUsablePin_data()
    {
        QTest::addColumn<QString>("kind"); // the computer's lock entry; empty: never chosen here
        QTest::addColumn<QString>("pin"); // "saved", "cut" or none
        QTest::addColumn<bool>("fileFlag"); // the account file's pin_lock_enabled of earlier versions
        QTest::addColumn<bool>("locks");
        QTest::addColumn<QString>("kindAfter");
        QTest::newRow("PIN lock with its PIN") << "pin"
                                               << "saved" << false << true << "pin";
        QTest::newRow("PIN lock, the store was reset") << "pin" << QString() << false << false << "pin";
        QTest::newRow("PIN lock, digest cut short") << "pin"
                                                    << "cut" << false << false << "pin";
        QTest::newRow("another computer's file") << QString() << QString() << true << false << QString();
        QTest::newRow("an earlier version's lock here") << QString() << "saved" << true << true << "pin";
        QTest::newRow("a PIN left without any lock") << QString() << "saved" << false << false << QString();
        QTest::newRow("lock switched off here") << "off"
                                                << "saved" << true << false << "off";
    }
    // The lock locks only when a PIN that can be checked is saved on this computer: a file's
    // flags, a reset store or damaged entries never leave a lock screen without a way out.
    void lockNeedsAUsablePin()
    {
        QFETCH(QString, kind);
        QFETCH(QString, pin);
        QFETCH(bool, fileFlag);
        QFETCH(bool, locks);
        QFETCH(QString, kindAfter);
        MemorySecureStore &store = m_fixture.secureStore;
        store.values.clear();
        if (!kind.isEmpty())
            store.values.insert(kLockKey, kind);
        if (!pin.isEmpty())
            blockingWait(pin_lock::save(store, kPin));
        if (pin == QLatin1String("cut"))
            store.values[kHashKey].chop(1);
        blockingWait(state().database().setSettings(
            {{QStringLiteral("pin_lock_enabled"), fileFlag ? QStringLiteral("true") : QStringLiteral("false")}}));
        blockingWait(state().initialize()); // as at a start of the program

        rig().showGate();
        QVERIFY(QTest::qWaitForWindowActive(&rig().window));
        QCOMPARE(gate().locked(), locks);
        QCOMPARE(rig().ledgers->isVisible(), !locks);
        QCOMPARE(store.values.value(kLockKey), kindAfter);
        if (locks) {
            submitPin(kPin);
            QVERIFY(!gate().locked());
        }
    }

    // One lock for the computer: what one account switches is what every account finds, and no
    // account can switch the other's lock into one without its PIN.
    void oneLockForEveryAccount()
    {
        MemorySecureStore &store = m_fixture.secureStore;
        AppDatabase otherFile(m_fixture.folder.filePath(QStringLiteral("other_account.db")));
        AppState other(otherFile, store, m_fixture.folder.filePath(QStringLiteral("other_support")));
        blockingWait(other.initialize());

        blockingWait(pin_lock::save(store, kPin));
        setLock(Lock::Pin);
        blockingWait(other.initialize());
        QVERIFY(other.pinLockEnabled());

        // The other account switches the lock off (confirming with the PIN).
        rig().window.show();
        auto switching = setAppLock(rig().context, &rig().window, false, false);
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(kPin);
        button(dialog, QStringLiteral("إيقاف القفل"))->click();
        blockingWait(std::move(switching));
        QVERIFY(!state().pinLockEnabled());
        QVERIFY(!pinSaved());
        blockingWait(other.initialize());
        QVERIFY(!other.pinLockEnabled());
        QVERIFY(!other.biometricLockEnabled());
        blockingWait(other.drain());
    }

    // Switching the lock off asks for what opens it; a wrong PIN, a cancelled dialog or a declined
    // prompt leave it on.
    void switchingOffAsksFirst()
    {
        rig().window.show();
        blockingWait(pin_lock::save(rig().store, kPin));
        setLock(Lock::Pin);
        const auto switchOffTyping = [this](const std::optional<QString> &typed) {
            auto switching = setAppLock(rig().context, &rig().window, false, false);
            QDialog *dialog = openDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("إيقاف قفل التطبيق"));
            if (typed) {
                dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(*typed);
                button(dialog, QStringLiteral("إيقاف القفل"))->click();
            } else {
                button(dialog, QStringLiteral("إلغاء"))->click();
            }
            blockingWait(std::move(switching));
        };
        switchOffTyping(QStringLiteral("1111"));
        QVERIFY(state().pinLockEnabled());
        QCOMPARE(rig().window.messages().text(), QStringLiteral("تعذر إيقاف قفل التطبيق: الرمز غير صحيح."));
        switchOffTyping(std::nullopt);
        QVERIFY(state().pinLockEnabled());
        QVERIFY(pinSaved());
        // The question is no place to try every PIN: the fifth wrong one stops it for 30 seconds.
        for (int wrong = 2; wrong <= 5; ++wrong)
            switchOffTyping(QStringLiteral("1111"));
        const int reads = rig().store.reads;
        runSetting(false, false); // asks nothing
        QCOMPARE(rig().store.reads, reads);
        QVERIFY(state().pinLockEnabled());
        QCOMPARE(rig().window.messages().text(),
            QStringLiteral("تعذر إيقاف قفل التطبيق: انتظر 30 ثانية ثم حاول إدخال الرمز مرة أخرى."));
        rig().clock.advance(30'000);
        switchOffTyping(kPin);
        QVERIFY(!state().pinLockEnabled());
        QVERIFY(!pinSaved());

        setLock(Lock::Biometric);
        rig().prompt.answer = false;
        runSetting(false, true);
        QVERIFY(state().biometricLockEnabled());
        QCOMPARE(rig().prompt.reasons.last(), kConfirmOffReason);
        rig().prompt.answer = true;
        runSetting(false, true);
        QVERIFY(!state().biometricLockEnabled());
        QCOMPARE(rig().store.values.value(kLockKey), QStringLiteral("off"));
    }

    void forgottenPin_data()
    {
        QTest::addColumn<bool>("helloHere");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("message");
        QTest::newRow("Windows Hello confirms") << true << true << QString();
        QTest::newRow("Windows Hello declined") << true << false << kNotVerified;
        QTest::newRow("no way on this computer") << false << false << kNoWay;
    }
    // Without a cloud account, the forgotten PIN is replaced after Windows Hello has confirmed the
    // person; where nothing can confirm them, the lock says so and stays.
    void forgottenPin()
    {
        QFETCH(bool, helloHere);
        QFETCH(bool, confirmed);
        QFETCH(QString, message);
        startPinLocked();
        QPushButton *forgot = gate().lockScreen()->recoveryLink();
        QVERIFY(forgot->isVisible());
        QCOMPARE(forgot->text(), QStringLiteral("نسيت الرمز؟"));
        rig().prompt.supported = helloHere;
        rig().prompt.answer = confirmed;
        const QString newPin = QStringLiteral("1357");
        forgot->click();
        if (confirmed) {
            QDialog *dialog = openDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("إعداد رمز سري"));
            dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(newPin);
            dialog->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(newPin);
            button(dialog, QStringLiteral("حفظ"))->click();
        }
        QTRY_VERIFY(!gate().busy());
        QCOMPARE(rig().prompt.reasons, helloHere ? QStringList{kRecoveryReason} : QStringList());
        QCOMPARE(!gate().locked(), confirmed);
        QCOMPARE(gate().message().value_or(QString()), message);
        QCOMPARE(blockingWait(pin_lock::check(rig().store, newPin)), confirmed);
        if (confirmed) {
            QVERIFY(state().pinLockEnabled());
            gate().handleLifecycle(WindowLifecycle::Inactive);
            gate().handleLifecycle(WindowLifecycle::Resumed);
            verifyLocked();
            submitPin(newPin);
            QVERIFY(!gate().locked());
        }
    }

    void windowsHelloThatFails_data()
    {
        QTest::addColumn<bool>("cannotRun");
        QTest::addColumn<bool>("pinSaved");
        QTest::newRow("cannot run, a PIN beside it") << true << true;
        QTest::newRow("declined three times, a PIN beside it") << false << true;
        QTest::newRow("cannot run, no PIN") << true << false;
    }
    // Once Windows Hello cannot run, or fails three times in a row, the lock offers the PIN saved
    // beside it, or else the recovery.
    void windowsHelloThatFails()
    {
        QFETCH(bool, cannotRun);
        QFETCH(bool, pinSaved);
        if (pinSaved)
            blockingWait(pin_lock::save(rig().store, kPin));
        setLock(Lock::Biometric);
        rig().prompt.fail = cannotRun;
        rig().prompt.answer = false;
        rig().showGate();
        QTRY_COMPARE(rig().prompt.reasons.size(), 1);
        QTRY_VERIFY(!gate().busy());
        LockScreen *screen = gate().lockScreen();
        if (!cannotRun) {
            QVERIFY(!screen->usePinLink()->isVisible());
            QVERIFY(!screen->recoveryLink()->isVisible());
            for (int prompt = 2; prompt <= 3; ++prompt) {
                screen->unlockButton()->click();
                QTRY_COMPARE(rig().prompt.reasons.size(), prompt);
                QTRY_VERIFY(!gate().busy());
            }
        }
        QCOMPARE(screen->usePinLink()->isVisible(), pinSaved);
        QCOMPARE(screen->recoveryLink()->isVisible(), !pinSaved);
        if (!pinSaved) {
            // Nothing on this computer can open this lock any more (no Windows Hello, no PIN, no
            // account): the recovery opens it and offers a PIN, which may be declined.
            QCOMPARE(screen->recoveryLink()->text(), QStringLiteral("استعادة الدخول"));
            QVERIFY(!rig().prompt.supported);
            answerDialogs(&rig().window, {QStringLiteral("إلغاء")});
            screen->recoveryLink()->click();
            QTRY_VERIFY(!gate().locked());
            QVERIFY(rig().ledgers->isVisible());
            return;
        }
        screen->usePinLink()->click();
        QVERIFY(pinField()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), pinField());
        submitPin(kPin);
        QVERIFY(!gate().locked());
        QVERIFY(rig().ledgers->isVisible());
    }

    // The PIN's dots are drawn round whatever the weight of the font (a face's bullet may be square).
    void pinDotsAreRound()
    {
        QWidget holder;
        holder.setStyleSheet(QStringLiteral("background: white;"));
        auto *field = new PinField(&holder);
        QFont bold = field->font();
        bold.setBold(true);
        bold.setPixelSize(40);
        field->setFont(bold);
        field->setDotColor(Qt::black);
        field->setFixedSize(220, 60);
        field->setText(QStringLiteral("12"));
        holder.resize(220, 60);
        const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = shot.devicePixelRatio();
        const auto dark = [&](QPointF at) { return qGray(shot.pixel((at * ratio).toPoint())) < 100; };
        for (int i = 0; i < PinField::kLength; ++i) {
            const QRectF dot = field->dotRect(i);
            QVERIFY(dot.width() >= 8);
            QCOMPARE(dark(dot.center()), i < 2); // typed places are filled, the others rings
            // A circle leaves the corners of its square empty.
            const qreal in = dot.width() * 0.1;
            for (const QPointF corner : {dot.topLeft() + QPointF(in, in), dot.topRight() + QPointF(-in, in),
                     dot.bottomLeft() + QPointF(in, -in), dot.bottomRight() + QPointF(-in, -in)})
                QVERIFY2(!dark(corner), qPrintable(QStringLiteral("dot %1 is square").arg(i)));
        }
        // Nothing of the digits themselves is drawn.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    // An earlier version's PIN lock kept in a second account's file is taken over when that
    // account is opened, as long as the lock was never switched on this computer.
    void earlierLockInAnotherAccountsFile()
    {
        MemorySecureStore &store = m_fixture.secureStore;
        blockingWait(pin_lock::save(store, kPin));
        blockingWait(state().initialize()); // the computer's first file: no lock in it
        QVERIFY(!state().pinLockEnabled());
        QVERIFY(!store.values.contains(kLockKey));

        AppDatabase secondFile(m_fixture.folder.filePath(QStringLiteral("second_account.db")));
        blockingWait(secondFile.setSettings({{QStringLiteral("pin_lock_enabled"), QStringLiteral("true")}}));
        AppState second(secondFile, store, m_fixture.folder.filePath(QStringLiteral("second_support")));
        blockingWait(second.initialize());
        QVERIFY(second.pinLockEnabled());
        QCOMPARE(store.values.value(kLockKey), QStringLiteral("pin"));

        // Once switched here, the files' old flags no longer count.
        blockingWait(second.setAppLock(AppLockKind::Off));
        blockingWait(second.initialize());
        QVERIFY(!second.pinLockEnabled());
        blockingWait(second.drain());
    }

    // A store that cannot be read at start leaves the books open (no PIN could be checked either);
    // read again while running, the lock known stays. Nothing is said: a desktop without a
    // keyring would say it at every start, lock or none.
    void unreadableLockLeavesTheBooksOpen()
    {
        blockingWait(pin_lock::save(rig().store, kPin));
        setLock(Lock::Pin);
        // Read again while running (an account switch): the lock known stays.
        rig().store.failing = true;
        blockingWait(state().initialize());
        QVERIFY(state().appLockUnreadable());
        QVERIFY(state().pinLockEnabled());
        // The next start cannot read it.
        m_rig.reset();
        m_fixture.reset();
        m_rig = std::make_unique<LockRig>(state(), m_launcher, m_fixture.secureStore);
        QVERIFY(state().appLockUnreadable());
        rig().showGate();
        QVERIFY(!gate().locked());
        QVERIFY(rig().ledgers->isVisible());
        QCOMPARE(rig().window.messages().text(), QString());
    }

    // The settings' Windows Hello prompt takes the window's focus as the lock's own does: its
    // return neither locks nor prompts again.
    void settingsPromptOwnFocusChange()
    {
        blockingWait(pin_lock::save(rig().store, kPin));
        setLock(Lock::Biometric);
        rig().showGate();
        QTRY_VERIFY(!gate().locked()); // the lock's own prompt at start, confirmed
        rig().prompt.hold = true;
        auto switching = setAppLock(rig().context, &rig().window, false, true);
        QTRY_VERIFY(rig().prompt.open());
        gate().handleLifecycle(WindowLifecycle::Inactive);
        QVERIFY(!gate().locked());
        gate().handleLifecycle(WindowLifecycle::Resumed);
        rig().prompt.release();
        blockingWait(std::move(switching));
        QCOMPARE(rig().prompt.reasons, (QStringList{kUnlockReason, kConfirmOffReason}));
        QVERIFY(!gate().locked());
        QVERIFY(!state().biometricLockEnabled());
        QCOMPARE(rig().window.messages().text(), QStringLiteral("أُوقف قفل التطبيق على هذا الكمبيوتر."));
    }
};

QTEST_MAIN(TestAppLock)
#include "test_app_lock.moc"
