// Deleting the cloud account against the stand-in, with the program's own wiring (start-up tasks,
// entry gate, window, settings tab) over a secure store. The whole deletion and the crash after the
// server's deletion run in processes of their own (this program started again with
// VARNELO_DELETION_CHILD) over the desktop's real secure store, so the next start reads what the
// first one left there; the deletion the server only began, and a wipe that fails part-way, run
// here over a store in memory.
#include "app_state/app_state.h"
#include "cloud/customer_push_notifications.h"
#include "cloud/varnelo_entry_controller.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "data/app_database.h"
#include "main/main_window.h"
#include "platform/app_paths.h"
#include "platform/keychain_secure_store.h"
#include "saas/backend_client.h"
#include "saas/backend_storage.h"
#include "screens/home_shell.h"
#include "screens/settings_screen.h"
#include "startup/varnelo_startup.h"
#include "support/eventually.h"
#include "support/memory_secure_store.h"
#include "support/recording_desktop_notifications.h"
#include "support/test_platform.h"
#include "tests/app/saas/standin_access.h"
#include "ui/message_bar.h"
#include "widgets/app_startup_gate.h"
#include "widgets/delete_account_confirmation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace varnelo;
using namespace varnelo::test;
using namespace std::chrono_literals;

namespace {

const QString kGoogleClient = QStringLiteral("123456789012-abcdefghijklmnop.apps.googleusercontent.com");
const QString kDeleted = QStringLiteral("تم حذف حسابك وبياناته نهائياً.");
const QString kStartedNotFinished = QStringLiteral("بدأ حذف حسابك ولم يكتمل. أعد المحاولة لإتمام الحذف نهائياً.");
const QString kCleanedUpLater
    = QStringLiteral("حُذف حسابك من الخادم. سيُستكمل تنظيف ملفات هذا الجهاز عند فتح التطبيق مجدداً.");
const QString kSessionEnded = QStringLiteral("انتهت جلسة تسجيل الدخول. سجّل الدخول مجدداً ثم أعد المحاولة.");
const QString kChild = QStringLiteral("VARNELO_DELETION_CHILD");
const QString kMarker = QString::fromLatin1(VarneloSaasService::kPendingCleanupKey);
constexpr int kWait = 30000;

// The secure-store entries of one account that a deletion removes, and those of the computer.
QStringList accountKeys(const QString &id)
{
    return {QStringLiteral("varnelo_cached_profile_v1_") + id, QStringLiteral("varnelo_store_setup_prompt_shown_") + id,
        QStringLiteral("varnelo_desktop_notification_delivered_v1_") + id};
}
const QStringList kPinKeys{
    QStringLiteral("varnelo_desktop_pin_salt_v1"), QStringLiteral("varnelo_desktop_pin_hash_v1")};

// The program's support folder when XDG_DATA_HOME is `home`/xdg, as the tests' programs run.
QString supportFolderIn(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("xdg/Varnelo/Varnelo"));
}

// The files of one account on this computer, under the test's home.
struct AccountFiles {
    QString database, picture, font, copies;
    QStringList all() const { return {database, picture, font, copies}; }
};
AccountFiles filesOf(const QString &home, const QString &id, bool ownsDefaultFile)
{
    const QString support = supportFolderIn(home);
    const QString base = ownsDefaultFile ? QStringLiteral("tobrek_accounts") : QStringLiteral("tobrek_accounts_") + id;
    return {QDir(home).filePath(QStringLiteral("databases/") + base + QStringLiteral(".db")),
        QDir(support).filePath(QStringLiteral("profile_avatars/") + id + QStringLiteral("/avatar")),
        QDir(support).filePath(ownsDefaultFile ? QStringLiteral("custom_arabic_font.ttf")
                                               : QStringLiteral("custom_arabic_font_") + id + QStringLiteral(".ttf")),
        QDir(support).filePath(QStringLiteral("cloud-copies/") + base + QStringLiteral("/copy.json.gz"))};
}

void setPaths(const QString &home)
{
    AppPaths paths = AppPaths::defaults();
    paths.databasesFolder = QDir(home).filePath(QStringLiteral("databases"));
    paths.supportFolder = supportFolderIn(home);
    paths.temporaryFolder = QDir(home).filePath(QStringLiteral("tmp"));
    AppPaths::setCurrent(paths);
}

