// The release check against the stand-in's public settings row: what a published build shows,
// "later" kept for the day across starts, a mandatory build, the maintenance notice and its retry,
// and the 20-minute spacing of the home shell's checks on activation.
#include "cloud/varnelo_saas.h"
#include "models/app_error.h"
#include "screens/home_shell.h"
#include "screens/release_prompts.h"
#include "support/dialogs.h"
#include "support/manual_clock.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "tests/app/saas/standin_access.h"
#include "updates/app_release_service.h"
#include "updates/update_installer.h"
#include "widgets/maintenance_dialog.h"
#include "widgets/update_dialog.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// The release fields as the tests leave them: nothing published.
QJsonObject unpublished()
{
    return QJsonObject{{QStringLiteral("latest_windows_version"), QJsonValue::Null},
        {QStringLiteral("latest_windows_build"), QJsonValue::Null}, {QStringLiteral("update_mandatory"), false},
        {QStringLiteral("update_notes"), QJsonValue::Null}, {QStringLiteral("windows_download_url"), QJsonValue::Null},
        {QStringLiteral("maintenance_enabled"), false}, {QStringLiteral("maintenance_message"), QJsonValue::Null},
        {QStringLiteral("windows_installer_sha256"), QJsonValue::Null},
        {QStringLiteral("windows_installer_signature"), QJsonValue::Null}};
}

} // namespace

class TestAppRelease : public QObject {
    Q_OBJECT

    StandinCard m_card;
    StateFixture m_state;
    std::unique_ptr<VarneloSaas> m_saas;
    ManualClock m_clock;
    QTemporaryDir m_temporary;
    RecordingUrlLauncher m_browser;

    // The operator publishes `fields` on the row (the service key's view).
    void publish(QJsonObject fields)
    {
        BackendHttp operatorView(m_card.serviceConfig());
        QJsonObject row = unpublished();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            row.insert(it.key(), it.value());
        BackendRequest request = BackendRequest::withJson(
            "PATCH", "/rest/v1/app_public_settings", QJsonDocument(row).toJson(QJsonDocument::Compact));
        request.query = "id=eq.true";
        QCOMPARE(blockingWait(operatorView.send(request)).status / 100, 2);
    }
    void publishBuild(int build, bool mandatory = false)
    {
        publish({{QStringLiteral("latest_windows_version"), QStringLiteral("1.4.%1").arg(build)},
            {QStringLiteral("latest_windows_build"), build}, {QStringLiteral("update_mandatory"), mandatory},
            {QStringLiteral("windows_download_url"), QStringLiteral("https://dl.example.com/Varnelo.exe")}});
    }

    // One start of the program: a service of its own over the same secure store and clock.
    std::unique_ptr<AppReleaseService> startProgram()
    {
        return std::make_unique<AppReleaseService>(AppReleaseService::Settings{[this] { return m_saas->client(); },
            m_state.secureStore, m_clock, m_temporary.path(), QStringLiteral("https://varnelo.example/download")});
    }

    struct Screen {
        Screen(TestAppRelease &test, AppReleaseService &service)
            : services{service, UpdateInstallerSettings{}, [](int) { QFAIL("the program was asked to end"); }},
              window(*test.m_state.state, test.m_browser, nullptr, nullptr, nullptr, &services),
              prompts(new ScreenReleasePrompts(window.context(), services, &window))
        {
            services.installer.temporaryFolder = test.m_temporary.path();
            window.resize(900, 700);
            window.show();
        }
        ReleaseServices services;
        ScreenWindow window;
        ScreenReleasePrompts *prompts;
    };

    static UpdateDialog *updateDialog() { return qobject_cast<UpdateDialog *>(openDialog()); }

