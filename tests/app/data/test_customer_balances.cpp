// The kept balances (customer_balances) against a full count of the movements, after every kind
// of write the program and other programs make.
#include "data/backup_document.h"
#include "data/backup_restore.h"
#include "data/cloud_snapshot.h"
#include "data/customer_queries.h"
#include "data/demo_data.h"
#include "data/ledger_queries.h"
#include "data/link_queries.h"
#include "data/notebook_queries.h"
#include "data/report_overview.h"
#include "data/schema.h"
#include "data/sqlite_connection.h"
#include "support/test_database.h"

#include <QRandomGenerator>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

QString kept(SqliteConnection &db)
{
    return rowsText(db,
        "SELECT customer_id, currency_code, receivable, payable, movements FROM customer_balances "
        "ORDER BY customer_id, currency_code");
}

// What the lists showed before the balances were kept: every movement summed.
QString recounted(SqliteConnection &db)
{
    // The columns and the sort order must match those of kept(), because the two results are
    // compared as text.
    return rowsText(db,
        "SELECT t.customer_id, t.currency_code, " BALANCE_SUMS ", COUNT(*) "
        "FROM financial_transactions t GROUP BY t.customer_id, t.currency_code "
        "ORDER BY t.customer_id, t.currency_code");
}

// Writes the balances in the order the queries return them, without sorting, so the comparison
// checks the order of the lists as well as the sums. The "all|" prefix sets the totals per
// currency apart from the customers' lines.
QString shownBalances(SqliteConnection &db)
{
    QString text;
    for (const CustomerCurrencyBalance &b : queries::balancesByCustomer(db))
        text += QStringLiteral("%1|%2|%3|%4\n").arg(b.customerId).arg(b.currencyCode).arg(b.receivable).arg(b.payable);
    for (const CustomerBalance &b : queries::allBalances(db))
        text += QStringLiteral("all|%1|%2|%3\n").arg(b.currencyCode).arg(b.receivable).arg(b.payable);
    return text;
}

// The lists as the GROUP BY over the movements gave them.
QString recountedShown(SqliteConnection &db)
{
    QString text;
    // The join leaves out archived customers, whose balances stay in the kept table but are not
    // shown.
    const QString grouped
        = QStringLiteral("(SELECT t.customer_id, t.currency_code, " BALANCE_SUMS "FROM financial_transactions t "
                         "GROUP BY t.customer_id, t.currency_code) g JOIN customers c ON c.id = g.customer_id "
                         "WHERE c.archived = 0 ");
    // The largest net amount comes first, whichever way it points: 100 receivable against 300
    // payable counts as 200 and goes before 150 against 0. Ties fall back to the customer and the
    // currency, so the order is fixed.
    for (const auto &row : db.query("SELECT g.customer_id, g.currency_code, g.receivable, g.payable FROM " + grouped
             + "ORDER BY ABS(g.receivable - g.payable) DESC, g.customer_id, g.currency_code"))
        text += QStringLiteral("%1|%2|%3|%4\n")
                    .arg(row["customer_id"].toLongLong())
                    .arg(row["currency_code"].toString())
                    .arg(row["receivable"].toLongLong())
                    .arg(row["payable"].toLongLong());
    for (const auto &row : db.query("SELECT g.currency_code, SUM(g.receivable) AS r, SUM(g.payable) AS p FROM "
             + grouped + "GROUP BY g.currency_code ORDER BY g.currency_code"))
        text += QStringLiteral("all|%1|%2|%3\n")
                    .arg(row["currency_code"].toString())
                    .arg(row["r"].toLongLong())
                    .arg(row["p"].toLongLong());
    return text;
}

// The customer list in the order the movements themselves give.
QString recountedCustomerOrder(SqliteConnection &db)
{
    // With several arguments MAX is SQLite's scalar function, which gives NULL as soon as one
    // argument is NULL. COALESCE turns a missing time into '', which sorts before any time, so a
    // customer without movements still gets its created_at.
    return rowsText(db,
        "SELECT c.id FROM customers c WHERE c.archived = 0 ORDER BY MAX(c.created_at, "
        "COALESCE((SELECT MAX(t.updated_at) FROM financial_transactions t WHERE t.customer_id = c.id), ''), "
        "COALESCE((SELECT s.value FROM app_settings s WHERE s.key = 'activity_customer_' || c.id), '')) "
        "DESC, c.id DESC");
}

