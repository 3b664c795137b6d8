#include "main/app_entry.h"

#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "cloud/customer_push_notifications.h"
#include "cloud/varnelo_entry_controller.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "data/app_database.h"
#include "main/main_window.h"
#include "main/screenshot_tool.h"
#include "main/window_setup.h"
#include "models/app_error.h"
#include "platform/app_paths.h"
#include "platform/biometric_service.h"
#include "platform/clock.h"
#include "platform/keychain_secure_store.h"
#include "platform/login_callback_host.h"
#include "platform/notification_sound.h"
#include "platform/platform.h"
#include "platform/process_launcher.h"
#include "platform/qt/dialog_file_picker.h"
#include "platform/url_launcher.h"
#include "platform/url_scheme_registration.h"
#include "platform/window_manager.h"
#ifdef Q_OS_WIN
#include "platform/qt/tray_desktop_notifications.h"
#include "platform/windows/windows_hello_service.h"
#include "platform/windows/windows_notification_sound.h"
#else
#include "platform/dbus_desktop_notifications.h"
#endif
#include "saas/backend_client.h"
#include "screens/release_prompts.h"
#include "startup/varnelo_startup.h"
#include "updates/release_signature.h"
#include "widgets/app_startup_gate.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTimer>
#include <QWindow>

namespace varnelo {

namespace {

void loadBundledFonts()
{
    QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

} // namespace

int runVarneloApp(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnelo"));
    QApplication::setOrganizationName(QStringLiteral("Varnelo"));
    loadBundledFonts();

    QCommandLineParser options;
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
        QStringLiteral("Render the home window to PNG files in FOLDER and quit."), QStringLiteral("FOLDER"));
    options.addOption(screenshots);
    const QCommandLineOption startupTime(QStringLiteral("startup-time"),
        QStringLiteral("Print the time from start to the first frame of the home window and quit."));
    options.addOption(startupTime);
    const QCommandLineOption help = options.addHelpOption();
    // Anything else on the command line (an option of another program, say) does not stop the
    // start: the browser or the desktop may pass what they like.
    options.parse(QCoreApplication::arguments());
    if (options.isSet(help))
        options.showHelp();
    const bool rendering = options.isSet(screenshots);
    const bool measuring = options.isSet(startupTime);
    const bool servesCallbacks = !rendering && !measuring;

    // Registered at every start, also by a second one that only hands over.
    if (servesCallbacks)
        registerLoginCallbackScheme(QCoreApplication::applicationFilePath());

    // A second start hands its sign-in callback (or, without one, the wish to see the window) to
    // the program already running for this user, and ends. Its arguments are taken as given: an
    // option of another program is an argument that is not a callback, and starts on its own.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (servesCallbacks && LoginCallbackHost::handOff(arguments) == LoginCallbackHost::HandOff::TakenOver)
        return 0;
    LoginCallbackHost loginCallbacks;
    if (servesCallbacks) {
        // Without the channel, a browser's return cannot reach this program: sign-in then ends
        // with its time-out message; everything else works.
        if (!loginCallbacks.listen())
            qWarning("the login callback channel could not be opened; sign-in cannot receive the browser's return");
        if (arguments.size() == 1)
            loginCallbacks.setPendingCallback(arguments.first());
    }

    const AppPaths paths = AppPaths::defaults();
    AppPaths::setCurrent(paths);
    KeychainSecureStore secureStore;
    SystemUrlLauncher urlLauncher;
    QtWindowManager windowManager;
    DialogFilePicker filePicker;
    SystemClock clock;
#ifdef Q_OS_WIN
    WindowsHelloService biometrics;
#else
    UnsupportedBiometricService biometrics;
#endif
    const Platform platform{secureStore, urlLauncher, windowManager, filePicker, clock, biometrics, loginCallbacks};
    // The hosted backend, when this build or the environment names one; without it the program
    // is purely local and shows no sign-in.
    VarneloSaas saas(BackendConfig::fromEnvironment(), secureStore);
    VarneloSaasService cloud(saas, urlLauncher, &loginCallbacks, secureStore);
    MainWindow window;
    filePicker.setParentWindow(&window);
    const auto raiseTheWindow = [&window, &windowManager] { raiseWindow(window, windowManager); };
    QObject::connect(&loginCallbacks, &LoginCallbackChannel::raiseRequested, &window, raiseTheWindow);
#ifdef Q_OS_WIN
    TrayDesktopNotifications desktopNotifications;
    WindowsNotificationSound notificationSound;
#else
    DBusDesktopNotifications desktopNotifications;
    QtNotificationSound notificationSound;
#endif
    // New announcements as desktop notifications; a click opens them (the opener comes with the
    // notifications screen).
    CustomerPushNotifications pushNotifications(cloud, secureStore, desktopNotifications, notificationSound,
        QStringLiteral(":/sounds/varnelo_notification.wav"), paths.supportFolder);
    pushNotifications.setWindowRaiser(raiseTheWindow);
    if (rendering)
        window.resize(1280, 800);
    // The release check: the public settings row, the downloads in the temporary folder, and the
    // installers checked against the release key before they start.
    SystemProcessLauncher processes;
    AppReleaseService releases(AppReleaseService::Settings{
        [&saas] { return saas.client(); }, secureStore, clock, paths.temporaryFolder, builtInDownloadPage()});
    std::unique_ptr<ReleaseServices> releaseServices;

