#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "support/test_database.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

QStringList names(SqliteConnection &db, const QString &type)
{
    QStringList list;
    for (const auto &row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? "
                                                   "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
             {type}))
        list.append(row.value(QStringLiteral("name")).toString());
    return list;
}

QString revision(SqliteConnection &db)
{
    return db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = '__cloud_revision'")).toString();
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFileHasTheCurrentSchema()
    {
        TestDatabase t;
        QCOMPARE(t.db().userVersion(), 8);
        QCOMPARE(names(t.db(), "table"),
            QStringList({"app_settings", "customer_balances", "customer_movement_changes", "customers",
                "financial_transactions", "ledger_entries", "notebook_links", "notebook_pages", "notebooks"}));
        const QStringList indexes = names(t.db(), "index");
        QVERIFY(indexes.contains("idx_entries_notebook_page"));
        QVERIFY(indexes.contains("idx_transactions_customer_date"));
        const QStringList triggers = names(t.db(), "trigger");
        QCOMPARE(triggers.size(), 27);
        QVERIFY(triggers.contains("cloud_revision_app_settings_delete"));
        QVERIFY(triggers.contains("cloud_revision_notebooks_insert"));
        QCOMPARE(t.db().scalar("PRAGMA foreign_keys").toInt(), 1);
    }

    void reopeningReplacesTriggersOnly()
    {
        TestDatabase t;
        t.db().execute("INSERT INTO customers(name, created_at) VALUES ('عثمان', 't')");
        const QStringList before = dumpTables(t.db());
        const QString schemaBefore = names(t.db(), "table").join(',') + names(t.db(), "index").join(',');
        // A missing or altered trigger is put back.
        t.db().exec("DROP TRIGGER cloud_revision_customers_insert");
        t.reopen();
        QCOMPARE(dumpTables(t.db()), before);
        QCOMPARE(names(t.db(), "table").join(',') + names(t.db(), "index").join(','), schemaBefore);
        QCOMPARE(names(t.db(), "trigger").size(), 27);

        // Opening a file whose triggers are in place does not write to it.
        t.db().close();
        const QByteArray bytes = fileBytes(t.path());
        t.reopen();
        QCOMPARE(fileBytes(t.path()), bytes);
    }

    void triggersStampRevisions_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("changes"); // to a fresh revision of the triggers
        QTest::newRow("customer insert") << "INSERT INTO customers(name, created_at) VALUES ('x', 't')" << true;
        QTest::newRow("customer update") << "UPDATE customers SET name = 'y'" << true;
        QTest::newRow("customer delete") << "DELETE FROM customers" << true;
        QTest::newRow("notebook insert") << "INSERT INTO notebooks(title, created_at) VALUES ('x', 't')" << true;
        QTest::newRow("link insert") << "INSERT INTO notebook_links VALUES (1, 0, 1, 1)" << true;
        QTest::newRow("activity mark") << "INSERT INTO app_settings VALUES ('activity_customer_3', 't')" << true;
        QTest::newRow("cloud revision itself")
            << "UPDATE app_settings SET value = value || '' WHERE key = '__cloud_revision'" << false;
        QTest::newRow("cloud hash") << "INSERT INTO app_settings VALUES ('__cloud_last_hash', 'abc')" << false;
    }
    void triggersStampRevisions()
    {
        QFETCH(QString, sql);
        QFETCH(bool, changes);
        TestDatabase t;
        t.db().execute("INSERT INTO customers(name, created_at) VALUES ('أول', 't')");
        const QString before = revision(t.db());
        QVERIFY(!before.isEmpty());
        t.db().exec(sql);
        const QString after = revision(t.db());
        QCOMPARE(after != before, changes);
        if (changes)
            QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z-[0-9A-F]{16}$")
                         .match(after)
                         .hasMatch(),
                qPrintable(after));
    }

    void upgradeAddsWhatIsMissing()
    {
        TestDatabase t;
        t.db().close();
        QFile::remove(t.path());
        SqliteConnection raw;
        raw.open(t.path());
        runSqlFile(raw, QStringLiteral(VARNELO_TEST_FIXTURES "/version3_without_links.sql"));
        raw.close();

        t.reopen();
        QCOMPARE(t.db().userVersion(), 8);
        QVERIFY(t.db().tableExists("notebook_links"));
        QVERIFY(t.db().tableExists("financial_transactions"));
        const QStringList columns = t.db().columnNames("ledger_entries");
        QVERIFY(columns.contains("legacy_date"));
        QVERIFY(columns.contains("legacy_currency_code"));
        QCOMPARE(t.db().scalar("SELECT item_name FROM ledger_entries").toString(), QStringLiteral("سكر"));
        QCOMPARE(names(t.db(), "trigger").size(), 27);
    }

    void newerVersionOnlyGetsItsVersionSet()
    {
        TestDatabase t;
        t.db().exec("DROP INDEX idx_transactions_customer_date");
        t.db().setUserVersion(9);
        t.reopen();
        QCOMPARE(t.db().userVersion(), 8);
        QVERIFY(!names(t.db(), "index").contains("idx_transactions_customer_date"));
    }

    void failedUpgradeLeavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.db");
        {
            SqliteConnection raw;
            raw.open(path);
            runSqlFile(raw, QStringLiteral(VARNELO_TEST_FIXTURES "/version3_without_links.sql"));
            // An index that takes the name of the table the upgrade must create.
            raw.exec("CREATE INDEX notebook_links ON customers(name)");
        }
        const QByteArray before = fileBytes(path);
        SqliteConnection db;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, openDatabaseFile(db, path));
        QVERIFY(!db.isOpen());
        QCOMPARE(fileBytes(path), before);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
