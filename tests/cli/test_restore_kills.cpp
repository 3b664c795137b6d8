#include "support/test_database.h"

#include <QElapsedTimer>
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
            QTest::qSleep(int(random.bounded(whole)));
            restore.kill();
            restore.waitForFinished();
            interrupted += restore.exitStatus() == QProcess::CrashExit;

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
};

QTEST_GUILESS_MAIN(TestRestoreKills)
#include "test_restore_kills.moc"