    StartupOperations ops;
    ops.initializeDatabaseEngine = [&paths]() -> QCoro::Task<> {
        if (!QDir().mkpath(paths.databasesFolder))
            throw DatabaseError(QStringLiteral("تعذر إنشاء مجلد قواعد البيانات: ") + paths.databasesFolder);
        co_return;
    };
    // The window opens where it was left; pictures and start-time runs use a fixed size and keep
    // nothing.
    const bool keepsPlacement = !rendering && !measuring;
    const QString placementFile = windowPlacementFile(paths.supportFolder);
    ops.setUpWindow = [&window, &platform, rendering, keepsPlacement, placementFile]() -> QCoro::Task<> {
        setUpWindow(window, platform.windowManager, keepsPlacement ? readWindowPlacement(placementFile) : std::nullopt,
            !rendering);
        co_return;
    };
    ops.initializeBackend = [&saas] { return saas.initialize(); };
    ops.backendReady = [&saas] { return saas.ready(); };
    ops.recoverDeletedAccountCleanup = [&cloud] { return cloud.recoverPendingDeletedAccountCleanup(); };
    ops.initializeLoginCallbacks = [&cloud] { return cloud.initializeWindowsOAuthCallbacks(); };
    ops.openDefaultDatabase = []() -> QCoro::Task<> {
        auto open = AppDatabase::instance().database();
        co_await std::move(open);
    };
    ops.createState = [&platform, &paths] {
        return std::make_unique<AppState>(AppDatabase::instance(), platform.secureStore, paths.supportFolder);
    };
    ops.initializeNotifications = [&pushNotifications] { return pushNotifications.initialize(); };
    detail::VarneloStartup startup(std::move(ops));
    std::unique_ptr<VarneloEntryController> entry; // declared after the state's owner: it goes first

    auto *gate = new AppStartupGate(
        [&startup](auto progress) { return startup.load(std::move(progress)); }, paths.temporaryFolder);
    window.showGate(gate);
    QObject::connect(gate, &AppStartupGate::loaded, &window, [&](AppState *state) {
        if (!rendering && !measuring) {
            UpdateInstallerSettings installer;
            installer.temporaryFolder = paths.temporaryFolder;
            if (BackendClient *client = saas.client())
                installer.ssl = client->http().sslConfiguration();
            installer.releasePublicKey = releasePublicKey();
            installer.processes = &processes;
            releaseServices = std::make_unique<ReleaseServices>(
                ReleaseServices{releases, installer, [](int code) { QCoreApplication::exit(code); }});
            window.setReleaseServices(releaseServices.get());
        }
        if (saas.backendConfigured() && !rendering) {
            state->cloudSync().setBackend(&cloud);
            entry = std::make_unique<VarneloEntryController>(*state, &cloud);
            entry->setPushNotifications(&pushNotifications);
            window.showHome(*state, platform, entry.get());
            entry->start();
        } else {
            window.showHome(*state, platform);
        }
        if (measuring) {
            window.grab(); // renders the first frame of the home window
            qInfo().noquote() << QStringLiteral("first frame of the home window after %1 ms").arg(sinceStart.elapsed());
            QTimer::singleShot(0, &app, &QApplication::quit);
            return;
        }
        if (rendering) {
            // From the event loop: `loaded` is emitted inside the start-up coroutine.
            QTimer::singleShot(0, &window, [&window, &app, state, folder = options.value(screenshots)] {
                for (const QString &file : renderScreenshots(window, *state, folder))
                    qInfo().noquote() << file;
                QTimer::singleShot(0, &app, &QApplication::quit);
            });
            return;
        }
        QTimer::singleShot(0, &window, [&startup] { startup.initializeNotifications(); });
    });
    window.show();
    // The first pass starts after the gate's first frame.
    QTimer::singleShot(0, gate, &AppStartupGate::startPass);
    const int status = QApplication::exec();
    if (keepsPlacement)
        keepWindowPlacement(window, placementFile);
    // Rows typed just before the window closed are written before the files close, and the
    // screens go before the state they show.
    if (AppState *state = startup.state()) {
        // No pass starts while the files close, and one that runs may store what it agreed on.
        state->cloudSync().stop();
        blockingWait(state->cloudSync().waitForRunningPass(std::chrono::seconds(5)));
        blockingWait(state->drain());
    }
    window.releaseScreens();
    AppDatabase::shutdownAll();
    return status;
}

} // namespace varnelo
