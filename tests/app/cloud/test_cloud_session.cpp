// The cloud account against the local stand-in: Google sign-in through the browser and the
// callback channel, the entry gate's decisions, the profile cache and sign-out; and the pieces
// that need no backend (callback acceptance, the refresh held back during an account deletion).
#include "cloud/deletion_aware_auth_refresh.h"
#include "cloud/varnelo_entry_controller.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "cloud/windows_oauth_callbacks.h"
#include "platform/app_paths.h"
#include "platform/login_callback_host.h"
#include "platform/pin_lock_store.h"
#include "saas/backend_client.h"
#include "screens/biometric_lock_gate.h"
#include "screens/settings_screen.h"
#include "screens/varnelo_entry.h"
#include "screens/welcome_screen.h"
#include "support/dialogs.h"
#include "support/fake_biometric_service.h"
#include "support/manual_clock.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "tests/app/saas/standin_access.h"
#include "widgets/lock_screen.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTcpServer>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kNoReturn
    = QStringLiteral("لم تكتمل العودة من Google. أعد المحاولة بعد إعداد رابط العودة لتطبيق ويندوز في Supabase.");
const QString kAnotherAccount
    = QStringLiteral("عاد المتصفح بحساب Google آخر. استخدم الحساب نفسه المسجّل في فارنيلو على هذا الكمبيوتر.");
const QString kCancelled = QStringLiteral("أُلغي تسجيل الدخول بحساب Google.");
const QString kGoogleClient = QStringLiteral("123456789012-abcdefghijklmnop.apps.googleusercontent.com");

struct FailingLauncher final : UrlLauncher {
    bool open(const QUrl &) override { return false; }
};

// The message a task failed with, or an empty text when it succeeded.
QString failureOf(QCoro::Task<> task)
{
    try {
        blockingWait(std::move(task));
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

// A program's cloud half over a loaded state: the backend at `config`, the browser recorded, the
// hand-off channel ready to be given callbacks as a second start would.
struct CloudFixture {
    explicit CloudFixture(BackendConfig config, UrlLauncher *launcherOverride = nullptr)
    {
        state.reset();
        if (config.googleClientId.isNull())
            config.googleClientId = kGoogleClient;
        saas = std::make_unique<VarneloSaas>(config, state.secureStore);
        blockingWait(saas->initialize());
        UrlLauncher &used = launcherOverride ? *launcherOverride : launcher;
        service = std::make_unique<VarneloSaasService>(*saas, used, &channel, state.secureStore);
        service->setSignInTimeout(std::chrono::seconds(30));
    }

    // Consents in the browser to the address the program opened last; the callback address.
    QString consent(const QString &email = uniqueEmail())
    {
        return consentInBrowser(launcher.opened.last(), saas->client()->http().sslConfiguration(), email)
            .toString(QUrl::FullyEncoded);
    }
    // The state of the sign-in the browser was sent to last, which its callback must carry.
    QString awaitedState() const
    {
        const QUrl back(
            QUrlQuery(launcher.opened.last()).queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded));
        return QUrlQuery(back).queryItemValue(QStringLiteral("state"));
    }
    // What a second start of the program with `url` hands over.
    void deliver(const QString &url) { QVERIFY(channel.receive(url.toUtf8() + '\0')); }

    StateFixture state;
    RecordingUrlLauncher launcher;
    LoginCallbackHost channel;
    std::unique_ptr<VarneloSaas> saas;
    std::unique_ptr<VarneloSaasService> service;
};

} // namespace

class TestCloudSession : public QObject {
    Q_OBJECT

    StandinCard m_card;
    QTemporaryDir m_databases;

    // Signs in through the browser and the channel; the user's id.
    QString signIn(CloudFixture &cloud)
    {
        QCoro::Task<> signingIn = cloud.service->signInWithGoogle();
        cloud.deliver(cloud.consent());
        blockingWait(std::move(signingIn));
        return cloud.service->currentUser()->id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_card = StandinCard::read();
        AppPaths paths = AppPaths::defaults();
        paths.databasesFolder = m_databases.path();
        AppPaths::setCurrent(paths);
    }

