#include "models/app_error.h"
#include "screens/information_screen.h"
#include "screens/welcome_screen.h"
#include "support/window_fixture.h"

#include <QCheckBox>
#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Takes the future by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<> waitFor(QFuture<void> future)
{
    co_await future;
}

QCoro::Task<> failWith(QString message)
{
    throw StateError(message);
    // Never reached, but its presence makes this function a coroutine. Without it the error would
    // be thrown at the call itself instead of being kept in the task and raised where the task is
    // awaited.
    co_return;
}

} // namespace

class TestWelcomeScreen : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;
    // Counts sign-ins started; m_signedIn counts only those reported as successful, so a failure
    // gives 1 and 0.
    int m_signIns = 0;
    int m_signedIn = 0;

    // Resets the fixture and both counters itself, since there is no init() here, then wraps the
    // given sign-in so that each start is counted before it runs.
    WelcomeScreen *open(WelcomeScreen::SignIn signIn, bool configured = true)
    {
        m_fixture.reset();
        m_signIns = m_signedIn = 0;
        auto counted = [this, signIn] {
            ++m_signIns;
            return signIn();
        };
        return &m_fixture.open<WelcomeScreen>(
            {.size = {900, 800}}, counted, [this] { ++m_signedIn; }, configured);
    }
    // Looks the button up by object name because its accessible name changes while a sign-in is
    // running.
    static QPushButton *continueButton(WelcomeScreen *screen)
    {
        return screen->findChild<QPushButton *>(QStringLiteral("filled"));
    }
    QString message() const { return m_fixture.messages().text(); }

private Q_SLOTS:
    void cleanup() { m_fixture.cleanup(); }

    // Without the agreement nothing starts; with it the sign-in runs, and its outcome is either
    // the gate's refresh or the error's own message with the screen usable again.
    void continueWithGoogle_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("failure"); // empty: the sign-in succeeds
        QTest::addColumn<int>("signIns");
        QTest::addColumn<int>("signedIn");
        QTest::addColumn<QString>("said");
        QTest::newRow("not agreed") << false << QString() << 0 << 0
                                    << QStringLiteral("يرجى الموافقة على الشروط وسياسة الخصوصية للمتابعة.");
        QTest::newRow("signed in") << true << QString() << 1 << 1 << QString();
        const QString timeout = QStringLiteral(
            "لم تكتمل العودة من Google. أعد المحاولة بعد إعداد رابط العودة لتطبيق ويندوز في Supabase.");
        // The same text is thrown and expected, so the screen must show the error's message
        // unaltered.
        QTest::newRow("sign-in failed") << true << timeout << 1 << 0 << timeout;
    }
    void continueWithGoogle()
    {
        QFETCH(bool, agreed);
        QFETCH(QString, failure);
        QFETCH(int, signIns);
        QFETCH(int, signedIn);
        QFETCH(QString, said);
        WelcomeScreen *screen = open([failure] {
            if (failure.isEmpty())
                return waitFor(QtFuture::makeReadyFuture());
            return failWith(failure);
        });
        screen->findChild<QCheckBox *>(QStringLiteral("agreement"))->setChecked(agreed);
        continueButton(screen)->click();
        QTRY_COMPARE(m_signIns, signIns);
        QTRY_COMPARE(m_signedIn, signedIn);
        QCOMPARE(message(), said);
        QVERIFY(!screen->busy());
        QVERIFY(continueButton(screen)->isEnabled());
        QCOMPARE(continueButton(screen)->accessibleName(), QStringLiteral("المتابعة باستخدام Google"));
    }

    // While the browser is open the button says so and a second press starts nothing.
    void busyWhileTheBrowserIsOpen()
    {
        // Stands for the open browser: the future stays unfinished until the test finishes the
        // promise, which holds the screen in its busy state.
        QPromise<void> browser;
        QFuture<void> returned = browser.future();
        WelcomeScreen *screen = open([returned] { return waitFor(returned); });
        auto *agreement = screen->findChild<QCheckBox *>(QStringLiteral("agreement"));
        agreement->setChecked(true);
        continueButton(screen)->click();
        // Checked without polling, so the click itself must set the busy state before control
        // returns to the event loop.
        QVERIFY(screen->busy());
        QCOMPARE(continueButton(screen)->accessibleName(), QStringLiteral("جارٍ تأمين حسابك..."));
        QVERIFY(!continueButton(screen)->isEnabled());
        QVERIFY(!agreement->isEnabled());
        continueButton(screen)->click();
        QCOMPARE(m_signIns, 1);
        // Finishing the promise completes the future, which resumes waitFor() and lets the sign-in
        // succeed.
        browser.start();
        browser.finish();
        QTRY_COMPARE(m_signedIn, 1);
        QVERIFY(!screen->busy());
    }

    void withoutGoogleSettings()
    {
        WelcomeScreen *screen = open([] { return waitFor(QtFuture::makeReadyFuture()); }, false);
        // The unticked agreement is not the cause: the "not agreed" row above leaves the button
        // enabled. Here the false passed as configured disables it.
        QVERIFY(!continueButton(screen)->isEnabled());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("setupError"))->isVisible());
    }

    // The two documents of the agreement open as pages.
    void agreementLinks()
    {
        WelcomeScreen *screen = open([] { return waitFor(QtFuture::makeReadyFuture()); });
        auto *text = screen->findChild<QLabel *>(QStringLiteral("agreementText"));
        // Emits the label's signal directly, so the test need not find where the link is drawn.
        Q_EMIT text->linkActivated(QStringLiteral("privacy"));
        InformationScreen *page = nullptr;
        // The assignment sits inside the polled condition, so the search is repeated until the
        // page exists and page is then set for the title check.
        QTRY_VERIFY((page = m_fixture.navigator().findChild<InformationScreen *>()) != nullptr);
        QCOMPARE(page->title(), QStringLiteral("سياسة الخصوصية"));
    }
};

QTEST_MAIN(TestWelcomeScreen)
#include "test_welcome_screen.moc"