// Types `text` into `widget` as a keyboard of its script would, one key press per character.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A secure store that fails to remove one key, once: a wipe that stops part-way.
class StoreFailingOnce final : public SecureStore {
public:
    explicit StoreFailingOnce(SecureStore &inner) : m_inner(inner) { }
    QString failOnRemoving;
    QCoro::Task<std::optional<QString>> read(QString key) override { return m_inner.read(key); }
    QCoro::Task<> write(QString key, QString value) override { return m_inner.write(key, value); }
    QCoro::Task<> remove(QString key) override
    {
        if (!failOnRemoving.isEmpty() && key == failOnRemoving) {
            failOnRemoving.clear();
            throw StateError(QStringLiteral("the store refused to remove ") + key);
        }
        return m_inner.remove(key);
    }

private:
    SecureStore &m_inner;
};

// The program as app_entry wires it, over `store`: the start-up tasks, the entry gate and the
// window with its home shell.
struct Program {
    Program(const StandinCard &card, SecureStore &secure) : store(secure), platform(secure)
    {
        BackendConfig config = card.config();
        config.googleClientId = kGoogleClient;
        saas = std::make_unique<VarneloSaas>(config, store);
        cloud = std::make_unique<VarneloSaasService>(*saas, platform.launcher, nullptr, store);
        push = std::make_unique<CustomerPushNotifications>(*cloud, store, notifications, sound,
            QStringLiteral(":/sounds/varnelo_notification.wav"), AppPaths::current().supportFolder);
        StartupOperations ops;
        ops.initializeDatabaseEngine = []() -> QCoro::Task<> { co_return; };
        ops.setUpWindow = []() -> QCoro::Task<> { co_return; };
        ops.initializeBackend = [this] { return saas->initialize(); };
        ops.backendReady = [this] { return saas->ready(); };
        ops.recoverDeletedAccountCleanup = [this] { return cloud->recoverPendingDeletedAccountCleanup(); };
        ops.initializeLoginCallbacks = [this] { return cloud->initializeWindowsOAuthCallbacks(); };
        ops.openDefaultDatabase = []() -> QCoro::Task<> {
            auto open = AppDatabase::instance().database();
            co_await std::move(open);
        };
        ops.createState = [this] {
            return std::make_unique<AppState>(AppDatabase::instance(), store, AppPaths::current().supportFolder);
        };
        ops.initializeNotifications = [this] { return push->initialize(); };
        startup = std::make_unique<detail::VarneloStartup>(std::move(ops));
    }
    ~Program()
    {
        if (AppState *state = startup->state()) {
            state->cloudSync().stop();
            blockingWait(state->cloudSync().waitForRunningPass(5s));
        }
        entry.reset();
        window.reset();
        if (AppState *state = startup->state())
            blockingWait(state->drain());
        startup.reset();
    }

    // Runs the start-up as the gate does; `beforeShowing` sees the program as it is then. True
    // once the window shows its home (the shell or the welcome screen).
    bool start(const std::function<void()> &beforeShowing = {})
    {
        window = std::make_unique<MainWindow>();
        window->resize(1280, 800);
        auto *gate = new AppStartupGate(
            [this](auto progress) { return startup->load(std::move(progress)); }, QDir::tempPath());
        window->showGate(gate);
        bool loaded = false;
        QObject::connect(gate, &AppStartupGate::loaded, window.get(), [&, this](AppState *loadedState) {
            if (beforeShowing)
                beforeShowing();
            state = loadedState;
            state->cloudSync().setBackend(cloud.get());
            entry = std::make_unique<VarneloEntryController>(*state, cloud.get());
            entry->setPushNotifications(push.get());
            window->showHome(*state, platform.platform(), entry.get());
            entry->start();
            loaded = true;
        });
        window->show();
        gate->startPass();
        return eventually([&] { return loaded; }, kWait)
            && eventually([this] { return entry->view() != VarneloEntryController::View::Loading; }, kWait);
    }

    bool showsWelcome() const { return entry && entry->view() == VarneloEntryController::View::Welcome; }
    QString message() const { return window->screenContext()->messages.text(); }

