#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "screens/accounts_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/customer_list_model.h"
#include "support/window_fixture.h"
#include "ui/navigator.h"
#include "widgets/balance_overview_card.h"

#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

class TestAccountsScreen : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

    AccountsScreen &screen(int width = 1200)
    {
        return m_fixture.open<AccountsScreen>({.size = {width, 800}, .place = ScreenPlace::BesideHome});
    }

    qint64 customerWith(const QString &name, const QList<std::pair<QString, int>> &movements, const QString &phone = {},
        const QString &notes = {}, MinorUnits amount = 10000)
    {
        const qint64 id = blockingWait(m_fixture.state().createCustomer(name, phone, notes));
        for (const auto &[code, kind] : movements)
            blockingWait(m_fixture.db().createTransaction(id, QDateTime::currentDateTime(), "", amount, code, kind));
        return id;
    }

    static QStringList listedNames(AccountsScreen &accounts)
    {
        QStringList names;
        const QAbstractItemModel *model = accounts.customerList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    // What the tile of the customer named `name` shows beside the name: net, side, "+n".
    static QString tileOf(AccountsScreen &accounts, const QString &name)
    {
        const QAbstractItemModel *model = accounts.customerList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == name)
                return QStringList{index.data(CustomerListModel::NetTextRole).toString(),
                    index.data(CustomerListModel::SideRole).toString(),
                    index.data(CustomerListModel::MoreCurrenciesRole).toString()}
                    .join('|');
        }
        return QStringLiteral("not listed");
    }

    // Pixels of exactly `colour` painted in the tile of the first listed customer.
    static int pixelsOf(AccountsScreen &accounts, const QColor &colour)
    {
        QListView *list = accounts.customerList();
        const QImage image = list->viewport()->grab(list->visualRect(list->model()->index(0, 0))).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).rgb() == colour.rgb();
        return count;
    }

    static void chooseOrder(AccountsScreen &accounts, const QString &label)
    {
        for (QAction *action : accounts.orderButton()->menu()->actions())
            if (action->text() == label)
                action->trigger();
    }

