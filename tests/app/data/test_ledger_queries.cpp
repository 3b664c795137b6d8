/*
 * Checks the ledger store by writing through the varnelo::queries functions and reading back
 * through other queries, or through raw SQL where the stored value itself matters. Each test opens
 * its own TestDatabase, so ids, activity marks and links do not carry over from one to the next.
 * Three rules run through the tests: recent activity decides list order, a movement linked to a
 * notebook or page follows its total as rows change, and archiving hides records from lists and
 * totals while they stay readable by id. The last test makes a step of each multi-step change fail
 * and compares full dumps, to show that nothing is left half written.
 */
#include "data/ledger_queries.h"
#include "data/search_queries.h"
#include "data/sqlite_connection.h"
#include "models/app_error.h"
#include "models/search_text.h"
#include "models/timestamp.h"
#include "support/test_database.h"

#include <QTest>

using namespace varnelo;
using namespace varnelo::test;
namespace q = varnelo::queries;

namespace {

// Keeps the order in which the query returns the customers, so one comparison checks both the
// sorting and who is left out as archived.
QList<qint64> customerIds(SqliteConnection &db)
{
    QList<qint64> ids;
    for (const auto &c : q::customers(db))
        ids.append(c.id);
    return ids;
}

QList<qint64> notebookIds(SqliteConnection &db)
{
    QList<qint64> ids;
    for (const auto &n : q::notebooks(db))
        ids.append(n.id);
    return ids;
}

// A fixed moment instead of the clock, so that stored date texts can be written out as literals:
// one day earlier must read 2026-04-30T10:00:00.000.
const QDateTime kDay(QDate(2026, 5, 1), QTime(10, 0));

// The item name is fixed and not blank, because a row with a blank name, zeros and no notes would
// be removed instead of stored. Calling this twice for the same page and row replaces the first
// row.
void addRow(SqliteConnection &db, qint64 notebook, int page, int row, double quantity, MinorUnits price)
{
    q::saveLedgerEntry(db, notebook, page, row, QStringLiteral("صنف"), quantity, price, {});
}

// Reads the stored amount straight from the table, so the tests see what saving a row wrote there
// and not a figure worked out again on reading.
MinorUnits movementAmount(SqliteConnection &db, qint64 id)
{
    return db.scalar("SELECT amount_minor FROM financial_transactions WHERE id = ?", {id}).toLongLong();
}

} // namespace

