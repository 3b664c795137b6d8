// How a sync pass ends when the cloud account answers in each way, over a cloud account in memory:
// failures on the way and refusals, sync switched off elsewhere, both sides changed, a snapshot the
// check refuses, and an account deletion that holds passes back.
#include "app_state/app_state.h"
#include "data/cloud_snapshot.h"
#include "support/fake_cloud_snapshot_backend.h"
#include "support/state_fixture.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;
using namespace std::chrono_literals;

class TestCloudSyncOutcomes : public QObject {
    Q_OBJECT

    StateFixture m_fixture;
    std::unique_ptr<FakeCloudSnapshotBackend> m_cloud;

    AppState &state() { return *m_fixture.state; }
    CloudSync &sync() { return state().cloudSync(); }
    void pass() { blockingWait(sync().runAutomaticCloudSync()); }
    void applyProfile()
    {
        state().setCommercialProfile(QVariantMap{{QStringLiteral("id"), QStringLiteral("u1")}});
        QVERIFY(blockingWait(sync().waitForRunningPass(10s)));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture.reset();
        m_cloud = std::make_unique<FakeCloudSnapshotBackend>();
        sync().setIntervals(1h, 1h); // passes run only when a test asks for one
        sync().setBackend(m_cloud.get());
    }
    void cleanup()
    {
        sync().stop();
        sync().setBackend(nullptr);
        m_fixture.drain();
    }

    void failuresEndAsTheyShould_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("switchedOffElsewhere");
        QTest::addColumn<QString>("status");
        QTest::newRow("no connection") << "loadCloudSnapshotMetadata" << true << "تعذر الوصول إلى الخادم." << false
                                       << "offline";
        QTest::newRow("a refusal") << "loadCloudSnapshotMetadata" << false << "permission denied" << false << "error";
        QTest::newRow("a refusal that tells of the network")
            << "loadCloudSnapshotMetadata" << false << "Connection refused" << false << "offline";
        QTest::newRow("publish refused as sync is off elsewhere")
            << "publishAutomaticCloudSnapshot" << false << "automatic_sync_disabled" << true << "idle";
        QTest::newRow("a refusal, sync still on")
            << "publishAutomaticCloudSnapshot" << false << "boom" << false << "error";
    }
    void failuresEndAsTheyShould()
    {
        QFETCH(QString, call);
        QFETCH(bool, network);
        QFETCH(QString, text);
        QFETCH(bool, switchedOffElsewhere);
        QFETCH(QString, status);
        blockingWait(state().createCustomer(QStringLiteral("حسن"), QString()));
        m_cloud->failing = {call};
        m_cloud->failure
            = network ? FakeCloudSnapshotBackend::FailureKind::Network : FakeCloudSnapshotBackend::FailureKind::Refusal;
        m_cloud->failureText = text;
        if (switchedOffElsewhere)
            m_cloud->profile.insert(QStringLiteral("auto_sync_enabled"), false);
        applyProfile();
        QCOMPARE(sync().status(), status);
        QVERIFY(!sync().running());
        QCOMPARE(state().automaticSyncEnabled(), !switchedOffElsewhere);
        QCOMPARE(sync().timersRunning(), !switchedOffElsewhere);
        QCOMPARE(sync().lastFailure().isEmpty(), switchedOffElsewhere);
        // Nothing local was touched, and the next pass without the failure heals.
        QCOMPARE(state().customers().size(), 1);
        if (!switchedOffElsewhere) {
            m_cloud->failing.clear();
            pass();
            QCOMPARE(sync().status(), QStringLiteral("synced"));
            QVERIFY(sync().lastFailure().isEmpty());
        }
    }

    // Both sides changed since they last agreed: nothing is published or restored.
    void bothChangedIsAConflict()
    {
        applyProfile();
        QCOMPARE(sync().status(), QStringLiteral("synced"));
        const int published = m_cloud->published;
        blockingWait(state().createCustomer(QStringLiteral("حسن"), QString()));
        m_cloud->row->contentHash = QString(64, QLatin1Char('e')); // another computer's publish
        pass();
        QCOMPARE(sync().status(), QStringLiteral("conflict"));
        QVERIFY(sync().inConflict());
        QCOMPARE(m_cloud->published, published);
        QCOMPARE(m_cloud->count(QStringLiteral("downloadCloudSnapshot")), 0);
        QCOMPARE(state().customers().size(), 1);
    }

    // A snapshot that fails the check ends the pass in "error" and leaves the local data.
    void aRefusedSnapshotLeavesTheData()
    {
        applyProfile();
        m_cloud->row->contentHash = QString(64, QLatin1Char('f'));
        m_cloud->snapshot = gzipBytes(R"({"format":"tobrek_accounts_backup","version":1,"notebook_pages":[{"id":1}]})");
        pass(); // this computer never changed: only the cloud did
        QCOMPARE(sync().status(), QStringLiteral("error"));
        QVERIFY(!sync().lastFailure().isEmpty());
        QCOMPARE(state().customers().size(), 0);
    }

    // While an account deletion runs nothing is scheduled, and a pass asked for does not start.
    void aDeletionHoldsPassesBack()
    {
        applyProfile();
        const int calls = int(m_cloud->calls.size());
        state().accountDeletionInProgress = true;
        QVERIFY(!state().hasAutomaticCloudSync());
        sync().scheduleAutomaticCloudSync();
        QVERIFY(!sync().passDue());
        pass();
        QCOMPARE(int(m_cloud->calls.size()), calls);
        state().accountDeletionInProgress = false;
    }
};

QTEST_MAIN(TestCloudSyncOutcomes)
#include "test_cloud_sync_outcomes.moc"
