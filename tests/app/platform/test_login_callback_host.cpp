#include "platform/login_callback_host.h"
#include "platform/url_scheme_registration.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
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

    QString m_channel; // the channel's name as the program is told it
    QTemporaryDir m_home; // the second program's own folders, when it starts on its own

    // A new channel name for this case; returns the path it resolves to, as the second start
    // will resolve it (in the user's runtime folder).
    QString serveUnderNewName()
    {
        m_channel = QStringLiteral("varnelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
        qputenv("VARNELO_LOGIN_CHANNEL", m_channel.toUtf8());
        const QString serverName = LoginCallbackHost::defaultServerName();
        qunsetenv("VARNELO_LOGIN_CHANNEL");
        return serverName;
    }

    // Starts the real program as a second start on the channel, with folders of its own.
    void startSecond(QProcess &second, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VARNELO_LOGIN_CHANNEL"), m_channel);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("VARNELO_DATABASES_DIR"), m_home.filePath(QStringLiteral("databases")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(VARNELO_PROGRAM_PATH), arguments);
    }

    // A second start that hands over and ends by itself with 0.
    bool secondStartEnds(const QStringList &arguments)
    {
        QProcess second;
        startSecond(second, arguments);
        if (!second.waitForStarted())
            return false;
        const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000);
        if (!ended) {
            second.kill();
            second.waitForFinished();
        }
        return ended && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    }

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
        LoginCallbackHost host;
        QVERIFY(host.listen(serveUnderNewName()));
        QSignalSpy raised(&host, &LoginCallbackChannel::raiseRequested);
        // The scheme is registered by every start, also by one that only hands over.
        const QString entry = m_home.filePath(QStringLiteral("data/applications/") + kLoginDesktopEntryName.toString());
        QFile::remove(entry);
        QVERIFY(secondStartEnds(arguments));
        QCOMPARE(raised.size(), 1);
        QCOMPARE(host.takePendingCallback(), pending);
        QVERIFY(QFile::exists(entry));
    }

    // Two callbacks handed over by two second starts before the sign-in asked: only the second
    // is given; one handed over afterwards arrives at once.
    void secondStartsBeforeAndAfterTheSignInAsked()
    {
        LoginCallbackHost host;
        QVERIFY(host.listen(serveUnderNewName()));
        QSignalSpy raised(&host, &LoginCallbackChannel::raiseRequested);
        QSignalSpy delivered(&host, &LoginCallbackChannel::oauthCallback);
        const QString first = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=first");
        QVERIFY(secondStartEnds({first}));
        QVERIFY(secondStartEnds({kCallback}));
        QCOMPARE(raised.size(), 2);
        QCOMPARE(delivered.size(), 0);
        QCOMPARE(host.takePendingCallback(), kCallback);
        const QString later = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=later");
        QVERIFY(secondStartEnds({later}));
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().first().toString(), later);
        QCOMPARE(host.takePendingCallback(), QString());
    }

    // A second start with another address, a foreign argument or several arguments hands
    // nothing over and starts on its own: it goes on to open the channel, which the first
    // program holds.
    void secondStartGoesOnAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("the scheme with another host") << QStringList{"dar.eradurivorizor.uvoziv://other?code=1"};
        QTest::newRow("another scheme") << QStringList{"https://login-callback?code=1"};
        QTest::newRow("a file") << QStringList{"/tmp/x.json"};
        QTest::newRow("two arguments") << QStringList{kCallback, kCallback};
        QTest::newRow("an option of another program") << QStringList{"-x"};
    }
    void secondStartGoesOnAlone()
    {
        QFETCH(QStringList, arguments);
        LoginCallbackHost host;
        QVERIFY(host.listen(serveUnderNewName()));
        QSignalSpy raised(&host, &LoginCallbackChannel::raiseRequested);
        QProcess second;
        startSecond(second, arguments);
        QVERIFY(second.waitForStarted());
        QByteArray said;
        const bool wentOn = QTest::qWaitFor(
            [&] {
                said += second.readAllStandardError();
                return said.contains("the login callback channel could not be opened")
                    || second.state() == QProcess::NotRunning;
            },
            20000);
        const bool running = second.state() == QProcess::Running;
        second.kill();
        second.waitForFinished();
        QVERIFY2(wentOn && running, said.constData());
        QCOMPARE(raised.size(), 0);
        QCOMPARE(host.takePendingCallback(), QString());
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

    // A program of this user that takes the connection but never answers: a start without
    // arguments has only asked for the window and ends; a callback, which may not have arrived,
    // starts on its own. Either way within one time limit for the whole exchange.
    void silentRunningProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("no arguments") << QStringList{} << true;
        QTest::newRow("callback") << QStringList{kCallback} << false;
    }
    void silentRunningProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, takenOver);
        const QString name = QStringLiteral("varnelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QLocalServer silent;
        QVERIFY(silent.listen(name));
        QElapsedTimer took;
        took.start();
        const auto expected
            = takenOver ? LoginCallbackHost::HandOff::TakenOver : LoginCallbackHost::HandOff::StartNormally;
        QCOMPARE(LoginCallbackHost::handOff(arguments, name), expected);
        QVERIFY2(took.elapsed() < LoginCallbackHost::kHandOffTimeoutMs + 1000, QByteArray::number(took.elapsed()));
    }

    // A peer that sends part of a message and falls silent is refused after a while and let go.
    void silentPeerIsRefused()
    {
        const QString name = QStringLiteral("varnelo-test-") + QUuid::createUuid().toString(QUuid::Id128);
        LoginCallbackHost host;
        QVERIFY(host.listen(name));
        QSignalSpy raised(&host, &LoginCallbackChannel::raiseRequested);
        QLocalSocket peer;
        QSignalSpy disconnected(&peer, &QLocalSocket::disconnected);
        peer.connectToServer(name);
        QVERIFY(peer.waitForConnected(1000));
        peer.write(kCallback.toUtf8()); // without its zero byte
        QVERIFY(peer.flush());
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += peer.readAll();
                return !disconnected.isEmpty();
            },
            LoginCallbackHost::kPeerSilenceTimeoutMs + 2000));
        answer += peer.readAll();
        QCOMPARE(answer, QByteArray("0"));
        QCOMPARE(raised.size(), 0);
        QCOMPARE(host.takePendingCallback(), QString());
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