// A failed QCOMPARE returns only from this function, not from the test that called it. A caller
// with more to do has to ask QTest::currentTestFailed() if it wants to stop.
void compareWithRecount(SqliteConnection &db)
{
    QCOMPARE(kept(db), recounted(db));
    // The second kept table must hold the newest updated_at of each customer's movements, and no
    // row for a customer without movements.
    QCOMPARE(rowsText(db, "SELECT customer_id, changed_at FROM customer_movement_changes ORDER BY customer_id"),
        rowsText(db,
            "SELECT customer_id, MAX(updated_at) FROM financial_transactions GROUP BY customer_id "
            "ORDER BY customer_id"));
    QStringList order;
    for (const CustomerRecord &customer : queries::customers(db))
        order.append(QString::number(customer.id));
    QCOMPARE(order.join('\n'), recountedCustomerOrder(db));
    QCOMPARE(shownBalances(db), recountedShown(db));
    const ReportOverview overview = queries::reportOverview(db, std::nullopt, std::nullopt, 0, 0);
    // The overview's count leaves out archived customers too, hence the join.
    QCOMPARE(overview.movementCount,
        db.scalar("SELECT COUNT(*) FROM financial_transactions t JOIN customers c ON c.id = t.customer_id "
                  "WHERE c.archived = 0")
            .toLongLong());
}

// Several currencies give one customer several groups, and let an update move an amount from one
// group to another.
const QStringList kCurrencies{"SDG", "USD", "EGP", "SAR"};

// One write of the kinds the program (and a program of another version) makes on the movements.
void randomWrite(SqliteConnection &db, QRandomGenerator &random, QList<qint64> &customers)
{
    // The list must not be empty. Case 7 below removes a customer only while more than two are
    // left, so customers stays usable once the caller has put one in.
    const auto pick = [&](const auto &list) { return list[random.bounded(int(list.size()))]; };
    // NULL while there are no movements, which the cases that need one check for. The row is
    // picked by SQLite's own random(), not by the seeded generator.
    const QVariant anyMovement = db.scalar("SELECT id FROM financial_transactions ORDER BY random() LIMIT 1");
    const MinorUnits amount = random.bounded(1, 1000000);
    // Three of the nine numbers create a movement and one deletes one, so the table tends to grow
    // during a run.
    switch (random.bounded(9)) {
    case 0: customers.append(queries::createCustomer(db, QStringLiteral("زبون"), {}, {})); break;
    case 1:
    case 2:
    case 3:
        queries::createTransaction(db, pick(customers), QDateTime::currentDateTime(), QStringLiteral("بند"), amount,
            pick(kCurrencies), random.bounded(1, 5));
        break;
    case 4:
        if (!anyMovement.isNull())
            queries::updateTransaction(db, anyMovement.toLongLong(), "2026-01-02T10:00:00.000", {}, amount,
                pick(kCurrencies), random.bounded(1, 5));
        break;
    case 5:
        if (!anyMovement.isNull())
            queries::deleteTransaction(db, anyMovement.toLongLong());
        break;
    case 6: // a movement moved to another customer, by hand
        if (!anyMovement.isNull())
            db.execute(
                "UPDATE financial_transactions SET customer_id = ? WHERE id = ?", {pick(customers), anyMovement});
        break;
    case 7: // a customer removed with its movements (ON DELETE CASCADE)
        if (customers.size() > 2) {
            // takeAt() also drops the id from the list, so later writes do not pick a customer
            // that is gone.
            const qint64 id = customers.takeAt(random.bounded(int(customers.size())));
            db.execute("DELETE FROM customers WHERE id = ?", {id});
        }
        break;
    default: // a linked notebook's total changes its movement
        // Works on notebook 1, which the callers create in a fresh database before the first
        // random write.
        queries::saveLedgerEntry(
            db, 1, 1, random.bounded(0, 5), QStringLiteral("سكر"), random.bounded(0, 4), amount, {});
        break;
    }
}

} // namespace