    // The settings tab's deletion, as the user goes through it: the button, the phrase typed, the
    // box ticked, "حذف نهائي". False when a step could not be taken.
    bool deleteThroughSettings()
    {
        HomeShell *shell = window->findChild<HomeShell *>();
        if (!shell)
            return false;
        state->setTab(3);
        auto *settings = qobject_cast<SettingsScreen *>(shell->tabScreen(3));
        QPushButton *button = settings ? settings->findChild<QPushButton *>(QStringLiteral("deleteAccount")) : nullptr;
        if (!button || !eventually([button] { return button->isVisible() && button->isEnabled(); }, kWait))
            return false;
        button->click();
        DeleteAccountConfirmationDialog *dialog = nullptr;
        if (!eventually([&] { return (dialog = window->findChild<DeleteAccountConfirmationDialog *>()); }, kWait))
            return false;
        typeText(dialog->phraseField(), DeleteAccountConfirmationDialog::kPhrase);
        if (dialog->deleteButton()->isEnabled())
            return false; // the box is not ticked yet
        dialog->understood()->click();
        if (!dialog->deleteButton()->isEnabled())
            return false;
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        return true;
    }

    SecureStore &store;
    TestPlatform platform;
    RecordingDesktopNotifications notifications;
    RecordingSoundPlayer sound;
    std::unique_ptr<VarneloSaas> saas;
    std::unique_ptr<VarneloSaasService> cloud;
    std::unique_ptr<CustomerPushNotifications> push;
    std::unique_ptr<detail::VarneloStartup> startup;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<VarneloEntryController> entry;
    AppState *state = nullptr;
};

// A user of the stand-in with a session kept in `store`, a snapshot and a picture in the cloud.
QString userWithCloudData(const StandinCard &card, SecureStore &store)
{
    BackendConfig config = card.config();
    config.googleClientId = kGoogleClient;
    VarneloSaas saas(config, store);
    blockingWait(saas.initialize());
    BackendClient &client = *saas.client();
    const QUrl callback
        = consentInBrowser(client.auth().beginSignIn(), client.http().sslConfiguration(), uniqueEmail());
    const AuthSession session = blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
    const QString id = session.user.id;
    RecordingUrlLauncher launcher;
    VarneloSaasService service(saas, launcher, nullptr, store);
    if (!blockingWait(service.publishAutomaticCloudSnapshot("snapshot", QString(64, u'a'), std::nullopt)))
        qFatal("the snapshot was not published");
    blockingWait(client.storage().upload(
        QStringLiteral("profile-avatars"), id + QStringLiteral("/avatar.png"), "png", QStringLiteral("image/png")));
    return id;
}

// What the backend holds of a user, asked with the service key: its profile row, sync row and
// objects in both buckets.
int cloudHoldings(const StandinCard &card, const QString &id)
{
    BackendHttp service(card.serviceConfig());
    int held = 0;
    for (const char *table : {"profiles?id=eq.", "cloud_sync_state?user_id=eq."}) {
        BackendRequest request;
        request.path = QByteArray("/rest/v1/") + QByteArray(table).split('?').first();
        request.query = QByteArray(table).split('?').last() + id.toLatin1();
        const BackendReply reply = blockingWait(service.send(request));
        held += QJsonDocument::fromJson(reply.body).array().size();
    }
    for (const auto &[bucket, folder] : {std::pair{"user-backups", "/sync"}, std::pair{"profile-avatars", ""}}) {
        const QByteArray body
            = QJsonDocument(QJsonObject{{QStringLiteral("prefix"), QString(id + QLatin1String(folder))}})
                  .toJson(QJsonDocument::Compact);
        const BackendReply reply = blockingWait(
            service.send(BackendRequest::withJson("POST", QByteArray("/storage/v1/object/list/") + bucket, body)));
        held += QJsonDocument::fromJson(reply.body).array().size();
    }
    return held;
}

// ---- the processes

// The deletion through the settings tab; with VARNELO_STOP_DELETION_AT set it ends there instead.
int runDeletingProcess(const StandinCard &card, SecureStore &store)
{
    Program program(card, store);
    if (!program.start() || program.showsWelcome())
        return 2;
    if (!eventually([&] { return program.state->activeAccountId().has_value(); }, kWait))
        return 3;
    if (!program.deleteThroughSettings())
        return 4;
    if (!eventually([&] { return program.message() == kDeleted; }, kWait))
        return 5;
    return eventually([&] { return program.showsWelcome(); }, kWait) ? 0 : 6;
}

