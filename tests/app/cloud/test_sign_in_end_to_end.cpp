// Google sign-in as a desktop user goes through it, with two real processes of the program: the
// first shows the welcome screen and is driven by key presses on a real X display; its browser
// (an `xdg-open` of this test) records the address; the test consents on the stand-in's page as
// the browser would; a second start of the program with the callback address hands it over and
// ends; the first then holds the session in the desktop's secure store.
#include "async/blocking_wait.h"
#include "platform/keychain_secure_store.h"
#include "saas/auth_session.h"
#include "saas/session_store.h"
#include "tests/app/saas/standin_access.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Runs xdotool; its output without the final line break, or an empty text when it failed.
QString xdotool(const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(timeoutMs) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString lastLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QString::fromUtf8(lines.last());
}

} // namespace

class TestSignInEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("run through ctest: it needs an X display (xvfb-run) and xdotool");
        const StandinCard card = StandinCard::read();
        // The browser of this desktop: it writes down what it was asked to open.
        QDir(m_home.path()).mkpath(QStringLiteral("bin"));
        const QString browser = m_home.filePath(QStringLiteral("bin/xdg-open"));
        QFile script(browser);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$VARNELO_TEST_BROWSER_LOG\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("PATH"),
            m_home.filePath(QStringLiteral("bin")) + u':' + m_environment.value(QStringLiteral("PATH")));
        m_environment.insert(
            QStringLiteral("VARNELO_TEST_BROWSER_LOG"), m_home.filePath(QStringLiteral("browser.log")));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("VARNELO_BACKEND_URL"), card.url);
        m_environment.insert(QStringLiteral("VARNELO_BACKEND_PUBLISHABLE_KEY"), card.publishableKey);
        m_environment.insert(QStringLiteral("VARNELO_BACKEND_CA_FILE"), card.caFile);
        m_environment.insert(QStringLiteral("VARNELO_GOOGLE_CLIENT_ID"),
            QStringLiteral("123456789012-abcdefghijklmnop.apps.googleusercontent.com"));
        m_environment.insert(QStringLiteral("VARNELO_LOGIN_CHANNEL"),
            QStringLiteral("varnelo-e2e-%1").arg(QCoreApplication::applicationPid()));
        m_environment.insert(QStringLiteral("VARNELO_DATABASES_DIR"), m_home.filePath(QStringLiteral("databases")));
        // The scheme registration writes the user's applications and default handlers: here, this test's.
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    }

    void aSecondStartHandsTheCallbackToTheRunningProgram()
    {
        const StandinCard card = StandinCard::read();
        QProcess first;
        first.setProcessEnvironment(m_environment);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QStringLiteral(VARNELO_PROGRAM_PATH), {});
        QVERIFY(first.waitForStarted());
        auto stop = qScopeGuard([&first] {
            first.terminate();
            if (!first.waitForFinished(5000))
                first.kill();
        });

        const QString window
            = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(first.processId())})
                  .section(u'\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "the program's window did not appear");

        // Tick the agreement (it has the focus on the welcome screen) once the window has the
        // keyboard, then Enter until the browser opens: a second Space would untick it.
        bool focused = false;
        for (int attempt = 0; attempt < 40 && !focused; ++attempt) {
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            focused = xdotool({QStringLiteral("getwindowfocus")}) == window;
            if (!focused)
                QTest::qWait(250);
        }
        QVERIFY2(focused, "the program's window did not take the keyboard");
        QTest::qWait(1000); // the welcome screen is drawn in the first frame after start-up
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        const QString browserLog = m_environment.value(QStringLiteral("VARNELO_TEST_BROWSER_LOG"));
        QString authorize;
        for (int attempt = 0; attempt < 40 && authorize.isEmpty(); ++attempt) {
            QTest::qWait(500);
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            QTest::qWait(500);
            authorize = lastLine(browserLog);
        }
        QVERIFY2(!authorize.isEmpty(), "the program did not open the browser");
        QVERIFY(authorize.startsWith(card.url + QStringLiteral("/auth/v1/authorize?")));

        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(card.caFile);
        const QString email = uniqueEmail();
        const QUrl callback = consentInBrowser(QUrl::fromEncoded(authorize.toUtf8()), ssl, email);
        QVERIFY(callback.toString().startsWith(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?")));

        QProcess second;
        second.setProcessEnvironment(m_environment);
        second.start(QStringLiteral(VARNELO_PROGRAM_PATH), {callback.toString(QUrl::FullyEncoded)});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // The first program exchanged the code: its session, in the desktop's secure store, is
        // this user's.
        KeychainSecureStore store;
        SessionStore sessions(&store);
        std::optional<AuthSession> session;
        QTRY_VERIFY_WITH_TIMEOUT((session = blockingWait(sessions.load())).has_value(), 20000);
        QCOMPARE(session->user.email, email);
    }
};

QTEST_MAIN(TestSignInEndToEnd)
#include "test_sign_in_end_to_end.moc"