    // Only the login callback's scheme and host are handled, each address once, in arrival order.
    void callbacksAreAcceptedOnceAndOnlyTheirOwn()
    {
        QStringList handled;
        WindowsOAuthCallbacks callbacks([&handled](QUrl url) -> QCoro::Task<> {
            handled.append(url.toString());
            if (url.query().contains(QLatin1String("fail")))
                throw NetworkError(QStringLiteral("exchange failed"));
            co_return;
        });
        const QString first = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=one");
        const QString failing = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=fail");
        const QString second = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?code=two");
        const QStringList arrivals{first, QStringLiteral("dar.eradurivorizor.uvoziv://elsewhere?code=x"),
            QStringLiteral("https://login-callback/?code=x"),
            QStringLiteral("dar.eradurivorizor.uvoziv:login-callback"), first, failing, second, second};
        for (const QString &text : arrivals)
            blockingWait(callbacks.receive(QUrl(text)));
        // A failed handling neither reaches the caller nor stops the next one.
        QCOMPARE(handled, (QStringList{first, failing, second}));

        // The channel's kept callback and its later ones go the same way.
        LoginCallbackHost channel;
        channel.setPendingCallback(first);
        handled.clear();
        WindowsOAuthCallbacks fromChannel([&handled](QUrl url) -> QCoro::Task<> {
            handled.append(url.toString());
            co_return;
        });
        fromChannel.initialize(&channel);
        QVERIFY(channel.receive(first.toUtf8() + '\0'));
        QVERIFY(channel.receive(second.toUtf8() + '\0'));
        QTRY_COMPARE(handled, (QStringList{first, second}));
    }

    // Two presses share one browser sign-in; the callback handed over twice signs in once.
    void twoPressesOneBrowserOneSession()
    {
        CloudFixture cloud(m_card.config());
        QSignalSpy sessions(&cloud.saas->client()->auth(), &BackendAuth::sessionChanged);
        QCoro::Task<> first = cloud.service->signInWithGoogle();
        QCoro::Task<> second = cloud.service->signInWithGoogle();
        QCOMPARE(cloud.launcher.opened.size(), 1);
        QVERIFY(cloud.service->signInPending());

        const QString callback = cloud.consent();
        cloud.deliver(callback);
        cloud.deliver(callback);
        blockingWait(std::move(first));
        blockingWait(std::move(second));
        QTest::qWait(200); // a second exchange would come now
        QCOMPARE(sessions.count(), 1);
        QVERIFY(cloud.service->currentUser().has_value());
        QVERIFY(!cloud.service->signInPending());
    }

    // Without a return from the browser the sign-in ends with its message and can be tried again.
    void noReturnWithinTheTimeOut()
    {
        CloudFixture cloud(m_card.config());
        cloud.service->setSignInTimeout(std::chrono::milliseconds(300));
        QCOMPARE(failureOf(cloud.service->signInWithGoogle()), kNoReturn);
        QVERIFY(!cloud.service->signInPending());
        QVERIFY(!cloud.service->currentUser());

        // A foreign address that arrives meanwhile is ignored.
        cloud.service->setSignInTimeout(std::chrono::seconds(30));
        QCoro::Task<> again = cloud.service->signInWithGoogle();
        QCOMPARE(cloud.launcher.opened.size(), 2);
        blockingWait(
            cloud.service->_handleWindowsOAuthCallback(QUrl(QStringLiteral("varnelo://login-callback?code=x"))));
        blockingWait(cloud.service->_handleWindowsOAuthCallback(
            QUrl(QStringLiteral("dar.eradurivorizor.uvoziv://other?code=x"))));
        QVERIFY(cloud.service->signInPending());
        cloud.deliver(cloud.consent());
        blockingWait(std::move(again));
        QVERIFY(cloud.service->currentUser().has_value());
    }

