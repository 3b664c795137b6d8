/*
 * Drives the reports screen in a real window over a fixture's state and database, and checks the
 * labels, tiles and figures it shows. Most tests write customers and movements first, then open
 * the screen, because it reads its figures in the background and the tests wait for loading() to
 * turn false before looking. The free helpers find widgets by object name, by the "row" property
 * or by exact text, so a changed Arabic wording or name breaks them. The fixture is shared by all
 * tests and reset before each one.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/sqlite_connection.h"
#include "screens/customer_detail_screen.h"
#include "screens/reports_screen.h"
#include "support/dialogs.h"
#include "support/figures_fit.h"
#include "support/window_fixture.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Whether a label or button says `text` and was not hidden on purpose (widgets added to a shown
// screen are shown on the next turn of events).
bool shows(QWidget &widget, const QString &text)
{
    // isHidden() alone is also true for a new child that has not been shown yet, so the explicit
    // flag is needed to tell that from a real hide(). Only the widget's own state counts: a label
    // inside a hidden parent still passes.
    const auto hidden = [](QWidget *w) { return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden(); };
    for (auto *label : widget.findChildren<QLabel *>())
        if (label->text() == text && !hidden(label))
            return true;
    for (auto *button : widget.findChildren<QAbstractButton *>())
        if (button->text() == text && !hidden(button))
            return true;
    return false;
}

// Tiles of both lists share the object name "reportTile"; the "row" property, "movement" or
// "balance", tells them apart.
QList<QWidget *> rows(QWidget &screen, const char *role)
{
    QList<QWidget *> found;
    for (auto *frame : screen.findChildren<QFrame *>(QStringLiteral("reportTile")))
        if (frame->property("row").toString() == QLatin1String(role))
            found.append(frame);
    return found;
}

// The net figures in the order of the screen's children, which lets a test check which currency
// comes first. The invisible marks U+200F and U+200E are taken out of a copy of the text, so
// expected strings can be written without them.
QStringList netFigures(QWidget &screen)
{
    QStringList figures;
    for (auto *label : screen.findChildren<QLabel *>(QStringLiteral("net")))
        figures.append(label->text().remove(QChar(0x200F)).remove(QChar(0x200E)));
    return figures;
}

} // namespace

class TestReportsScreen : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

    // Opens a new screen at the given width and a fixed height of 800. Data a test wants in the
    // first read must be saved before this call.
    ReportsScreen &screen(int width = 1000)
    {
        return m_fixture.open<ReportsScreen>({.size = {width, 800}, .place = ScreenPlace::BesideHome});
    }
    // Saves a customer with movements one minute apart, going back from `newest`. Amounts are in
    // hundredths and grow by 100, and types alternate between 1, which adds to the net, and 2,
    // which takes from it. Two movements give 100000 − 100100 = −100, shown as −1; one gives
    // 100000, shown as 1,000.
    qint64 customerWith(const QString &name, int movements, const QString &currency = QStringLiteral("SDG"),
        const QDateTime &newest = QDateTime::currentDateTime())
    {
        const qint64 id = blockingWait(m_fixture.state().createCustomer(name, "", ""));
        for (int i = 0; i < movements; ++i)
            blockingWait(m_fixture.db().createTransaction(
                id, newest.addSecs(-60 * i), QStringLiteral("بيع %1").arg(i), 100000 + 100 * i, currency, 1 + i % 2));
        return id;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's customers.
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.cleanup(); }

    void nothingToShow()
    {
        ReportsScreen &reports = screen();
        QTRY_VERIFY(!reports.loading());
        QVERIFY(shows(reports, QStringLiteral("إجمالي الموقف الحالي")));
        QVERIFY(shows(reports, QStringLiteral("لا توجد حركات مالية ضمن الفترة المحددة.")));
        QVERIFY(shows(reports, QStringLiteral("ستظهر هنا الحسابات الأكبر بعد تسجيل حركات مالية.")));
        QVERIFY(shows(reports, QStringLiteral("لا توجد حركات ضمن الفترة المحددة.")));
        QVERIFY(shows(reports, QStringLiteral("0 سجل")));
        QVERIFY(shows(reports, QStringLiteral("0 حركة")));
        QVERIFY(!shows(reports, QStringLiteral("عرض كل الفترات")));
    }

    // 100 movements fit the list; the 101st brings the note. Nine balance rows show eight tiles.
    void listsAreCut_data()
    {
        QTest::addColumn<int>("movements");
        QTest::addColumn<bool>("note");
        QTest::newRow("100") << 100 << false;
        QTest::newRow("101") << 101 << true;
    }
    void listsAreCut()
    {
        QFETCH(int, movements);
        QFETCH(bool, note);
        // The first customer gets movements − 8 and the other eight get one each, so the total is
        // exact: 92 + 8 = 100, or 93 + 8 = 101.
        for (int i = 0; i < 9; ++i)
            customerWith(QStringLiteral("عميل %1").arg(i), i == 0 ? movements - 8 : 1);
        ReportsScreen &reports = screen();
        QTRY_VERIFY(!reports.loading());
        QCOMPARE(rows(reports, "movement").size(), 100);
        QCOMPARE(shows(reports, QStringLiteral("تُعرض أحدث 100 حركة في هذه القائمة.")), note);
        // The count names the full total, 101 in the second row, even though the list stops at 100
        // tiles. The balances do the same below: eight tiles, nine records.
        QVERIFY(shows(reports, QString::number(movements) + QStringLiteral(" حركة")));
        QCOMPARE(rows(reports, "balance").size(), 8);
        QVERIFY(shows(reports, QStringLiteral("9 سجلات")));
    }

    // Long figures in two currencies are never cut, in a narrow window or a wide one.
    void figuresAreNeverCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("420") << 420;
        QTest::newRow("1280") << 1280;
    }
    void figuresAreNeverCut()
    {
        QFETCH(int, width);
        const qint64 id
            = blockingWait(m_fixture.state().createCustomer(QStringLiteral("أم سلمى بنت عبد الرحمن"), "", ""));
        AppDatabase &db = m_fixture.state().database();
        const QDateTime now = QDateTime::currentDateTime();
        // The first two amounts share a currency with opposite types, so the net is long as well:
        // 987,654,321,098,765 − 123,456,789,012,345 = 864,197,532,086,420 hundredths.
        blockingWait(db.createTransaction(id, now, QStringLiteral("بضاعة"), 987'654'321'098'765, "SDG", 1));
        blockingWait(db.createTransaction(id, now, QStringLiteral("سداد"), 123'456'789'012'345, "SDG", 2));
        blockingWait(db.createTransaction(id, now, QStringLiteral("دولار"), 55'555'555'555'555, "USD", 1));
        ReportsScreen &reports = screen(width);
        QTRY_VERIFY(!reports.loading());
        QStringList cut;
        // The list is filled again on each try, so a figure that is cut only while the layout
        // settles does not fail the test.
        QTRY_VERIFY2((cut = cutFigures(&reports)).isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    // The currency of the newest movement comes first; a period changes titles and labels, and
    // "عرض كل الفترات" brings all time back.
    void currenciesAndPeriods()
    {
        const QDateTime now = QDateTime::currentDateTime();
        customerWith(QStringLiteral("سعيد"), 2, QStringLiteral("SDG"), now.addDays(-3));
        customerWith(QStringLiteral("منى"), 1, QStringLiteral("USD"), now);
        ReportsScreen &reports = screen();
        QTRY_VERIFY(!reports.loading());
        // The dollar movement is three days newer than the pounds, so its net leads.
        QCOMPARE(netFigures(reports), (QStringList{"1,000 $", "−1 ج.س"}));
        QVERIFY(shows(reports, QStringLiteral("الصافي الحالي")));

        // Both ends are the same day, and that day's movements still count, so the period includes
        // its last day. The dollar movement of today drops out.
        reports.setPeriod(now.date().addDays(-3), now.date().addDays(-3));
        QTRY_VERIFY(!reports.loading());
        QCOMPARE(netFigures(reports), QStringList{"−1 ج.س"});
        QVERIFY(shows(reports, QStringLiteral("صافي الحركات في الفترة")));
        QVERIFY(shows(reports, QStringLiteral("الصافي")));
        QVERIFY(shows(reports, QStringLiteral("حركتان")));
        QVERIFY(shows(reports, QStringLiteral("سجلان"))); // the balances ignore the period
        reports.findChild<QToolButton *>(QStringLiteral("allPeriods"))->click();
        QTRY_VERIFY(!reports.loading());
        QCOMPARE(reports.fromDate(), std::nullopt);
        QVERIFY(shows(reports, QStringLiteral("3 حركات")));
    }

    // Cancelling the calendar leaves the period open; accepting it sets that end alone, which is
    // enough to bring up the button for all periods.
    void aDateIsPickedOrNot()
    {
        ReportsScreen &reports = screen();
        QTRY_VERIFY(!reports.loading());
        reports.findChild<QPushButton *>(QStringLiteral("fromDate"))->click();
        QDialog *picker = openDialog();
        QVERIFY(picker);
        button(picker, QStringLiteral("إلغاء"))->click();
        QTRY_VERIFY(!visibleDialog());
        QCOMPARE(reports.fromDate(), std::nullopt);

        reports.findChild<QPushButton *>(QStringLiteral("toDate"))->click();
        picker = openDialog();
        QVERIFY(picker);
        picker->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2024, 3, 5));
        button(picker, QStringLiteral("اختيار"))->click();
        // Both conditions are waited for together, since loading() can still be false from the
        // earlier read when the click returns.
        QTRY_VERIFY(!reports.loading() && reports.toDate() == QDate(2024, 3, 5));
        QCOMPARE(reports.findChild<QPushButton *>(QStringLiteral("toDate"))->text(), QStringLiteral("2024/03/05"));
        QVERIFY(shows(reports, QStringLiteral("عرض كل الفترات")));
    }

    // A row opens the customer's account, from the mouse or the keyboard.
    void rowsOpenTheAccount()
    {
        const qint64 id = customerWith(QStringLiteral("سعيد"), 1);
        ReportsScreen &reports = screen();
        QTRY_VERIFY(!reports.loading());
        QWidget *movement = rows(reports, "movement").first();
        QTest::mouseClick(movement, Qt::LeftButton);
        auto *account = qobject_cast<CustomerDetailScreen *>(m_fixture.navigator().currentWidget());
        QVERIFY(account);
        QCOMPARE(account->customerId(), id);
        // The same screen is used again after going home, so its rows are looked up anew for the
        // keyboard half.
        m_fixture.navigator().popToHome();
        QTest::keyClick(rows(reports, "balance").first(), Qt::Key_Return);
        QVERIFY(qobject_cast<CustomerDetailScreen *>(m_fixture.navigator().currentWidget()));
    }

    // A failed read says so with a retry; movements saved elsewhere show when the lists refresh.
    void failureRetryAndRefresh()
    {
        customerWith(QStringLiteral("سعيد"), 1);
        // Renaming the table makes the screen's query fail while the rows stay intact, and
        // renaming it back undoes the failure.
        const auto rename = [&](const char *from, const char *to) {
            blockingWait(m_fixture.db().run([=](SqliteConnection &db) {
                db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QLatin1String(from), QLatin1String(to)));
            }));
        };
        // This has to come before the screen opens, so that its first read is the one that fails.
        rename("financial_transactions", "hidden_movements");
        ReportsScreen &reports = screen();
        QTRY_VERIFY(!reports.loading());
        QVERIFY(!reports.failure().isEmpty());
        QVERIFY(shows(reports, QStringLiteral("تعذر تحميل التقارير")));
        rename("hidden_movements", "financial_transactions");
        for (auto *retry : reports.findChildren<QPushButton *>())
            if (retry->text() == QStringLiteral("إعادة المحاولة"))
                retry->click();
        QTRY_VERIFY(!reports.loading() && reports.failure().isEmpty());
        QVERIFY(shows(reports, QStringLiteral("حركة واحدة")));

        // One movement from before and two new ones make three.
        customerWith(QStringLiteral("منى"), 2);
        blockingWait(m_fixture.state().refresh());
        QTRY_VERIFY(shows(reports, QStringLiteral("3 حركات")));

        // Hidden (another tab shown), it reads the figures again when it shows.
        reports.hide();
        customerWith(QStringLiteral("سلمى"), 1);
        blockingWait(m_fixture.state().refresh());
        // Labels of a hidden screen still count in shows(), so this proves the text itself was not
        // updated while hidden.
        QVERIFY(!shows(reports, QStringLiteral("4 حركات")));
        reports.show();
        QTRY_VERIFY(shows(reports, QStringLiteral("4 حركات")));
    }

    void theGuideCardShowsInWideWindows()
    {
        customerWith(QStringLiteral("سعيد"), 3);
        ReportsScreen &wide = screen(1600);
        QTRY_VERIFY(!wide.loading());
        QVERIFY(wide.guideShown());
        QVERIFY(shows(wide, QStringLiteral("صورة أوضح لتجارتك")));
        // A new theme builds the card again, once.
        blockingWait(m_fixture.state().setDarkMode(true));
        // Counts hidden labels too, unlike shows(), so an old card left behind after the rebuild
        // would make it 2.
        int headings = 0;
        for (auto *label : wide.findChildren<QLabel *>())
            headings += label->text() == QStringLiteral("صورة أوضح لتجارتك");
        QCOMPARE(headings, 1);
        m_fixture.resize({1280, 800});
        QTRY_VERIFY(!wide.guideShown());
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(TestReportsScreen)
#include "test_reports_screen.moc"
