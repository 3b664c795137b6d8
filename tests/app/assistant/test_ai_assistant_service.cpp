/*
 * Checks AiAssistantService from both sides: the functions that build a request body and parse a
 * reply are called directly with rows of data, and whole calls run over HTTPS against a server
 * living in the same process. For a whole call a test creates a FakeBackend, sets its answer,
 * points a Backend at its URL and drives the service's task with blockingWait. Client and server
 * share one thread, so that wait has to keep the event loop turning or the server could not reply.
 * failureOf turns the exception of a task into a value, so a test can compare error codes.
 */
#include "assistant/ai_assistant_service.h"
#include "async/blocking_wait.h"
#include "cloud/varnelo_saas.h"
#include "saas/auth_session.h"
#include "saas/backend_client.h"
#include "saas/backend_http.h"
#include "saas/session_store.h"
#include "support/memory_secure_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

#include <memory>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kTls = QStringLiteral(VARNELO_TEST_TLS_DIR);

// Returns the whole file. A file that cannot be opened ends the test program through qFatal
// instead of failing a single test.
QByteArray fileText(const QString &name)
{
    QFile file(kTls + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing %s: ./dev setup makes the local test CA", qPrintable(file.fileName()));
    return file.readAll();
}

// What FakeBackend writes back. Tests fill it as Answer{status, contentType, body}, so the order
// of the fields matters.
struct Answer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

// One request as FakeBackend received it. The path is the raw target of the request line, so a
// query string would stay part of it.
struct Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// An HTTPS server on loopback with the local test CA's certificate that answers every request
// with `answer` and keeps what it was sent.
class FakeBackend : public QObject {
public:
    FakeBackend()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(fileText(QStringLiteral("server.pem"))));
        // The key is loaded as an elliptic-curve key, so server.key has to be of that type;
        // QSslKey does not detect the algorithm by itself here.
        tls.setPrivateKey(QSslKey(fileText(QStringLiteral("server.key")), QSsl::Ec));
        m_server.setSslConfiguration(tls);
        // One signal can stand for several waiting sockets, so the loop takes them until
        // nextPendingConnection() returns null. The TLS settings are already in place by the time
        // listen() lets clients in.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one and url() reads it back. Servers of
        // different tests or test programs cannot collide on a fixed port.
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("the fake backend cannot listen");
    }

    // Valid only while the server listens: after close() serverPort() is 0, so a test that closes
    // the server has to take the URL first.
    QUrl url() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort())); }
    // Stops accepting connections, so later attempts at this port fail. Sockets that were already
    // accepted stay open.
    void close() { m_server.close(); }

    // Answers what it was sent so far and every request from now on.
    void release()
    {
        // Cleared first, so a request that completes after this call is answered at once instead
        // of joining the list again.
        holding = false;
        // A client may have given up while it was held. Its socket is then deleted after
        // disconnecting, the QPointer turns null and the entry is skipped.
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
            if (socket)
                answerOn(socket);
        }
        m_held.clear();
    }

    // Read at the moment of answering, not on arrival, so a held request gets whatever is set here
    // when release() runs.
    Answer answer;
    // Complete requests in order of arrival, held ones included. A request whose body is still on
    // its way is not in the list yet.
    QList<Request> requests;
    // Counts accepted sockets even if no request follows, so zero here says more than an empty
    // request list.
    int connections = 0;
    // Requests wait unanswered until release().
    bool holding = false;

