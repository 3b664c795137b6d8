// The backend client against the local stand-in that the ctest fixture starts: sign-in through the
// consent page, the session's refresh and persistence, the database, storage and functions parts,
// and failures told apart.
#include "models/app_error.h"
#include "saas/backend_client.h"
#include "saas/json_fields.h"
#include "support/memory_secure_store.h"
#include "tests/app/saas/standin_access.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUrlQuery>
#include <QUuid>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString sessionKey = QString::fromLatin1(SessionStore::key);

QUrl consentInBrowser(BackendClient &client, const QString &email, const QString &name)
{
    return varnelo::test::consentInBrowser(client.auth().beginSignIn(), client.http().sslConfiguration(), email, name);
}

AuthSession signIn(BackendClient &client, const QString &name = QStringLiteral("تاجر التجربة"))
{
    const QUrl callback = consentInBrowser(client, uniqueEmail(), name);
    return blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
}

// The same refusal check for every part: the call is refused, not lost on the way.
template <typename T> BackendRefusal refusalOf(QCoro::Task<T> task)
{
    try {
        blockingWait(std::move(task));
    } catch (const BackendRefusal &refusal) {
        return refusal;
    }
    throw std::runtime_error("the call was not refused");
}

// Two reads started together, so that both meet the same stale token.
QCoro::Task<qsizetype> twoReadsAtOnce(BackendClient &client)
{
    QCoro::Task<QJsonArray> first = client.rest().select(RestQuery(QStringLiteral("profiles")));
    QCoro::Task<QJsonArray> second = client.rest().select(RestQuery(QStringLiteral("profiles")));
    const QJsonArray firstRows = co_await std::move(first);
    const QJsonArray secondRows = co_await std::move(second);
    co_return firstRows.size() + secondRows.size();
}

QByteArray gzipBytes(const QByteArray &text)
{
    // The bucket takes application/gzip; the content itself is not inspected.
    return QByteArray("\x1f\x8b\x08\x00", 4) + text;
}

} // namespace

class TestSaasClient : public QObject {
    Q_OBJECT

private:
    StandinCard m_card = StandinCard::read();

    void serviceFault(const char *mode, int seconds)
    {
        BackendHttp service(m_card.serviceConfig());
        const QByteArray body = QStringLiteral("{\"mode\":\"%1\",\"seconds\":%2}").arg(mode).arg(seconds).toUtf8();
        const BackendReply reply
            = blockingWait(service.send(BackendRequest::withJson("POST", "/standin/v1/faults", body)));
        QCOMPARE(reply.status, 204);
    }