// Slots ending in _data are not tests themselves: Qt Test calls them to fill the table for the
// slot of the same name, which runs once per row. QFETCH finds a column by its exact name and
// type, so a renamed column must be changed in both slots.
class TestLedgerQueries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void customersOrderAndArchive()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 a = q::createCustomer(db, "  عثمان ", " 0912 ", "");
        const qint64 b = q::createCustomer(db, "مريم", "", "");
        // The order holds even if both customers get the same creation time, since the higher id
        // wins a tie.
        QCOMPARE(customerIds(db), QList<qint64>({b, a}));
        QCOMPARE(q::customer(db, a)->name, QStringLiteral("عثمان")); // trimmed
        QCOMPARE(q::customer(db, a)->phone, QStringLiteral("0912"));

        // Editing the phone moves the customer to the top.
        q::updateCustomer(db, a, "عثمان", "0999", "");
        QCOMPARE(customerIds(db), QList<qint64>({a, b}));
        // A new movement moves b up; deleting it leaves an activity mark that keeps it there.
        const qint64 m = q::createTransaction(db, b, kDay, "", 500, "SDG", 1);
        QCOMPARE(customerIds(db), QList<qint64>({b, a}));
        q::deleteTransaction(db, m);
        QCOMPARE(customerIds(db), QList<qint64>({b, a}));
        // The mark is an ordinary setting whose key ends in the customer's id. It has to outlive
        // the movement, which can no longer supply a time for the sorting.
        QVERIFY(q::settings(db).contains(QStringLiteral("activity_customer_%1").arg(b)));

        q::createTransaction(db, a, kDay, "", 1000, "SDG", 1);
        q::archiveCustomer(db, a);
        QCOMPARE(customerIds(db), QList<qint64>({b}));
        // Lists and overall balances leave out the archived customer although the movement of 1000
        // is still stored; asking for that customer's own balances still returns it.
        QVERIFY(q::allBalances(db).isEmpty());
        QVERIFY(q::balancesByCustomer(db).isEmpty());
        QCOMPARE(q::customerBalances(db, a), QList<CustomerBalance>({{"SDG", 1000, 0}}));
        QVERIFY(q::customer(db, a)); // archived customers can still be read
    }

    void tiesGoToTheHigherId()
    {
        TestDatabase t;
        // Inserted directly so that both rows carry exactly the same creation time, which two
        // calls of createCustomer could not guarantee.
        t.db().exec("INSERT INTO customers(id, name, created_at) VALUES (1, 'a', '2026-01-01T00:00:00.000'), "
                    "(2, 'b', '2026-01-01T00:00:00.000')");
        QCOMPARE(customerIds(t.db()), QList<qint64>({2, 1}));
    }

    void notebooksWithPagesAndCustomers()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 customer = q::createCustomer(db, "خالد", "", "");
        const qint64 n1 = q::createNotebook(db, " دفتر خالد ", "", "");
        const qint64 n2 = q::createNotebook(db, "دفتر المحل", "", "");
        // A new notebook already has page 1, so rows can be saved without adding a page first.
        QCOMPARE(q::pageNumbers(db, n1), QList<int>({1}));
        QCOMPARE(notebookIds(db), QList<qint64>({n2, n1}));
        q::linkNotebookToCustomer(db, n1, customer);
        // Archived before the list is read, so the customer name checked below has to come from a
        // customer that the customer list itself no longer shows.
        q::archiveCustomer(db, customer);
        addRow(db, n1, 1, 0, 1, 100);
        const auto list = q::notebooks(db);
        QCOMPARE(list.first().id, n1); // a saved row is activity
        QCOMPARE(list.first().title, QStringLiteral("دفتر خالد"));
        QCOMPARE(*list.first().customerName, QStringLiteral("خالد")); // archived customers still named
        QCOMPARE(list.last().customerName, std::nullopt);

        // The return value is the number of the new page, here 2 because the notebook started with
        // page 1.
        QCOMPARE(q::addNotebookPage(db, n2), 2);
        QCOMPARE(notebookIds(db), QList<qint64>({n2, n1})); // a new page is activity
        QCOMPARE(q::notebook(db, n2)->pageCount, 2);
        q::updateNotebook(db, n1, "دفتر خالد", "0911", "");
        QCOMPARE(notebookIds(db), QList<qint64>({n1, n2}));

        // The last argument says whether movements linked to the notebook are deleted along with
        // the links. The notebook leaves the list but can still be read by id.
        q::archiveNotebook(db, n1, false);
        QCOMPARE(notebookIds(db), QList<qint64>({n2}));
        QVERIFY(q::notebook(db, n1));
        QVERIFY(q::hasBusinessData(db));
    }

    void addPageAfterAGap()
    {
        TestDatabase t;
        const qint64 n = q::createNotebook(t.db(), "x", "", "");
        // Leaves pages 1 and 3. The next number must be the highest plus one, 4; counting the
        // pages and adding one would give 3, which is taken.
        t.db().execute("INSERT INTO notebook_pages(notebook_id, page_number, created_at) VALUES (?, 3, 't')", {n});
        QCOMPARE(q::addNotebookPage(t.db(), n), 4);
    }

    void savingRows()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 n = q::createNotebook(db, "x", "", "");
        // Row 3 is saved before row 0 on purpose: the page must come back ordered by row index,
        // not by the order of saving. Totals are 2.5 x 100000 = 250000 and 1 x 333 = 333, together
        // 250333.
        q::saveLedgerEntry(db, n, 1, 3, "أرز", 2.5, 100000, "");
        q::saveLedgerEntry(db, n, 1, 0, "سكر", 1, 333, "");
        auto rows = q::entriesForPage(db, n, 1);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].rowIndex, 0);
        QCOMPARE(rows[1].totalMinor(), 250000);
        QCOMPARE(q::notebookTotal(db, n), 250333);

        // Replacing keeps one row per place; texts are stored as given.
        q::saveLedgerEntry(db, n, 1, 3, " أرز ", 2, 100000, "");
        rows = q::entriesForPage(db, n, 1);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].itemName, QStringLiteral(" أرز "));

        // Only spaces and zeros: the stored row goes. Only notes: it stays.
        q::saveLedgerEntry(db, n, 1, 3, "   ", 0, 0, "");
        QCOMPARE(q::entriesForPage(db, n, 1).size(), 1);
        // A note alone is enough to keep a row, even with no name, quantity or price. It adds 0 to
        // the page total, which is why page 1 still comes to 333 below.
        q::saveLedgerEntry(db, n, 1, 5, "", 0, 0, "ملاحظة");
        QCOMPARE(q::entriesForPage(db, n, 1).size(), 2);

        q::addNotebookPage(db, n);
        // -2.5 x 333 is -832.5, and the expected total is -833: a half is rounded away from zero,
        // for negative amounts too.
        addRow(db, n, 2, 0, -2.5, 333);
        QCOMPARE(q::pageTotals(db, n), (QMap<int, MinorUnits>{{1, 333}, {2, -833}}));
        // Entries of the whole notebook run in page order, so the row on page 2 comes last.
        QCOMPARE(q::allEntries(db, n).last().pageNumber, 2);
    }

    void linkedNotebookFollowsItsRows()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر حسن", "", "");
        // 2 x 1000 gives the 2000 that the movement must carry as soon as it is linked, without
        // another row being saved.
        addRow(db, n, 1, 0, 2, 1000);
        q::linkMovement(db, n, c, "SDG", "مجموع الدفتر", 1);
        const auto links = q::notebookLinks(db, n);
        QCOMPARE(links.size(), 1);
        const qint64 movement = links[0].movementId;
        QCOMPARE(movementAmount(db, movement), 2000);
        // Maps the movement to its notebook, the reverse of looking up links from the notebook.
        QCOMPARE(q::customerLinkSources(db, c), (QHash<qint64, qint64>{{movement, n}}));

        // 2000 - 5000 = -3000. The sign is kept here, unlike in createTransaction, which stores a
        // negative amount as a magnitude.
        addRow(db, n, 1, 1, 1, -5000); // the total may go negative
        QCOMPARE(movementAmount(db, movement), -3000);

        // A different description does not make it a different link. The count below proves that
        // the refused call left no second movement behind.
        QVERIFY_THROWS_EXCEPTION(StateError, q::linkMovement(db, n, c, "SDG", "again", 1));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM financial_transactions").toInt(), 1);
        // The macro above checks only the type of the exception, so the call is repeated to
        // compare its message.
        try {
            q::linkMovement(db, n, c, "SDG", "again", 1);
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("already linked"));
        }

        // Deleting the movement leaves the link, reported broken.
        q::deleteTransaction(db, movement);
        // Links do not disappear with their movement. The reader has to test the broken flag
        // before relying on the movement id.
        QVERIFY(q::notebookLinks(db, n)[0].broken);
        addRow(db, n, 1, 2, 1, 1); // saving still works with the movement gone

        // Unlinking goes by the movement id held in the link, so it also clears a link whose
        // movement has been deleted.
        q::unlinkMovement(db, movement);
        QVERIFY(q::notebookLinks(db, n).isEmpty());
    }

    void linkRefusals()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        // Archived before the link is attempted: the notebook still exists and can be read by id,
        // yet it may not become the source of a movement.
        q::archiveNotebook(db, n, false);
        try {
            q::linkMovement(db, n, c, "SDG", "", 1);
            // Reached only if linkMovement returned normally; without it the test would pass when
            // nothing was thrown.
            QFAIL("linked an archived notebook");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("source unavailable"));
        }
    }

    void archiveNotebookRemovesLinks_data()
    {
        // In both cases the links must go; the flag decides only whether the movement survives as
        // an ordinary one of the customer.
        QTest::addColumn<bool>("deleteMovements");
        QTest::newRow("keep movements") << false;
        QTest::newRow("delete movements") << true;
    }
    void archiveNotebookRemovesLinks()
    {
        QFETCH(bool, deleteMovements);
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        // The notebook has no rows, so its total is zero, but linking still creates a movement.
        // That is the single movement expected when movements are kept.
        q::linkMovement(db, n, c, "SDG", "", 1);
        q::archiveNotebook(db, n, deleteMovements);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM notebook_links").toInt() == 0);
        QCOMPARE(q::transactionsForCustomer(db, c).size(), deleteMovements ? 0 : 1);
    }

    void unlinkMarksAndMayDelete()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        q::linkMovement(db, n, c, "SDG", "", 1);
        const qint64 m = q::notebookLinks(db, n)[0].movementId;
        // The third argument asks for the movement to be deleted too. Left out, as in the call
        // further down, it keeps the movement.
        q::unlinkMovement(db, m, true);
        QVERIFY(q::transactionsForCustomer(db, c).isEmpty());
        const auto settings = q::settings(db);
        // Both sides of the link count as touched, so the notebook and the customer each get an
        // activity mark.
        QVERIFY(settings.contains(QStringLiteral("activity_notebook_%1").arg(n)));
        QVERIFY(settings.contains(QStringLiteral("activity_customer_%1").arg(c)));

        // A movement without a link is left alone unless it is to be deleted.
        const qint64 plain = q::createTransaction(db, c, kDay, "", 100, "SDG", 1);
        q::unlinkMovement(db, plain);
        QCOMPARE(q::transactionsForCustomer(db, c).size(), 1);
    }

    void deletingPagesRenumbers()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        // Two calls bring the notebook to three pages. The rows then give page totals of 100, 200
        // and 300 + 400 = 700, different enough to tell which page moved where.
        q::addNotebookPage(db, n);
        q::addNotebookPage(db, n);
        addRow(db, n, 1, 0, 1, 100);
        addRow(db, n, 2, 0, 1, 200);
        addRow(db, n, 3, 0, 1, 300);
        // Row 21 leaves a wide gap after row 0, so the check after renumbering shows that rows
        // keep their index and are not packed together.
        addRow(db, n, 3, 21, 1, 400);
        q::linkMovement(db, n, c, "SDG", "", 1);
        const qint64 movement = q::notebookLinks(db, n)[0].movementId;

        // Page 3 becomes page 2 and takes its rows along. Without the 200 of the deleted page the
        // notebook comes to 100 + 700 = 800, and the linked movement must follow at once.
        QVERIFY(q::deleteNotebookPage(db, n, 2, false));
        QCOMPARE(q::pageNumbers(db, n), QList<int>({1, 2}));
        QCOMPARE(q::pageTotals(db, n), (QMap<int, MinorUnits>{{1, 100}, {2, 700}}));
        QCOMPARE(q::entriesForPage(db, n, 2).last().rowIndex, 21);
        QCOMPARE(movementAmount(db, movement), 800);

        // The former page 3, now page 2, moves down again and becomes page 1, still worth 700. A
        // notebook keeps at least one page, so deleting that one returns false, as does naming a
        // page that does not exist.
        QVERIFY(q::deleteNotebookPage(db, n, 1, false));
        QVERIFY(!q::deleteNotebookPage(db, n, 1, false)); // the only page stays
        QVERIFY(!q::deleteNotebookPage(db, n, 7, false));
        QCOMPARE(q::pageNumbers(db, n), QList<int>({1}));
        QCOMPARE(q::notebookTotal(db, n), 700);
    }

    void pagesAreAddedUpToARowBelowTheLast()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        // Page 1 exists from the start, so this adds pages 2 and 3. The argument is the page
        // number to reach, not how many pages to add.
        q::addPagesUpTo(db, n, 3);
        q::addPagesUpTo(db, n, 2); // already there
        QCOMPARE(q::pageNumbers(db, n), QList<int>({1, 2, 3}));
        // A page far beyond the last is refused and adds nothing.
        QVERIFY_THROWS_EXCEPTION(StateError, q::addPagesUpTo(db, n, 5000));
        QCOMPARE(q::pageNumbers(db, n), QList<int>({1, 2, 3}));
    }

    void deletingALinkedPage()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        q::addNotebookPage(db, n);
        addRow(db, n, 2, 0, 1, 900);
        // The page number alone is enough to find the row because this database holds a single
        // notebook.
        const qint64 pageId = db.scalar("SELECT id FROM notebook_pages WHERE page_number = 2").toLongLong();
        const qint64 m = q::createTransaction(db, c, kDay, "", 0, "SDG", 1);
        // Written by hand because linkMovement takes no page and follows the whole notebook. The
        // values are notebook, page row id (not the page number), movement and customer.
        db.execute("INSERT INTO notebook_links VALUES (?, ?, ?, ?)", {n, pageId, m, c});
        QCOMPARE(q::notebookLinks(db, n)[0].page, 2);
        // The direct insert left the movement at 0. Saving a row is what recalculates it, and the
        // result covers both rows of the page: 900 + 100 = 1000.
        addRow(db, n, 2, 1, 1, 100);
        QCOMPARE(movementAmount(db, m), 1000); // a page link carries that page's total

        // With true the movement linked to the page is deleted as well, so both the link and the
        // customer's movement must be gone.
        QVERIFY(q::deleteNotebookPage(db, n, 2, true));
        QVERIFY(q::notebookLinks(db, n).isEmpty());
        QVERIFY(q::transactionsForCustomer(db, c).isEmpty());
    }

    // The store folds the stored side of a search as the typed side is folded: a customer is found
    // by the description of a movement, a notebook by the item of a row, however either was
    // spelled.
    void searchInsideMovementsAndRows_data()
    {
        // The stored text is used twice, as a movement's description and as a row's item name, and
        // one expected answer covers both.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("as written") << "فاتورة الأسبوع"
                                    << "فاتورة الأسبوع" << true;
        QTest::newRow("hamza, taa marbuta") << "فاتورة الأسبوع"
                                            << "فاتوره الاسبوع" << true;
        QTest::newRow("diacritics and tatweel") << "سُكَّر نـــاعم"
                                                << "سكر ناعم" << true;
        QTest::newRow("alef maqsura") << "حلوى"
                                      << "حلوي" << true;
        QTest::newRow("Latin case") << "Rice"
                                    << "rICE" << true;
        // Digits are folded too: the stored text has 50 in Latin digits and the search is typed in
        // Arabic-Indic ones.
        QTest::newRow("Arabic-Indic digits") << "كيس 50 كيلو"
                                             << "٥٠" << true;
        QTest::newRow("another word") << "فاتورة الأسبوع"
                                      << "سلفة" << false;
        // In an SQL LIKE pattern a bare percent sign would match any text. Here it must be taken
        // literally and find nothing.
        QTest::newRow("no wildcard") << "سكر"
                                     << "%" << false;
    }
    void searchInsideMovementsAndRows()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        TestDatabase t;
        auto &db = t.db();
        // Neither the customer's name nor the notebook's title contains one of the typed texts, so
        // a match can come only from the movement or the row.
        const qint64 customer = q::createCustomer(db, "عثمان", "", "");
        q::createTransaction(db, customer, kDay, stored, 100, "SDG", 1);
        const qint64 notebook = q::createNotebook(db, "دفتر المحل", "", "");
        q::saveLedgerEntry(db, notebook, 1, 0, stored, 1, 100, {});
        // searchMatches expects text that the caller has already folded, while
        // transactionsForCustomer below is given the text as typed.
        const StoreSearchMatches matches = q::searchMatches(db, foldedForSearch(typed));
        QCOMPARE(matches.customerIds.contains(customer), found);
        QCOMPARE(matches.notebookIds.contains(notebook), found);
        // The movements of one customer are searched the same way.
        QCOMPARE(q::transactionsForCustomer(db, customer, typed).size(), found ? 1 : 0);
    }

    // Many movements share a text and are read one after another; each answer still belongs to its
    // own text, and a new search on the same connection is not answered from the last one.
    void searchAnswersEveryTextAndEverySearchAfresh()
    {
        TestDatabase t;
        auto &db = t.db();
        QSet<qint64> withInvoice, withAdvance;
        // Customers 0, 2 and 4 get the invoice text and 1, 3 and 5 the advance text, three
        // movements each. Neighbouring customers differ, so an answer carried over from the
        // previous text would put a wrong id in the set.
        for (int i = 0; i < 6; ++i) {
            const qint64 c = q::createCustomer(db, QStringLiteral("عميل %1").arg(i), "", "");
            const bool invoice = i % 2 == 0;
            for (int m = 0; m < 3; ++m)
                q::createTransaction(db, c, kDay, invoice ? "فاتورة الأسبوع" : "سلفة", 100, "SDG", 1);
            (invoice ? withInvoice : withAdvance).insert(c);
        }
        const qint64 archived = q::createCustomer(db, "قديم", "", "");
        q::createTransaction(db, archived, kDay, "سلفة", 100, "SDG", 1);
        q::archiveCustomer(db, archived);
        withAdvance.insert(archived); // the lists hold no archived customer; the store need not filter

        QCOMPARE(q::searchMatches(db, foldedForSearch(u"فاتوره")).customerIds, withInvoice);
        QCOMPARE(q::searchMatches(db, foldedForSearch(u"سلفه")).customerIds, withAdvance);
        // Another word of the invoice text, asked right after a search for the other group: the
        // expected set switches back, which a result kept from the search before would not do.
        QCOMPARE(q::searchMatches(db, foldedForSearch(u"الاسبوع")).customerIds, withInvoice);
        QVERIFY(q::searchMatches(db, foldedForSearch(u"بضاعة")).customerIds.isEmpty());
        QVERIFY(q::searchMatches(db, QString()).customerIds.isEmpty()); // nothing typed searches nothing
    }

    void movementsSearchAndOrder()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        // The negative amount and the spaces around the texts are deliberate: the checks below
        // expect 700 and the trimmed description.
        const qint64 older = q::createTransaction(db, c, kDay.addDays(-1), " بضاعة ", -700, "USD", 1, " كاش ");
        const qint64 first = q::createTransaction(db, c, kDay, "Rice 50%", 100, "SDG", 3);
        const qint64 second = q::createTransaction(db, c, kDay, "rice", 100, "SDG", 2);
        // Returns ids in query order, so each comparison covers both the matches and their
        // sorting. Empty text lists the customer's movements unfiltered.
        auto ids = [&](const QString &query) {
            QList<qint64> list;
            for (const auto &m : q::transactionsForCustomer(db, c, query))
                list.append(m.id);
            return list;
        };
        QCOMPARE(ids({}), QList<qint64>({second, first, older})); // equal dates: higher id first
        QCOMPARE(ids("RICE"), QList<qint64>({second, first})); // ASCII case ignored
        QCOMPARE(ids("كاش"), QList<qint64>({older})); // notes
        QCOMPARE(ids("usd"), QList<qint64>({older})); // currency
        QCOMPARE(ids("50%"), QList<qint64>({first})); // % is text, not a wildcard
        // An underscore matches any single character in LIKE, so unescaped it would have found
        // movements here.
        QCOMPARE(ids("_"), QList<qint64>());

        const auto movement = q::transactionsForCustomer(db, c, "كاش").first();
        QCOMPARE(movement.amountMinor, 700); // stored as a magnitude
        QCOMPARE(movement.description, QStringLiteral("بضاعة"));
        QCOMPARE(movement.date, QStringLiteral("2026-04-30T10:00:00.000"));

        // The date is passed as text, unlike in createTransaction. Moving it to the day after kDay
        // must bring the oldest movement to the top.
        q::updateTransaction(db, older, timestampText(kDay.addDays(1)), "x", 1250, "USD", 4, "");
        QCOMPARE(ids({}).first(), older);
        QCOMPARE(q::transactionsForCustomer(db, c).first().amountMinor, 1250);
        // Kind 5 is outside the 1 to 4 used in these tests, and the refusal arrives as a
        // DatabaseError, not a StateError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q::createTransaction(db, c, kDay, "", 1, "SDG", 5));
    }

    void balancesAndReports()
    {
        TestDatabase t;
        auto &db = t.db();
        const qint64 a = q::createCustomer(db, "أ", "", "");
        const qint64 b = q::createCustomer(db, "ب", "", "");
        const qint64 gone = q::createCustomer(db, "ج", "", "");
        // Kind 1 adds to the receivable and kind 3 reduces it; kind 2 adds to the payable and kind
        // 4 reduces it. So a has 10000 - 3000 = 7000 receivable in SDG, and b has 90000 - 1000 =
        // 89000 payable.
        q::createTransaction(db, a, kDay, "", 10000, "SDG", 1);
        q::createTransaction(db, a, kDay.addDays(1), "", 3000, "SDG", 3);
        q::createTransaction(db, a, kDay.addDays(2), "", 500, "USD", 2);
        q::createTransaction(db, b, kDay.addDays(3), "", 90000, "SDG", 2);
        q::createTransaction(db, b, kDay.addDays(4), "", 1000, "SDG", 4);
        q::createTransaction(db, gone, kDay.addDays(5), "", 5, "SDG", 1);
        q::archiveCustomer(db, gone);

        QCOMPARE(q::customerBalances(db, a), QList<CustomerBalance>({{"SDG", 7000, 0}, {"USD", 0, 500}}));
        // Currencies are kept apart, and so are receivable and payable: 7000 and 89000 stand side
        // by side instead of being netted. The 5 of the archived customer is missing.
        QCOMPARE(q::allBalances(db), QList<CustomerBalance>({{"SDG", 7000, 89000}, {"USD", 0, 500}}));

        const auto rows = q::balancesByCustomer(db);
        // One row per customer and currency: b in SDG, a in SDG, a in USD. They are sorted by the
        // size of the net amount whatever its sign or currency, so 500 USD comes last.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].customerId, b); // |net| 89000 first
        QCOMPARE(rows[0].net(), -89000);
        QCOMPARE(rows[1].net(), 7000);
        QCOMPARE(rows[2].currencyCode, QStringLiteral("USD"));

        // Six movements were created; the archived customer's is not reported.
        QCOMPARE(q::reportMovements(db, std::nullopt, std::nullopt).size(), 5);
        // Bounds may be shorter than the stored dates: as text, 2026-05-02 sorts before
        // 2026-05-02T10:00:00.000, so that day is included. The movements of May 2, 3 and 4
        // remain.
        const auto window = q::reportMovements(db, QStringLiteral("2026-05-02"), QStringLiteral("2026-05-04T23:59"));
        QCOMPARE(window.size(), 3);
        QCOMPARE(window.first().movement.date, QStringLiteral("2026-05-04T10:00:00.000")); // newest first
        QCOMPARE(window.first().customerName, QStringLiteral("ب"));
        // Only the archived customer has a movement after May 5.
        QCOMPARE(q::reportMovements(db, QStringLiteral("2026-05-06"), std::nullopt).size(), 0);
    }

    void settingsAndBusinessData()
    {
        TestDatabase t;
        auto &db = t.db();
        QVERIFY(!q::hasBusinessData(db));
        q::setSetting(db, "dark_mode", "true");
        // The second call replaces the value under the same key. Settings alone do not count as
        // business data, as the check below shows.
        q::setSetting(db, "dark_mode", "false");
        QCOMPARE(q::settings(db).value("dark_mode"), QStringLiteral("false"));
        QVERIFY(!q::hasBusinessData(db));
        const qint64 n = q::createNotebook(db, "x", "", "");
        q::archiveNotebook(db, n, false);
        QVERIFY(q::hasBusinessData(db)); // archived rows count
    }

    // A failure midway through any multi-step change leaves the database as it was. Each case
    // installs a temporary trigger that fails one of the operation's later statements.
    void failedStepRollsBack_data()
    {
        // The operation number is the index into the operations array of the test below, so rows
        // and array entries must be added or moved together.
        QTest::addColumn<QString>("failingTrigger");
        QTest::addColumn<int>("operation");
        // RAISE(ABORT) undoes only the statement that fired the trigger; earlier statements of an
        // open transaction stand. Restoring the rest is up to the operation under test, which is
        // what each case checks.
        QTest::newRow("save row of a linked notebook")
            << "CREATE TEMP TRIGGER fail AFTER UPDATE ON financial_transactions BEGIN SELECT RAISE(ABORT, 'x'); END"
            << 0;
        // Needs a row on a page after the deleted one, since only moving such a row updates
        // ledger_entries. The setup puts one on page 3 and the operation deletes page 2.
        QTest::newRow("delete page while renumbering")
            << "CREATE TEMP TRIGGER fail AFTER UPDATE ON ledger_entries BEGIN SELECT RAISE(ABORT, 'x'); END" << 1;
        QTest::newRow("link a notebook")
            << "CREATE TEMP TRIGGER fail AFTER INSERT ON notebook_links BEGIN SELECT RAISE(ABORT, 'x'); END" << 2;
        QTest::newRow("archive a notebook with its movements")
            << "CREATE TEMP TRIGGER fail AFTER UPDATE ON notebooks BEGIN SELECT RAISE(ABORT, 'x'); END" << 3;
        QTest::newRow("unlink and delete")
            << "CREATE TEMP TRIGGER fail AFTER DELETE ON financial_transactions BEGIN SELECT RAISE(ABORT, 'x'); END"
            << 4;
        // This trigger fires on an update, not an insert, so the customer's activity mark must
        // exist beforehand. The setup creates it.
        QTest::newRow("delete a movement")
            << "CREATE TEMP TRIGGER fail AFTER UPDATE ON app_settings WHEN NEW.key LIKE 'activity%' "
               "BEGIN SELECT RAISE(ABORT, 'x'); END"
            << 5;
        QTest::newRow("create a notebook")
            << "CREATE TEMP TRIGGER fail AFTER INSERT ON notebook_pages BEGIN SELECT RAISE(ABORT, 'x'); END" << 6;
        QTest::newRow("update a customer")
            << "CREATE TEMP TRIGGER fail AFTER UPDATE ON app_settings WHEN NEW.key LIKE 'activity%' "
               "BEGIN SELECT RAISE(ABORT, 'x'); END"
            << 7;
        QTest::newRow("add a page")
            << "CREATE TEMP TRIGGER fail AFTER INSERT ON notebook_pages BEGIN SELECT RAISE(ABORT, 'x'); END" << 8;
    }
    void failedStepRollsBack()
    {
        QFETCH(QString, failingTrigger);
        QFETCH(int, operation);
        TestDatabase t;
        auto &db = t.db();
        const qint64 c = q::createCustomer(db, "حسن", "", "");
        const qint64 n = q::createNotebook(db, "دفتر", "", "");
        // Stays unlinked for the linking case: linking n again would be refused as already linked
        // before the trigger could fire.
        const qint64 other = q::createNotebook(db, "دفتر آخر", "", "");
        q::addNotebookPage(db, n);
        q::addNotebookPage(db, n);
        addRow(db, n, 3, 0, 1, 100);
        q::linkMovement(db, n, c, "SDG", "", 1);
        const qint64 movement = q::notebookLinks(db, n)[0].movementId;
        q::updateCustomer(db, c, "حسن", "", ""); // leaves an activity mark to update
        q::deleteTransaction(db, q::createTransaction(db, c, kDay, "", 1, "SDG", 1));

        // Taken after the whole setup and before the operation, so that any difference afterwards
        // is the operation's own.
        const QStringList before = dumpTables(db);
        db.exec(failingTrigger);
        const std::function<void()> operations[] = {
            [&] { addRow(db, n, 1, 0, 5, 5); },
            [&] { q::deleteNotebookPage(db, n, 2, false); },
            [&] { q::linkMovement(db, other, c, "SDG", "", 1); },
            [&] { q::archiveNotebook(db, n, true); },
            [&] { q::unlinkMovement(db, movement, true); },
            [&] { q::deleteTransaction(db, movement); },
            [&] { q::createNotebook(db, "جديد", "", ""); },
            [&] { q::updateCustomer(db, c, "اسم جديد", "", ""); },
            [&] { q::addNotebookPage(db, n); },
        };
        // Expecting a DatabaseError shows that the trigger stopped the operation; a refusal by a
        // rule of the store would be a StateError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, operations[operation]());
        QCOMPARE(dumpTables(db), before);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLedgerQueries)
#include "test_ledger_queries.moc"