private:
    // Gathers the bytes of one connection until a whole request is there, then records it and
    // answers or holds it. The socket is the context object of its own handlers, so they end with
    // it.
    void serve(QTcpSocket *socket)
    {
        ++connections;
        // Shared with the lambda because it has to outlive this function: a request can arrive in
        // several pieces, each with its own readyRead.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Without the blank line the headers are incomplete, so nothing is parsed and the
            // bytes wait in the buffer for the next piece.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            // Splitting at the line feed leaves a carriage return at the end of each line; the
            // trimmed() calls below remove it.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // "POST /x HTTP/1.1" gives the method POST and the path /x. value() yields an empty
            // array for a missing part where operator[] would assert.
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (const QByteArray &line : lines.mid(1)) {
                const qsizetype colon = line.indexOf(':');
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            // A missing Content-Length converts to 0, and the request is then complete at the
            // blank line.
            const qsizetype length = request.headers.value("content-length").toLongLong();
            // The 4 skips the blank line's own bytes. With the headers ending at 200 and a length
            // of 50, parsing goes on only once 254 bytes are there; before that the next readyRead
            // starts again from the whole buffer.
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            // Recorded before the holding check, so a test can see a request that has not been
            // answered.
            requests.append(request);
            if (holding)
                m_held.append(socket);
            else
                answerOn(socket);
        });
        // Frees the socket from the event loop, not inside its own signal. This is also what turns
        // the entries of m_held null.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Writes the current answer and ends the connection, so each connection carries one exchange.
    // An empty contentType leaves the header out altogether, which the row "error without a body"
    // uses.
    void answerOn(QTcpSocket *socket)
    {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
        if (!answer.contentType.isEmpty())
            reply += "Content-Type: " + answer.contentType + "\r\n";
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(reply + answer.body);
        // Closes only after the pending bytes have been written, so the reply is not cut off.
        socket->disconnectFromHost();
    }

    QSslServer m_server;
    // Sockets waiting for release(), held weakly because each can be deleted when its client
    // disconnects.
    QList<QPointer<QTcpSocket>> m_held;
};

// The process's backend pointed at `url`, signed in with a stored session unless `signedIn` is
// false.
struct Backend {
    Backend(const QUrl &url, bool signedIn = true)
    {
        // The session has to be in the store before initialize() below. Its expiry lies a day
        // ahead, so the access token does not run out during a test.
        if (signedIn) {
            AuthSession session;
            session.accessToken = QStringLiteral("access-token-of-the-test");
            session.refreshToken = QStringLiteral("refresh-token-of-the-test");
            session.expiresAt = QDateTime::currentDateTimeUtc().addDays(1);
            session.user.id = QStringLiteral("6f1c2d3e-0000-4000-8000-000000000001");
            session.user.email = QStringLiteral("trader@example.com");
            store.values.insert(QString::fromLatin1(SessionStore::key), storedSessionText(session));
        }
        // ca.pem lets the client accept the fake server's certificate. An empty URL is allowed and
        // leaves the backend not ready, as signedOutSendsNothing checks.
        const BackendConfig config{url, QStringLiteral("sb_publishable_test"), kTls + QStringLiteral("/ca.pem"), {}};
        saas = std::make_unique<VarneloSaas>(config, store);
        blockingWait(saas->initialize());
    }
    // Declared before saas, which is constructed with it, so it is destroyed after saas.
    MemorySecureStore store;
    std::unique_ptr<VarneloSaas> saas;
};

// requestBody_data spells out the JSON of this object, with the keys in this order, so a change
// here needs the same change there.
AiContext sampleContext()
{
    AiContext context = AiContext::object();
    context["notebooks"] = AiContext::array({"دفتر يعقوب"});
    context["customers"] = AiContext::array();
    context["default_currency"] = "SDG";
    return context;
}

// The code of the AiException a task ends with.
template <typename T> AiException failureOf(QCoro::Task<T> task)
{
    // Only AiException is caught; another exception leaves the function and fails the test.
    try {
        blockingWait(std::move(task));
    } catch (const AiException &error) {
        return error;
    }
    // Success is reported as a code too, so tests can compare both outcomes in one way.
    // answersOfTheFunction relies on this exact text.
    return AiException(QStringLiteral("no failure"));
}

// Not a coroutine itself: it hands on the task of send(), with no recording and no earlier
// question. The service has to outlive the returned task.
QCoro::Task<AiReply> textTurn(AiAssistantService &service, QString text)
{
    return service.send(std::nullopt, QString(), sampleContext(), AiMode::General, std::nullopt, std::move(text));
}

} // namespace

