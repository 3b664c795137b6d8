// The session kept in the system's real secure store (QtKeychain over the Secret Service that
// with_secret_service.sh starts): the same path as on a desktop.
#include "async/blocking_wait.h"
#include "models/app_error.h"
#include "platform/keychain_secure_store.h"
#include "saas/session_store.h"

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
};

QTEST_GUILESS_MAIN(TestSessionKeychain)
#include "test_session_keychain.moc"
