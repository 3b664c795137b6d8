// The session kept in the system's real secure store (QtKeychain over the Secret Service that
// with_secret_service.sh starts): the same path as on a desktop.
#include "async/blocking_wait.h"
#include "models/app_error.h"
#include "platform/keychain_secure_store.h"
#include "saas/session_store.h"

#include <QRegularExpression>
#include <QTest>
#include <QUuid>

using namespace varnelo;

class TestSessionKeychain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessionLivesInTheSystemStore()
    {
        KeychainSecureStore store(QStringLiteral("VarneloTest-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
        SessionStore sessions(&store);
        AuthSession session;
        session.accessToken = QStringLiteral("eyJ.access.token");
        session.refreshToken = QStringLiteral("refresh-token");
        session.expiresAt = QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC);
        session.user.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        session.user.email = QStringLiteral("trader@example.com");
        session.user.userMetadata = {{QStringLiteral("full_name"), QStringLiteral("تاجر التجربة")}};

        QCOMPARE(blockingWait(sessions.load()), std::nullopt);
        blockingWait(sessions.save(session));
        const std::optional<AuthSession> loaded = blockingWait(sessions.load());
        QVERIFY(loaded);
        QCOMPARE(loaded->accessToken, session.accessToken);
        QCOMPARE(loaded->refreshToken, session.refreshToken);
        QCOMPARE(loaded->expiresAt, session.expiresAt);
        QCOMPARE(loaded->user.id, session.user.id);
        QCOMPARE(loaded->user.userMetadata, session.user.userMetadata);

        // A damaged entry counts as signed out and is removed from the store.
        blockingWait(store.write(QString::fromLatin1(SessionStore::key), QStringLiteral("{damaged")));
        QCOMPARE(blockingWait(sessions.load()), std::nullopt);
        QCOMPARE(blockingWait(store.read(QString::fromLatin1(SessionStore::key))), std::nullopt);

        blockingWait(sessions.save(session));
        blockingWait(sessions.clear());
        QCOMPARE(blockingWait(sessions.load()), std::nullopt);
    }

    // Without the system's store (its own ctest entry, with no session bus), every call fails with
    // one plain Arabic sentence: the store's own English never reaches the screen.
    void unreachableStoreIsSaidInArabic()
    {
        if (!qEnvironmentVariableIsSet("VARNELO_TEST_NO_SECRET_SERVICE"))
            QSKIP("needs a process without the Secret Service");
        KeychainSecureStore store(QStringLiteral("VarneloTest-unreachable"));
        const auto failureOf = [](QCoro::Task<> call) -> QString {
            try {
                blockingWait(std::move(call));
            } catch (const AppError &error) {
                return error.message();
            }
            return QStringLiteral("(no failure)");
        };
        const auto readOnly = [&store]() -> QCoro::Task<> { co_await store.read(QStringLiteral("key")); };
        const QStringList messages{failureOf(readOnly()),
            failureOf(store.write(QStringLiteral("key"), QStringLiteral("v"))),
            failureOf(store.remove(QStringLiteral("key")))};
        for (const QString &message : messages) {
            QCOMPARE(message, KeychainSecureStore::kUnavailable.toString());
            QVERIFY2(!message.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(message));
        }
    }
};

QTEST_GUILESS_MAIN(TestSessionKeychain)
#include "test_session_keychain.moc"