// Qt Test runs each private slot as a test and calls it once for each row of the slot with the
// same name and _data. The class has no fields: each test makes its own server and backend, so
// none depends on another.
class TestAiAssistantService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Bodies are compared as text, which fixes the order of the keys: mode, text, context, then
    // previous, then the two audio keys.
    void requestBody_data()
    {
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        const QString context = QStringLiteral(
            "\"context\":{\"notebooks\":[\"دفتر يعقوب\"],\"customers\":[],\"default_currency\":\"SDG\"}");
        // The spaces and the line break around the text must be gone, while the spaces between its
        // words stay.
        QTest::newRow("text turn, trimmed")
            << false << false << int(AiMode::General) << QStringLiteral("  كم صافي حساباتنا؟ \n")
            << "{\"mode\":\"general\",\"text\":\"كم صافي حساباتنا؟\"," + context + "}";
        // The bytes 00 01 02 ff become AAEC/w== in base64. The text key is still sent, as an empty
        // string.
        QTest::newRow("voice turn without text") << true << false << int(AiMode::Notebook) << QString()
                                                 << "{\"mode\":\"notebook\",\"text\":\"\"," + context
                + ",\"audio_base64\":\"AAEC/w==\",\"audio_mime\":\"audio/flac\"}";
        QTest::newRow("answer to a question") << false << true << int(AiMode::Customer) << QStringLiteral("نعم")
                                              << "{\"mode\":\"customer\",\"text\":\"نعم\"," + context
                + ",\"previous\":{\"command\":\"سجّل لإبراهيم\",\"question\":\"كم المبلغ؟\"}}";
        QTest::newRow("everything") << true << true << int(AiMode::General) << QStringLiteral("x")
                                    << "{\"mode\":\"general\",\"text\":\"x\"," + context
                + ",\"previous\":{\"command\":\"سجّل لإبراهيم\",\"question\":\"كم المبلغ؟\"},"
                  "\"audio_base64\":\"AAEC/w==\",\"audio_mime\":\"audio/flac\"}";
    }
    void requestBody()
    {
        QFETCH(bool, voice);
        QFETCH(bool, previous);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, body);
        // The MIME type below is passed in each row, even without audio. Rows without voice expect
        // neither audio key, so the type alone must not appear in the body.
        const std::optional<QByteArray> audio
            = voice ? std::optional<QByteArray>(QByteArray::fromHex("000102ff")) : std::nullopt;
        const std::optional<AiPreviousQuestion> asked = previous
            ? std::optional<AiPreviousQuestion>(
                AiPreviousQuestion{QStringLiteral("سجّل لإبراهيم"), QStringLiteral("كم المبلغ؟")})
            : std::nullopt;
        QCOMPARE(QString::fromUtf8(AiAssistantService::requestBody(
                     audio, QStringLiteral("audio/flac"), sampleContext(), AiMode(mode), asked, text)),
            body);
    }

    // "none" in the transcript and question columns stands for an empty optional, which keeps a
    // missing value apart from an empty text.
    void replies_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("empty object") << "{}" << QString() << "[]"
                                      << "none"
                                      << "none" << QStringList();
        // The question loses its outer spaces, as the expected value shows.
        QTest::newRow("everything") << "{\"reply\":\"تم\",\"actions\":[{\"type\":\"open_page\"}],"
                                       "\"transcript\":\"افتح الإعدادات\",\"question\":\" أي دفتر؟ \","
                                       "\"options\":[\"أ\"]}"
                                    << QStringLiteral("تم") << "[{\"type\":\"open_page\"}]"
                                    << QStringLiteral("افتح الإعدادات") << QStringLiteral("أي دفتر؟")
                                    << QStringList{QStringLiteral("أ")};
        // Of five entries only the one object survives; the number, the text, the null and the
        // list are dropped without refusing the reply.
        QTest::newRow("only objects are actions")
            << "{\"actions\":[5,{\"type\":\"add_items\"},\"x\",null,[1]]}" << QString() << "[{\"type\":\"add_items\"}]"
            << "none"
            << "none" << QStringList();
        // Only spaces count as no question at all, not as an empty question.
        QTest::newRow("blank question") << "{\"question\":\"   \"}" << QString() << "[]"
                                        << "none"
                                        << "none" << QStringList();
        // Six entries give four options: text is trimmed, numbers and booleans become text, and
        // the empty text and the null are dropped.
        QTest::newRow("options as text") << "{\"options\":[\"  نعم \",\"\",5,2.5,true,null]}" << QString() << "[]"
                                         << "none"
                                         << "none" << QStringList{QStringLiteral("نعم"), "5", "2.5", "true"};
        // A null is treated like an absent field, whereas a value of the wrong type is refused, as
        // replyRefusals shows.
        QTest::newRow("nulls as missing")
            << "{\"reply\":null,\"actions\":null,\"transcript\":null,\"options\":null}" << QString() << "[]"
            << "none"
            << "none" << QStringList();
    }
    void replies()
    {
        QFETCH(QString, json);
        QFETCH(QString, reply);
        QFETCH(QString, actions);
        QFETCH(QString, transcript);
        QFETCH(QString, question);
        QFETCH(QStringList, options);
        const AiReply parsed
            = AiAssistantService::parseReply(QJsonDocument::fromJson(json.toUtf8()).object(), QStringLiteral("here"));
        QCOMPARE(parsed.reply, reply);
        // The actions are put back into one compact JSON array, so a whole list can be compared as
        // a single string.
        QJsonArray list;
        for (const AiAction &action : parsed.actions)
            list.append(action);
        QCOMPARE(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)), actions);
        QCOMPARE(parsed.transcript.value_or(QStringLiteral("none")), transcript);
        QCOMPARE(parsed.question.value_or(QStringLiteral("none")), question);
        QCOMPARE(parsed.options, options);
    }

    // The expected detail joins the caller's label, here POST /x, with the reason, so the label
    // passed to parseReply has to show up in it.
    void replyRefusals_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not an object") << "[1]"
                                       << "the reply of POST /x: the answer is not an object";
        QTest::newRow("reply a number") << "{\"reply\":5}"
                                        << "the reply of POST /x: \"reply\" is not text";
        QTest::newRow("actions an object") << "{\"actions\":{}}"
                                           << "the reply of POST /x: \"actions\" is not a list";
        QTest::newRow("transcript a list") << "{\"transcript\":[]}"
                                           << "the reply of POST /x: \"transcript\" is not text";
        QTest::newRow("question a number") << "{\"question\":1}"
                                           << "the reply of POST /x: \"question\" is not text";
        QTest::newRow("options a text") << "{\"options\":\"نعم\"}"
                                        << "the reply of POST /x: \"options\" is not a list";
    }
    void replyRefusals()
    {
        QFETCH(QString, json);
        QFETCH(QString, detail);
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        // A QJsonDocument holds either a list or an object at the top, and parseReply takes a
        // QJsonValue, so the right kind is wrapped here.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        try {
            AiAssistantService::parseReply(value, QStringLiteral("POST /x"));
            // Reached only if parseReply did not throw; without it a reply wrongly accepted would
            // pass the test.
            QFAIL("accepted");
        } catch (const AiException &error) {
            QCOMPARE(error.code(), QStringLiteral("unavailable"));
            QCOMPARE(error.detail(), detail);
            // The user sees the general message, while the technical reason stays in detail().
            QCOMPARE(error.message(), QStringLiteral("تعذّر تنفيذ الأمر الآن. أعد المحاولة بعد لحظات."));
        }
    }

    // Pairs each code with the Arabic sentence shown to the user. Two codes share the "later"
    // text, and a code without a sentence of its own, such as quota_exceeded, gets the general
    // one.
    void messages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString later = QStringLiteral("المساعد الذكي غير متاح حالياً. جرّب لاحقاً.");
        const QString general = QStringLiteral("تعذّر تنفيذ الأمر الآن. أعد المحاولة بعد لحظات.");
        QTest::newRow("offline") << "offline"
                                 << QStringLiteral(
                                        "المساعد الذكي يحتاج اتصالاً بالإنترنت. الإدخال اليدوي يعمل كالمعتاد.");
        QTest::newRow("ai_disabled") << "ai_disabled" << later;
        QTest::newRow("ai_not_configured") << "ai_not_configured" << later;
        QTest::newRow("ai_key_invalid") << "ai_key_invalid"
                                        << QStringLiteral("المساعد الذكي في صيانة قصيرة. جرّب بعد قليل.");
        QTest::newRow("ai_busy") << "ai_busy"
                                 << QStringLiteral(
                                        "المساعد مشغول الآن بسبب ضغط كبير على الخدمة. أعد المحاولة بعد لحظات.");
        QTest::newRow("voice_not_understood")
            << "voice_not_understood" << QStringLiteral("لم يصل الصوت بوضوح. تحدّث أقرب للميكروفون أو اكتب أمرك.");
        QTest::newRow("text_too_long") << "text_too_long" << QStringLiteral("الأمر طويل. اختصره في جملة واحدة.");
        QTest::newRow("audio_too_long") << "audio_too_long" << QStringLiteral("التسجيل أطول من 25 ثانية.");
        QTest::newRow("signed_out") << "signed_out" << QStringLiteral("سجّل الدخول لاستخدام المساعد الذكي.");
        QTest::newRow("unavailable") << "unavailable" << general;
        QTest::newRow("another code") << "quota_exceeded" << general;
    }
    void messages()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        const AiException error(code);
        QCOMPARE(error.message(), message);
        // what() carries the same sentence as UTF-8, so code that catches a plain std::exception
        // still gets readable text.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }

    // Two different states must end in the same code: no backend address at all, and a working
    // backend without a session.
    void signedOutSendsNothing_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::newRow("no backend") << false;
        QTest::newRow("nobody signed in") << true;
    }
    void signedOutSendsNothing()
    {
        QFETCH(bool, configured);
        FakeBackend server;
        Backend backend(configured ? server.url() : QUrl(), false);
        QCOMPARE(backend.saas->ready(), configured);
        AiAssistantService service(*backend.saas);
        QCOMPARE(
            failureOf(textTurn(service, QStringLiteral("كم صافي حساباتنا؟"))).code(), QStringLiteral("signed_out"));
        QCOMPARE(failureOf(service.status()).code(), QStringLiteral("signed_out"));
        // Checks connections, not requests, so even opening a socket without sending anything
        // would fail the test.
        QCOMPARE(server.connections, 0);
    }

    void sendPostsTheBody()
    {
        FakeBackend server;
        server.answer.body = "{\"reply\":\"حاضر\",\"actions\":[{\"type\":\"customer_balance\"}]}";
        Backend backend(server.url());
        AiAssistantService service(*backend.saas);
        // The text is passed with outer spaces below and expected without them, so trimming is
        // checked on the way through send() as well.
        const std::optional<AiPreviousQuestion> asked = AiPreviousQuestion{QStringLiteral("أ"), QStringLiteral("ب")};
        const AiReply reply = blockingWait(service.send(QByteArray("RIFF"), QStringLiteral("audio/wav"),
            sampleContext(), AiMode::Customer, asked, QStringLiteral(" نص ")));
        QCOMPARE(reply.reply, QStringLiteral("حاضر"));
        QCOMPARE(reply.actions.size(), 1);
        QCOMPARE(server.requests.size(), 1);
        const Request &request = server.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/functions/v1/ai-assistant"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // The token comes from the session stored by Backend and the apikey from its
        // configuration, so both must reach the request by way of the client.
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer access-token-of-the-test"));
        QCOMPARE(request.headers.value("apikey"), QByteArray("sb_publishable_test"));
        // Comparing with requestBody() is enough because the requestBody test fixes its exact
        // output.
        QCOMPARE(request.body,
            AiAssistantService::requestBody(QByteArray("RIFF"), QStringLiteral("audio/wav"), sampleContext(),
                AiMode::Customer, asked, QStringLiteral("نص")));
    }

    // An empty code means the turn must succeed. A 2xx answer needs a JSON content type and an
    // object that parseReply accepts; otherwise it ends as unavailable.
    void answersOfTheFunction_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("a reply") << 200 << QByteArray("application/json") << QByteArray("{\"reply\":\"تم\"}")
                                 << QString();
        QTest::newRow("json with a charset")
            << 200 << QByteArray("application/json; charset=utf-8") << QByteArray("{}") << QString();
        QTest::newRow("2xx list") << 200 << QByteArray("application/json") << QByteArray("[]") << "unavailable";
        // The body would parse, so it is the content type alone that gets this answer refused.
        QTest::newRow("2xx text") << 200 << QByteArray("text/plain") << QByteArray("{\"reply\":\"تم\"}")
                                  << "unavailable";
        QTest::newRow("2xx broken json") << 200 << QByteArray("application/json") << QByteArray("{\"reply\":")
                                         << "unavailable";
        QTest::newRow("2xx with a refused field")
            << 200 << QByteArray("application/json") << QByteArray("{\"reply\":[]}") << "unavailable";
        QTest::newRow("busy") << 429 << QByteArray("application/json") << QByteArray("{\"error\":\"ai_busy\"}")
                              << "ai_busy";
        // For an error status the body is read for its "error" field whatever the content type
        // says.
        QTest::newRow("error in a text body")
            << 400 << QByteArray("text/plain") << QByteArray("{\"error\":\"text_too_long\"}") << "text_too_long";
        QTest::newRow("error without a body") << 500 << QByteArray() << QByteArray() << "unavailable";
        QTest::newRow("text that is not json")
            << 502 << QByteArray("text/html") << QByteArray("<h1>Bad gateway</h1>") << "unavailable";
        // This body has "code" and "message" but no "error" field, so it falls back to
        // unavailable.
        QTest::newRow("platform refusal") << 401 << QByteArray("application/json")
                                          << QByteArray("{\"code\":401,\"message\":\"Invalid JWT\"}") << "unavailable";
        // An unfamiliar code is passed on unchanged; only its message falls back to the general
        // sentence.
        QTest::newRow("unknown code") << 403 << QByteArray("application/json")
                                      << QByteArray("{\"error\":\"plan_expired\"}") << "plan_expired";
    }
    void answersOfTheFunction()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        FakeBackend server;
        server.answer = Answer{status, contentType, body};
        Backend backend(server.url());
        AiAssistantService service(*backend.saas);
        QCOMPARE(failureOf(textTurn(service, QStringLiteral("x"))).code(),
            code.isEmpty() ? QStringLiteral("no failure") : code);
    }

    // Only the JSON value true counts as enabled; the text "true" and a missing field both read as
    // disabled. An answer that is not an object is a failure instead.
    void status_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("enabled") << 200 << QByteArray("{\"enabled\":true}") << "enabled";
        QTest::newRow("disabled") << 200 << QByteArray("{\"enabled\":false}") << "disabled";
        QTest::newRow("enabled as text") << 200 << QByteArray("{\"enabled\":\"true\"}") << "disabled";
        QTest::newRow("no field") << 200 << QByteArray("{}") << "disabled";
        QTest::newRow("not an object") << 200 << QByteArray("true") << "unavailable";
        QTest::newRow("procedure missing")
            << 404 << QByteArray("{\"code\":\"PGRST202\",\"message\":\"no\"}") << "unavailable";
        QTest::newRow("error code") << 403 << QByteArray("{\"error\":\"ai_disabled\"}") << "ai_disabled";
    }
    void status()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        FakeBackend server;
        server.answer = Answer{httpStatus, "application/json", body};
        Backend backend(server.url());
        AiAssistantService service(*backend.saas);
        QString got;
        try {
            // Both outcomes and the error codes are folded into one string, so a single column can
            // describe each of them.
            got = blockingWait(service.status()).enabled ? "enabled" : "disabled";
        } catch (const AiException &error) {
            got = error.code();
        }
        QCOMPARE(got, outcome);
        // Exactly one request also in the failing rows, so a failed status call is not repeated.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().path, QByteArray("/rest/v1/rpc/ai_status"));
        QCOMPARE(server.requests.first().body, QByteArray("{}"));
    }

    // A turn waits for the assistant without the client's time-out of a silent transfer; the
    // status call keeps it. Both wait on one server: the turn is answered only after the status
    // call has given up.
    void aTurnWaitsAsLongAsTheAssistantWorks()
    {
        FakeBackend server;
        server.holding = true;
        // One body serves both calls, since the server gives the same answer to whatever it is
        // holding.
        server.answer.body = "{\"enabled\":true,\"reply\":\"تم\"}";
        Backend backend(server.url());
        // Set before either call starts. It is short so that the status call gives up soon, while
        // the turn has to survive the same 300 ms of silence.
        backend.saas->client()->http().setTimeout(std::chrono::milliseconds(300));
        AiAssistantService service(*backend.saas);
        // A QCoro task starts running when it is created, so the turn is already under way while
        // the status call below is awaited.
        QCoro::Task<AiReply> turn = textTurn(service, QStringLiteral("x"));
        // The silent server makes this call end by its time-out, which is reported as offline. The
        // wait also proves that the turn has outlasted the limit by the time release() runs.
        QCOMPARE(failureOf(service.status()).code(), QStringLiteral("offline"));
        server.release();
        QCOMPARE(blockingWait(std::move(turn)).reply, QStringLiteral("تم"));
    }

    void offlineWithoutAnAnswer()
    {
        FakeBackend server;
        Backend backend(server.url());
        // Closed only after url() was read, so the client holds a real address at which nobody
        // listens any more.
        server.close();
        AiAssistantService service(*backend.saas);
        const AiException sent = failureOf(textTurn(service, QStringLiteral("x")));
        QCOMPARE(sent.code(), QStringLiteral("offline"));
        QCOMPARE(sent.message(), QStringLiteral("المساعد الذكي يحتاج اتصالاً بالإنترنت. الإدخال اليدوي يعمل كالمعتاد."));
        QCOMPARE(failureOf(service.status()).code(), QStringLiteral("offline"));
    }
};

// Runs with a QCoreApplication, which gives the sockets their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestAiAssistantService)
#include "test_ai_assistant_service.moc"
