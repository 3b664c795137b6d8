/*
 * Checks AppState against database files in a temporary folder and a secure store held in memory.
 * A case calls loaded(), which ends and drops the previous state, writes the given settings to a
 * new database file and loads a new AppState from it. The case then acts through blockingWait,
 * which turns each asynchronous task into a plain call, and compares the getters with the raw text
 * that stored() reads back. The database, store and state are shared by the cases and must be
 * replaced with the state going first. Customer sorting and the tile figure are checked on plain
 * lists, without a state.
 */
#include "app_state/app_state.h"
#include "app_state/customer_order.h"
#include "app_state/customer_tile_net.h"
#include "async/blocking_wait.h"
#include "models/color_setting.h"
#include "platform/app_paths.h"
#include "support/memory_secure_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Reduces customers to their names in list order, so one comparison checks both who is listed and
// in which order.
QStringList names(const QList<CustomerRecord> &customers)
{
    QStringList list;
    for (const auto &c : customers)
        list.append(c.name);
    return list;
}

} // namespace

class TestAppState : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // state goes before the store and database it was built on, and the folder holding the files
    // goes after them.
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<AppState> m_state;
    // Gives each loaded() call a file name of its own, state_1.db, then state_2.db, so no setting
    // or record of an earlier load is found again.
    int m_fileCounter = 0;

    // A fresh database with the given settings, loaded into a fresh state.
    AppState &loaded(const QMap<QString, QString> &settings = {})
    {
        // Pending work has to end while the state and its database still exist. The pointer is
        // null on the first call and after a case that dropped the state itself.
        if (m_state)
            blockingWait(m_state->drain());
        // Dropped before the next line replaces the database, because that assignment destroys the
        // old database while the old state could still use it.
        m_state.reset();
        m_db = std::make_unique<AppDatabase>(m_folder.filePath(QStringLiteral("state_%1.db").arg(++m_fileCounter)));
        // The settings are written before the state exists, so initialize() meets them the way it
        // would meet values kept from an earlier run.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            blockingWait(m_db->setSetting(it.key(), it.value()));
        m_store = std::make_unique<MemorySecureStore>();
        m_state = std::make_unique<AppState>(*m_db, *m_store, m_folder.filePath("support"));
        blockingWait(m_state->initialize());
        return *m_state;
    }

    // Reads the saved text from the database the state uses now and not from the state's fields,
    // so a change that was made only in memory shows up as a failure. An absent key reads as an
    // empty string.
    QString stored(const QString &key) { return blockingWait(m_state->database().settings()).value(key); }

