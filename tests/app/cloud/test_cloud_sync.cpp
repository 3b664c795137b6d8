// Automatic cloud sync between two computers of one account, against the local stand-in: each
// "device" is an application state over a database file of its own, with its own session of the
// same user. First publish, restore on an empty computer, conflicts and their two ends, edits
// during an export, the backend out of reach, realtime dropped, sync switched off elsewhere,
// deleting the cloud copy, sign-out.
#include "app_state/app_state.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "data/ledger_queries.h"
#include "data/sqlite_connection.h"
#include "saas/backend_client.h"
#include "saas/backend_storage.h"
#include "support/eventually.h"
#include "support/state_fixture.h"
#include "tests/app/saas/standin_access.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>

using namespace varnelo;
using namespace varnelo::test;
using namespace std::chrono_literals;

namespace {

const QString kGoogleClient = QStringLiteral("123456789012-abcdefghijklmnop.apps.googleusercontent.com");
const QString kSynced = QStringLiteral("synced");
const QString kConflict = QStringLiteral("conflict");
constexpr int kWait = 20000;

// One computer of the account: its own file, secure store, session and sync.
struct Device {
    Device(const StandinCard &card, const QString &email)
    {
        state.reset();
        BackendConfig config = card.config();
        config.googleClientId = kGoogleClient;
        saas = std::make_unique<VarneloSaas>(config, state.secureStore);
        blockingWait(saas->initialize());
        service = std::make_unique<VarneloSaasService>(*saas, launcher, nullptr, state.secureStore);
        BackendClient &client = *saas->client();
        const QUrl callback = consentInBrowser(client.auth().beginSignIn(), client.http().sslConfiguration(), email);
        blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
        userId = service->currentUser()->id;
        // Short timers: a check every 100 ms, so the forced pass comes every 3 s.
        sync().setIntervals(100ms, 200ms);
        sync().setBackend(service.get());
    }
    ~Device()
    {
        sync().stop();
        sync().setBackend(nullptr);
        state.drain();
    }

    AppState &app() { return *state.state; }
    CloudSync &sync() { return app().cloudSync(); }
    void applyProfile() { app().setCommercialProfile(QVariantMap{{QStringLiteral("id"), userId}}); }
    void addCustomer(const QString &name) { blockingWait(app().createCustomer(name, QString())); }
    QStringList customerNames()
    {
        blockingWait(app().refresh());
        QStringList names;
        for (const CustomerRecord &customer : app().customers())
            names.append(customer.name);
        names.sort();
        return names;
    }
    std::optional<CloudSnapshotRow> cloudRow() { return blockingWait(service->loadCloudSnapshotMetadata()); }
    QList<LocalSnapshotCopy> copies() { return blockingWait(sync().localCopies()); }
    std::optional<QString> setting(const QString &key)
    {
        const QMap<QString, QString> settings = blockingWait(state.db->settings());
        return settings.contains(key) ? std::optional<QString>(settings.value(key)) : std::nullopt;
    }
    // The data as it is now is the cloud's copy, as far as this computer knows.
    bool inTheCloud()
    {
        const std::optional<CloudSnapshotRow> row = cloudRow();
        return !sync().running() && row && row->contentHash == setting(QStringLiteral("__cloud_last_hash"))
            && sync().lastSeenCloudRevision == setting(QStringLiteral("__cloud_revision"));
    }
    // Settled at `status`.
    bool restsAt(const QString &status) { return settled() && sync().status() == status; }
    // No pass runs or waits, and none came for a while.
    bool settled()
    {
        for (int quiet = 0; quiet < 4; ++quiet) {
            if (sync().running() || sync().passDue() || sync().queued())
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    StateFixture state;
    RecordingUrlLauncher launcher;
    std::unique_ptr<VarneloSaas> saas;
    std::unique_ptr<VarneloSaasService> service;
    QString userId;
};

const QString kSecondProcess = QStringLiteral("VARNELO_SYNC_SECOND_PROCESS");
const QString kFromSecondProcess = QStringLiteral("من العملية الثانية");

// The other computer as a process of its own (this program started again with kSecondProcess set to
// the account's email): it signs in, waits for the first computer's data to arrive, adds a
// customer and ends once that is in the cloud. Its exit status says which step did not happen.
int runSecondProcess()
{
    const StandinCard card = StandinCard::read();
    Device other(card, qEnvironmentVariable(kSecondProcess.toLatin1().constData()));
    other.applyProfile();
    if (!eventually([&] { return other.customerNames() == QStringList{QStringLiteral("حسن")}; }, 60000))
        return 2;
    other.addCustomer(kFromSecondProcess);
    const bool published = eventually([&] { return other.sync().status() == kSynced && other.inTheCloud(); }, 60000);
    return published ? 0 : 3;
}

} // namespace

class TestCloudSync : public QObject {
    Q_OBJECT