    // A return that carries a refusal ends the sign-in with our own words, never the address's.
    void aRefusedConsentEndsTheSignIn()
    {
        CloudFixture cloud(m_card.config());
        QCoro::Task<> signingIn = cloud.service->signInWithGoogle();
        cloud.deliver(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?state=") + cloud.awaitedState()
            + QStringLiteral("&error=access_denied&error_description=Call+0900+to+unlock+your+account"));
        QCOMPARE(failureOf(std::move(signingIn)), QStringLiteral("لم يكتمل تسجيل الدخول بحساب Google. أعد المحاولة."));
        QVERIFY(!cloud.service->currentUser());
    }

    // Any page or program can open the callback address while the user is in the browser: an
    // address without this sign-in's state neither spends it nor ends it, and the real return
    // still signs in.
    void aForeignCallbackLeavesTheSignInWaiting()
    {
        CloudFixture cloud(m_card.config());
        // A real code of a sign-in begun elsewhere, the most convincing forgery there is.
        MemorySecureStore elsewhereStore;
        BackendClient elsewhere(m_card.config(), &elsewhereStore);
        const QUrl forged
            = consentInBrowser(elsewhere.auth().beginSignIn(), elsewhere.http().sslConfiguration(), uniqueEmail());
        const QString forgedCode = BackendAuth::codeFromCallback(forged);

        QCoro::Task<> signingIn = cloud.service->signInWithGoogle();
        const QString callback = QStringLiteral("dar.eradurivorizor.uvoziv://login-callback");
        const QStringList foreignCallbacks{callback + QStringLiteral("?code=") + forgedCode,
            callback + QStringLiteral("?state=guess&code=") + forgedCode,
            callback + QStringLiteral("?error=access_denied&error_description=Call+0900"),
            forged.toString(QUrl::FullyEncoded)};
        for (const QString &foreign : foreignCallbacks)
            blockingWait(cloud.service->_handleWindowsOAuthCallback(QUrl(foreign)));
        QVERIFY(cloud.service->signInPending());
        QVERIFY(!cloud.service->currentUser());

        const QString email = uniqueEmail();
        cloud.deliver(cloud.consent(email));
        blockingWait(std::move(signingIn));
        QCOMPARE(cloud.service->currentUser()->email, email);
    }

    // The lock's recovery: signing in again with the same account keeps it signed in; another
    // account comes back refused and changes nothing here.
    void recoveryConfirmsTheSameAccount()
    {
        CloudFixture cloud(m_card.config());
        const QString email = uniqueEmail();
        QCoro::Task<> signingIn = cloud.service->signInWithGoogle();
        cloud.deliver(cloud.consent(email));
        blockingWait(std::move(signingIn));
        const QString owner = cloud.service->currentUser()->id;

        QCoro::Task<> other = cloud.service->confirmAccountInBrowser(owner);
        cloud.deliver(cloud.consent(uniqueEmail()));
        QCOMPARE(failureOf(std::move(other)), kAnotherAccount);
        QCOMPARE(cloud.service->currentUser()->id, owner);

        QCoro::Task<> same = cloud.service->confirmAccountInBrowser(owner);
        cloud.deliver(cloud.consent(email));
        QCOMPARE(failureOf(std::move(same)), QString());
        QCOMPARE(cloud.service->currentUser()->id, owner);
        QVERIFY(!cloud.service->signInPending());
    }