    void insertAnnouncement(const QString &title)
    {
        BackendHttp service(m_card.serviceConfig());
        const QJsonObject row{{QStringLiteral("title"), title}};
        const BackendReply reply = blockingWait(service.send(BackendRequest::withJson(
            "POST", "/rest/v1/app_announcements", QJsonDocument(row).toJson(QJsonDocument::Compact))));
        QCOMPARE(reply.status, 201);
    }

private Q_SLOTS:
    void configurationNeedsHttpsAndKey_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("configured");
        QTest::newRow("https with key") << "https://backend.example"
                                        << "sb_publishable_x" << true;
        QTest::newRow("plain http") << "http://backend.example"
                                    << "sb_publishable_x" << false;
        QTest::newRow("no key") << "https://backend.example"
                                << "" << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }
    void configurationNeedsHttpsAndKey()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(bool, configured);
        qputenv("VARNELO_BACKEND_URL", url.toUtf8());
        qputenv("VARNELO_BACKEND_PUBLISHABLE_KEY", key.toUtf8());
        QCOMPARE(BackendConfig::fromEnvironment().backendConfigured(), configured);
        qunsetenv("VARNELO_BACKEND_URL");
        qunsetenv("VARNELO_BACKEND_PUBLISHABLE_KEY");
    }

    // The environment points only a development build (this one, which reaches the stand-in so)
    // elsewhere: a build to ship keeps its built-in backend and trusts the system's authorities only.
    void aBuildToShipIgnoresTheEnvironment()
    {
        QVERIFY(BackendConfig::environmentOverrides);
        const QList<QByteArray> variables{"VARNELO_BACKEND_URL", "VARNELO_BACKEND_PUBLISHABLE_KEY",
            "VARNELO_GOOGLE_CLIENT_ID", "VARNELO_BACKEND_CA_FILE"};
        QHash<QByteArray, QByteArray> before;
        for (const QByteArray &name : variables)
            before.insert(name, qgetenv(name.constData()));
        qputenv("VARNELO_BACKEND_URL", "https://attacker.example");
        qputenv("VARNELO_BACKEND_PUBLISHABLE_KEY", "sb_publishable_attacker");
        qputenv("VARNELO_GOOGLE_CLIENT_ID", "123456789012-attacker.apps.googleusercontent.com");
        qputenv("VARNELO_BACKEND_CA_FILE", "/tmp/attacker-ca.pem");
        const BackendConfig shipped = BackendConfig::fromBuild(false);
        const BackendConfig development = BackendConfig::fromBuild(true);
        for (const QByteArray &name : variables)
            qputenv(name.constData(), before.value(name));
        QVERIFY(shipped.url.host() != QStringLiteral("attacker.example"));
        QVERIFY(shipped.publishableKey != QStringLiteral("sb_publishable_attacker"));
        QVERIFY(!shipped.googleClientId.contains(QStringLiteral("attacker")));
        QCOMPARE(shipped.caFile, QString());
        QCOMPARE(development.url.host(), QStringLiteral("attacker.example"));
        QCOMPARE(development.caFile, QStringLiteral("/tmp/attacker-ca.pem"));
    }

    void authorizeAddressCarriesThePkceChallenge()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const QUrl address = client.auth().beginSignIn();
        const QUrlQuery query(address);
        QCOMPARE(address.path(), QStringLiteral("/auth/v1/authorize"));
        QCOMPARE(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
        // The return address carries a random state of this sign-in, which the backend keeps.
        const QUrl returnAddress(query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded));
        QCOMPARE(
            returnAddress.toString(QUrl::RemoveQuery), QStringLiteral("dar.eradurivorizor.uvoziv://login-callback"));
        const QString state = QUrlQuery(returnAddress).queryItemValue(QStringLiteral("state"));
        QCOMPARE(state.size(), 43);
        QVERIFY(client.auth().isAwaitedCallback(returnAddress));
        QCOMPARE(query.queryItemValue(QStringLiteral("prompt")), QStringLiteral("select_account"));
        QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
        QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
        // Each sign-in has its own verifier and state; the earlier state is no longer awaited.
        const QUrlQuery next(client.auth().beginSignIn());
        QVERIFY(next.queryItemValue(QStringLiteral("code_challenge"))
            != query.queryItemValue(QStringLiteral("code_challenge")));
        QVERIFY(!client.auth().isAwaitedCallback(returnAddress));
        QVERIFY(client.auth().isAwaitedCallback(
            QUrl(next.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded))));
        // A callback without a state, with another one, or with one a character short is not awaited.
        for (const QString &foreign : {QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=x"),
                 QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?state=abc&code=x"),
                 QString(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?state=") + state.chopped(1))})
            QVERIFY2(!client.auth().isAwaitedCallback(QUrl(foreign)), qPrintable(foreign));
    }

    void signInThroughTheConsentPage()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        QSignalSpy changes(&client.auth(), &BackendAuth::sessionChanged);
        const QString email = uniqueEmail();
        const QString name = QStringLiteral("متجر (الأمل), فرع 2");
        const QUrl callback = consentInBrowser(client, email, name);
        QCOMPARE(callback.scheme(), QStringLiteral("dar.eradurivorizor.uvoziv"));
        QCOMPARE(callback.host(), QStringLiteral("login-callback"));
        QVERIFY(client.auth().isAwaitedCallback(callback));

        const AuthSession session = blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
        QCOMPARE(session.user.email, email);
        QCOMPARE(session.user.userMetadata.value(QLatin1String("full_name")).toString(), name);
        QVERIFY(session.expiresAt > QDateTime::currentDateTimeUtc().addSecs(60));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().value<BackendAuth::SessionChange>(), BackendAuth::SessionChange::SignedIn);
        QVERIFY(store.values.contains(sessionKey));
        QVERIFY(!store.values.value(sessionKey).isEmpty());

        const AuthUser user = blockingWait(client.auth().user());
        QCOMPARE(user.id, session.user.id);

        // A second program start finds the session in the secure store.
        BackendClient restarted(m_card.config(), &store);
        QVERIFY(blockingWait(restarted.auth().restoreSession()));
        QCOMPARE(restarted.auth().session()->user.id, session.user.id);

        // The code was spent, and so were the verifier and the state.
        QVERIFY(!client.auth().isAwaitedCallback(callback));
        QVERIFY_THROWS_EXCEPTION(StateError, blockingWait(client.auth().finishSignIn(QStringLiteral("again"))));
    }

    void declinedConsentIsARefusal()
    {
        const QUrl declined(QStringLiteral(
            "dar.eradurivorizor.uvoziv://login-callback?error=access_denied&error_description=The+user+declined"));
        try {
            BackendAuth::codeFromCallback(declined);
            QFAIL("a declined sign-in gave a code");
        } catch (const BackendRefusal &refusal) {
            QCOMPARE(refusal.code(), QStringLiteral("access_denied"));
            QCOMPARE(refusal.message(), QStringLiteral("The user declined"));
        }
    }

    void refreshesShortlyBeforeExpiry()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const AuthSession first = signIn(client);
        QSignalSpy changes(&client.auth(), &BackendAuth::sessionChanged);
        // The stand-in's tokens live an hour: a lead of all but two seconds brings the refresh near.
        const qint64 left = QDateTime::currentDateTimeUtc().secsTo(first.expiresAt);
        client.auth().setRefreshLead(std::chrono::seconds(left - 2));
        QVERIFY(changes.wait(10000));
        QCOMPARE(changes.first().first().value<BackendAuth::SessionChange>(), BackendAuth::SessionChange::Refreshed);
        QVERIFY(client.auth().session()->accessToken != first.accessToken);
        QVERIFY(client.auth().session()->refreshToken != first.refreshToken);
        // The rotated refresh token is what the store keeps.
        QCOMPARE(
            sessionFromStoredText(store.values.value(sessionKey)).refreshToken, client.auth().session()->refreshToken);
        client.auth().setRefreshLead(std::chrono::seconds(90));
        QCOMPARE(blockingWait(client.auth().user()).id, first.user.id);
    }

    void refreshesOnceAfterA401()
    {
        MemorySecureStore store;
        {
            BackendClient client(m_card.config(), &store);
            signIn(client);
        }
        // A token the server no longer accepts, though the program thinks it is fresh.
        AuthSession stored = sessionFromStoredText(store.values.value(sessionKey));
        stored.accessToken = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYXV0aGVudGljYXRlZCJ9.bm90IHNpZ25lZA");
        store.values.insert(sessionKey, storedSessionText(stored));

        BackendClient client(m_card.config(), &store);
        QVERIFY(blockingWait(client.auth().restoreSession()));
        QSignalSpy changes(&client.auth(), &BackendAuth::sessionChanged);
        // Both reads get their 401; one refresh serves them (the refresh token rotates, a second
        // refresh with the same one would be refused).
        QCOMPARE(blockingWait(twoReadsAtOnce(client)), 2);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().value<BackendAuth::SessionChange>(), BackendAuth::SessionChange::Refreshed);
        QVERIFY(client.auth().session()->accessToken != stored.accessToken);
    }

    void damagedStoredSessionIsSignedOut_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("not json") << "{{{" << false;
        QTest::newRow("empty object") << "{}" << false;
        QTest::newRow("token of wrong type")
            << R"({"access_token":5,"refresh_token":"r","expires_at":1,"user":{"id":"u"}})" << false;
        QTest::newRow("no user") << R"({"access_token":"a","refresh_token":"r","expires_at":1})" << false;
        QTest::newRow("locked store") << "{\"kept\":1}" << true;
    }
    // Signed out either way; a damaged entry is removed, one that merely cannot be read now (a
    // locked keyring) stays for the next start.
    void damagedStoredSessionIsSignedOut()
    {
        QFETCH(QString, stored);
        QFETCH(bool, storeFails);
        MemorySecureStore store;
        store.values.insert(sessionKey, stored);
        store.failing = storeFails;
        BackendClient client(m_card.config(), &store);
        QVERIFY(!blockingWait(client.auth().restoreSession()));
        QVERIFY(!client.auth().signedIn());
        QCOMPARE(store.values.contains(sessionKey), storeFails);
    }

    void databaseRoundTripsAwkwardValues_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("arabic with comma") << QStringLiteral("مرحبا، بالعالم, أهلاً");
        QTest::newRow("parentheses and comma") << QStringLiteral("(a,b)");
        QTest::newRow("query syntax") << QStringLiteral("a&b=c+d;e");
        QTest::newRow("quotes and backslash") << QStringLiteral("say \"hi\" \\ there");
        QTest::newRow("percent and hash") << QStringLiteral("100% #1 ?x");
    }
    void databaseRoundTripsAwkwardValues()
    {
        QFETCH(QString, token);
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const QString userId = signIn(client).user.id;
        const QString table = QStringLiteral("customer_push_tokens");
        const QStringList key{QStringLiteral("user_id"), QStringLiteral("token")};
        const auto row = [&](const QString &platform) {
            return QJsonArray{QJsonObject{{QStringLiteral("user_id"), userId}, {QStringLiteral("token"), token},
                {QStringLiteral("platform"), platform}}};
        };

        const QJsonArray written = blockingWait(client.rest().upsert(table, row(QStringLiteral("windows")), key));
        QCOMPARE(written.first()[QLatin1String("token")].toString(), token);
        blockingWait(client.rest().upsert(table, row(QStringLiteral("desktop")), key));
        const QJsonArray other = blockingWait(client.rest().upsert(table,
            QJsonArray{
                QJsonObject{{QStringLiteral("user_id"), userId}, {QStringLiteral("token"), QStringLiteral("other")},
                    {QStringLiteral("platform"), QStringLiteral("windows")}}},
            key));
        QCOMPARE(other.size(), 1);

        const QJsonObject merged
            = blockingWait(client.rest().selectSingle(RestQuery(table).eq(QStringLiteral("token"), token)));
        QCOMPARE(merged[QLatin1String("platform")].toString(), QStringLiteral("desktop"));
        QCOMPARE(blockingWait(
                     client.rest().select(RestQuery(table).in(QStringLiteral("token"), {token, QStringLiteral("x,y")})))
                     .size(),
            1);
        const QJsonArray others
            = blockingWait(client.rest().select(RestQuery(table)
                                                    .neq(QStringLiteral("token"), token)
                                                    .is(QStringLiteral("platform"), QStringLiteral("null"))));
        QCOMPARE(others.size(), 0);
        const QJsonArray ordered = blockingWait(client.rest().select(
            RestQuery(table).select(QStringLiteral("token")).order(QStringLiteral("platform"), false).limit(1)));
        QCOMPARE(ordered.first()[QLatin1String("token")].toString(), other.first()[QLatin1String("token")].toString());
        QCOMPARE(blockingWait(client.rest().selectMaybeSingle(
                     RestQuery(table).eq(QStringLiteral("token"), QStringLiteral("none")))),
            std::nullopt);
        QCOMPARE(refusalOf(client.rest().selectSingle(RestQuery(table))).code(), QStringLiteral("PGRST116"));

        const QJsonArray removed
            = blockingWait(client.rest().remove(RestQuery(table).eq(QStringLiteral("token"), token)));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(blockingWait(client.rest().select(RestQuery(table).eq(QStringLiteral("token"), token))).size(), 0);
        QVERIFY_THROWS_EXCEPTION(StateError, blockingWait(client.rest().remove(RestQuery(table))));
    }

    void proceduresAnswerAndRefuse()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const QString userId = signIn(client).user.id;
        const QString name = QStringLiteral("متجر (الأمل), فرع ٢ & شركاه");
        const QJsonValue profile
            = blockingWait(client.rest().rpc(QStringLiteral("update_my_profile"), {{QStringLiteral("p_name"), name}}));
        QCOMPARE(profile[QLatin1String("display_name")].toString(), name);
        const QJsonObject row = blockingWait(
            client.rest().selectSingle(RestQuery(QStringLiteral("profiles")).eq(QStringLiteral("display_name"), name)));
        QCOMPARE(row[QLatin1String("id")].toString(), userId);

        const BackendRefusal refusal = refusalOf(client.rest().rpc(QStringLiteral("update_my_profile"),
            {{QStringLiteral("p_name"), name},
                {QStringLiteral("p_avatar_path"), QStringLiteral("someone-else/a.png")}}));
        QCOMPARE(refusal.httpStatus(), 400);
        QCOMPARE(refusal.code(), QStringLiteral("P0001"));
        QCOMPARE(refusal.message(), QStringLiteral("invalid_avatar_path"));
    }

    void storageRoundTripWithoutOverwrite()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const QString userId = signIn(client).user.id;
        const QString bucket = QStringLiteral("user-backups");
        const QString folder = userId + QStringLiteral("/sync");
        const QString path = folder + QStringLiteral("/snapshot 1 (copy).gz");
        const QByteArray bytes = gzipBytes("نسخة احتياطية");
        const QString contentType = QStringLiteral("application/gzip");

        QCOMPARE(blockingWait(client.storage().upload(bucket, path, bytes, contentType)), bucket + u'/' + path);
        try {
            blockingWait(client.storage().upload(bucket, path, gzipBytes("other"), contentType));
            QFAIL("an existing object was overwritten");
        } catch (const DuplicateObjectError &duplicate) {
            QCOMPARE(duplicate.httpStatus(), 409);
        }
        QCOMPARE(blockingWait(client.storage().download(bucket, path)), bytes);
        QCOMPARE(blockingWait(client.storage().download(bucket, path, bytes.size())), bytes);
        // A longer answer than the caller takes is cut off, not held.
        QVERIFY_THROWS_EXCEPTION(
            FileTooLargeError, blockingWait(client.storage().download(bucket, path, bytes.size() - 1)));

        const QList<StorageEntry> entries = blockingWait(client.storage().list(bucket, folder));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().name, QStringLiteral("snapshot 1 (copy).gz"));
        QCOMPARE(entries.first().size, bytes.size());

        const QUrl signedUrl = blockingWait(client.storage().signedUrl(bucket, path, 60));
        TestBrowser browser(client.http().sslConfiguration());
        const BrowserAnswer fetched = browser.get(signedUrl);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, bytes);

        QCOMPARE(blockingWait(client.storage().remove(bucket, {path})), QStringList{path});
        QCOMPARE(refusalOf(client.storage().download(bucket, path)).httpStatus(), 404);
    }

    void functionsAnswerWithJson()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        signIn(client);
        const QJsonObject sent{{QStringLiteral("text"), QStringLiteral("دفتر (1), صفحة 2")}};
        const QJsonValue answer = blockingWait(client.functions().invoke(QStringLiteral("echo"), sent));
        QCOMPARE(answer[QLatin1String("method")].toString(), QStringLiteral("POST"));
        QCOMPARE(QJsonDocument::fromJson(answer[QLatin1String("body")].toString().toUtf8()).object(), sent);
        QCOMPARE(refusalOf(client.functions().invoke(QStringLiteral("no-such-function"), {})).httpStatus(), 404);
    }

    void networkFailureIsNotARefusal_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("nothing listens") << "closed port";
        QTest::newRow("no answer") << "silent server";
        QTest::newRow("untrusted certificate") << "no extra CA";
    }
    void networkFailureIsNotARefusal()
    {
        QFETCH(QString, failure);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        BackendConfig config = m_card.config();
        if (failure == QLatin1String("closed port")) {
            config.url = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
            server.close();
        } else if (failure == QLatin1String("silent server")) {
            // Takes the connection and never says a word.
            config.url = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
        } else {
            config.caFile.clear();
        }
        MemorySecureStore store;
        BackendClient client(config, &store);
        client.http().setTimeout(std::chrono::milliseconds(500));
        QVERIFY_THROWS_EXCEPTION(
            NetworkError, blockingWait(client.rest().select(RestQuery(QStringLiteral("app_public_settings")))));
    }

    void unavailableBackendIsARefusal()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        serviceFault("unavailable", 1);
        const BackendRefusal refusal
            = refusalOf(client.rest().select(RestQuery(QStringLiteral("app_public_settings"))));
        QCOMPARE(refusal.httpStatus(), 503);
        QCOMPARE(refusal.message(), QStringLiteral("Service temporarily unavailable"));
        QTest::qWait(1100);
        QCOMPARE(blockingWait(client.rest().select(RestQuery(QStringLiteral("app_public_settings")))).size(), 1);
    }

    void malformedRepliesNameTheFieldAndEndpoint_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("named");
        QTest::newRow("missing token") << QByteArray(R"({"refresh_token":"r","expires_in":3600,"user":{"id":"u"}})")
                                       << "\"access_token\"";
        QTest::newRow("expiry of wrong type")
            << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_at":"soon","user":{"id":"u"}})")
            << "\"expires_at\"";
        QTest::newRow("user without id") << QByteArray(
            R"({"access_token":"a","refresh_token":"r","expires_in":1,"user":{}})")
                                         << "\"user.id\"";
        QTest::newRow("not an object") << QByteArray("[]") << "not a JSON object";
    }
    void malformedRepliesNameTheFieldAndEndpoint()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, named);
        const QString endpoint = QStringLiteral("POST /auth/v1/token");
        try {
            readAuthSession(JsonFields::parseObject(body, endpoint), QDateTime::currentDateTimeUtc());
            QFAIL("a malformed session was accepted");
        } catch (const FormatError &error) {
            QVERIFY2(
                error.message().contains(endpoint) && error.message().contains(named), qPrintable(error.message()));
        }
    }

    void realtimeDeliversChangesAndRejoinsAfterADrop()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const AuthSession session = signIn(client);
        BackendRealtime &realtime = client.realtime();
        QSignalSpy joined(&realtime, &BackendRealtime::joined);
        QSignalSpy changes(&realtime, &BackendRealtime::changeReceived);
        QSignalSpy lost(&realtime, &BackendRealtime::connectionLost);
        const QString channel = QStringLiteral("announcements");
        realtime.subscribe(channel,
            {RealtimeBinding{
                QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("app_announcements"), QString()}});
        // Heartbeats every 200 ms: each is answered in time, so the socket stays up.
        realtime.setHeartbeatInterval(std::chrono::milliseconds(200));
        QVERIFY(joined.wait(10000));
        QTest::qWait(1000);
        QCOMPARE(lost.size(), 0);

        const auto titleOf = [&](qsizetype index) {
            return changes.at(index).at(1).value<RealtimeChange>().record.value(QLatin1String("title")).toString();
        };
        const QString first = QStringLiteral("إعلان (1), جديد");
        insertAnnouncement(first);
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, 10000);
        QCOMPARE(changes.first().first().toString(), channel);
        QCOMPARE(changes.first().at(1).value<RealtimeChange>().type, QStringLiteral("INSERT"));
        QCOMPARE(titleOf(0), first);

        // The stand-in drops every socket and refuses new ones for two seconds, so the first new
        // connection is refused too: the client keeps trying and joins again by itself.
        serviceFault("drop-sockets", 2);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 2, 20000);
        QVERIFY(realtime.isJoined(channel));

        // A refreshed token goes to the joined channel, which keeps delivering.
        const qint64 left = QDateTime::currentDateTimeUtc().secsTo(session.expiresAt);
        QSignalSpy sessionChanges(&client.auth(), &BackendAuth::sessionChanged);
        client.auth().setRefreshLead(std::chrono::seconds(left));
        QVERIFY(sessionChanges.wait(10000));
        client.auth().setRefreshLead(std::chrono::seconds(90));
        const QString second = QStringLiteral("إعلان 2");
        insertAnnouncement(second);
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, 10000);
        QCOMPARE(titleOf(1), second);
        QVERIFY(realtime.isJoined(channel));
        realtime.close();
    }

    void signOutEndsTheSessionEverywhere()
    {
        MemorySecureStore store;
        BackendClient client(m_card.config(), &store);
        const AuthSession session = signIn(client);
        QSignalSpy changes(&client.auth(), &BackendAuth::sessionChanged);
        blockingWait(client.auth().signOut());
        QVERIFY(!client.auth().signedIn());
        QVERIFY(!store.values.contains(sessionKey));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().value<BackendAuth::SessionChange>(), BackendAuth::SessionChange::SignedOut);

        // The server has forgotten it too: its refresh token is refused.
        store.values.insert(sessionKey, storedSessionText(session));
        BackendClient restarted(m_card.config(), &store);
        QVERIFY(blockingWait(restarted.auth().restoreSession()));
        const BackendRefusal refusal = refusalOf(restarted.auth().refreshSession());
        QCOMPARE(refusal.httpStatus(), 400);
        QVERIFY(!restarted.auth().signedIn());
    }
};

QTEST_GUILESS_MAIN(TestSaasClient)
#include "test_saas_client.moc"
