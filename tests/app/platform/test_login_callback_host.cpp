#include "platform/login_callback_host.h"
#include "platform/url_scheme_registration.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

using namespace varnelo;

namespace {
const QString kCallback = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=abc123");

QByteArray message(const QString &text)
{
    return text.toUtf8() + '\0';
}
} // namespace

class TestLoginCallbackHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the running program accepts from a second start.
    void receive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("callback") << message(kCallback) << true;
        QTest::newRow("no arguments: bring the window forward") << QByteArray(1, '\0') << true;
        QTest::newRow("another host") << message("dar.eradurivorizor.uvoziv://other?code=1") << false;
        QTest::newRow("another scheme") << message("https://login-callback?code=1") << false;
        QTest::newRow("scheme in capitals") << message("DAR.eradurivorizor.uvoziv://login-callback?code=1") << false;
        QTest::newRow("without its zero byte") << kCallback.toUtf8() << false;
        QTest::newRow("a zero inside") << QByteArray("dar.eradurivorizor.uvoziv://login-callback\0x", 45) + '\0'
                                       << false;
        QTest::newRow("not UTF-8") << QByteArray("dar.eradurivorizor.uvoziv://login-callback?\xff\xfe") + '\0' << false;
        QTest::newRow("too long") << message(kCallback + QString(LoginCallbackHost::kMaxMessageBytes, u'a')) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void receive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        LoginCallbackHost host;
        QSignalSpy raised(&host, &LoginCallbackChannel::raiseRequested);
        QCOMPARE(host.receive(bytes), accepted);
        QCOMPARE(raised.size(), accepted ? 1 : 0);
        const QString expected = accepted && bytes.size() > 1 ? QString::fromUtf8(bytes.chopped(1)) : QString();
        QCOMPARE(host.takePendingCallback(), expected);
    }

    // Before the program asks, only the latest callback waits; afterwards each one arrives at once.
    void pendingThenDelivered()
    {
        LoginCallbackHost host;
        QSignalSpy delivered(&host, &LoginCallbackChannel::oauthCallback);
        host.setPendingCallback(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=start"));
        QVERIFY(host.receive(message(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=first"))));
        QVERIFY(host.receive(message(kCallback)));
        QCOMPARE(delivered.size(), 0);
        QCOMPARE(host.takePendingCallback(), kCallback);
        QCOMPARE(host.takePendingCallback(), QString());
        QVERIFY(host.receive(message(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=later"))));
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().first().toString(),
            QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=later"));
        QCOMPARE(host.takePendingCallback(), QString());
    }

    // A second start of the real program hands its callback to the one serving and ends with 0;
    // started without arguments it brings the window forward and ends too.
    void secondStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("pending");
        QTest::newRow("callback") << QStringList{kCallback} << kCallback;
        QTest::newRow("no arguments") << QStringList{} << QString();
    }
    void secondStartHandsOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, pending);
        const QString name = QStringLiteral("varnelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
        // The name the program resolves (in the user's runtime folder), as the second start will.
        qputenv("VARNELO_LOGIN_CHANNEL", name.toUtf8());
        const QString serverName = LoginCallbackHost::defaultServerName();
        qunsetenv("VARNELO_LOGIN_CHANNEL");
        LoginCallbackHost host;
        QVERIFY(host.listen(serverName));
        QSignalSpy raised(&host, &LoginCallbackChannel::raiseRequested);
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VARNELO_LOGIN_CHANNEL"), name);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(VARNELO_PROGRAM_PATH), arguments);
        QVERIFY(second.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(raised.size(), 1);
        QCOMPARE(host.takePendingCallback(), pending);
    }

    // A second start that is not a callback, or several arguments, does not hand anything over.
    void notForwarded_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("a file") << QStringList{QStringLiteral("/tmp/x.json")};
        QTest::newRow("two arguments") << QStringList{kCallback, kCallback};
    }
    void notForwarded()
    {
        QFETCH(QStringList, arguments);
        const QString name = QStringLiteral("varnelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
        LoginCallbackHost host;
        QVERIFY(host.listen(name));
        QCOMPARE(LoginCallbackHost::handOff(arguments, name), LoginCallbackHost::HandOff::StartNormally);
    }

    // Nothing running under that name: the start goes on normally, and takes the name.
    void nobodyRunning()
    {
        const QString name = QStringLiteral("varnelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QCOMPARE(LoginCallbackHost::handOff({kCallback}, name), LoginCallbackHost::HandOff::StartNormally);
        LoginCallbackHost host;
        QVERIFY(host.listen(name));
        LoginCallbackHost second;
        QVERIFY(!second.listen(name));
    }

    // The channel's socket lives in the user's own runtime folder, not the shared temporary one.
    void channelInTheRuntimeFolder()
    {
        qunsetenv("VARNELO_LOGIN_CHANNEL");
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY(LoginCallbackHost::defaultServerName().startsWith(runtime + u'/'));
    }

    // The desktop entry quotes the program's path so that spaces and reserved characters survive.
    void desktopEntry()
    {
        const QString entry = loginCallbackDesktopEntry(QStringLiteral("/opt/My Apps/var$nelo\"x%/Varnelo"));
        // Quoted for Exec (\$ and \"), then each backslash doubled for the file's string escapes.
        QVERIFY(entry.contains(QStringLiteral("Exec=\"/opt/My Apps/var\\\\$nelo\\\\\"x%%/Varnelo\" %u\n")));
        QVERIFY(loginCallbackDesktopEntry(QStringLiteral("/opt/back\\slash/Varnelo"))
                    .contains(QStringLiteral("Exec=\"/opt/back\\\\\\\\slash/Varnelo\" %u\n")));
        QVERIFY(entry.contains(QStringLiteral("MimeType=x-scheme-handler/dar.eradurivorizor.uvoziv;\n")));
        QVERIFY(entry.contains(QStringLiteral("NoDisplay=true\n")));
    }
};

QTEST_MAIN(TestLoginCallbackHost)
#include "test_login_callback_host.moc"
