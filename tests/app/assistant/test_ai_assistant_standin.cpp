// The assistant end to end: the program's service asks the backend's function through the
// stand-in (which answers with its rules), and the runner applies what comes back to a database
// of its own.
#include "assistant/ai_action_runner.h"
#include "assistant/ai_assistant_service.h"
#include "async/blocking_wait.h"
#include "cloud/varnelo_saas.h"
#include "saas/backend_client.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "tests/app/saas/standin_access.h"

#include <QJsonDocument>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

// Signs in once for the whole run and gives each test a fresh state. A test saves its data first,
// then calls ask(), then hands the returned action to a runner with the same scope and checks the
// text or the stored rows. The assistant's switch lives on the backend and outlasts the program,
// so it is put back at the end.
class TestAiAssistantStandin : public QObject {
    Q_OBJECT

    StandinCard m_card = StandinCard::read();
    // Empty until initTestCase has read the setting, so that cleanup never writes back a value it
    // does not know.
    std::optional<bool> m_wasEnabled;
    StateFixture m_fixture;
    // Declared before m_saas, which is constructed with it, so it is destroyed after m_saas.
    MemorySecureStore m_store;
    std::unique_ptr<VarneloSaas> m_saas;

    // The operator's switch of the assistant (the service key passes every policy).
    BackendReply setAssistantEnabled(bool on)
    {
        // A separate client with the service configuration, not the signed-in user's client in
        // m_saas.
        BackendHttp http(m_card.serviceConfig());
        BackendRequest request = BackendRequest::withJson("PATCH", "/rest/v1/app_public_settings",
            QJsonDocument(QJsonObject{{QStringLiteral("ai_enabled"), on}}).toJson(QJsonDocument::Compact));
        // Limits the PATCH to the row whose id is true.
        request.query = "id=eq.true";
        // Asks for the changed row in the answer, where a PATCH would otherwise return no body.
        request.headers.emplaceBack("Prefer", "return=representation");
        return blockingWait(http.send(request));
    }

    // One turn in `scope`, its actions folded as the sheet shows them.
    AiReply ask(const AiScope &scope, const QString &text)
    {
        AiAssistantService service(*m_saas);
        const AiActionRunner runner(*m_fixture.state, scope);
        // Built from the database as it is now, so customers and notebooks a test needs must exist
        // before ask() is called.
        AiContext context = blockingWait(runner.buildContext());
        AiReply reply = blockingWait(service.send(std::nullopt, QString(), context, scope.mode, std::nullopt, text));
        // The tests count actions after this folding, so the expected size of 1 holds for the
        // folded list, not for the raw reply.
        reply.actions = foldCreateIntoWrites(reply.actions);
        return reply;
    }

private Q_SLOTS:
    // The order matters: the old setting is read and kept before the switch is changed, and the
    // assistant is on before any test asks it. A failed check here keeps the tests from running.
    void initTestCase()
    {
        BackendHttp http(m_card.serviceConfig());
        BackendRequest read;
        read.path = "/rest/v1/app_public_settings";
        read.query = "select=ai_enabled";
        const BackendReply before = blockingWait(http.send(read));
        QVERIFY2(before.ok(), before.body.constData());
        m_wasEnabled = QJsonDocument::fromJson(before.body).array().first()[QLatin1String("ai_enabled")].toBool();
        const BackendReply switched = setAssistantEnabled(true);
        QVERIFY2(switched.ok(), switched.body.constData());

        m_saas = std::make_unique<VarneloSaas>(m_card.config(), m_store);
        blockingWait(m_saas->initialize());
        QVERIFY(m_saas->ready());
        BackendClient &client = *m_saas->client();
        // consentInBrowser takes the sign-in address and returns the callback URL, from which the
        // code is taken to finish the sign-in. It uses the client's own TLS settings.
        const QUrl callback
            = consentInBrowser(client.auth().beginSignIn(), client.http().sslConfiguration(), uniqueEmail());
        blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
        QVERIFY(client.auth().signedIn());
    }
    void cleanupTestCase()
    {
        // The state is drained before the setting is restored. Nothing is restored if the old
        // value was never read.
        m_fixture.drain();
        if (m_wasEnabled)
            setAssistantEnabled(*m_wasEnabled);
    }
    // Runs before each test, which is why the tests can expect exactly one customer or one row.
    void init() { m_fixture.reset(); }

    void theStatusSaysEnabled() { QVERIFY(blockingWait(AiAssistantService(*m_saas).status()).enabled); }