// The tests change the movements in one way or another and then hand the database to
// compareWithRecount(). Only backupsLeaveItOut() looks at the exported document instead.
class TestCustomerBalances : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomWritesKeepTheCount()
    {
        TestDatabase t;
        SqliteConnection &db = t.db();
        QList<qint64> customers;
        for (int i = 0; i < 5; ++i)
            customers.append(queries::createCustomer(db, QStringLiteral("زبون %1").arg(i), {}, {}));
        queries::createNotebook(db, QStringLiteral("دفتر"), {}, {});
        // Without this link the ledger writes of randomWrite() would have no movement to change.
        queries::linkMovement(db, 1, customers[0], "SDG", QStringLiteral("دفتر"), 1);
        // A fixed seed keeps the sequence of kinds and amounts the same from run to run.
        QRandomGenerator random(20261219);
        for (int step = 0; step < 600; ++step) {
            randomWrite(db, random, customers);
            // Checks after writes 49, 99 and so on up to 599, twelve times in all, so a failure is
            // narrowed down to the last fifty writes.
            if (step % 50 == 49) {
                compareWithRecount(db);
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("after write %1").arg(step)));
            }
        }
        // customers[1] exists, as the random writes leave at least two. Archiving must take the
        // customer out of the lists and the overview while its kept balances stay equal to the
        // recount.
        db.execute("UPDATE customers SET archived = 1 WHERE id = ?", {customers[1]});
        compareWithRecount(db);
        // Every group emptied is gone, as from the GROUP BY.
        db.exec("DELETE FROM financial_transactions");
        // A group whose last movement goes must lose its row; a row of zeros would already differ
        // from the recount.
        QCOMPARE(kept(db), QString());
        QCOMPARE(rowsText(db, "SELECT * FROM customer_movement_changes"), QString());
    }

    // Whole replaces run without the triggers and count again at their end.
    void restoresCountAgain_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("backup document") << false;
        QTest::newRow("cloud snapshot") << true;
    }
    void restoresCountAgain()
    {
        QFETCH(bool, snapshot);
        TestDatabase source;
        seedDemoData(source.db(), 1);
        TestDatabase target;
        QList<qint64> customers{queries::createCustomer(target.db(), QStringLiteral("قديم"), {}, {})};
        queries::createNotebook(target.db(), QStringLiteral("دفتر"), {}, {});
        QRandomGenerator random(7);
        // The target gets balances of its own first, so the restore has old counts to replace and
        // not just an empty table to fill.
        for (int i = 0; i < 40; ++i)
            randomWrite(target.db(), random, customers);
        if (snapshot) {
            restoreSnapshot(target.db(), exportSnapshot(source.db(), SnapshotContent::Whole).gzip, {});
        } else {
            const std::string json = readBackupDocument(source.db()).toJson();
            restoreBackup(target.db(), QByteArray::fromStdString(json));
        }
        // Two empty tables would also be equal, so this makes sure the next comparison has
        // something to compare.
        QVERIFY(!kept(target.db()).isEmpty());
        QCOMPARE(kept(target.db()), kept(source.db()));
        compareWithRecount(target.db());
        // and the triggers keep it after the restore
        for (int i = 0; i < 40; ++i)
            randomWrite(target.db(), random, customers);
        compareWithRecount(target.db());
    }

    void legacyConversionCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("legacy.db");
        {
            // The inner block closes this raw connection before openDatabaseFile() opens the same
            // file and converts it.
            SqliteConnection raw;
            raw.open(path);
            runSqlFile(raw, QStringLiteral(VARNELO_TEST_FIXTURES "/legacy_v2.sql"));
        }
        SqliteConnection db;
        openDatabaseFile(db, path);
        // Without movements the comparison would pass on empty results.
        QVERIFY(db.scalar("SELECT COUNT(*) FROM financial_transactions").toInt() > 0);
        compareWithRecount(db);
    }

    // A file of version 7 gets the table filled from its movements; a program of version 7 that
    // wrote to the file since (its own version set, the triggers maybe gone) has it counted again.
    void olderFilesAreCounted_data()
    {
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<bool>("dropTriggers");
        QTest::newRow("version 7 file") << true << true;
        QTest::newRow("written by version 7, triggers kept") << false << false;
        QTest::newRow("written without the triggers") << false << true;
    }
    void olderFilesAreCounted()
    {
        QFETCH(bool, dropTable);
        QFETCH(bool, dropTriggers);
        TestDatabase t;
        seedDemoData(t.db(), 1);
        // The triggers go before the table they write to. If they stayed while it was dropped, the
        // writes to the movements below would fail.
        if (dropTriggers)
            dropBalanceTriggers(t.db());
        if (dropTable)
            t.db().exec("DROP TABLE customer_balances");
        else
            t.db().exec("DELETE FROM customer_movement_changes WHERE customer_id % 2 = 0"); // gone wrong too
        // Marks the file as older than the program, which is what makes the next opening count
        // again.
        t.db().setUserVersion(7);
        // Where the triggers are gone, this and the delete below leave the kept counts behind the
        // movements.
        t.db().exec("UPDATE financial_transactions SET amount_minor = amount_minor + 1 WHERE id % 3 = 0");
        t.db().exec("DELETE FROM financial_transactions WHERE id % 7 = 0");
        // With the triggers in place the counts would have followed the writes above, so this case
        // has to spoil them by hand for the recount to have something to put right.
        if (!dropTable && !dropTriggers)
            t.db().exec("UPDATE customer_balances SET receivable = receivable + 1"); // a count gone wrong
        t.reopen();
        QCOMPARE(t.db().userVersion(), kSchemaVersion);
        compareWithRecount(t.db());

        // Opening a file that is in order writes nothing.
        t.db().close();
        // Read after closing, so the bytes are those of the finished file. An opening that counted
        // again without need, or set the version again, could show up as a difference.
        const QByteArray bytes = fileBytes(t.path());
        t.reopen();
        QCOMPARE(fileBytes(t.path()), bytes);
    }

    // The kept table is ours: the backup document and the snapshot hash do not see it.
    void backupsLeaveItOut()
    {
        TestDatabase t;
        seedDemoData(t.db(), 1);
        const std::string json = readBackupDocument(t.db()).toJson();
        QVERIFY(json.find("customer_balances") == std::string::npos);
        // Searched with its quotes, as a JSON member name: movements is a column of the kept
        // table, and the bare word could also turn up inside some text.
        QVERIFY(json.find("\"movements\"") == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestCustomerBalances)
#include "test_customer_balances.moc"
