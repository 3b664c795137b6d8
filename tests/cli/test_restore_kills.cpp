#include "support/test_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace varnelo::test;

namespace {

QByteArray run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VARNELO_CLI_PATH), arguments);
    process.waitForFinished(120000);
    if (process.exitCode() != 0)
        qWarning() << arguments << process.readAllStandardError();
    return process.readAllStandardOutput();
}

// The rows of an export without the stamps that change on every export or write.
QJsonObject content(const QByteArray &json)
{
    QJsonObject doc = QJsonDocument::fromJson(json).object();
    doc.remove("createdAt");
    QJsonArray settings;
    for (const auto &row : doc.value("app_settings").toArray()) {
        if (row.toObject().value("key").toString() != "__cloud_revision")
            settings.append(row);
    }
    doc.insert("app_settings", settings);
    return doc;
}

// Whether the process holds the file open (Linux: its descriptors in /proc).
bool holdsOpen(qint64 pid, const QString &file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        if (descriptor.symLinkTarget() == target)
            return true;
    }
    return false;
}

// Kills the restore after the pause and says whether the kill landed inside the restore: the
// program had the database open (the document is read and checked before it opens it) and was
// still running. A kill during the reading counts for nothing.
bool killedInsideRestore(QProcess &restore, const QString &database, int pauseMs)
{
    QTest::qSleep(pauseMs);
    const bool opened = holdsOpen(restore.processId(), database);
    restore.kill();
    restore.waitForFinished();
    return opened && restore.exitStatus() == QProcess::CrashExit;
}

} // namespace

// A restoring program killed at any moment leaves the whole old content or the whole new one.
class TestRestoreKills : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedRestoresLeaveOldOrNew()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("shop.db"), other = dir.filePath("other.db");
        run({"seed-demo", file});
        run({"seed-demo", other, "--scale", "2"});
        const QString oldJson = dir.filePath("old.json"), newJson = dir.filePath("new.json");
        run({"export", file, oldJson});
        run({"export", other, newJson});
        const QJsonObject oldContent = content(run({"export", file}));
        const QJsonObject newContent = content(run({"export", other}));
        QVERIFY(oldContent != newContent);

        // How long a whole restore takes here, so that the kills land inside it.
        QElapsedTimer timer;
        timer.start();
        run({"restore", file, newJson});
        const qint64 whole = qMax<qint64>(timer.elapsed(), 20);
        QCOMPARE(content(run({"export", file})), newContent);
        bool holdsNew = true;

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int interrupted = 0, switched = 0;
        for (int i = 0; i < 16; ++i) {
            QProcess restore;
            restore.start(QStringLiteral(VARNELO_CLI_PATH), {"restore", file, holdsNew ? oldJson : newJson});
            QVERIFY(restore.waitForStarted());
            interrupted += killedInsideRestore(restore, file, int(random.bounded(whole)));

            const QJsonObject now = content(run({"export", file}));
            QVERIFY2(now == oldContent || now == newContent,
                qPrintable(QStringLiteral("seed %1, kill %2").arg(seed).arg(i)));
            switched += (now == newContent) != holdsNew;
            holdsNew = now == newContent;
        }
        QVERIFY(interrupted > 0);
        qInfo() << "kills:" << interrupted << "of 16, after which the new content stood:" << switched
                << "; a whole restore takes" << whole << "ms";
    }

    // A sync pass restoring the cloud's snapshot, killed at any moment: the file holds the old data
    // with its old agreement or the new data agreeing with the cloud, so the next pass finds
    // either "only the cloud changed" (and restores again) or nothing to do.
    void killedSnapshotRestoresLeaveOldOrNew()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("shop.db"), cloud = dir.filePath("cloud.db");
        run({"seed-demo", file});
        run({"seed-demo", cloud, "--scale", "2"});
        const QString snapshot = dir.filePath("cloud.json.gz"), local = dir.filePath("local.json.gz");
        const QByteArray cloudHash = run({"snapshot", cloud, snapshot}).trimmed();
        const QByteArray localHash = run({"snapshot", file, local}).trimmed();
        QCOMPARE(cloudHash.size(), 64);
        QVERIFY(cloudHash != localHash);
        // This computer last agreed with the cloud on its own data.
        run({"restore-snapshot", file, local, "--last-hash", localHash});
        const auto state = [&] {
            const QByteArray hash = run({"snapshot", file, dir.filePath("now.json.gz")}).trimmed();
            const QJsonObject doc = QJsonDocument::fromJson(run({"export", file})).object();
            QByteArray agreed;
            for (const auto &row : doc.value("app_settings").toArray()) {
                if (row.toObject().value("key").toString() == "__cloud_last_hash")
                    agreed = row.toObject().value("value").toString().toLatin1();
            }
            return std::make_pair(hash, agreed);
        };
        QCOMPARE(state(), std::make_pair(localHash, localHash));

        // How long a restore over the data takes, so that the kills land inside it.
        QVERIFY(QFile::copy(file, dir.filePath("copy.db")));
        QElapsedTimer timer;
        timer.start();
        run({"restore-snapshot", dir.filePath("copy.db"), snapshot, "--last-hash", cloudHash});
        const qint64 whole = qMax<qint64>(timer.elapsed(), 20);

        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        int interrupted = 0;
        for (int i = 0; i < 12; ++i) {
            const auto [hash, agreed] = state();
            const bool holdsCloud = hash == cloudHash;
            QProcess restore;
            restore.start(QStringLiteral(VARNELO_CLI_PATH),
                holdsCloud ? QStringList{"restore-snapshot", file, local, "--last-hash", localHash}
                           : QStringList{"restore-snapshot", file, snapshot, "--last-hash", cloudHash});
            QVERIFY(restore.waitForStarted());
            interrupted += killedInsideRestore(restore, file, int(random.bounded(whole)));
            const auto after = state();
            QVERIFY2(after == std::make_pair(cloudHash, cloudHash) || after == std::make_pair(localHash, localHash),
                qPrintable(QStringLiteral("seed %1, kill %2").arg(seed).arg(i)));
        }
        QVERIFY(interrupted > 0);
    }
};

QTEST_GUILESS_MAIN(TestRestoreKills)
#include "test_restore_kills.moc"
