/*
 * Compares reportOverview, which returns totals, counts and shortened lists in one answer, with
 * the same figures worked out from the full lists of movements and balances. A small hand-made
 * data set places movements exactly on the edges of the date ranges and just above both list
 * limits; a larger generated one repeats the comparison at scale. Both go through
 * compareWithTheWholeLists, so a change to the figures has to be made in the overview and the full
 * lists alike.
 */
#include "data/demo_data.h"
#include "data/ledger_queries.h"
#include "data/report_overview.h"
#include "support/test_database.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;
namespace q = varnelo::queries;

namespace {

// The limits passed to the overview. The small data set has 101 movements and 9 balance rows, one
// more than each limit, so a list that is not cut shows up.
constexpr int kShownMovements = 100;
constexpr int kShownBalances = 8;

// Inserts directly so that a test can set the date text to the millisecond. The amount is stored
// as given, and the date also serves as creation and update time.
void addMovement(SqliteConnection &db, qint64 customer, const QString &date, int kind, MinorUnits amount,
    const QString &currency = QStringLiteral("SDG"))
{
    db.execute(QStringLiteral("INSERT INTO financial_transactions(customer_id, date, description, amount_minor, "
                              "currency_code, kind, created_at, updated_at) VALUES (?, ?, '', ?, ?, ?, ?, ?)"),
        {customer, date, amount, currency, kind, date, date});
}

// Ids in list order are enough to compare two movement lists, and a failed comparison then prints
// a readable id.
QStringList idsOf(const QList<ReportMovement> &movements)
{
    QStringList ids;
    for (const ReportMovement &m : movements)
        ids.append(QString::number(m.movement.id));
    return ids;
}

// One line per customer and currency with both amounts, so a mismatch names the row and the figure
// that differ.
QStringList balancesText(const QList<CustomerCurrencyBalance> &rows)
{
    QStringList text;
    for (const CustomerCurrencyBalance &b : rows)
        text.append(
            QStringLiteral("%1 %2 %3 %4").arg(b.customerId).arg(b.currencyCode).arg(b.receivable).arg(b.payable));
    return text;
}

// What the reports tab shows, computed by the store, against the same figures computed from the
// whole lists as the tab's own algorithm does.
void compareWithTheWholeLists(
    SqliteConnection &db, const std::optional<QString> &from, const std::optional<QString> &to)
{
    // Totals and counts must cover the whole range even though the lists are cut, so they are
    // compared with the full lists and only the two lists with their first 100 and 8 entries.
    const ReportOverview overview = q::reportOverview(db, from, to, kShownMovements, kShownBalances);
    const QList<ReportMovement> all = q::reportMovements(db, from, to);
    const QList<CustomerCurrencyBalance> balances = q::balancesByCustomer(db);
    QCOMPARE(overview.totals, currencyTotalsOf(all));
    QCOMPARE(overview.movementCount, all.size());
    QCOMPARE(idsOf(overview.newestMovements), idsOf(all.mid(0, kShownMovements)));
    QCOMPARE(overview.balanceCount, balances.size());
    QCOMPARE(balancesText(overview.largestBalances), balancesText(balances.mid(0, kShownBalances)));
}

} // namespace

class TestReportOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two currencies, an archived customer, 101 movements on three days and nine balance rows.
    void smallDataSet_data()
    {
        // An empty text means that the range is open on that side. The counts come from 48
        // movements on March 4, 52 on March 5 and one on March 6: 101 in all, 52 + 1 = 53 from
        // March 5. The first currency expected is that of the newest movement in the range.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstCurrency");
        QTest::newRow("all time") << QString() << QString() << 101 << "USD";
        QTest::newRow("one day, 00:00:00.000 to 23:59:59.000") << "2026-03-05T00:00:00.000"
                                                               << "2026-03-05T23:59:59.000" << 52 << "SDG";
        QTest::newRow("from a day") << "2026-03-05T00:00:00.000" << QString() << 53 << "USD";
        QTest::newRow("up to a day") << QString() << "2026-03-04T23:59:59.000" << 48 << "SDG";
        QTest::newRow("from after to") << "2026-03-06T00:00:00.000"
                                       << "2026-03-04T23:59:59.000" << 0 << QString();
    }
    void smallDataSet()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(QString, firstCurrency);
        TestDatabase t;
        SqliteConnection &db = t.db();
        QList<qint64> customers;
        for (int i = 0; i < 6; ++i)
            customers.append(q::createCustomer(db, QStringLiteral("عميل %1").arg(i), "", ""));
        // 48 movements on March 4 (SDG), 52 on March 5 from its first to its last second (SDG, and
        // kinds that cancel), one on March 6 at midnight in USD.
        for (int i = 0; i < 48; ++i)
            addMovement(db, customers[i % 6],
                QStringLiteral("2026-03-04T%1:00:00.000").arg(i % 24, 2, 10, QLatin1Char('0')), 1 + i % 4, 1000 + i);
        // This movement and the next sit exactly on the two bounds of the one-day range, so both
        // ends must be inclusive to reach 2 + 50 = 52.
        addMovement(db, customers[0], "2026-03-05T00:00:00.000", 1, 700);
        addMovement(db, customers[1], "2026-03-05T23:59:59.000", 2, 900);
        for (int i = 0; i < 50; ++i)
            addMovement(db, customers[i % 6], "2026-03-05T12:00:00.000", 1 + i % 4, 10 * (i + 1),
                i % 10 == 0 ? QStringLiteral("USD") : QStringLiteral("SDG")); // USD for customers 0, 2 and 4
        // Midnight of March 6 lies just outside the one-day range. As the newest movement it puts
        // USD first wherever the range reaches it.
        addMovement(db, customers[2], "2026-03-06T00:00:00.000", 3, 400, "USD");
        // A customer with movements in both currencies and in the range, then archived: nowhere.
        const qint64 archived = q::createCustomer(db, QStringLiteral("مؤرشف"), "", "");
        // The EUR movement falls inside the one-day range and the SDG one is newer than all the
        // others. If archived customers were counted, an extra currency, a higher count or a
        // different first currency would show it.
        addMovement(db, archived, "2026-03-05T10:00:00.000", 1, 999999, "EUR");
        addMovement(db, archived, "2026-03-07T10:00:00.000", 1, 999999, "SDG");
        q::archiveCustomer(db, archived);

        // Turns the empty text of the data table into a missing bound; passed on as it is, it
        // would be a bound of its own.
        const auto bound = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        compareWithTheWholeLists(db, bound(from), bound(to));
        const ReportOverview overview = q::reportOverview(db, bound(from), bound(to), kShownMovements, kShownBalances);
        QCOMPARE(overview.movementCount, count);
        QCOMPARE(overview.totals.isEmpty() ? QString() : overview.totals.first().currencyCode, firstCurrency);
        QCOMPARE(overview.newestMovements.size(), std::min(count, kShownMovements));
        // All six customers have SDG movements and customers 0, 2 and 4 also have USD ones: 6 + 3
        // = 9 rows, even for the range that contains no movement.
        QCOMPARE(overview.balanceCount, 9); // the range does not apply to the balances
        QCOMPARE(overview.largestBalances.size(), kShownBalances);
        for (const CustomerBalance &totals : overview.totals)
            QVERIFY(totals.currencyCode != QStringLiteral("EUR"));
    }

    // At the scale of a busy shop the store's figures are those of the whole lists.
    void benchmarkScale()
    {
        TestDatabase t;
        seedDemoData(t.db(), 100);
        // Read once so that both bounds start from the same day. The range runs from the start of
        // the day two months back to the last second of the day one month back.
        const QDate today = QDate::currentDate();
        compareWithTheWholeLists(t.db(), std::nullopt, std::nullopt);
        compareWithTheWholeLists(t.db(), today.addMonths(-2).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"),
            today.addMonths(-1).toString(Qt::ISODate) + QStringLiteral("T23:59:59.000"));
    }
};

QTEST_GUILESS_MAIN(TestReportOverview)
#include "test_report_overview.moc"