private Q_SLOTS:
    // Runs once, ahead of the cases. The paths are process-wide, and the account cases reach
    // databases through AppDatabase::instance() and forAccount() and not through the file loaded()
    // opens, so the folder is set before any of them runs.
    void initTestCase()
    {
        AppPaths paths = AppPaths::defaults();
        paths.databasesFolder = m_folder.filePath("databases");
        AppPaths::setCurrent(paths);
    }
    // The custom currencies belong to the class and not to a state, so they outlive the state that
    // added them. Emptying the list after each case keeps EUR from one case out of the next.
    void cleanup() { CurrencyOption::setCustom({}); }

    // Starts one refresh without waiting for it and schedules a delayed one, then expects drain()
    // to finish the first and clear the second. The single customer in the list shows that the
    // state is still usable afterwards.
    void drainEndsPendingWorkBeforeTheStateGoes()
    {
        AppState &state = loaded();
        blockingWait(state.createCustomer("حسن", "", ""));
        QCoro::Task<> refreshing = state.refresh(); // suspended on the store
        state.scheduleListRefresh();
        blockingWait(state.drain());
        QVERIFY(!state.listRefreshPending());
        QCOMPARE(state.customers().size(), 1);
        blockingWait(std::move(refreshing)); // already ended
    }

    void anOperationOutlivingTheStateThrowsInsteadOfResuming()
    {
        AppState &state = loaded();
        QCoro::Task<qint64> creating = state.createCustomer("حسن", "", ""); // suspended on the store
        // The state is dropped here without the drain that loaded() makes, which leaves the
        // creation suspended halfway. Waiting for it must then end in an AppError and not in code
        // that runs on destroyed members.
        m_state.reset();
        m_db.reset();
        QVERIFY_THROWS_EXCEPTION(AppError, blockingWait(std::move(creating)));
        loaded(); // the next test's state
    }

    // Each row stores one raw setting, names one entry of the fields table in readingRules() and
    // gives the text expected there. Booleans, numbers and colours can share the column because
    // they are all compared as text.
    void readingRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dark mode only for true") << "dark_mode"
                                                 << "yes"
                                                 << "dark"
                                                 << "false";
        QTest::newRow("dark mode") << "dark_mode"
                                   << "true"
                                   << "dark"
                                   << "true";
        // The opposite default of dark mode: only the exact text "false" turns automatic ink off,
        // so "no" leaves it on, while "yes" did not turn dark mode on.
        QTest::newRow("auto ink unless false") << "auto_ink"
                                               << "no"
                                               << "autoInk"
                                               << "true";
        QTest::newRow("auto ink off") << "auto_ink"
                                      << "false"
                                      << "autoInk"
                                      << "false";
        // 3 lies above the upper limit and comes back as 1.35. Text that is no number gives the
        // neutral 1.00 in the row after this.
        QTest::newRow("font scale clamped") << "font_scale"
                                            << "3"
                                            << "scale"
                                            << "1.35";
        QTest::newRow("font scale unreadable") << "font_scale"
                                               << "big"
                                               << "scale"
                                               << "1.00";
        QTest::newRow("bundled naskh kept") << "font_family"
                                            << "NotoNaskhArabic"
                                            << "font"
                                            << "NotoNaskhArabic";
        QTest::newRow("no family") << "font_family"
                                   << ""
                                   << "font"
                                   << "sans-serif";
        QTest::newRow("other family kept") << "font_family"
                                           << "Cairo"
                                           << "font"
                                           << "Cairo";
        // The spaces around the name are dropped, and with no description stored the name alone
        // serves as the description.
        QTest::newRow("store name alone") << "store_name"
                                          << " متجر النور "
                                          << "store"
                                          << "متجر النور";
        QTest::newRow("unreadable primary colour") << "primary_color"
                                                   << "zz"
                                                   << "primary"
                                                   << "ff4f7942";
        QTest::newRow("default currency") << "default_currency"
                                          << "USD"
                                          << "currency"
                                          << "USD";
        QTest::newRow("customers by balance") << "customer_list_order"
                                              << "balance"
                                              << "order"
                                              << "balance";
        QTest::newRow("customers by name") << "customer_list_order"
                                           << "name"
                                           << "order"
                                           << "name";
        // "size" is not one of the known orders, so it reads as last_movement, which is also what
        // a state without the setting starts with.
        QTest::newRow("unknown order") << "customer_list_order"
                                       << "size"
                                       << "order"
                                       << "last_movement";
    }
    void readingRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        AppState &state = loaded({{key, value}});
        // Every field is computed for each row although only one is compared. A field name missing
        // from this table would give an empty string and fail, since no row expects an empty text.
        const QHash<QString, QString> fields{
            {"dark", state.darkMode() ? "true" : "false"},
            {"autoInk", state.automaticInk() ? "true" : "false"},
            {"scale", QString::number(state.fontScale(), 'f', 2)},
            {"font", state.fontFamily()},
            {"store", state.storeDescription()},
            {"primary", colorToSetting(state.primaryColor())},
            {"currency", state.defaultCurrency()},
            {"order", customerOrderSetting(state.customerOrder())},
        };
        QCOMPARE(fields.value(field), expected);
    }

    void storeNameIsFoldedIntoTheDescription()
    {
        // The name is put before the description with an Arabic comma when the description lacks
        // it, and is not repeated when the description already begins with it. Each loaded()
        // destroys the previous state, so the reference is used at once and not kept.
        QCOMPARE(loaded({{"store_name", "متجر النور"}, {"store_description", "أقمشة"}}).storeDescription(),
            QStringLiteral("متجر النور، أقمشة"));
        QCOMPARE(loaded({{"store_name", "متجر النور"}, {"store_description", "متجر النور للأقمشة"}}).storeDescription(),
            QStringLiteral("متجر النور للأقمشة"));
        // A description of 60 letters is cut to 50.
        QCOMPARE(loaded({{"store_description", QString(60, QChar(0x0628))}}).storeDescription().size(), 50);
        // Text that is not base64 gives no logo at all, so the getter has to be tested before it
        // is dereferenced as in the next check.
        QVERIFY(!loaded({{"store_logo_base64", "@@not base64@@"}}).storeLogo());
        QCOMPARE(*loaded({{"store_logo_base64", "aGVsbG8="}}).storeLogo(), QByteArray("hello"));
    }

    // This stored colour is one that loading replaces. The second check matters as much as the
    // first: the replacement must also be written back, or the old value would be met again at
    // each load.
    void replacedPrimaryColourIsRewritten()
    {
        AppState &state = loaded({{"primary_color", "fff4511e"}});
        QCOMPARE(state.primaryColor().rgba(), 0xFF4F7942u);
        QCOMPARE(stored("primary_color"), QStringLiteral("ff4f7942"));
    }

    void paletteRules()
    {
        // Two of the four entries are already among the three defaults, ff4f7942 itself and the
        // unreadable one that reads as it, and #123456 equals ff123456. That leaves 3 + 1 = 4
        // colours.
        AppState &state = loaded({{"custom_colors", "[\"ff4f7942\",\"ff123456\",\"#123456\",\"nonsense\"]"}});
        // Defaults, then each colour not already present; unreadable ones read as the primary colour.
        QCOMPARE(state.palette().size(), 4);
        QCOMPARE(state.palette().last().rgba(), 0xFF123456u);

        // This load destroys the state that the first reference points to, so only fresh may be
        // used from here on.
        AppState &fresh = loaded();
        blockingWait(fresh.removeCustomColor(QColor::fromRgba(0xFF6F40DF))); // a default: nothing
        QCOMPARE(fresh.palette().size(), 3);
        // Adding a colour also makes it the primary one. Adding it a second time leaves the
        // palette at 3 + 1 = 4.
        blockingWait(fresh.addCustomColor(QColor::fromRgba(0xFF0000AA)));
        QCOMPARE(fresh.primaryColor().rgba(), 0xFF0000AAu);
        blockingWait(fresh.addCustomColor(QColor::fromRgba(0xFF0000AA)));
        QCOMPARE(fresh.palette().size(), 4);
        // The saved list holds the whole palette, the three defaults included, and not just the
        // added colour.
        QCOMPARE(stored("custom_colors"), QStringLiteral("[\"ff4f7942\",\"ff6f40df\",\"fff41100\",\"ff0000aa\"]"));
        blockingWait(fresh.removeCustomColor(QColor::fromRgba(0xFF0000AA)));
        QCOMPARE(fresh.palette().size(), 3);
        QCOMPARE(fresh.primaryColor().rgba(), 0xFF4F7942u); // the removed colour was primary
        QCOMPARE(stored("primary_color"), QStringLiteral("ff4f7942"));
    }

    // The automatic ink follows the primary colour: white on a dark one, a dark tone on a light
    // one.
    void inkRule_data()
    {
        QTest::addColumn<quint32>("primary");
        QTest::addColumn<quint32>("ink");
        QTest::newRow("dark green gets white") << 0xFF4F7942u << 0xFFFFFFFFu;
        QTest::newRow("yellow gets dark ink") << 0xFFFFEB3Bu << 0xFF262321u;
    }
    void inkRule()
    {
        QFETCH(quint32, primary);
        QFETCH(quint32, ink);
        AppState &state = loaded();
        blockingWait(state.setPrimaryColor(QColor::fromRgba(primary)));
        QCOMPARE(state.inkColor().rgba(), ink);
        // Choosing an ink by hand must also switch the automatic choice off in the settings;
        // otherwise the next load would compute the ink again and lose the choice.
        blockingWait(state.setInkColor(QColor::fromRgba(0xFF112233)));
        QCOMPARE(state.inkColor().rgba(), 0xFF112233u);
        QCOMPARE(stored("auto_ink"), QStringLiteral("false"));
    }

    void fontScaleAndFamily()
    {
        AppState &state = loaded();
        // 2 is limited to 1.35 before it is saved, and the number is saved with two decimals, so
        // 0.9 becomes "0.90".
        blockingWait(state.setFontScale(2));
        QCOMPARE(stored("font_scale"), QStringLiteral("1.35"));
        blockingWait(state.setFontScale(0.9));
        QCOMPARE(stored("font_scale"), QStringLiteral("0.90"));

        blockingWait(state.setSystemFont("NotoNaskhArabic"));
        QCOMPARE(state.fontFamily(), QStringLiteral("NotoNaskhArabic")); // at once
        // A second initialize() on the same state reads the settings again, which shows that the
        // family was saved and not just set in memory.
        blockingWait(state.initialize());
        QCOMPARE(state.fontFamily(), QStringLiteral("NotoNaskhArabic")); // and after the next load
    }

    void importingFonts()
    {
        AppState &state = loaded();
        // QFAIL leaves the case, so the checks after this block are reached only if the import
        // threw a StateError. Any other exception passes through and fails the case.
        try {
            blockingWait(state.importFontBytes("x", "woff"));
            QFAIL("accepted a woff file");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("اختر ملف خط بصيغة TTF أو OTF."));
        }
        QFile font(QStringLiteral(VARNELO_TEST_FIXTURES "/../../assets/fonts/Cairo.ttf"));
        QVERIFY(font.open(QIODevice::ReadOnly));
        // The type is accepted in capitals while the file is kept with a lower-case ending, in the
        // support folder given to the state in loaded(). The saved family must be the same text
        // that fontFamily() returns.
        blockingWait(state.importFontBytes(font.readAll(), "TTF"));
        QVERIFY(state.fontFamily().startsWith("TobrekUserFont"));
        QVERIFY(state.customFontPath()->endsWith("support/custom_arabic_font.ttf"));
        QCOMPARE(stored("font_family"), state.fontFamily());

        // A font file that no longer loads falls back to sans-serif at the next load.
        QFile::remove(*state.customFontPath());
        blockingWait(state.initialize());
        QCOMPARE(state.fontFamily(), QStringLiteral("sans-serif"));
        QVERIFY(!state.customFontPath());
    }

    // addCurrency() answers whether the currency was added, so the same one a second time gives
    // false. removeCurrency() answers with the text of a refusal, and with no value when the
    // currency was removed.
    void currencies()
    {
        AppState &state = loaded();
        const CurrencyOption eur{"EUR", "اليورو", "€", 2};
        QVERIFY(blockingWait(state.addCurrency(eur)));
        QVERIFY(!blockingWait(state.addCurrency(eur)));
        QCOMPARE(stored("custom_currencies"),
            QStringLiteral("[{\"code\":\"EUR\",\"decimals\":2,\"name\":\"اليورو\",\"symbol\":\"€\"}]"));

        QCOMPARE(
            *blockingWait(state.removeCurrency("USD")), QStringLiteral("لا يمكن حذف العملات الأساسية في التطبيق."));
        blockingWait(state.setDefaultCurrency("EUR"));
        QCOMPARE(
            *blockingWait(state.removeCurrency("EUR")), QStringLiteral("غيّر العملة الأساسية أولاً ثم احذف هذه العملة."));
        // With SDG as the default again, the refusal for the default currency no longer applies,
        // so the next one can only come from the movement recorded in EUR below.
        blockingWait(state.setDefaultCurrency("SDG"));
        const qint64 c = blockingWait(state.createCustomer("حسن", ""));
        blockingWait(state.database().createTransaction(c, QDateTime::currentDateTime(), "", 100, "EUR", 1));
        QCOMPARE(*blockingWait(state.removeCurrency("EUR")),
            QStringLiteral("هذه العملة مستخدمة في حركات مسجلة، لذلك لا يمكن حذفها."));
        QCOMPARE(CurrencyOption::custom().size(), 1);

        // Reloading reads the list back; an unreadable list gives none.
        blockingWait(state.initialize());
        QCOMPARE(CurrencyOption::custom().first(), eur);
        loaded({{"custom_currencies", "{broken"}});
        QVERIFY(CurrencyOption::custom().isEmpty());
    }

    void removingAnUnusedCurrency()
    {
        AppState &state = loaded();
        blockingWait(state.addCurrency({"EUR", "اليورو", "€", 2}));
        QVERIFY(!blockingWait(state.removeCurrency("EUR")));
        QVERIFY(CurrencyOption::custom().isEmpty());
        // Removing the last custom currency saves an empty list and does not leave the earlier one
        // behind.
        QCOMPARE(stored("custom_currencies"), QStringLiteral("[]"));
    }

    void searchAndTabs()
    {
        AppState &state = loaded();
        blockingWait(state.createCustomer("Hassan Ali", "0912", "تاجر قماش"));
        blockingWait(state.createCustomer("مريم", "0999", ""));
        // Spaces around the text and the case of letters do not count. The next search finds a
        // word that stands only in the customer's third field, and a text of spaces alone filters
        // nothing.
        state.setSearchText("  hassan ");
        QCOMPARE(names(state.visibleCustomers()), QStringList({"Hassan Ali"}));
        state.setSearchText("قماش");
        QCOMPARE(state.visibleCustomers().size(), 1);
        state.setSearchText("   ");
        QCOMPARE(state.visibleCustomers().size(), 2);
        state.setSearchText("0999");
        // Changing the tab empties the search text, and loading again returns to tab 0.
        state.setTab(2);
        QCOMPARE(state.searchText(), QString());
        blockingWait(state.initialize());
        QCOMPARE(state.tab(), 0);
    }

    // Each row is a name in full spelling and the simpler way it may be typed: bare alef for alef
    // with hamza, yaa for alef maqsura, haa for taa marbuta, or no vowel signs.
    void searchFoldsTheSpellingOfNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::newRow("hamza and alef maqsura") << "أم سلمى"
                                                << "ام سلمي";
        QTest::newRow("taa marbuta") << "فاطمة"
                                     << "فاطمه";
        QTest::newRow("diacritics") << "مُحَمَّد"
                                    << "محمد";
    }
    void searchFoldsTheSpellingOfNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        AppState &state = loaded();
        blockingWait(state.createCustomer(name, ""));
        // This customer fits none of the typed texts, so a search that filtered nothing would fail
        // the comparison of names.
        blockingWait(state.createCustomer("حسن", ""));
        const qint64 n = blockingWait(state.createNotebook(name, ""));
        state.setSearchText(typed);
        QCOMPARE(names(state.visibleCustomers()), QStringList({name}));
        QCOMPARE(state.visibleNotebooks().size(), 1);
        QCOMPARE(state.visibleNotebooks().first().id, n);
    }

    // What is found inside movements and rows arrives from the store after the lists' own fields;
    // it counts only for the text it was found for, and follows the data.
    void searchLooksIntoMovementsAndRows()
    {
        AppState &state = loaded();
        const qint64 osman = blockingWait(state.createCustomer("عثمان", ""));
        const qint64 maryam = blockingWait(state.createCustomer("مريم", "", "فاتورة قديمة في الملاحظات"));
        // Written straight to the database, so the state learns of it only through the refresh()
        // below. The other customer's notes share just the first word of this description and must
        // not be found by the whole phrase.
        blockingWait(
            state.database().createTransaction(osman, QDateTime::currentDateTime(), "فاتورة الأسبوع", 100, "SDG", 1));
        const qint64 shop = blockingWait(state.createNotebook("دفتر المحل", ""));
        blockingWait(state.createNotebook("دفتر البيت", ""));
        blockingWait(state.saveEntry(shop, 1, 0, "سكّر ناعم", 2, 500, ""));
        blockingWait(state.refresh());

        state.setSearchText("فاتوره الاسبوع");
        // These matches come from the store after setSearchText() has returned, so the check is
        // repeated while events run until it holds or times out.
        QTRY_COMPARE(names(state.visibleCustomers()), QStringList({"عثمان"}));
        state.setSearchText("سكر");
        QVERIFY(state.visibleCustomers().isEmpty()); // not a moment with the last text's matches
        QTRY_COMPARE(state.visibleNotebooks().size(), 1);
        QCOMPARE(state.visibleNotebooks().first().id, shop);

        // A movement written while the search stays open is found once the lists are read again.
        blockingWait(state.database().createTransaction(maryam, QDateTime::currentDateTime(), "سُكَّر", 100, "SDG", 1));
        // Reading the lists again must also repeat the search inside movements for the text that
        // is still open, without another setSearchText().
        blockingWait(state.refresh());
        QTRY_COMPARE(names(state.visibleCustomers()), QStringList({"مريم"}));

        state.setTab(1); // a tab change ends the search
        QCOMPARE(state.visibleNotebooks().size(), 2);
        QCOMPARE(state.visibleCustomers().size(), 2);
    }

    void customerOrderIsKeptInTheAccount()
    {
        AppState &state = loaded();
        QCOMPARE(state.customerOrder(), CustomerOrder::LastMovement);
        blockingWait(state.setCustomerOrder(CustomerOrder::Balance));
        QCOMPARE(state.customerOrder(), CustomerOrder::Balance);
        QCOMPARE(stored("customer_list_order"), QStringLiteral("balance"));
    }

    void customersInOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // The store's order (last activity first): ياسر, أحمد, محل 10, محل 2, بكري.
        QTest::newRow("last movement") << int(CustomerOrder::LastMovement)
                                       << QStringList{"ياسر", "أحمد", "محل 10", "محل 2", "بكري"};
        // Digits compare by their value, so the shop numbered 2 comes before the one numbered 10,
        // which plain character order would reverse.
        QTest::newRow("name, Arabic and numbers as Arabic sorts them")
            << int(CustomerOrder::Name) << QStringList{"أحمد", "بكري", "محل 2", "محل 10", "ياسر"};
        // Nets: ياسر 0 (none), أحمد +500, محل 10 −900, محل 2 +500, بكري +50.
        QTest::newRow("balance, either side, ties as the store")
            << int(CustomerOrder::Balance) << QStringList{"محل 10", "أحمد", "محل 2", "بكري", "ياسر"};
    }
    void customersInOrder()
    {
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        const QList<CustomerRecord> listed{
            {1, "ياسر", "", ""}, {2, "أحمد", "", ""}, {3, "محل 10", "", ""}, {4, "محل 2", "", ""}, {5, "بكري", "", ""}};
        // Customer 1 has no entry and counts as 0. Sorted by size without the sign the nets are
        // 900, 500, 500, 50 and 0, and the two equal ones, 2 and 4, keep the order they came in.
        const QHash<qint64, MinorUnits> nets{{2, 500}, {3, -900}, {4, 500}, {5, 50}};
        QCOMPARE(names(orderedCustomers(listed, CustomerOrder(order), nets)), expected);
    }

    void tileNet_data()
    {
        QTest::addColumn<QStringList>("balances"); // currency:receivable:payable, largest net first
        QTest::addColumn<QString>("shown"); // currency:net:more, or empty for no figure
        QTest::newRow("no movements") << QStringList{} << "";
        QTest::newRow("the default currency") << QStringList{"SDG:500:200"} << "SDG:300:0";
        // The default currency is shown although USD has the larger net: 100 - 0 = 100, and USD
        // and EUR are the 2 others.
        QTest::newRow("the default first, others counted")
            << QStringList{"USD:9000:0", "EUR:0:40", "SDG:100:0"} << "SDG:100:2";
        QTest::newRow("settled currencies not counted") << QStringList{"SDG:100:0", "USD:50:50"} << "SDG:100:0";
        // A default that nets to 30 - 30 = 0 is still the one shown, while any other currency at
        // zero is left out of the count, as in the row before.
        QTest::newRow("the default settled, still shown") << QStringList{"USD:0:700", "SDG:30:30"} << "SDG:0:1";
        // Without an SDG row the first row is taken, since the input comes with the largest net
        // first: 0 - 700 = -700, and EUR is the one more.
        QTest::newRow("without the default, the largest") << QStringList{"USD:0:700", "EUR:10:0"} << "USD:-700:1";
    }
    void tileNet()
    {
        QFETCH(QStringList, balances);
        QFETCH(QString, shown);
        QList<CustomerCurrencyBalance> rows;
        for (const QString &balance : balances) {
            const QStringList parts = balance.split(':');
            rows.append({7, "عثمان", parts[0], parts[1].toLongLong(), parts[2].toLongLong()});
        }
        const auto tile = customerTileNet(rows, "SDG");
        QCOMPARE(tile ? QStringLiteral("%1:%2:%3").arg(tile->currencyCode).arg(tile->net).arg(tile->moreCurrencies)
                      : QString(),
            shown);
    }

    // The title does not contain the searched name; only the link leads to it. The link is written
    // directly to the database, hence the refresh() before searching.
    void notebookSearchIncludesTheCustomer()
    {
        AppState &state = loaded();
        const qint64 n = blockingWait(state.createNotebook("دفتر", ""));
        const qint64 c = blockingWait(state.createCustomer("عثمان", ""));
        blockingWait(state.database().linkNotebookToCustomer(n, c));
        blockingWait(state.refresh());
        state.setSearchText("عثمان");
        QCOMPARE(state.visibleNotebooks().size(), 1);
    }

    void saveEntryRefreshesLater()
    {
        AppState &state = loaded();
        const qint64 n = blockingWait(state.createNotebook("دفتر", ""));
        // The spy is made after the notebook, so signals from creating it are not counted. The
        // save itself must emit nothing; the one signal comes later, when the delayed refresh has
        // run.
        QSignalSpy changed(&state, &AppState::changed);
        blockingWait(state.saveEntry(n, 1, 0, "سكر", 1, 100, "", &state.database()));
        QVERIFY(state.listRefreshPending());
        QCOMPARE(changed.count(), 0);
        QVERIFY(changed.wait(2000)); // the delayed refresh
        QVERIFY(!state.listRefreshPending());
    }

    void accountSelectionAndStaleSaves()
    {
        AppState &state = loaded();
        // Kept as the database an editor was opened on. It stays valid after the switch because
        // the fixture owns it, and saveEntry() compares it with the current one to recognise a
        // save that came too late.
        AppDatabase &before = state.database();
        const qint64 n = blockingWait(state.createNotebook("دفتر", ""));

        // The first account on this computer owns the default file.
        blockingWait(state.selectCommercialAccountDatabase("first@user"));
        QCOMPARE(m_store->values.value(AppState::kOwnerKey), QStringLiteral("first@user"));
        QCOMPARE(&state.database(), &AppDatabase::instance());
        QCOMPARE(*state.activeAccountId(), QStringLiteral("first@user"));

        // A save from an editor opened on the previous database stores nothing.
        blockingWait(state.saveEntry(n, 1, 0, "سكر", 1, 100, "", &before));
        QVERIFY(blockingWait(before.allEntries(n)).isEmpty());
        QVERIFY(!state.listRefreshPending());

        // A second account gets a file of its own; the owner stays.
        blockingWait(state.selectCommercialAccountDatabase("second.user"));
        QCOMPARE(&state.database(), &AppDatabase::forAccount("second.user"));
        // The account id becomes part of the file name, with its dot replaced by an underscore.
        QCOMPARE(state.database().fileName(), QStringLiteral("tobrek_accounts_second_user.db"));
        QCOMPARE(m_store->values.value(AppState::kOwnerKey), QStringLiteral("first@user"));

        blockingWait(state.selectCommercialAccountDatabase("first@user"));
        QCOMPARE(&state.database(), &AppDatabase::instance());
    }

    // Both selections are started before either is waited for. The first must finish as the owner
    // of the default file and the second must end as the active account; if they overlapped or
    // swapped, one of the two checks would fail.
    void selectionsRunOneAfterAnother()
    {
        AppState &state = loaded();
        auto first = state.selectCommercialAccountDatabase("a1");
        auto second = state.selectCommercialAccountDatabase("a2");
        blockingWait(std::move(first));
        blockingWait(std::move(second));
        QCOMPARE(*state.activeAccountId(), QStringLiteral("a2"));
        QCOMPARE(m_store->values.value(AppState::kOwnerKey), QStringLiteral("a1"));
    }

    void blockedAccountsAreNotSelected()
    {
        AppState &state = loaded();
        // The count is taken after loading so that only reads made by the selection would change
        // it. A blocked account must be turned away before the secure store is asked at all.
        const int readsBefore = m_store->reads; // loading read this computer's app lock
        state.deletedAccountIds.insert("gone");
        blockingWait(state.selectCommercialAccountDatabase("gone"));
        QVERIFY(!state.activeAccountId());
        QCOMPARE(m_store->reads, readsBefore);
    }

    void profile()
    {
        AppState &state = loaded();
        QVERIFY(!state.hasAccountProfile());
        // A setting that is present and false switches the automatic sync off; the same profile
        // without it leaves the sync on.
        state.setCommercialProfile(QVariantMap{{"id", "u1"}, {"auto_sync_enabled", false}});
        QVERIFY(state.hasAccountProfile());
        QVERIFY(!state.automaticSyncEnabled());
        state.setCommercialProfile(QVariantMap{{"id", "u1"}});
        QVERIFY(state.automaticSyncEnabled()); // absent counts as true
        state.setCommercialProfile(std::nullopt);
        QVERIFY(!state.hasAccountProfile());
    }
};

QTEST_MAIN(TestAppState)
#include "test_app_state.moc"