// The next start: the account's files and its session must be gone before anything is shown.
int runStartingProcess(const StandinCard &card, SecureStore &store, const QStringList &goneFiles)
{
    Program program(card, store);
    bool cleanBeforeShowing = false;
    const bool started = program.start([&] {
        cleanBeforeShowing = !program.cloud->currentUser()
            && std::none_of(
                goneFiles.cbegin(), goneFiles.cend(), [](const QString &path) { return QFileInfo::exists(path); });
    });
    if (!started)
        return 2;
    if (!cleanBeforeShowing)
        return 3;
    return program.showsWelcome() ? 0 : 4;
}

} // namespace

class TestAccountDeletion : public QObject {
    Q_OBJECT

    StandinCard m_card;
    // The computer of the tests that run in this process: the default file's object stays bound
    // to the file it first opened, so they share one home.
    QTemporaryDir m_home;

    void fault(const char *mode, int seconds)
    {
        BackendHttp service(m_card.serviceConfig());
        const QByteArray body = QStringLiteral("{\"mode\":\"%1\",\"seconds\":%2}").arg(mode).arg(seconds).toUtf8();
        const BackendReply reply
            = blockingWait(service.send(BackendRequest::withJson("POST", "/standin/v1/faults", body)));
        QCOMPARE(reply.status, 204);
    }

    // Runs this program again as `mode`, over the desktop's secure store and the files of `home`.
    QProcess::ExitStatus runChild(const QString &mode, const QString &home, int &exitCode, const QString &stopAt = {},
        const QStringList &goneFiles = {})
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChild, mode);
        environment.insert(QStringLiteral("VARNELO_DELETION_HOME"), home);
        environment.insert(QStringLiteral("VARNELO_DELETION_GONE"), goneFiles.join(u'\n'));
        if (!stopAt.isEmpty())
            environment.insert(QStringLiteral("VARNELO_STOP_DELETION_AT"), stopAt);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(120000))
            child.kill();
        exitCode = child.exitCode();
        return child.exitStatus();
    }

    // The program itself (the Varnelo executable) started over `home`, the desktop's secure store
    // and the stand-in; it is ended once `done` holds, or after a minute.
    bool runProgramUntil(const QString &home, const std::function<bool()> &done)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VARNELO_BACKEND_URL"), m_card.url);
        environment.insert(QStringLiteral("VARNELO_BACKEND_PUBLISHABLE_KEY"), m_card.publishableKey);
        environment.insert(QStringLiteral("VARNELO_BACKEND_CA_FILE"), m_card.caFile);
        environment.insert(QStringLiteral("VARNELO_GOOGLE_CLIENT_ID"), kGoogleClient);
        environment.insert(QStringLiteral("VARNELO_LOGIN_CHANNEL"),
            QStringLiteral("varnelo-deletion-%1").arg(QCoreApplication::applicationPid()));
        environment.insert(QStringLiteral("VARNELO_DATABASES_DIR"), QDir(home).filePath(QStringLiteral("databases")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("xdg")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(VARNELO_PROGRAM_PATH), {});
        if (!program.waitForStarted())
            return false;
        const bool reached = eventually(done, 60000);
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        return reached;
    }

    struct Computer {
        QString mine, other;
        AccountFiles myFiles, otherFiles;
        QStringList myKeys, otherKeys;
    };
    // This computer with two accounts: `other` owns the default file and `mine` is signed in, each
    // with its files and secure-store entries, both with data in the cloud. With `mineOwns` the
    // signed-in account owns the default file and the other has a file of its own.
    Computer twoAccounts(const QString &home, SecureStore &store, bool mineOwns = false)
    {
        Computer computer;
        MemorySecureStore otherSession;
        computer.other = userWithCloudData(m_card, otherSession);
        computer.mine = userWithCloudData(m_card, store);
        computer.myFiles = filesOf(home, computer.mine, mineOwns);
        computer.otherFiles = filesOf(home, computer.other, !mineOwns);
        for (const AccountFiles &files : {computer.myFiles, computer.otherFiles}) {
            {
                AppDatabase database(files.database);
                blockingWait(database.createCustomer(QStringLiteral("حسن"), QString(), QString()));
            }
            for (const QString &path : {files.picture, files.font, files.copies})
                writeFile(path, "bytes");
        }
        blockingWait(store.write(AppState::kOwnerKey, mineOwns ? computer.mine : computer.other));
        computer.myKeys = accountKeys(computer.mine);
        computer.otherKeys = accountKeys(computer.other);
        for (const QString &key : computer.myKeys + computer.otherKeys + kPinKeys)
            blockingWait(store.write(key, QStringLiteral("[]")));
        return computer;
    }

    static bool anyExists(const QStringList &paths)
    {
        return std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFileInfo::exists(path); });
    }
    static bool allExist(const QStringList &paths)
    {
        return std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFileInfo::exists(path); });
    }
    static bool anyKey(SecureStore &store, const QStringList &keys)
    {
        return std::any_of(
            keys.cbegin(), keys.cend(), [&](const QString &key) { return blockingWait(store.read(key)); });
    }
    static bool allKeys(SecureStore &store, const QStringList &keys)
    {
        return std::all_of(
            keys.cbegin(), keys.cend(), [&](const QString &key) { return blockingWait(store.read(key)); });
    }

    // The other account and the program's own things are as they were.
    void otherAccountUntouched(SecureStore &store, const Computer &computer)
    {
        QVERIFY(allExist(computer.otherFiles.all()));
        QVERIFY(allKeys(store, computer.otherKeys));
        QCOMPARE(cloudHoldings(m_card, computer.other), 4);
    }