private Q_SLOTS:
    void initTestCase() { m_fixture.launcher.opens = false; } // links do not open on this machine
    void init() { m_fixture.reset(); }
    void cleanup()
    {
        m_fixture.cleanup();
        CurrencyOption::setCustom({});
    }

    void emptyStateAndTheZeroCard()
    {
        AccountsScreen &accounts = screen();
        QTRY_COMPARE(accounts.emptyTitle(), QStringLiteral("أضف أول عميل"));
        BalanceOverviewCard *card = accounts.overviewCard();
        QCOMPARE(accounts.cards().size(), 1);
        QCOMPARE(card->netText(), QStringLiteral("0 ج.س"));
        QCOMPARE(card->currencyButtonText(), QStringLiteral("الجنيه السوداني")); // no "i/n"
        QVERIFY(!card->currencyButtonEnabled());

        m_fixture.state().setSearchText("لا أحد");
        QCOMPARE(accounts.emptyTitle(), QStringLiteral("لا توجد نتائج"));
    }

    // A movement saved beside the list (the lists refresh) moves the overview's totals.
    void theOverviewFollowsNewMovements()
    {
        const qint64 id = customerWith("حسن", {{"SDG", 1}});
        AccountsScreen &accounts = screen();
        QTRY_COMPARE(accounts.overviewCard()->netText(), QStringLiteral("100 ج.س"));
        blockingWait(m_fixture.db().createTransaction(id, QDateTime::currentDateTime(), "", 5000, "SDG", 1));
        m_fixture.state().scheduleListRefresh();
        QTRY_COMPARE(accounts.overviewCard()->netText(), QStringLiteral("150 ج.س"));
    }

    void usdOnlyShowsASingleDisabledCard()
    {
        customerWith("حسن", {{"USD", 1}});
        AccountsScreen &accounts = screen();
        QTRY_COMPARE(accounts.cards().first().currencyCode, QStringLiteral("USD"));
        QCOMPARE(accounts.cards().size(), 1);
        QCOMPARE(accounts.overviewCard()->netText(), QStringLiteral("100 $"));
        QVERIFY(!accounts.overviewCard()->currencyButtonEnabled());
    }

    void threeCurrenciesWrapAround()
    {
        CurrencyOption::addCustom({"EUR", "اليورو", "€", 2});
        customerWith("حسن", {{"USD", 1}, {"EUR", 2}, {"SDG", 1}});
        AccountsScreen &accounts = screen();
        QTRY_COMPARE(accounts.cards().size(), 3);
        QCOMPARE(accounts.cards().first().currencyCode, QStringLiteral("SDG")); // the default first
        accounts.showNextCard();
        accounts.showNextCard();
        QVERIFY(accounts.overviewCard()->currencyButtonText().endsWith("3/3"));
        accounts.showNextCard();
        QCOMPARE(accounts.balancePage(), 0);
        QVERIFY(accounts.overviewCard()->currencyButtonText().endsWith("1/3"));

        // A new default currency brings its card first and the pager back to it.
        accounts.showNextCard();
        blockingWait(m_fixture.state().setDefaultCurrency("EUR"));
        QCOMPARE(accounts.balancePage(), 0);
        QCOMPARE(accounts.cards().first().currencyCode, QStringLiteral("EUR"));
    }

    void hidingMasksEveryAmount()
    {
        customerWith("حسن", {{"SDG", 1}, {"SDG", 2}});
        AccountsScreen &accounts = screen();
        QTRY_COMPARE(accounts.overviewCard()->receivableText(), QStringLiteral("100"));
        accounts.toggleBalancesHidden();
        QCOMPARE(accounts.overviewCard()->netText(), BalanceOverviewCard::kMask);
        QCOMPARE(accounts.overviewCard()->receivableText(), BalanceOverviewCard::kMask);
        QCOMPARE(accounts.overviewCard()->payableText(), BalanceOverviewCard::kMask);
    }

    void searchByPhoneAndNotes()
    {
        customerWith("حسن", {}, "0912345678");
        customerWith("مريم", {}, "", "تاجرة أقمشة");
        AccountsScreen &accounts = screen();
        m_fixture.state().setSearchText("0912");
        QCOMPARE(accounts.customerList()->model()->rowCount(), 1);
        QCOMPARE(accounts.customerList()->model()->index(0, 0).data().toString(), QStringLiteral("حسن"));
        m_fixture.state().setSearchText("أقمشة");
        QCOMPARE(accounts.customerList()->model()->index(0, 0).data().toString(), QStringLiteral("مريم"));
    }

    // Each tile shows its customer's net in the default currency, by side and in its colour, and
    // counts the further currencies that hold a balance.
    void tilesShowTheNetInTheDefaultCurrency()
    {
        customerWith("حسن", {{"SDG", 1}, {"USD", 2}});
        customerWith("مريم", {{"SDG", 2}});
        customerWith("عثمان", {{"USD", 1}, {"USD", 2}}); // settled
        customerWith("بكري", {});
        AccountsScreen &accounts = screen(1200);
        QTRY_COMPARE(tileOf(accounts, "حسن"), QStringLiteral("100 ج.س|لنا|+1"));
        QCOMPARE(tileOf(accounts, "مريم"), QStringLiteral("100 ج.س|علينا|"));
        QCOMPARE(tileOf(accounts, "عثمان"), QStringLiteral("0 $||"));
        QCOMPARE(tileOf(accounts, "بكري"), QStringLiteral("||"));

        blockingWait(m_fixture.state().setDefaultCurrency("USD"));
        QCOMPARE(tileOf(accounts, "حسن"), QStringLiteral("100 $|علينا|+1"));
        QCOMPARE(tileOf(accounts, "مريم"), QStringLiteral("100 ج.س|علينا|"));

        // Hidden balances are hidden on the tiles too, for the eye and for a screen reader.
        accounts.toggleBalancesHidden();
        QCOMPARE(tileOf(accounts, "حسن"), BalanceOverviewCard::kMask + QStringLiteral("||+1"));
        const QModelIndex first = accounts.customerList()->model()->index(0, 0);
        QVERIFY(!first.data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("الصافي")));
    }

    // The net is painted in the trader's colours: what the customer owes us in the favour colour,
    // what we owe him in the other.
    void theNetTakesTheColourOfItsSide_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inFavour");
        QTest::newRow("he owes us") << 1 << true;
        QTest::newRow("we owe him") << 2 << false;
    }
    void theNetTakesTheColourOfItsSide()
    {
        QFETCH(int, kind);
        QFETCH(bool, inFavour);
        customerWith("حسن", {{"SDG", kind}}, "", "", 123456789);
        AccountsScreen &accounts = screen(1200);
        QTRY_VERIFY(!tileOf(accounts, "حسن").startsWith('|'));
        const Theme theme = m_fixture.theme();
        QCOMPARE(pixelsOf(accounts, theme.inFavour) > 0, inFavour);
        QCOMPARE(pixelsOf(accounts, theme.against) > 0, !inFavour);
    }

    // The order is chosen in the list's header, applies at once, and is kept for the next start.
    void theListSortsByNameBalanceOrLastMovement()
    {
        customerWith("بكري", {{"SDG", 1}}, "", "", 5000); // +50
        customerWith("ياسر", {{"SDG", 2}}, "", "", 90000); // −900
        customerWith("أحمد", {{"SDG", 1}}, "", "", 20000); // +200, the latest
        AccountsScreen &accounts = screen(1200);
        QVERIFY(accounts.orderButton()->focusPolicy() & Qt::TabFocus); // reached with Tab
        QCOMPARE(accounts.orderButton()->text(), QStringLiteral("الترتيب: آخر حركة"));
        QCOMPARE(listedNames(accounts), QStringList({"أحمد", "ياسر", "بكري"}));

        chooseOrder(accounts, "الاسم");
        QTRY_COMPARE(listedNames(accounts), QStringList({"أحمد", "بكري", "ياسر"}));
        chooseOrder(accounts, "الرصيد");
        QTRY_COMPARE(listedNames(accounts), QStringList({"ياسر", "أحمد", "بكري"}));
        QCOMPARE(blockingWait(m_fixture.db().settings()).value("customer_list_order"), QStringLiteral("balance"));

        // A new screen over the same account sorts by balance as soon as it has read the balances.
        m_fixture.close();
        blockingWait(m_fixture.state().initialize());
        AccountsScreen &again = screen(1200);
        QCOMPARE(again.orderButton()->text(), QStringLiteral("الترتيب: الرصيد"));
        QTRY_COMPARE(listedNames(again), QStringList({"ياسر", "أحمد", "بكري"}));
    }

    void narrowLayoutPushesTheAccountAndReloadsAfter()
    {
        const qint64 id = customerWith("حسن", {});
        AccountsScreen &accounts = screen(500);
        auto opening = accounts.openCustomer(id);
        QCOMPARE(m_fixture.navigator().count(), 2); // the account as a page of its own
        // A movement added meanwhile shows in the balances once the page closes.
        blockingWait(m_fixture.db().createTransaction(id, QDateTime::currentDateTime(), "", 70000, "SDG", 1));
        m_fixture.navigator().pop();
        QTRY_COMPARE(accounts.overviewCard()->receivableText(), QStringLiteral("700"));
    }

    void aSearchHidesTheSelectedCustomerWithoutForgettingIt()
    {
        const qint64 first = customerWith("حسن", {});
        customerWith("عثمان", {});
        AccountsScreen &accounts = screen(1200);
        accounts.openCustomer(first);
        QVERIFY(accounts.detailScreen());
        m_fixture.state().setSearchText(QStringLiteral("عثمان"));
        QVERIFY(!accounts.detailScreen());
        QCOMPARE(accounts.detailText(), QStringLiteral("اختر عميلاً لعرض أرصدته وحركاته"));
        m_fixture.state().setSearchText(QString());
        QVERIFY(accounts.detailScreen());
        QCOMPARE(accounts.detailScreen()->customerId(), first);
    }

    void archivingTheCustomerShownBesideTheList()
    {
        const qint64 id = customerWith("حسن", {});
        AccountsScreen &accounts = screen(1200);
        QCOMPARE(accounts.detailText(), QStringLiteral("اختر عميلاً لعرض أرصدته وحركاته"));
        accounts.openCustomer(id);
        QCOMPARE(*accounts.selectedCustomerId(), id);
        blockingWait(m_fixture.state().archiveCustomer(id));
        QVERIFY(!accounts.selectedCustomerId());
        QCOMPARE(accounts.detailText(), QStringLiteral("اختر عميلاً لعرض أرصدته وحركاته"));
    }
};

QTEST_MAIN(TestAccountsScreen)
#include "test_accounts_screen.moc"