    // Whether the check ends without showing anything: it either ends, or a dialog shows up.
    static bool endsWithoutDialog(QCoro::Task<> checking)
    {
        const bool settled = QTest::qWaitFor([&] { return checking.isReady() || visibleDialog(); }, 10000);
        return settled && checking.isReady() && !visibleDialog();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_card = StandinCard::read();
        m_state.reset();
        m_saas = std::make_unique<VarneloSaas>(m_card.config(), m_state.secureStore);
        blockingWait(m_saas->initialize());
        QVERIFY(m_saas->ready());
    }
    void init() { m_state.secureStore.values.clear(); }
    void cleanup()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(top))
                delete top;
        publish({});
    }

    // Each field read as published, and each absent one as its default.
    void theRowAsRead()
    {
        auto service = startProgram();
        publish({{QStringLiteral("latest_windows_version"), QStringLiteral("1.4.0")},
            {QStringLiteral("latest_windows_build"), 80}, {QStringLiteral("update_notes"), QStringLiteral("أسرع")},
            {QStringLiteral("windows_installer_sha256"), QStringLiteral("ab").repeated(32)},
            {QStringLiteral("windows_installer_signature"),
                QString(QString(86, QLatin1Char('A')) + QStringLiteral("=="))}});
        std::optional<AppReleaseInfo> info = blockingWait(service->fetch());
        QVERIFY(info);
        QCOMPARE(info->latestVersion, QStringLiteral("1.4.0"));
        QCOMPARE(info->latestBuild, 80);
        QCOMPARE(info->notes, QStringLiteral("أسرع"));
        QVERIFY(!info->mandatory && !info->maintenance);
        QCOMPARE(info->downloadLink, QStringLiteral("https://varnelo.example/download"));
        QVERIFY(info->integrity);
        QCOMPARE(info->integrity->sha256, QByteArray(32, '\xab'));
        QCOMPARE(info->integrity->signature, QByteArray(64, '\0'));

        publish({});
        info = blockingWait(service->fetch());
        QVERIFY(info);
        QCOMPARE(info->latestVersion, QStringLiteral("1.3.44"));
        QCOMPARE(info->latestBuild, 76);
        QVERIFY(!info->integrity);
    }

    // A build number of the wrong type is refused by name; a text field takes a number's text and
    // leaves out (logged) what cannot be text, keeping the row; the flags are true only when they
    // are true.
    void fieldsOfTheWrongType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("refusal"); // empty: read
        QTest::addColumn<QString>("read"); // the text field as read
        QTest::addColumn<QString>("logged"); // empty: nothing
        QTest::newRow("build as text") << "latest_windows_build" << QJsonValue(QStringLiteral("80"))
                                       << "app_public_settings.latest_windows_build is not a number"
                                       << ""
                                       << "";
        QTest::newRow("version as a number") << "latest_windows_version" << QJsonValue(1.4) << ""
                                             << "1.4"
                                             << "";
        QTest::newRow("notes as a number") << "update_notes" << QJsonValue(12) << ""
                                           << "12"
                                           << "";
        QTest::newRow("message as a number") << "maintenance_message" << QJsonValue(503) << ""
                                             << "503"
                                             << "";
        QTest::newRow("link as an object")
            << "windows_download_url" << QJsonValue(QJsonObject()) << ""
            << "https://varnelo.example/download"
            << "app_public_settings.windows_download_url is an object, not text; left out";
        QTest::newRow("notes as an array") << "update_notes" << QJsonValue(QJsonArray{1}) << ""
                                           << ""
                                           << "app_public_settings.update_notes is an array, not text; left out";
        QTest::newRow("mandatory as text") << "update_mandatory" << QJsonValue(QStringLiteral("true")) << ""
                                           << ""
                                           << "";
        QTest::newRow("build with a fraction") << "latest_windows_build" << QJsonValue(80.9) << ""
                                               << ""
                                               << "";
    }
    void fieldsOfTheWrongType()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, refusal);
        QFETCH(QString, read);
        QFETCH(QString, logged);
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, logged.toUtf8().constData());
        QString refused;
        AppReleaseInfo info;
        try {
            // The maintenance notice of the same row is kept whatever its other fields hold.
            info = releaseInfoFromRow(QJsonObject{{field, value}, {QStringLiteral("maintenance_enabled"), true}},
                QStringLiteral("https://varnelo.example/download"));
        } catch (const FormatError &error) {
            refused = error.message();
        }
        QCOMPARE(refused, refusal);
        if (!refusal.isEmpty())
            return;
        QVERIFY(!info.mandatory);
        QVERIFY(info.maintenance);
        if (field == QLatin1String("latest_windows_build"))
            QCOMPARE(info.latestBuild, 80);
        if (field == QLatin1String("latest_windows_version"))
            QCOMPARE(info.latestVersion, read);
        if (field == QLatin1String("update_notes"))
            QCOMPARE(info.notes, read);
        if (field == QLatin1String("maintenance_message"))
            QCOMPARE(info.maintenanceMessage, read);
        if (field == QLatin1String("windows_download_url"))
            QCOMPARE(info.downloadLink, read);
    }

    // A build this program already is (or older) shows nothing and empties the downloads folder.
    void noNewerBuild_data()
    {
        QTest::addColumn<int>("build");
        QTest::newRow("this build") << 76;
        QTest::newRow("older") << 70;
    }
    void noNewerBuild()
    {
        QFETCH(int, build);
        QDir().mkpath(updateDownloadFolder(m_temporary.path()));
        QFile left(QDir(updateDownloadFolder(m_temporary.path())).filePath(QStringLiteral("Varnelo-1.3.44-Setup.exe")));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        publishBuild(build);
        auto service = startProgram();
        Screen screen(*this, *service);
        QVERIFY(endsWithoutDialog(service->check(screen.prompts)));
        QVERIFY(!QDir(updateDownloadFolder(m_temporary.path())).exists());
        QVERIFY(!service->busy());
    }

    // "لاحقاً" on build 80 hides it for the rest of the day, in this run and the next; the next day
    // it shows again.
    void laterHidesTheBuildUntilTomorrow()
    {
        publishBuild(80);
        {
            auto service = startProgram();
            Screen screen(*this, *service);
            answerDialogs(&screen.window, {QStringLiteral("لاحقاً")});
            blockingWait(service->check(screen.prompts));
            QCOMPARE(m_state.secureStore.values.value(QStringLiteral("update-later-80")), QStringLiteral("2026-03-01"));
            QVERIFY(endsWithoutDialog(service->check(screen.prompts, true)));
        }
        m_clock.advance(3 * 3600 * 1000); // later the same day, after a restart
        auto restarted = startProgram();
        Screen screen(*this, *restarted);
        QVERIFY(endsWithoutDialog(restarted->check(screen.prompts)));

        m_clock.advance(24 * 3600 * 1000);
        QCoro::Task<> checking = restarted->check(screen.prompts, true);
        UpdateDialog *dialog = updateDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->release().latestBuild, 80);
        QTest::keyClick(dialog, Qt::Key_Escape); // closed, not put off
        blockingWait(std::move(checking));
        QCOMPARE(m_state.secureStore.values.value(QStringLiteral("update-later-80")), QStringLiteral("2026-03-01"));
    }

    // A mandatory build 80 shows even on the day it was put off, without "later", and stays.
    void mandatoryShowsRegardless()
    {
        m_state.secureStore.values.insert(QStringLiteral("update-later-80"), QStringLiteral("2026-03-01"));
        publishBuild(80, true);
        auto service = startProgram();
        Screen screen(*this, *service);
        QCoro::Task<> checking = service->check(screen.prompts);
        UpdateDialog *dialog = updateDialog();
        QVERIFY(dialog);
        QPointer<UpdateDialog> guard(dialog);
        QVERIFY(!button(dialog, QStringLiteral("لاحقاً"))->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->reject();
        QVERIFY(guard && dialog->isVisible());
        QVERIFY(service->busy());
        delete dialog; // the program's end
        blockingWait(std::move(checking));
        QVERIFY(!service->busy());
    }

    // Maintenance shows its notice instead of any update; "إعادة المحاولة" checks again at once,
    // within the 20 minutes; "متابعة العمل محلياً" just closes it.
    void maintenanceAndItsRetry()
    {
        publish({{QStringLiteral("maintenance_enabled"), true},
            {QStringLiteral("maintenance_message"), QStringLiteral("نعود بعد ساعة.")},
            {QStringLiteral("latest_windows_build"), 80}});
        auto service = startProgram();
        Screen screen(*this, *service);
        QCoro::Task<> checking = service->check(screen.prompts);
        auto *notice = qobject_cast<MaintenanceDialog *>(openDialog());
        QVERIFY(notice);
        QCOMPARE(
            notice->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("فارنيلو في صيانة قصيرة"));
        QCOMPARE(
            notice->findChild<QLabel *>(QStringLiteral("maintenanceText"))->text(), QStringLiteral("نعود بعد ساعة."));
        publishBuild(80);
        button(notice, QStringLiteral("إعادة المحاولة"))->click();
        UpdateDialog *dialog = updateDialog();
        QVERIFY(dialog);
        dialog->reject();
        blockingWait(std::move(checking));

        publish({{QStringLiteral("maintenance_enabled"), true}});
        QCoro::Task<> again = service->check(screen.prompts, true);
        notice = qobject_cast<MaintenanceDialog *>(openDialog());
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("maintenanceText"))->text(),
            QStringLiteral("نجري تحسينات على خدمات فارنيلو الآن، وسنعود قريباً."));
        button(notice, QStringLiteral("متابعة العمل محلياً"))->click();
        blockingWait(std::move(again));
        QVERIFY(!visibleDialog());
    }

    // The home shell checks after its first frame and when the window comes to the front again,
    // at most once in 20 minutes of the clock.
    void activationsWithinTwentyMinutesCheckOnce()
    {
        publishBuild(80);
        auto service = startProgram();
        ReleaseServices services{*service, UpdateInstallerSettings{}, [](int) {}};
        services.installer.temporaryFolder = m_temporary.path();
        ScreenWindow window(*m_state.state, m_browser, nullptr, nullptr, nullptr, &services);
        window.resize(1000, 700);
        auto *shell = new HomeShell(window.context(), &window);
        shell->resize(window.size());
        window.show();
        UpdateDialog *first = updateDialog(); // after the first frame
        QVERIFY(first);
        const QDateTime checked = *service->lastCheck();
        first->reject();
        QTRY_VERIFY(!service->busy());

        m_clock.advance(60 * 1000);
        shell->applicationResumed();
        m_clock.advance(18 * 60 * 1000);
        shell->applicationResumed();
        QCOMPARE(*service->lastCheck(), checked);
        QVERIFY(!service->busy());
        QVERIFY(!visibleDialog());

        m_clock.advance(60 * 1000); // twenty minutes after the first
        shell->applicationResumed();
        UpdateDialog *second = updateDialog();
        QVERIFY(second);
        second->reject();
        QTRY_VERIFY(!service->busy());
    }

    // A clock set back after a check puts that check in the future: it counts as none, and the
    // next activation checks again.
    void aClockSetBackStillChecks()
    {
        publishBuild(80);
        auto service = startProgram();
        Screen screen(*this, *service);
        QCoro::Task<> first = service->check(screen.prompts);
        UpdateDialog *dialog = updateDialog();
        QVERIFY(dialog);
        dialog->reject();
        blockingWait(std::move(first));

        m_clock.advance(-2 * 3600 * 1000);
        QCoro::Task<> second = service->check(screen.prompts);
        QCOMPARE(*service->lastCheck(), m_clock.now());
        dialog = updateDialog();
        QVERIFY(dialog);
        dialog->reject();
        blockingWait(std::move(second));
    }
};

QTEST_MAIN(TestAppRelease)
#include "test_app_release.moc"