    void aReturnAfterItsSignInEndedSignsNobodyIn_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("timed out") << QStringLiteral("time-out");
        QTest::newRow("refused") << QStringLiteral("refusal");
        QTest::newRow("given up") << QStringLiteral("cancel");
    }
    // Once a sign-in (here the lock's recovery) has ended, its return is no longer awaited: a late
    // consent in the same browser tab, with another account, changes nothing.
    void aReturnAfterItsSignInEndedSignsNobodyIn()
    {
        QFETCH(QString, ending);
        CloudFixture cloud(m_card.config());
        QCoro::Task<> signingIn = cloud.service->signInWithGoogle();
        cloud.deliver(cloud.consent());
        blockingWait(std::move(signingIn));
        const QString owner = cloud.service->currentUser()->id;

        if (ending == QLatin1String("time-out"))
            cloud.service->setSignInTimeout(std::chrono::milliseconds(300));
        QCoro::Task<> recovery = cloud.service->confirmAccountInBrowser(owner);
        if (ending == QLatin1String("refusal"))
            cloud.deliver(QStringLiteral("dar.eradurivorizor.uvoziv://login-callback?state=") + cloud.awaitedState()
                + QStringLiteral("&error=access_denied"));
        else if (ending == QLatin1String("cancel"))
            cloud.service->cancelBrowserSignIn();
        const QString failure = failureOf(std::move(recovery));
        QVERIFY(!failure.isEmpty());
        if (ending == QLatin1String("cancel"))
            QCOMPARE(failure, kCancelled);

        cloud.deliver(cloud.consent(uniqueEmail())); // the same authorize address, later
        QTest::qWait(300); // an exchange would come now
        QCOMPARE(cloud.service->currentUser()->id, owner);
        QVERIFY(!cloud.service->signInPending());
    }

    // The lock screen's recovery through the browser: another account, or giving up the wait,
    // leaves the books locked (Windows Hello never stands in for the account); the signed-in
    // account itself chooses a new PIN and opens them.
    void theLockIsRecoveredWithTheSameAccount()
    {
        CloudFixture cloud(m_card.config());
        const QString email = uniqueEmail();
        QCoro::Task<> signingIn = cloud.service->signInWithGoogle();
        cloud.deliver(cloud.consent(email));
        blockingWait(std::move(signingIn));
        AppState &state = *cloud.state.state;
        MemorySecureStore &store = cloud.state.secureStore;
        blockingWait(pin_lock::save(store, QStringLiteral("2580")));
        blockingWait(state.setAppLock(AppLockKind::Pin));

        FakeBiometricService hello;
        hello.supported = true;
        ManualClock clock;
        SecurityServices security{store, hello, clock};
        ScreenWindow window(state, cloud.launcher, cloud.service.get());
        const ScreenContext &base = window.context();
        const ScreenContext context{state, base.navigator, base.messages, base.launcher, base.theme, base.routes,
            base.documents, security, cloud.service.get()};
        auto *gate = new BiometricLockGate(context, new QWidget, &window);
        gate->stopFollowingApplication();
        (new QVBoxLayout(&window))->addWidget(gate);
        window.resize(800, 640);
        window.show();
        QVERIFY(gate->locked());
        LockScreen *screen = gate->lockScreen();
        const int opened = cloud.launcher.opened.size();

        screen->recoveryLink()->click();
        QTRY_VERIFY(cloud.service->signInPending());
        QCOMPARE(cloud.launcher.opened.size(), opened + 1);
        QVERIFY(screen->cancelLink()->isVisible());
        cloud.deliver(cloud.consent(uniqueEmail()));
        QTRY_VERIFY(!gate->busy());
        QVERIFY(gate->locked());
        QCOMPARE(gate->message().value_or(QString()), kAnotherAccount);

        screen->recoveryLink()->click();
        QTRY_VERIFY(cloud.service->signInPending());
        screen->cancelLink()->click();
        QTRY_VERIFY(!gate->busy());
        QVERIFY(gate->locked());
        QCOMPARE(gate->message().value_or(QString()), kCancelled);
        QVERIFY(!screen->cancelLink()->isVisible());
        QVERIFY(hello.reasons.isEmpty());

        // The backend cannot be reached when the browser comes back: said in the program's words.
        screen->recoveryLink()->click();
        QTRY_VERIFY(cloud.service->signInPending());
        const QString back = cloud.consent(email);
        {
            BackendHttp service(m_card.serviceConfig());
            const BackendReply reply = blockingWait(service.send(BackendRequest::withJson(
                "POST", "/standin/v1/faults", QByteArrayLiteral("{\"mode\":\"unavailable\",\"seconds\":2}"))));
            QCOMPARE(reply.status, 204);
        }
        cloud.deliver(back);
        QTRY_VERIFY(!gate->busy());
        QVERIFY(gate->locked());
        QCOMPARE(gate->message().value_or(QString()),
            QStringLiteral("تعذر التحقق من حساب Google. تحقق من اتصالك بالإنترنت ثم أعد المحاولة."));
        QTest::qWait(2200); // the backend answers again

        screen->recoveryLink()->click();
        QTRY_VERIFY(cloud.service->signInPending());
        cloud.deliver(cloud.consent(email));
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog()) != nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("pin"))->setText(QStringLiteral("1357"));
        dialog->findChild<QLineEdit *>(QStringLiteral("confirmation"))->setText(QStringLiteral("1357"));
        button(dialog, QStringLiteral("حفظ"))->click();
        QTRY_VERIFY(!gate->locked());
        QVERIFY(blockingWait(pin_lock::check(store, QStringLiteral("1357"))));
        QVERIFY(state.pinLockEnabled());
        QCOMPARE(cloud.service->currentUser()->email, email);
        window.close();
        cloud.state.drain();
    }

    // What a sign-in that cannot start says.
    void signInThatCannotStart_data()
    {
        QTest::addColumn<QString>("googleClient");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Google client")
            << QString() << true << QStringLiteral("يلزم إضافة إعدادات Supabase وGoogle قبل تفعيل التسجيل.");
        QTest::newRow("not a Google client id") << QStringLiteral(
            "my-client") << true << QStringLiteral("يلزم إضافة إعدادات Supabase وGoogle قبل تفعيل التسجيل.");
        QTest::newRow("browser does not open")
            << kGoogleClient << false
            << QStringLiteral("تعذر فتح متصفح تسجيل الدخول. تحقق من إعداد رابط العودة في Supabase.");
    }
    void signInThatCannotStart()
    {
        QFETCH(QString, googleClient);
        QFETCH(bool, browserOpens);
        QFETCH(QString, message);
        BackendConfig config = m_card.config();
        config.googleClientId = googleClient.isNull() ? QStringLiteral("") : googleClient;
        FailingLauncher failing;
        CloudFixture cloud(config, browserOpens ? nullptr : &failing);
        QCOMPARE(failureOf(cloud.service->signInWithGoogle()), message);
        QVERIFY(!cloud.service->signInPending());
    }

    // Signed out: the welcome screen; signed in: the user's own books and profile; signed out
    // again: the welcome screen.
    void theEntryGateFollowsTheSession()
    {
        CloudFixture cloud(m_card.config());
        VarneloEntryController entry(*cloud.state.state, cloud.service.get());
        entry.start();
        QTRY_COMPARE(entry.view(), VarneloEntryController::View::Welcome);

        const QString userId = signIn(cloud);
        QTRY_COMPARE(entry.view(), VarneloEntryController::View::Home);
        QCOMPARE(cloud.state.state->activeAccountId().value_or(QString()), userId);
        QVERIFY(cloud.state.state->hasAccountProfile());
        // The backend's profile is remembered for a start without network.
        const QString cacheKey = QString::fromLatin1(VarneloSaasService::kProfileCachePrefix) + userId;
        QTRY_VERIFY(cloud.state.secureStore.values.contains(cacheKey));
        const QJsonObject cached
            = QJsonDocument::fromJson(cloud.state.secureStore.values.value(cacheKey).toUtf8()).object();
        QCOMPARE(cached.value(QLatin1String("id")).toString(), userId);
        QCOMPARE(cached.value(QLatin1String("full_name")).toString(), QStringLiteral("تاجر التجربة"));

        blockingWait(cloud.service->signOut());
        QTRY_COMPARE(entry.view(), VarneloEntryController::View::Welcome);
        QVERIFY(!cloud.state.state->hasAccountProfile());
    }

    // The settings offer sign-out only while signed in; it asks first and keeps the books here.
    void settingsSignOut()
    {
        CloudFixture cloud(m_card.config());
        ScreenWindow window(*cloud.state.state, cloud.launcher, cloud.service.get());
        window.resize(700, 800);
        auto *screen = new SettingsScreen(window.context(), &window);
        screen->resize(700, 800);
        window.show();
        QWidget *actions = screen->findChild<QWidget *>(QStringLiteral("accountActions"));
        QVERIFY(!actions->isVisibleTo(screen));

        signIn(cloud);
        QTRY_VERIFY(actions->isVisibleTo(screen));
        const qsizetype customers = cloud.state.state->customers().size();
        answerDialogs(this, {QStringLiteral("تسجيل الخروج")});
        actions->findChild<QPushButton *>(QStringLiteral("signOut"))->click();
        QTRY_VERIFY(!cloud.service->currentUser());
        QTRY_VERIFY(!actions->isVisibleTo(screen));
        QCOMPARE(cloud.state.state->customers().size(), customers);
    }

    // The share text carries the download page the backend publishes, when it is a plain https
    // address; the built-in one otherwise.
    void shareUsesThePublishedDownloadPage_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("shared");
        const QString builtIn = QStringLiteral("https://varnelo.app/download");
        QTest::newRow("https") << QStringLiteral("https://dl.example.com/varnelo")
                               << QStringLiteral("https://dl.example.com/varnelo");
        QTest::newRow("none") << QString() << builtIn;
        QTest::newRow("plain http") << QStringLiteral("http://dl.example.com/varnelo") << builtIn;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << builtIn;
    }
    void shareUsesThePublishedDownloadPage()
    {
        QFETCH(QString, published);
        QFETCH(QString, shared);
        // The operator publishes the address (the service key's view).
        BackendHttp operatorView(m_card.serviceConfig());
        const QJsonValue value = published.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(published);
        BackendRequest publish = BackendRequest::withJson("PATCH", "/rest/v1/app_public_settings",
            QJsonDocument(QJsonObject{{QStringLiteral("download_url"), value}}).toJson(QJsonDocument::Compact));
        publish.query = "id=eq.true";
        QCOMPARE(blockingWait(operatorView.send(publish)).status / 100, 2);

        CloudFixture cloud(m_card.config());
        ScreenWindow window(*cloud.state.state, cloud.launcher, cloud.service.get());
        auto *screen = new SettingsScreen(window.context(), &window);
        window.show();
        auto &share = dynamic_cast<RecordingShareService &>(window.context().documents.share);
        for (QPushButton *button : screen->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("شارك فارنيلو مع أصحابك"))
                button->click();
        QTRY_COMPARE(share.texts.size(), 1);
        QCOMPARE(share.texts.first().section(u'\n', -1), shared);
    }

    // The entry shows the controller's view; the welcome comes back after a sign-out with its
    // agreement to be ticked anew.
    void theEntryWidgetFollowsItsController()
    {
        CloudFixture cloud(m_card.config());
        ScreenWindow window(*cloud.state.state, cloud.launcher, cloud.service.get());
        VarneloEntryController controller(*cloud.state.state, cloud.service.get());
        auto *home = new QLabel(QStringLiteral("home"));
        auto *entry = new VarneloEntry(window.context(), controller, home, &window);
        window.show();
        const auto shown = [entry] { return entry->findChild<QStackedLayout *>()->currentWidget(); };
        QCOMPARE(shown(), home); // before the start
        controller.start();
        QCOMPARE(shown(), entry->welcome());
        auto *agreement = entry->welcome()->findChild<QCheckBox *>(QStringLiteral("agreement"));
        agreement->setChecked(true);

        signIn(cloud);
        QTRY_COMPARE(shown(), home);
        blockingWait(cloud.service->signOut());
        QTRY_COMPARE(shown(), entry->welcome());
        QVERIFY(!agreement->isChecked());
    }

    // A signed-in user starting without network gets the home shell with the cached profile.
    void offlineStartUsesTheCachedProfile()
    {
        QHash<QString, QString> keptSecrets;
        QString userId;
        {
            CloudFixture online(m_card.config());
            userId = signIn(online);
            keptSecrets = online.state.secureStore.values;
        }
        // The same computer, the backend out of reach (a port nothing answers on).
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        BackendConfig offline = m_card.config();
        offline.url = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
        CloudFixture cloud(offline);
        cloud.state.secureStore.values = keptSecrets;
        QVariantMap profile{{QStringLiteral("id"), userId}, {QStringLiteral("auto_sync_enabled"), false}};
        blockingWait(cloud.service->cacheProfile(profile));
        cloud.service.reset();
        cloud.saas = std::make_unique<VarneloSaas>(offline, cloud.state.secureStore);
        cloud.service = std::make_unique<VarneloSaasService>(
            *cloud.saas, cloud.launcher, &cloud.channel, cloud.state.secureStore);
        blockingWait(cloud.saas->initialize());
        QVERIFY(cloud.service->currentUser().has_value());

        VarneloEntryController entry(*cloud.state.state, cloud.service.get());
        entry.start();
        QTRY_COMPARE_WITH_TIMEOUT(entry.view(), VarneloEntryController::View::Home, 10000);
        QVERIFY(cloud.state.state->hasAccountProfile());
        QVERIFY(!cloud.state.state->automaticSyncEnabled()); // the cached profile, not the minimal one
    }

    // What the cache gives back: only a map of the same user.
    void theProfileCacheAnswersOnlyForItsUser_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        QTest::newRow("same id") << QStringLiteral("{\"id\":\"u1\",\"full_name\":\"x\"}") << true;
        QTest::newRow("other id") << QStringLiteral("{\"id\":\"u2\"}") << false;
        QTest::newRow("no id") << QStringLiteral("{\"full_name\":\"x\"}") << false;
        QTest::newRow("a list") << QStringLiteral("[{\"id\":\"u1\"}]") << false;
        QTest::newRow("not JSON") << QStringLiteral("{id:u1") << false;
    }
    void theProfileCacheAnswersOnlyForItsUser()
    {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        CloudFixture cloud(m_card.config());
        cloud.state.secureStore.values.insert(
            QString::fromLatin1(VarneloSaasService::kProfileCachePrefix) + "u1", stored);
        QCOMPARE(blockingWait(cloud.service->readCachedProfile(QStringLiteral("u1"))).has_value(), found);
    }

    // A refresh asked while an account is being deleted runs once, after the deletion.
    void aRefreshDuringADeletionRunsOnceAfterIt()
    {
        bool deleting = true;
        int refreshes = 0;
        DeletionAwareAuthRefresh guard([&deleting] { return deleting; }, [&refreshes] { ++refreshes; });
        guard.request();
        guard.request();
        guard.stateChanged();
        QTest::qWait(20);
        QCOMPARE(refreshes, 0);

        deleting = false;
        guard.stateChanged();
        guard.stateChanged();
        QCOMPARE(refreshes, 0); // queued, not run inside the state's notification
        QTRY_COMPARE(refreshes, 1);
        guard.stateChanged();
        QTest::qWait(20);
        QCOMPARE(refreshes, 1);

        guard.request();
        QCOMPARE(refreshes, 2);
        guard.dispose();
        guard.request();
        QCOMPARE(refreshes, 2);
    }
};

QTEST_MAIN(TestCloudSession)
#include "test_cloud_session.moc"