private Q_SLOTS:
    void initTestCase() { m_card = StandinCard::read(); }
    void cleanup() { fault("refuse-user-deletion", 0); }

    void confirmationNeedsThePhraseAndTheBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << QString() << false << false;
        QTest::newRow("the box alone") << QString() << true << false;
        QTest::newRow("the phrase alone") << QStringLiteral("حذف حسابي") << false << false;
        QTest::newRow("both") << QStringLiteral("حذف حسابي") << true << true;
        QTest::newRow("spaces around") << QStringLiteral("  حذف حسابي ") << true << true;
        QTest::newRow("two spaces inside") << QStringLiteral("حذف  حسابي") << true << false;
        QTest::newRow("a dotless ya") << QStringLiteral("حذف حسابى") << true << false;
        QTest::newRow("half of it") << QStringLiteral("حذف") << true << false;
        QTest::newRow("more after it") << QStringLiteral("حذف حسابي الآن") << true << false;
    }
    void confirmationNeedsThePhraseAndTheBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ticked);
        QFETCH(bool, enabled);
        QWidget parent;
        DeleteAccountConfirmationDialog dialog(QStringLiteral("trader@example.test"), Theme::startup(), &parent);
        dialog.show();
        typeText(dialog.phraseField(), typed);
        if (ticked)
            QTest::keyClick(dialog.understood(), Qt::Key_Space);
        QCOMPARE(dialog.understood()->isChecked(), ticked);
        QCOMPARE(dialog.deleteButton()->isEnabled(), enabled);
        // Enter in the field is the dialog's action: it deletes only when the button may.
        QTest::keyClick(dialog.phraseField(), Qt::Key_Return);
        QCOMPARE(dialog.result() == QDialog::Accepted, enabled);
    }

    // Disabled, "حذف نهائي" stands on a neutral ground as other disabled buttons do, not on a faded
    // error colour.
    void theDisabledDeleteButtonIsNeutral()
    {
        QWidget parent;
        DeleteAccountConfirmationDialog dialog(QStringLiteral("trader@example.test"), Theme::startup(), &parent);
        dialog.show();
        QPushButton *button = dialog.deleteButton();
        QVERIFY(!button->isEnabled());
        const QColor ground = button->grab().toImage().pixelColor(button->width() / 2, 4);
        const int spread = std::max({ground.red(), ground.green(), ground.blue()})
            - std::min({ground.red(), ground.green(), ground.blue()});
        QVERIFY2(spread < 24, qPrintable(ground.name()));
    }

    // The settings tab deletes the account in one process; the next start has nothing to finish.
    void deletionThroughTheSettingsWipesThisAccountOnly()
    {
        QTemporaryDir home;
        setPaths(home.path());
        KeychainSecureStore store;
        const Computer computer = twoAccounts(home.path(), store);
        QCOMPARE(cloudHoldings(m_card, computer.mine), 4);

        int code = -1;
        QCOMPARE(runChild(QStringLiteral("delete"), home.path(), code), QProcess::NormalExit);
        QCOMPARE(code, 0);
        QCOMPARE(cloudHoldings(m_card, computer.mine), 0);
        QVERIFY(!anyExists(computer.myFiles.all()));
        QVERIFY(!QFileInfo::exists(QFileInfo(computer.myFiles.picture).absolutePath())); // the folder too
        QVERIFY(!anyKey(store, computer.myKeys + kPinKeys + QStringList{kMarker}));
        QVERIFY(!blockingWait(store.read(QStringLiteral("varnelo_backend_session_v1"))));
        otherAccountUntouched(store, computer);
        QCOMPARE(blockingWait(store.read(AppState::kOwnerKey)), computer.other);

        QCOMPARE(
            runChild(QStringLiteral("start"), home.path(), code, {}, computer.myFiles.all()), QProcess::NormalExit);
        QCOMPARE(code, 0);
        otherAccountUntouched(store, computer);
    }

    // Killed after the server's deletion: the next start of the program wipes and signs out (that
    // it does so before showing anything is seen in aWipeThatStopsPartWayIsFinishedAtTheNextStart).
    void killedAfterTheServerDeletionTheNextStartWipes()
    {
        QTemporaryDir home;
        setPaths(home.path());
        KeychainSecureStore store;
        const Computer computer = twoAccounts(home.path(), store);

        int code = -1;
        QCOMPARE(runChild(QStringLiteral("delete"), home.path(), code, QStringLiteral("marked")), QProcess::CrashExit);
        QCOMPARE(cloudHoldings(m_card, computer.mine), 0);
        QCOMPARE(blockingWait(store.read(kMarker)), computer.mine);
        QVERIFY(allExist(computer.myFiles.all())); // nothing was wiped yet
        QVERIFY(blockingWait(store.read(QStringLiteral("varnelo_backend_session_v1"))));

        QVERIFY(runProgramUntil(home.path(), [&] {
            return !blockingWait(store.read(kMarker))
                && !blockingWait(store.read(QStringLiteral("varnelo_backend_session_v1")));
        }));
        QVERIFY(!anyExists(computer.myFiles.all()));
        QVERIFY(!anyKey(store, computer.myKeys + kPinKeys + QStringList{kMarker}));
        otherAccountUntouched(store, computer);
    }

    // The server began deleting and failed: the account stays closed here, sync off, until the
    // deletion is run again, which then finishes.
    void refusedAfterTheServerBeganKeepsTheAccountBlocked()
    {
        const QString home = m_home.path();
        setPaths(home);
        MemorySecureStore store;
        const Computer computer = twoAccounts(home, store);
        Program program(m_card, store);
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(program.state->activeAccountId() == computer.mine, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(program.state->cloudSync().timersRunning(), kWait);

        fault("refuse-user-deletion", 120);
        QVERIFY(program.deleteThroughSettings());
        QTRY_COMPARE_WITH_TIMEOUT(program.message(), kStartedNotFinished, kWait);
        AppState &state = *program.state;
        QCOMPARE(state.pendingDeletedAccountId, computer.mine);
        QVERIFY(state.isBlockedAccount(computer.mine));
        QVERIFY(!state.accountDeletionInProgress);
        QVERIFY(!state.hasAutomaticCloudSync());
        QVERIFY(!state.cloudSync().timersRunning());
        QVERIFY(!state.cloudSync().subscribed());
        // A profile arriving for the account (the entry gate's refresh) does not switch sync back on.
        state.setCommercialProfile(QVariantMap{{QStringLiteral("id"), computer.mine}});
        QVERIFY(!state.hasAutomaticCloudSync());
        QVERIFY(allExist(computer.myFiles.all()));
        QCOMPARE(cloudHoldings(m_card, computer.mine), 0); // its objects and rows went; the user did not

        fault("refuse-user-deletion", 0);
        QVERIFY(program.deleteThroughSettings());
        QTRY_COMPARE_WITH_TIMEOUT(program.message(), kDeleted, kWait);
        QCOMPARE(cloudHoldings(m_card, computer.mine), 0);
        QVERIFY(!anyExists(computer.myFiles.all()));
        QVERIFY(!state.pendingDeletedAccountId);
        QVERIFY(state.deletedAccountIds.contains(computer.mine));
        QTRY_VERIFY_WITH_TIMEOUT(program.showsWelcome(), kWait);
        otherAccountUntouched(store, computer);
    }

    // The session ended elsewhere and its token is due for a refresh: the refused refresh says the
    // session is over, the function is never asked and the account keeps everything.
    void anEndedSessionAsksForANewSignIn()
    {
        const QString sessionKey = QStringLiteral("varnelo_backend_session_v1");
        MemorySecureStore store;
        const QString id = userWithCloudData(m_card, store);
        BackendConfig config = m_card.config();
        config.googleClientId = kGoogleClient;
        {
            MemorySecureStore elsewhere;
            blockingWait(elsewhere.write(sessionKey, blockingWait(store.read(sessionKey)).value_or(QString())));
            VarneloSaas other(config, elsewhere);
            blockingWait(other.initialize());
            QVERIFY(other.client()->auth().session());
            blockingWait(other.client()->auth().signOut());
        }
        VarneloSaas saas(config, store);
        blockingWait(saas.initialize());
        RecordingUrlLauncher launcher;
        VarneloSaasService service(saas, launcher, nullptr, store);
        BackendAuth &auth = saas.client()->auth();
        QVERIFY(auth.session());
        QCOMPARE(service.currentUser()->id, id);
        // Due now: the token is refreshed before the call.
        auth.setRefreshLead(
            std::chrono::seconds(QDateTime::currentDateTimeUtc().secsTo(auth.session()->expiresAt) + 60));
        QString refused;
        try {
            blockingWait(service.deleteCurrentAccount(id));
        } catch (const VarneloAccountDeletionException &error) {
            refused = error.message();
            QVERIFY(!error.deletionStarted());
        } catch (const std::exception &error) {
            refused = QString::fromUtf8(error.what());
        }
        QCOMPARE(refused, kSessionEnded);
        QVERIFY(!service.pendingDeletedAccount);
        QCOMPARE(cloudHoldings(m_card, id), 4);
    }

    // The wipe stops part-way (a secure-store entry that cannot be removed): the marker stays, and
    // the next start finishes the wipe before it shows anything. Here the deleted account owns the
    // default file.
    void aWipeThatStopsPartWayIsFinishedAtTheNextStart()
    {
        const QString home = m_home.path();
        setPaths(home);
        MemorySecureStore memory;
        StoreFailingOnce store(memory);
        const Computer computer = twoAccounts(home, store, true);
        {
            Program program(m_card, store);
            QVERIFY(program.start());
            QTRY_VERIFY_WITH_TIMEOUT(program.state->activeAccountId() == computer.mine, kWait);
            store.failOnRemoving = kPinKeys.last();
            QVERIFY(program.deleteThroughSettings());
            QTRY_COMPARE_WITH_TIMEOUT(program.message(), kCleanedUpLater, kWait);
            QCOMPARE(cloudHoldings(m_card, computer.mine), 0);
            QVERIFY(!anyExists(computer.myFiles.all()));
            QVERIFY(blockingWait(memory.read(kPinKeys.last())));
            QCOMPARE(blockingWait(memory.read(kMarker)), computer.mine);
            QCOMPARE(blockingWait(memory.read(AppState::kOwnerKey)), computer.mine);
            QTRY_VERIFY_WITH_TIMEOUT(program.showsWelcome(), kWait);
        }
        // The next start: the session is gone already; what the wipe left is finished first.
        Program next(m_card, store);
        bool finishedBeforeShowing = false;
        QVERIFY(next.start([&] {
            finishedBeforeShowing = !anyKey(memory, kPinKeys + QStringList{kMarker, AppState::kOwnerKey});
        }));
        QVERIFY(finishedBeforeShowing);
        QVERIFY(next.showsWelcome());
        otherAccountUntouched(memory, computer);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = qEnvironmentVariable(kChild.toLatin1().constData());
    if (!mode.isEmpty()) {
        setPaths(qEnvironmentVariable("VARNELO_DELETION_HOME"));
        KeychainSecureStore store;
        const StandinCard card = StandinCard::read();
        if (mode == QLatin1String("delete"))
            return runDeletingProcess(card, store);
        return runStartingProcess(
            card, store, qEnvironmentVariable("VARNELO_DELETION_GONE").split(u'\n', Qt::SkipEmptyParts));
    }
    TestAccountDeletion test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_account_deletion.moc"
