#include "data/backup_document.h"
#include "data/backup_restore.h"
#include "data/ledger_queries.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "support/test_database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;
namespace q = varnelo::queries;

namespace {

const QDateTime kDay(QDate(2026, 5, 1), QTime(10, 0));

// A small data set with every kind of row, an archived customer and notebook, and a link.
void fill(SqliteConnection &db)
{
    const qint64 c = q::createCustomer(db, "حسن \"الكبير\"", "0912", "سطر\nثانٍ");
    const qint64 archived = q::createCustomer(db, "قديم", "", "");
    q::archiveCustomer(db, archived);
    const qint64 n = q::createNotebook(db, "دفتر", "", "");
    q::addNotebookPage(db, n);
    q::saveLedgerEntry(db, n, 1, 0, "سكر", 2, 150000, "");
    q::saveLedgerEntry(db, n, 2, 4, "أرز", 0.1, 333, "");
    q::linkMovement(db, n, c, "SDG", "مجموع", 1);
    const qint64 gone = q::createNotebook(db, "مؤرشف", "", "");
    q::archiveNotebook(db, gone, false);
    q::createTransaction(db, archived, kDay, "", 9007199254740993LL, "USD", 2); // beyond a double's precision
    q::setSetting(db, "dark_mode", "true");
    q::setSetting(db, "__cloud_last_hash", "abc");
}

// Everything but the revision stamp, which every change moves.
QStringList content(SqliteConnection &db)
{
    QStringList rows = dumpTables(db);
    rows.removeIf([](const QString &row) { return row.contains("__cloud_revision"); });
    return rows;
}

QByteArray exportJson(SqliteConnection &db)
{
    const std::string json = readBackupDocument(db).toJson();
    return QByteArray(json.data(), qsizetype(json.size()));
}

QString restoreError(SqliteConnection &db, const QByteArray &bytes)
{
    try {
        restoreBackup(db, bytes);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void documentFormat()
    {
        TestDatabase t;
        fill(t.db());
        const QByteArray json = exportJson(t.db());
        QVERIFY(json.startsWith("{\"format\":\"tobrek_accounts_backup\",\"version\":1,\"createdAt\":\""));
        // Members in table order, rows in column order.
        qsizetype last = 0;
        for (const char *table : {"\"notebooks\":[", "\"notebook_pages\":[", "\"ledger_entries\":[", "\"customers\":[",
                 "\"financial_transactions\":[", "\"notebook_links\":[", "\"app_settings\":["}) {
            const qsizetype at = json.indexOf(table);
            QVERIFY2(at > last, table);
            last = at;
        }
        QVERIFY(json.contains("{\"id\":1,\"notebook_id\":1,\"page_number\":1,\"row_index\":0,\"item_name\":\"سكر\","
                              "\"quantity\":2.0,\"unit_price_minor\":150000,\"notes\":\"\",\"legacy_date\":null,"
                              "\"legacy_currency_code\":null,\"updated_at\":\""));
        QVERIFY(json.contains("\"quantity\":0.1,"));
        QVERIFY(json.contains("\"amount_minor\":9007199254740993,"));
        QVERIFY(json.contains("\"name\":\"حسن \\\"الكبير\\\"\",\"phone\":\"0912\",\"notes\":\"سطر\\nثانٍ\""));
        QVERIFY(json.contains("\"archived\":1"));
        QVERIFY(json.contains("{\"key\":\"__cloud_last_hash\",\"value\":\"abc\"}"));
        QVERIFY(!QJsonDocument::fromJson(json).isNull());
    }

    void jsonNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integral") << 2.0 << "2.0";
        QTest::newRow("negative integral") << -3.0 << "-3.0";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("shortest form") << 0.1 << "0.1";
        QTest::newRow("large") << 1e21 << "1e+21";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "null";
    }
    void jsonNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        std::string out;
        appendJsonReal(out, value);
        QCOMPARE(QString::fromStdString(out), text);
    }

    void invalidUtf8IsRepaired()
    {
        std::string out;
        appendJsonString(out,
            std::string_view("a\xff"
                             "b\x01",
                4));
        QCOMPARE(QString::fromStdString(out), QString("\"a") + QChar(0xFFFD) + "b\\u0001\"");
    }

    void roundTripIntoAnEmptyDatabase()
    {
        TestDatabase source;
        fill(source.db());
        const QByteArray json = exportJson(source.db());
        TestDatabase target;
        q::createCustomer(target.db(), "سيُستبدل", "", "");
        restoreBackup(target.db(), json);
        QCOMPARE(content(target.db()), content(source.db()));
        // The restored file exports to the same rows again.
        const QByteArray again = exportJson(target.db());
        auto tablesBeforeSettings = [](const QByteArray &doc) {
            const qsizetype from = doc.indexOf("\"notebooks\"");
            return doc.mid(from, doc.indexOf("\"app_settings\"") - from);
        };
        QCOMPARE(tablesBeforeSettings(again), tablesBeforeSettings(json));
    }

