#include "support/test_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace varnelo::test;

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

Run cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VARNELO_CLI_PATH), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void openCreatesTheFile()
    {
        const QString file = m_dir.filePath("new.db");
        const Run run = cli({"open", file});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("schema 7\n"));
        QVERIFY(QFile::exists(file));
    }

    void seedExportRestore()
    {
        const QString file = m_dir.filePath("demo.db");
        QCOMPARE(cli({"seed-demo", file}).status, 0);
        const Run exported = cli({"export", file});
        QCOMPARE(exported.status, 0);
        const QJsonObject doc = QJsonDocument::fromJson(exported.out).object();
        QCOMPARE(doc.value("format").toString(), QStringLiteral("tobrek_accounts_backup"));
        QCOMPARE(doc.value("customers").toArray().size(), 50);
        QCOMPARE(
            doc.value("financial_transactions").toArray().size(), 2000 + doc.value("notebook_links").toArray().size());
        QVERIFY(doc.value("notebook_links").toArray().size() > 0);
        QVERIFY(doc.value("ledger_entries").toArray().size() > 5 * 20 * 17);

        // Export to a file gives the same rows; a restore of it reproduces them.
        const QString backup = m_dir.filePath("backup.json");
        QCOMPARE(cli({"export", file, backup}).status, 0);
        const QString copy = m_dir.filePath("copy.db");
        const Run restored = cli({"restore", copy, backup});
        QCOMPARE(restored.status, 0);
        const QJsonObject again = QJsonDocument::fromJson(cli({"export", copy}).out).object();
        for (const char *table :
            {"notebooks", "ledger_entries", "customers", "financial_transactions", "notebook_links"})
            QCOMPARE(again.value(table), doc.value(table));

        // Seeding twice would mix two data sets.
        QCOMPARE(cli({"seed-demo", file}).status, 1);
    }

    void refusedRestoreLeavesTheFile()
    {
        const QString file = m_dir.filePath("kept.db");
        QCOMPARE(cli({"seed-demo", file}).status, 0);
        const QByteArray before = fileBytes(file);
        const QString bad = m_dir.filePath("bad.json");
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("{\"format\":\"tobrek_accounts_backup\",\"customers\":{}}");
        out.close();
        const Run run = cli({"restore", file, bad});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.startsWith(QStringLiteral("النسخة الاحتياطية ناقصة أو تالفة.")));
        QCOMPARE(fileBytes(file), before);
    }

    void usageErrors()
    {
        QCOMPARE(cli({}).status, 2);
        QCOMPARE(cli({"frobnicate"}).status, 2);
        QCOMPARE(cli({"seed-demo", m_dir.filePath("x.db"), "--scale", "0"}).status, 2);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
