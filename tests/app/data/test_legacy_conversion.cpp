/*
 * Converts one old database and checks what became of its tables, customers, notebooks, rows,
 * movements and settings. The file is built once from an SQL fixture and opened through
 * openDatabaseFile, which does the conversion, and the tests then share that connection. They only
 * read from it until the last one, which lowers the version and reopens the file, so it belongs at
 * the end: Qt Test runs the slots in the order they are declared.
 */
#include "data/ledger_queries.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "support/test_database.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

class TestLegacyConversion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    // Declared after the temporary directory and therefore destroyed before it, so the connection
    // object is gone when the directory is removed.
    SqliteConnection m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_path = m_dir.filePath("legacy.db");
        {
            // The inner block ends this plain connection before the same file is opened again for
            // the conversion.
            SqliteConnection raw;
            raw.open(m_path);
            runSqlFile(raw, QStringLiteral(VARNELO_TEST_FIXTURES "/legacy_v2.sql"));
        }
        openDatabaseFile(m_db, m_path);
    }

    void oldTablesAreKeptUnderNewNames()
    {
        QCOMPARE(m_db.userVersion(), 8);
        for (const char *name : {"legacy_people", "legacy_clients", "legacy_notebooks", "legacy_pages",
                 "legacy_entries", "legacy_account_transactions", "legacy_app_settings"})
            QVERIFY2(m_db.tableExists(name), name);
        // The old table still holds its 9 rows although only 5 reach ledger_entries, so entries
        // left out of the conversion are not lost.
        QCOMPARE(m_db.scalar("SELECT COUNT(*) FROM legacy_entries").toInt(), 9);
    }

    // rowsText joins fields with a bar and rows with a line break, and writes NULL as a word, so
    // an empty phone and a missing value look different. Names keep their outer spaces, as
    // customer 10 shows.
    void customers()
    {
        // Clients keep their ids, even with the same trimmed name; person 2 (money, no client) and the new
        // party "زبون جديد" get customers of their own.
        QCOMPARE(rowsText(m_db, "SELECT id, name, phone, archived FROM customers ORDER BY id"),
            QStringLiteral("10| علي |0911111111|0\n"
                           "11|علي|0922222222|0\n"
                           "12|حسن|0933333333|1\n"
                           "13|مريم|0944444444|0\n"
                           "14|زبون جديد||0"));
    }

    void notebooksAndPages()
    {
        // Notebook 100 stays tied to customer 12 although that customer is archived. Notebooks
        // with no customer hold NULL.
        QCOMPARE(rowsText(m_db, "SELECT id, title, phone, customer_id FROM notebooks ORDER BY id"),
            QStringLiteral("100|حسن|0933333333|12\n"
                           "101|دفتر مريم|0944444444|13\n"
                           "102|دفتر بكري||NULL\n"
                           "103|دفتر سابق||NULL"));
        QCOMPARE(
            rowsText(m_db, "SELECT notebook_id, page_number FROM notebook_pages ORDER BY notebook_id, page_number"),
            QStringLiteral("100|1\n100|2\n101|1\n102|1\n103|1"));
    }

    void notebookRows()
    {
        // Row indexes start at 0 on each page and have no gaps: id 5002 is absent, yet 5003
        // follows 5001 with index 2. The old date and currency are kept per row, since one page
        // can mix SDG and USD.
        QCOMPARE(rowsText(m_db,
                     "SELECT id, notebook_id, page_number, row_index, item_name, quantity, unit_price_minor, "
                     "notes, legacy_date, legacy_currency_code FROM ledger_entries ORDER BY id"),
            QStringLiteral("5000|100|1|0|سكر|1|150000|ملاحظة|2023-05-01|SDG\n"
                           "5001|100|1|1|أرز|2.5|400||2023-05-02|SDG\n"
                           "5003|100|1|2|بلا كمية|0|700||2023-05-04|USD\n"
                           "5004|100|2|0|شاي|1|9000||2023-05-05|SDG\n"
                           "7000|103|1|0|صابون|3|5000||2023-07-01|SDG"));
    }

    void movements()
    {
        // Customers 10 and 11 share a trimmed name, yet each has a movement of its own. Customer
        // 14, made for a party that had no client, owns the last one.
        QCOMPARE(rowsText(m_db,
                     "SELECT customer_id, date, description, amount_minor, currency_code, kind, notes "
                     "FROM financial_transactions ORDER BY id"),
            QStringLiteral("12|2023-06-01T10:00:00.000|دين|25000|SDG|1|\n"
                           "13|2023-06-02T10:00:00.000|لها|4000|USD|2|ن\n"
                           "11|2023-08-01T00:00:00.000|عبر العميل|5000|SDG|1|\n"
                           "10|2023-08-02T00:00:00.000|بالاسم|6000|SDG|2|\n"
                           "14|2023-08-03T00:00:00.000||7000|SDG|1|"));
    }

    void settings()
    {
        const auto map = queries::settings(m_db);
        QCOMPARE(map.value("dark_mode"), QStringLiteral("true"));
        QVERIFY(!map.contains(""));
    }

    void convertedOnlyOnce()
    {
        const QStringList before = dumpTables(m_db);
        // An older version number makes the next opening run the upgrade again over tables already
        // converted. A second conversion would show up as extra rows in the dump.
        m_db.setUserVersion(4);
        m_db.close();
        openDatabaseFile(m_db, m_path);
        QStringList after = dumpTables(m_db);
        // Only the cloud revision may differ: the upgrade's own statements fire no triggers.
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestLegacyConversion)
#include "test_legacy_conversion.moc"