    void documentBeforeLinks()
    {
        TestDatabase t;
        fill(t.db());
        QJsonObject doc = QJsonDocument::fromJson(exportJson(t.db())).object();
        doc.remove("notebook_links");
        doc.insert("version", 2); // not examined
        restoreBackup(t.db(), QJsonDocument(doc).toJson());
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM notebook_links").toInt(), 0);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM customers").toInt(), 2);
    }

    void elementsThatAreNotObjectsAreSkipped()
    {
        TestDatabase t;
        const QByteArray json = "{\"format\":\"tobrek_accounts_backup\",\"notebooks\":[1,\"x\",null,[],{\"id\":5,"
                                "\"title\":\"دفتر\",\"created_at\":\"t\"}],\n            "
                                "\"notebook_pages\":[],\"ledger_entries\":[],\"customers\":[],\"financial_"
                                "transactions\":[],\"app_settings\":[]}";
        restoreBackup(t.db(), json);
        QCOMPARE(t.db().scalar("SELECT title FROM notebooks WHERE id = 5").toString(), QStringLiteral("دفتر"));
    }

    // Every refusal leaves the database exactly as it was.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray tables = "\"notebooks\":[],\"notebook_pages\":[],\"ledger_entries\":[],\"financial_"
                                  "transactions\":[],\n            \"notebook_links\":[],\"app_settings\":[]";
        const QString invalid = "ملف النسخة الاحتياطية غير صالح.";
        const QString incomplete = "النسخة الاحتياطية ناقصة أو تالفة.";
        QTest::newRow("not json") << QByteArray("{nope") << "";
        QTest::newRow("malformed utf-8") << QByteArray("{\"format\":\"tobrek\xff\"}") << "";
        QTest::newRow("array") << QByteArray("[]") << invalid;
        QTest::newRow("other format") << QByteArray("{\"format\":\"other\",\"customers\":[]," + tables + "}")
                                      << invalid;
        QTest::newRow("format not text") << QByteArray("{\"format\":1}") << invalid;
        QTest::newRow("customers missing") << QByteArray("{\"format\":\"tobrek_accounts_backup\"," + tables + "}")
                                           << incomplete + " ليس فيها الجدول «customers».";
        QTest::newRow("customers is an object")
            << QByteArray("{\"format\":\"tobrek_accounts_backup\",\"customers\":{}," + tables + "}")
            << incomplete + " الجدول «customers» فيها ليس قائمة صفوف.";
        QTest::newRow("unknown column") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"nam\":\"x\",\"created_at\":\"t\"}],"
            + tables + "}") << "";
        QTest::newRow("column name carrying sql") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":\"x\","
            "\"created_at\":\"t\",\"notes\\\") VALUES (1,'x','t','y'); DROP TABLE customers; --\":\"y\"}],"
            + tables + "}") << "";
        QTest::newRow("movement without its customer") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[],\"notebooks\":[],\"notebook_pages\":[],"
            "\"ledger_entries\":[],\"notebook_links\":[],\"app_settings\":[],\"financial_transactions\":["
            "{\"id\":1,\"customer_id\":99,\"date\":\"t\",\"amount_minor\":1,\"currency_code\":\"SDG\",\"kind\":1,"
            "\"created_at\":\"t\",\"updated_at\":\"t\"}]}")
                                                       << "";
        QTest::newRow("nested value") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":{\"a\":1},\"created_at\":\"t\"}],"
            + tables + "}") << "";
        QTest::newRow("kind out of range") << QByteArray(
            "{\"format\":\"tobrek_accounts_backup\",\"customers\":[{\"id\":1,\"name\":\"x\",\"created_at\":\"t\"}],"
            "\"notebooks\":[],\"notebook_pages\":[],\"ledger_entries\":[],\"notebook_links\":[],\"app_settings\":[],"
            "\"financial_transactions\":[{\"id\":1,\"customer_id\":1,\"date\":\"t\",\"amount_minor\":1,"
            "\"currency_code\":\"SDG\",\"kind\":9,\"created_at\":\"t\",\"updated_at\":\"t\"}]}")
                                           << "";
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TestDatabase t;
        fill(t.db());
        const QStringList before = dumpTables(t.db());
        const QString error = restoreError(t.db(), bytes);
        QVERIFY(!error.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(error, message);
        QCOMPARE(dumpTables(t.db()), before);
        QVERIFY(t.db().tableExists("customers"));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