    StandinCard m_card;

    void fault(const char *mode, int seconds)
    {
        BackendHttp service(m_card.serviceConfig());
        const QByteArray body = QStringLiteral("{\"mode\":\"%1\",\"seconds\":%2}").arg(mode).arg(seconds).toUtf8();
        const BackendReply reply
            = blockingWait(service.send(BackendRequest::withJson("POST", "/standin/v1/faults", body)));
        QCOMPARE(reply.status, 204);
    }

    // Two computers of a new account, the first with a customer, both in step with the cloud.
    void twoInStep(Device &a, Device &b)
    {
        a.addCustomer(QStringLiteral("حسن"));
        a.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), kSynced, kWait);
        b.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(b.customerNames(), QStringList{QStringLiteral("حسن")}, kWait);
        QVERIFY(eventually([&] { return a.restsAt(kSynced) && b.restsAt(kSynced); }));
    }

    // The first computer of a new account publishes; the second, with data of its own, has
    // sync switched on.
    void intoConflict(Device &a, Device &b)
    {
        a.addCustomer(QStringLiteral("حسن"));
        a.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), kSynced, kWait);
        b.addCustomer(QStringLiteral("عميل الجهاز الثاني"));
        b.applyProfile();
    }

private Q_SLOTS:
    void initTestCase() { m_card = StandinCard::read(); }
    // A test that failed half-way leaves no fault behind for the next.
    void cleanup()
    {
        fault("drop-sockets", 0);
        fault("unavailable", 0);
    }

    void firstPublishesAndAnEmptyOneRestores()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        Device b(m_card, email);
        QCOMPARE(a.userId, b.userId);
        a.addCustomer(QStringLiteral("حسن"));
        blockingWait(a.state.db->setSetting(QStringLiteral("pin_lock_enabled"), QStringLiteral("true")));
        a.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), kSynced, kWait);
        const std::optional<CloudSnapshotRow> row = a.cloudRow();
        QVERIFY(row);
        QVERIFY(row->objectPath.startsWith(a.userId + QStringLiteral("/sync/")));
        QCOMPARE(a.setting(QStringLiteral("__cloud_last_hash")), row->contentHash);

        b.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(b.customerNames(), QStringList{QStringLiteral("حسن")}, kWait);
        QVERIFY(eventually([&] { return b.restsAt(kSynced); }));
        QCOMPARE(b.setting(QStringLiteral("__cloud_last_hash")), row->contentHash);
        QVERIFY(!b.setting(QStringLiteral("pin_lock_enabled"))); // this computer's lock never travels
        QVERIFY(b.copies().isEmpty()); // it replaced an empty file

        // An edit on one reaches the other through the realtime change, where the user stays on
        // the tab and with the search they were at.
        b.app().setTab(1);
        b.app().setSearchText(QStringLiteral("حس"));
        a.addCustomer(QStringLiteral("سالم"));
        QTRY_COMPARE_WITH_TIMEOUT(
            b.customerNames(), (QStringList{QStringLiteral("حسن"), QStringLiteral("سالم")}), kWait);
        QCOMPARE(b.app().tab(), 1);
        QCOMPARE(b.app().searchText(), QStringLiteral("حس"));
        QVERIFY(eventually([&] { return a.settled() && b.settled(); }));
        QCOMPARE(a.cloudRow()->contentHash, b.setting(QStringLiteral("__cloud_last_hash")));
        // Each publish leaves one snapshot file: the older ones go.
        const QList<StorageEntry> files = blockingWait(
            a.saas->client()->storage().list(QStringLiteral("user-backups"), a.userId + QStringLiteral("/sync")));
        QCOMPARE(files.size(), 1);
        QCOMPARE(a.userId + QStringLiteral("/sync/") + files[0].name, a.cloudRow()->objectPath);
    }

    void aComputerWithDataConflictsAndKeepsIt()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        Device b(m_card, email);
        intoConflict(a, b);
        QVERIFY(eventually([&] { return b.restsAt(kConflict); }));
        QCOMPARE(b.customerNames(), QStringList{QStringLiteral("عميل الجهاز الثاني")});
        // It stays so on every later pass.
        b.sync().scheduleAutomaticCloudSync();
        QVERIFY(eventually([&] { return !b.sync().passDue() && b.restsAt(kConflict); }));

        // Keeping this computer's data: the cloud's is kept here first, then replaced.
        blockingWait(b.sync().keepThisComputersData());
        // Its own publish comes back as one more pass.
        QVERIFY(eventually([&] { return b.restsAt(kSynced); }));
        QCOMPARE(b.copies().size(), 1);
        QCOMPARE(b.copies()[0].kind, LocalSnapshotCopy::Kind::CloudCopy);
        QCOMPARE(b.copies()[0].counts.customers, 1);
        // The other computer takes it, as only the cloud changed there.
        QTRY_COMPARE_WITH_TIMEOUT(a.customerNames(), QStringList{QStringLiteral("عميل الجهاز الثاني")}, kWait);
        QVERIFY(eventually([&] { return a.restsAt(kSynced) && b.restsAt(kSynced); }));

        // The kept copy of the cloud's data comes back on request.
        blockingWait(b.sync().restoreLocalCopy(b.copies().last()));
        QCOMPARE(b.customerNames(), QStringList{QStringLiteral("حسن")});
        QTRY_COMPARE_WITH_TIMEOUT(a.customerNames(), QStringList{QStringLiteral("حسن")}, kWait);
    }

    void takingTheCloudsDataKeepsThisComputersFirst()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        Device b(m_card, email);
        intoConflict(a, b);
        QTRY_COMPARE_WITH_TIMEOUT(b.sync().status(), kConflict, kWait);

        blockingWait(b.sync().takeCloudData());
        QCOMPARE(b.customerNames(), QStringList{QStringLiteral("حسن")});
        const QList<LocalSnapshotCopy> kept = b.copies();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].kind, LocalSnapshotCopy::Kind::BeforeChoice);
        QVERIFY(eventually([&] { return b.restsAt(kSynced); }));

        // Nothing was lost: the replaced data comes back, and then travels to the other computer.
        blockingWait(b.sync().restoreLocalCopy(kept[0]));
        QCOMPARE(b.customerNames(), QStringList{QStringLiteral("عميل الجهاز الثاني")});
        QTRY_COMPARE_WITH_TIMEOUT(a.customerNames(), QStringList{QStringLiteral("عميل الجهاز الثاني")}, kWait);
    }

    void anEditDuringTheExportGivesAnotherPass()
    {
        QStringList statuses; // before the computer, which tells it until it goes
        Device a(m_card, uniqueEmail());
        a.addCustomer(QStringLiteral("حسن"));
        int edits = 0;
        a.sync().setAfterExportForTests([&edits](SqliteConnection &db) {
            if (edits++ == 0)
                queries::createCustomer(db, QStringLiteral("typed during the export"), QString(), QString());
        });
        connect(&a.sync(), &CloudSync::changed, this, [&] {
            if (statuses.isEmpty() || statuses.last() != a.sync().status())
                statuses.append(a.sync().status());
        });
        a.applyProfile();
        // The pass that exported ends without publishing; another follows and publishes both.
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), kSynced, kWait);
        QCOMPARE(statuses.mid(0, 4),
            (QStringList{QStringLiteral("syncing"), QStringLiteral("pending"), QStringLiteral("syncing"), kSynced}));
        QVERIFY(eventually([&] { return a.settled(); }));
        QCOMPARE(a.cloudRow()->contentHash, a.setting(QStringLiteral("__cloud_last_hash")));
        QVERIFY(edits >= 2);
        Device b(m_card, a.service->currentUser()->email);
        b.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(
            b.customerNames(), (QStringList{QStringLiteral("typed during the export"), QStringLiteral("حسن")}), kWait);
    }

    void bothEditWhileOutOfReach()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        Device b(m_card, email);
        twoInStep(a, b);

        fault("unavailable", 3);
        a.addCustomer(QStringLiteral("من الأول"));
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), QStringLiteral("offline"), kWait);
        b.addCustomer(QStringLiteral("من الثاني"));
        QTRY_COMPARE_WITH_TIMEOUT(b.sync().status(), QStringLiteral("offline"), kWait);

        // Back in reach: the first to pass publishes, the later one meets a changed cloud.
        QTRY_VERIFY_WITH_TIMEOUT(a.sync().status() == kSynced || b.sync().status() == kSynced, kWait);
        Device &later = a.sync().status() == kSynced ? b : a;
        QTRY_COMPARE_WITH_TIMEOUT(later.sync().status(), kConflict, kWait);
        QVERIFY(eventually([&] { return a.settled() && b.settled(); }));
        QVERIFY(later.customerNames().size() == 2);

        // Deleting the cloud copy (sync off first) and switching on again publishes its data.
        blockingWait(later.sync().setAutomaticCloudSyncEnabled(false));
        QCOMPARE(later.sync().status(), QStringLiteral("paused"));
        blockingWait(later.sync().deleteCloudSnapshot());
        QVERIFY(!later.cloudRow());
        blockingWait(later.sync().setAutomaticCloudSyncEnabled(true));
        QTRY_COMPARE_WITH_TIMEOUT(later.sync().status(), kSynced, kWait);
        QCOMPARE(later.cloudRow()->contentHash, later.setting(QStringLiteral("__cloud_last_hash")));
    }

    void switchedOffElsewhereEndsIdle()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        Device b(m_card, email);
        twoInStep(a, b);
        blockingWait(b.sync().setAutomaticCloudSyncEnabled(false));
        // The other computer's next publish is refused for that; it ends idle, not in error.
        a.addCustomer(QStringLiteral("بعد الإيقاف"));
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), QStringLiteral("idle"), kWait);
        QVERIFY(!a.app().automaticSyncEnabled());
        QVERIFY(!a.sync().timersRunning());
        QVERIFY(!a.sync().subscribed());
        blockingWait(b.sync().setAutomaticCloudSyncEnabled(true));
    }

    void realtimeDroppedTheForcedPassCatchesUp()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        Device b(m_card, email);
        twoInStep(a, b);
        fault("drop-sockets", 30);
        a.addCustomer(QStringLiteral("بلا قناة"));
        QVERIFY(eventually([&] { return a.sync().status() == kSynced && a.inTheCloud(); }));
        // No realtime event reaches the other computer; its check every 30th tick does (3 s here).
        QTRY_COMPARE_WITH_TIMEOUT(
            b.customerNames(), (QStringList{QStringLiteral("بلا قناة"), QStringLiteral("حسن")}), kWait);
    }

    // The same between two real processes of the program's library, each with its own file.
    void twoProcesses()
    {
        const QString email = uniqueEmail();
        Device a(m_card, email);
        a.addCustomer(QStringLiteral("حسن"));
        a.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), kSynced, kWait);
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kSecondProcess, email);
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(second.waitForStarted());
        QVERIFY(eventually([&] { return second.state() == QProcess::NotRunning; }, 90000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(a.customerNames(), (QStringList{QStringLiteral("حسن"), kFromSecondProcess}), kWait);
        QVERIFY(eventually([&] { return a.restsAt(kSynced); }));
    }

    void signOutStopsTimersAndSubscription()
    {
        Device a(m_card, uniqueEmail());
        a.applyProfile();
        QTRY_COMPARE_WITH_TIMEOUT(a.sync().status(), kSynced, kWait);
        const QString channel = QStringLiteral("cloud-sync-") + a.userId;
        QTRY_VERIFY_WITH_TIMEOUT(a.saas->client()->realtime().isJoined(channel), kWait);
        QVERIFY(a.sync().timersRunning());
        a.app().setCommercialProfile(std::nullopt);
        QCOMPARE(a.sync().status(), QStringLiteral("idle"));
        QVERIFY(!a.sync().timersRunning());
        QVERIFY(!a.sync().passDue());
        QVERIFY(!a.sync().subscribed());
        QVERIFY(!a.saas->client()->realtime().isJoined(channel));
        // Nothing runs afterwards, even with a change.
        a.addCustomer(QStringLiteral("بعد الخروج"));
        QTest::qWait(500);
        QCOMPARE(a.sync().status(), QStringLiteral("idle"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kSecondProcess.toLatin1().constData()))
        return runSecondProcess();
    TestCloudSync test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_cloud_sync.moc"