    void aMovementForANewCustomer()
    {
        const AiReply reply = ask(AiScope{}, QStringLiteral("سجّل لإبراهيم 250 ألف دين علينا"));
        QCOMPARE(reply.actions.size(), 1);
        const AiAction movement = reply.actions.first();
        QCOMPARE(movement.value(QStringLiteral("type")).toString(), QStringLiteral("add_movement"));
        const AiActionRunner runner(*m_fixture.state, AiScope{});
        // Asked before execute(), while the customer does not exist yet, so the label has to
        // announce a new one.
        QCOMPARE(runner.targetLabel(movement), QStringLiteral("عميل جديد: إبراهيم"));
        QCOMPARE(blockingWait(runner.execute(movement)), QStringLiteral("سُجّلت الحركة في حساب العميل."));

        // Read back by a database of its own on the same file.
        AppDatabase readBack(m_fixture.db->path());
        const QList<CustomerRecord> customers = blockingWait(readBack.customers());
        // The reply held a single action, yet both the customer and the movement must exist:
        // executing the movement also creates its customer.
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers.first().name, QStringLiteral("إبراهيم"));
        const QList<FinancialMovement> movements = blockingWait(readBack.transactionsForCustomer(customers.first().id));
        QCOMPARE(movements.size(), 1);
        QCOMPARE(movements.first().kind, 2);
        // 250 thousand pounds at 100 minor units each are 25,000,000. The currency was not spoken,
        // and SDG is expected.
        QCOMPARE(movements.first().amountMinor, MinorUnits(25'000'000));
        QCOMPARE(movements.first().currencyCode, QStringLiteral("SDG"));
    }

    void theNetIsAnsweredAtOnce()
    {
        const qint64 customer = blockingWait(m_fixture.state->createCustomer(QStringLiteral("سعاد"), {}));
        // 1,500,000 minor units are the 15,000 in the answer below. Kind 1 counts in our favour,
        // while the debt we owe in the test above is stored as kind 2.
        blockingWait(m_fixture.db->createTransaction(
            customer, QDateTime::currentDateTime(), {}, 1'500'000, QStringLiteral("SDG"), 1));
        const AiReply reply = ask(AiScope{}, QStringLiteral("كم صافي حساباتنا؟"));
        QCOMPARE(reply.actions.size(), 1);
        const AiAction question = reply.actions.first();
        // The reply only names the question; the figure itself comes from runner.answer(), which
        // works on the local state.
        QVERIFY(AiActionRunner::isQuery(question.value(QStringLiteral("type")).toString()));
        const AiActionRunner runner(*m_fixture.state, AiScope{});
        QCOMPARE(blockingWait(runner.answer(question)), QStringLiteral("صافي كل الحسابات:\n15,000 ج.س (لنا)"));
    }

    void oneRowInTheOpenNotebook()
    {
        const qint64 notebook = blockingWait(m_fixture.state->createNotebook(QStringLiteral("دفتر المحل"), {}));
        // The scope describes the notebook as open on page 1. The same scope is used for asking
        // and for executing, so the row has to land in that notebook and on that page.
        AiScope scope;
        scope.mode = AiMode::Notebook;
        scope.notebookId = notebook;
        scope.notebookTitle = QStringLiteral("دفتر المحل");
        scope.currentPage = 1;
        const AiReply reply = ask(scope, QStringLiteral("أضف 3 كراتين زيت سعر الكرتونة 85 ألف"));
        QCOMPARE(reply.actions.size(), 1);
        const AiActionRunner runner(*m_fixture.state, scope);
        QCOMPARE(blockingWait(runner.execute(reply.actions.first())), QStringLiteral("أُضيف 1 صنف إلى الدفتر."));
        const QList<LedgerEntry> rows = blockingWait(m_fixture.db->allEntries(notebook));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().pageNumber, 1);
        // Rows count from 0 while pages count from 1, so this is the first row of the first page.
        QCOMPARE(rows.first().rowIndex, 0);
        QCOMPARE(rows.first().quantity, 3.0);
        // The price is for one carton: 85 thousand pounds times 100 are 8,500,000 minor units, not
        // multiplied by the quantity of 3.
        QCOMPARE(rows.first().unitPriceMinor, MinorUnits(8'500'000));
        // Only the word for oil is required, since the item's name may also carry other words of
        // the sentence.
        QVERIFY2(rows.first().itemName.contains(QStringLiteral("زيت")), qPrintable(rows.first().itemName));
    }
};

QTEST_MAIN(TestAiAssistantStandin)
#include "test_ai_assistant_standin.moc"
