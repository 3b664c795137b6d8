/*
 * Edits notebooks through the cells of a real editor page and compares what the screen shows, what
 * the editor's page model holds and what the database stores. Most tests write their starting rows
 * straight to the database, open the editor on them, type, wait for the queued saves and read the
 * rows back. Totals on screen may be checked before that wait, but stored rows may not, because
 * saving runs behind the typing. The fixture is reset before each test and data row, so settings
 * and notebooks do not carry over. Focus and page changes are polled where they may need the event
 * loop.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/sqlite_connection.h"
#include "screens/notebook_editor_page.h"
#include "support/dialogs.h"
#include "support/window_fixture.h"
#include "ui/message_bar.h"
#include "widgets/continuous_ledger_view.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_page_view.h"
#include "widgets/linked_total_row.h"
#include "widgets/page_strip.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// A ledger row to store before the editor opens. Pages count from 1 and rows from 0, so {1, 21} is
// the 22nd row of the first page.
struct Row {
    int page;
    int row;
    QString item;
    double quantity;
    // In hundredths: 1250 is shown as 12.50.
    MinorUnits price;
};

// Types into a cell as a user does: select what is there, then one keystroke per character.
void typeInto(LedgerCell *cell, const QString &text)
{
    // On a null cell this returns from the helper only: the failure is recorded, but the calling
    // test runs on to its next line.
    QVERIFY(cell);
    cell->setFocus();
    cell->selectAll();
    if (text.isEmpty())
        QTest::keyClick(cell, Qt::Key_Delete);
    // The first character replaces the selection. Each insert is an edit of its own, so the cell
    // sees every intermediate text: "2.5" passes through "2" and "2.".
    for (const QChar c : text)
        cell->insert(QString(c));
}

} // namespace

// Two ways of counting meet in these tests. Cells and summaries go by page number, from 1, while
// selectPage, deletePage, chip and currentIndex go by position, from 0: selectPage(1) brings up
// page 2.
class TestNotebookEditor : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

    // Stores a notebook with its rows and returns its id. It bypasses the editor, so rows given
    // here are loaded, not typed. A row may name a page beyond the page count; that does not add
    // the page.
    qint64 notebookWith(const QList<Row> &rows, int pages = 1)
    {
        const qint64 id = blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر حسن"), QString()));
        // A new notebook already has page 1, so the loop starts at 1 and pages = 3 adds two.
        for (int p = 1; p < pages; ++p)
            blockingWait(m_fixture.db().addNotebookPage(id));
        for (const Row &r : rows)
            blockingWait(m_fixture.db().saveLedgerEntry(id, r.page, r.row, r.item, r.quantity, r.price, QString()));
        return id;
    }

    // Returns null when the page did not open or load, so callers check the result first. The
    // default 600 px gives one page at a time; a spread needs embedded and at least 840 px.
    NotebookEditorPage *open(qint64 id, bool embedded = false, QSize size = {600, 900})
    {
        // The window is activated because QApplication::focusWidget() is null while no window of
        // the application is active.
        NotebookEditorPage *editor
            = m_fixture.openLoaded<NotebookEditorPage>({.size = size, .activate = true}, id, embedded);
        if (editor)
            QTest::qWait(20);
        return editor;
    }

    // Reads the database, not the editor, so call it after waitForSaves() or edits still queued
    // will be missing.
    QList<LedgerEntry> stored(qint64 id) { return blockingWait(m_fixture.db().allEntries(id)); }

private Q_SLOTS:
    void initTestCase() { m_fixture.keepAccountFilesApart(); }
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.cleanup(); }

    void newNotebookShowsOnePageOf22RowsAndZero()
    {
        NotebookEditorPage *editor = open(notebookWith({}));
        QVERIFY(editor);
        QCOMPARE(editor->pages().pages(), QList<int>{1});
        QCOMPARE(editor->view(), NotebookEditorPage::View::Paged);
        // Index 21 is the 22nd row.
        QVERIFY(editor->cell({1, 21}, LedgerField::Price));
        QCOMPARE(editor->pageStrip()->count(), 1);
        QCOMPARE(editor->pageStrip()->chip(0)->text(), QStringLiteral("صفحة 1"));
        // The only page is the last page: it shows the notebook's total.
        QCOMPARE(editor->summaryOf(1)->label(), QStringLiteral("المجموع الكلي للدفتر"));
        QCOMPARE(editor->summaryOf(1)->amount(), QStringLiteral("0"));
    }

    // 2.5 × 1,000 shows as 2,500. Stored, the price is 1,000 × 100 = 100000 hundredths and the
    // total 2.5 × 100000 = 250000.
    void quantityTimesPriceShowsAndStoresMinorUnits()
    {
        const qint64 id = notebookWith({});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        typeInto(editor->cell({1, 0}, LedgerField::Name), QStringLiteral("سكر"));
        typeInto(editor->cell({1, 0}, LedgerField::Quantity), QStringLiteral("2.5"));
        typeInto(editor->cell({1, 0}, LedgerField::Price), QStringLiteral("1,000"));
        // On screen at once, before any write has finished.
        QCOMPARE(editor->totalText({1, 0}), QStringLiteral("2,500"));
        QCOMPARE(editor->summaryOf(1)->amount(), QStringLiteral("2,500"));
        blockingWait(editor->waitForSaves());
        const auto rows = stored(id);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].itemName, QStringLiteral("سكر"));
        QCOMPARE(rows[0].quantity, 2.5);
        QCOMPARE(rows[0].unitPriceMinor, 100000);
        QCOMPARE(blockingWait(m_fixture.db().notebookTotal(id)), 250000);
    }

    // A screen reader names each cell by its column and row.
    void cellsHaveNames()
    {
        NotebookEditorPage *editor = open(notebookWith({}));
        QVERIFY(editor);
        // The spoken row number counts from 1, so index 2 is read as row 3.
        QCOMPARE(editor->cell({1, 2}, LedgerField::Name)->accessibleName(), QStringLiteral("الصنف، السطر 3"));
        QCOMPARE(editor->cell({1, 21}, LedgerField::Price)->accessibleName(), QStringLiteral("السعر، السطر 22"));
    }

    // A price with a fraction shows with it after a reload, and an edit of the row keeps it.
    void aPriceWithAFractionShowsAsStored()
    {
        const qint64 id
            = notebookWith({{1, 0, QStringLiteral("عدس"), 3, 1250}, {1, 1, QStringLiteral("ملح"), 1, -500}});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        QCOMPARE(editor->cell({1, 0}, LedgerField::Price)->text(), QStringLiteral("12.50"));
        QCOMPARE(editor->totalText({1, 0}), QStringLiteral("37.50")); // the fraction is not rounded away
        // A negative price is shown with the minus sign U+2212, not the ASCII hyphen, and without
        // a fraction when there is none.
        QCOMPARE(editor->cell({1, 1}, LedgerField::Price)->text(), QString(QChar(0x2212)) + "5");
        // Re-typing what a cell shows stores what was there.
        typeInto(editor->cell({1, 0}, LedgerField::Price), editor->cell({1, 0}, LedgerField::Price)->text());
        // The text typed back holds U+2212, so parsing has to accept the sign that the display
        // produces; otherwise -500 would not survive.
        typeInto(editor->cell({1, 1}, LedgerField::Price), editor->cell({1, 1}, LedgerField::Price)->text());
        // Changing the quantity saves the row again, and the price of 1250 has to come through
        // that save unrounded.
        typeInto(editor->cell({1, 0}, LedgerField::Quantity), QStringLiteral("4"));
        blockingWait(editor->waitForSaves());
        const auto rows = stored(id);
        QCOMPARE(rows[0].unitPriceMinor, 1250);
        QCOMPARE(rows[0].quantity, 4.0);
        QCOMPARE(rows[1].unitPriceMinor, -500);
    }

    // Numbers beyond what totals can hold are refused in the cell with a message; the stored row
    // and every total stay as they were and computable.
    void absurdNumbersAreRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept"); // what the cell shows of the digits before the first refused one
        QTest::addColumn<qint64>("storedPrice");
        QTest::addColumn<double>("storedQuantity");
        QTest::addColumn<qint64>("notebookTotal");
        // Row 1 holds 100,000 × 1.00: its total (not the price's own bound) stops the price at 100,000,000.
        QTest::newRow("price of 1e16") << int(LedgerField::Price) << "10000000000000000"
                                       << "100,000,000" << qint64(10'000'000'000) << 100000.0
                                       << qint64(1'000'000'000'000'600);
        // The price stops at 20,000,000: as 2e9 hundredths × 100,000 it makes a row total of 2e14,
        // plus 600 from the second row. One more zero would make 2e15, which is refused, while the
        // row above shows that 1e15 is still accepted.
        QTest::newRow("row total beyond the bound")
            << int(LedgerField::Price) << "200000000000"
            << "20,000,000" << qint64(2'000'000'000) << 100000.0 << qint64(200'000'000'000'600);
        // Here the quantity has a bound of its own. 1e9 × 100 gives 1e11, plus 600; the next zero
        // would bring the row to only 1e12, well below row totals accepted above, and is refused
        // all the same.
        QTest::newRow("quantity beyond the bound") << int(LedgerField::Quantity) << "1000000000000000"
                                                   << "1000000000" << qint64(100) << 1e9 << qint64(100'000'000'600);
    }
    void absurdNumbersAreRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(qint64, storedPrice);
        QFETCH(double, storedQuantity);
        QFETCH(qint64, notebookTotal);
        // The second row adds 2 × 300 = 600 to each expected notebook total, so the totals also
        // show that it was left alone.
        const qint64 id
            = notebookWith({{1, 0, QStringLiteral("سكر"), 100000, 100}, {1, 1, QStringLiteral("أرز"), 2, 300}});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        LedgerCell *typed = editor->cell({1, 0}, LedgerField(field));
        typeInto(typed, text);
        QVERIFY2(m_fixture.messages().text().startsWith(QStringLiteral("الرقم أكبر من المسموح")),
            qPrintable(m_fixture.messages().text()));
        QCOMPARE(typed->text(), kept); // the refused keystrokes are not kept
        blockingWait(editor->waitForSaves());
        const auto rows = stored(id);
        // The stored figure is the last accepted prefix of what was typed, not the value from
        // before the typing, because each accepted keystroke is an edit of its own.
        QCOMPARE(rows[0].unitPriceMinor, storedPrice);
        QCOMPARE(rows[0].quantity, storedQuantity);
        QCOMPARE(blockingWait(m_fixture.db().notebookTotal(id)), notebookTotal);
    }

    void clearingARowDeletesIt()
    {
        // 2 × 50000 + 1 × 10000 = 110000 hundredths, shown as 1,100.
        const qint64 id = notebookWith({{1, 3, "شاي", 2, 50000}, {1, 4, "سكر", 1, 10000}});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        QCOMPARE(editor->summaryOf(1)->amount(), QStringLiteral("1,100"));
        typeInto(editor->cell({1, 3}, LedgerField::Name), QString());
        typeInto(editor->cell({1, 3}, LedgerField::Quantity), QString());
        // The price is still in its cell, but with an empty quantity the row adds nothing, which
        // leaves the 100 of the other row.
        QCOMPARE(editor->summaryOf(1)->amount(), QStringLiteral("100"));
        typeInto(editor->cell({1, 3}, LedgerField::Price), QString());
        blockingWait(editor->waitForSaves());
        const auto rows = stored(id);
        QCOMPARE(rows.size(), 1);
        // The remaining row keeps its index: deleting a row does not move the ones below it up.
        QCOMPARE(rows[0].rowIndex, 4);
        QVERIFY(editor->totalText({1, 3}).isEmpty());
    }

    void cellsTakePlainNumbersOnly_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        // Typed prices are whole units and stored ones hundredths: "1٢5", which mixes two digit
        // scripts, is 125 and is stored as 12500.
        QTest::addColumn<double>("storedQuantity");
        QTest::addColumn<qint64>("storedPrice");
        QTest::addColumn<QString>("shownQuantity");
        // Arabic-Indic and Persian digits are the digits they stand for.
        QTest::newRow("arabic-indic") << QStringLiteral("٣") << QStringLiteral("1٢5") << 3.0 << qint64(12500)
                                      << QStringLiteral("٣");
        QTest::newRow("arabic-indic fraction and thousands")
            << QStringLiteral("١٫٥") << QStringLiteral("٨٠٠٠") << 1.5 << qint64(800000) << QStringLiteral("١٫٥");
        QTest::newRow("persian") << QStringLiteral("۲") << QStringLiteral("۱۵") << 2.0 << qint64(1500)
                                 << QStringLiteral("۲");
        QTest::newRow("arabic decimal point")
            << QStringLiteral("2٫5") << QStringLiteral("10٫5") << 2.5 << qint64(1050) << QStringLiteral("2٫5");
        // A key that is no part of a number is not taken: the cell shows what it stores.
        QTest::newRow("no arithmetic") << QStringLiteral("2*3") << QStringLiteral("1,200") << 23.0 << qint64(120000)
                                       << QStringLiteral("23");
        // Letters and the space are dropped wherever they stand, so "3kg" leaves 3 and "ج 50"
        // leaves 50, stored as 5000.
        QTest::newRow("no units") << QStringLiteral("3kg") << QStringLiteral("ج 50") << 3.0 << qint64(5000)
                                  << QStringLiteral("3");
    }
    void cellsTakePlainNumbersOnly()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(double, storedQuantity);
        QFETCH(qint64, storedPrice);
        QFETCH(QString, shownQuantity);
        const qint64 id = notebookWith({});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        typeInto(editor->cell({1, 0}, LedgerField::Quantity), quantity);
        typeInto(editor->cell({1, 0}, LedgerField::Price), price);
        blockingWait(editor->waitForSaves());
        const auto rows = stored(id);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].quantity, storedQuantity);
        QCOMPARE(rows[0].unitPriceMinor, storedPrice);
        // The cell shows what it stores, in the digits it was typed in.
        QCOMPARE(editor->cell({1, 0}, LedgerField::Quantity)->text(), shownQuantity);
        // The text on show has to parse back to the stored number, whichever script its digits are
        // in.
        QCOMPARE(parseQuantity(shownQuantity), storedQuantity);
    }

    void pageAndNotebookTotalsOnTheirPages()
    {
        const qint64 id = notebookWith({{1, 0, "أ", 1, 10000}, {2, 0, "ب", 2, 20000}, {3, 5, "ج", 1, 5000}}, 3);
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        QCOMPARE(editor->summaryOf(1)->label(), QStringLiteral("مجموع الصفحة 1"));
        QCOMPARE(editor->summaryOf(1)->amount(), QStringLiteral("100"));
        editor->selectPage(1);
        QCOMPARE(editor->summaryOf(2)->label(), QStringLiteral("مجموع الصفحة 2"));
        QCOMPARE(editor->summaryOf(2)->amount(), QStringLiteral("400"));
        editor->selectPage(2);
        QCOMPARE(editor->summaryOf(3)->label(), QStringLiteral("المجموع الكلي للدفتر"));
        // The last page gives the total of the whole notebook instead of its own 50: 100 + 400 +
        // 50 = 550.
        QCOMPARE(editor->summaryOf(3)->amount(), QStringLiteral("550"));
        QCOMPARE(editor->cell({3, 5}, LedgerField::Name)->text(), QStringLiteral("ج"));
    }

    void arrowsCrossPagesButNotTheEnds()
    {
        const qint64 id = notebookWith({}, 2);
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        LedgerCell *bottom = editor->cell({1, 21}, LedgerField::Quantity);
        bottom->setFocus();
        QTest::keyClick(bottom, Qt::Key_Down);
        // Crossing a page changes both the page and the focus, and either may need a turn of the
        // event loop, so both are polled.
        QTRY_COMPARE(editor->currentIndex(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), editor->cell({2, 0}, LedgerField::Quantity));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTRY_COMPARE(editor->currentIndex(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), editor->cell({1, 21}, LedgerField::Quantity));

        // Nothing beyond the last page's last row.
        editor->selectPage(1);
        LedgerCell *last = editor->cell({2, 21}, LedgerField::Name);
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Down);
        // A polled comparison would pass at once here, as nothing has changed yet. The fixed wait
        // gives a wrong move time to happen.
        QTest::qWait(50);
        QCOMPARE(editor->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), last);
    }

    void enterMovesAlongTheRowAndStopsAtTheLastPage()
    {
        const qint64 id = notebookWith({});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        LedgerCell *item = editor->cell({1, 20}, LedgerField::Name);
        item->setFocus();
        QTest::keyClick(item, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), editor->cell({1, 20}, LedgerField::Quantity));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Nothing waits between these two keys, so inside a page the focus has to move during the
        // key event itself: the first Return leaves the quantity and the second is sent to the
        // price.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), editor->cell({1, 21}, LedgerField::Name));

        LedgerCell *lastPrice = editor->cell({1, 21}, LedgerField::Price);
        lastPrice->setFocus();
        QTest::keyClick(lastPrice, Qt::Key_Return);
        QTest::qWait(50);
        // Return in the very last cell adds no page, neither in the editor nor in the database. In
        // the paged view a page is not created by moving on.
        QCOMPARE(editor->pages().pages(), QList<int>{1});
        QCOMPARE(blockingWait(m_fixture.db().pageNumbers(id)), QList<int>{1});
    }

    void continuousSheetAddsThePageItWritesTo()
    {
        // Set before the editor is opened, so that it comes up in the continuous view.
        blockingWait(m_fixture.state().setContinuousNotebook(true));
        const qint64 id = notebookWith({{1, 21, "آخر سطر", 1, 100}});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        QCOMPARE(editor->view(), NotebookEditorPage::View::Continuous);
        // The sheet ends with one blank row after the last written one. Row 21 is the last of page
        // 1, so the blank row falls on page 2, which does not exist yet.
        const QList<RowPosition> expected{{1, 21}, {2, 0}};
        QCOMPARE(editor->continuousView()->positions(), expected);
        // The blank row is not counted.
        QCOMPARE(editor->continuousView()->countText(), QStringLiteral("دفتر متصل • سطر مكتوب واحد"));
        typeInto(editor->cell({2, 0}, LedgerField::Name), QStringLiteral("جديد"));
        blockingWait(editor->waitForSaves());
        // Two keystrokes into the new page added it once.
        QCOMPARE(blockingWait(m_fixture.db().pageNumbers(id)), (QList<int>{1, 2}));
        QCOMPARE(editor->pages().pages(), (QList<int>{1, 2}));
        QCOMPARE(stored(id).size(), 2);
        // The next blank row follows the new one.
        QCOMPARE(editor->continuousView()->positions().last(), (RowPosition{2, 1}));
    }

    void deletingAPageRenumbersTheRest()
    {
        const qint64 id = notebookWith({{2, 0, "ثانية", 1, 100}, {3, 0, "ثالثة", 1, 200}}, 3);
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        // Queued before deletePage is called, because the wait on deletePage does not end until
        // its dialog has been answered.
        QTimer::singleShot(0, this, [] {
            QDialog *dialog = openDialog();
            QVERIFY(dialog);
            QVERIFY(button(dialog, QStringLiteral("إلغاء")));
            button(dialog, QStringLiteral("حذف الصفحة"))->click();
        });
        blockingWait(editor->deletePage(1));
        QCOMPARE(editor->pages().pages(), (QList<int>{1, 2}));
        QCOMPARE(editor->pageStrip()->count(), 2);
        QCOMPARE(editor->pageStrip()->chip(1)->text(), QStringLiteral("صفحة 2"));
        editor->selectPage(1);
        // The former page 3 is now page 2 and has brought its row along; the row of the deleted
        // page is gone, which leaves one.
        QCOMPARE(editor->cell({2, 0}, LedgerField::Name)->text(), QStringLiteral("ثالثة"));
        QCOMPARE(stored(id).size(), 1);
    }

    void theOnlyPageCannotBeDeleted()
    {
        const qint64 id = notebookWith({});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        QTimer::singleShot(0, this, [] {
            QDialog *dialog = openDialog();
            QVERIFY(dialog);
            // Cancel is the only button, so the dialog offers no way to delete.
            QCOMPARE(dialog->findChildren<QPushButton *>().size(), 1);
            QVERIFY(button(dialog, QStringLiteral("إلغاء")));
            dialog->reject();
        });
        blockingWait(editor->deletePage(0));
        QCOMPARE(blockingWait(m_fixture.db().pageNumbers(id)), QList<int>{1});
        // A refused deletion must not leave the editor stuck in its loading state.
        QVERIFY(!editor->loading());
    }

    void writesNeverReachAnotherAccount()
    {
        const qint64 id = notebookWith({});
        // The other account's file holds a notebook with the same id.
        AppDatabase &other = AppDatabase::instance();
        // The ids have to be equal for the test to mean anything: a write that strayed into the
        // other database would then land in a notebook that exists there and be found below.
        QCOMPARE(blockingWait(other.createNotebook(QStringLiteral("دفتر آخر"), QString(), QString())), id);
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        typeInto(editor->cell({1, 0}, LedgerField::Name), QStringLiteral("قبل التبديل"));
        // The task is kept instead of awaited at once, so that the next edit is typed before the
        // switch has been waited for.
        auto switching = m_fixture.state().selectCommercialAccountDatabase(QStringLiteral("other@user"));
        typeInto(editor->cell({1, 1}, LedgerField::Name), QStringLiteral("أثناء"));
        blockingWait(std::move(switching));
        // Confirms that the state now uses the very database that is examined below.
        QCOMPARE(&m_fixture.state().database(), &other);
        typeInto(editor->cell({1, 2}, LedgerField::Name), QStringLiteral("بعد التبديل"));
        blockingWait(editor->waitForSaves());
        QVERIFY(blockingWait(other.allEntries(id)).isEmpty());
        // The other database comes from a static accessor and not from the fixture, so what was
        // put into it is removed here.
        blockingWait(other.deleteLocalAccountData());
    }

    void theSpreadShowsTwoPagesOrTheOnePageCard()
    {
        // The row is stored on page 2 although the notebook has only page 1. It stays out of sight
        // until addPage creates that page, and is looked for after that.
        const qint64 id = notebookWith({{2, 0, "ثانية", 1, 100}});
        NotebookEditorPage *editor = open(id, true, {900, 800});
        QVERIFY(editor);
        QCOMPARE(editor->view(), NotebookEditorPage::View::Spread);
        QCOMPARE(editor->spreadViews().size(), 1); // one page: the other half invites to add one
        const auto cards = editor->findChildren<QWidget *>("onePageCard");
        // isHidden() tells whether a card was hidden itself, so a card under a hidden parent would
        // still count.
        QCOMPARE(std::count_if(cards.cbegin(), cards.cend(), [](QWidget *c) { return !c->isHidden(); }), 1);

        blockingWait(editor->addPage());
        blockingWait(editor->addPage());
        // Pages added while the strip is on screen show their chips; the new last page is current
        // and stands beside the page before it.
        QCOMPARE(editor->pageStrip()->count(), 3);
        QVERIFY(editor->pageStrip()->chip(2)->isVisibleTo(editor->pageStrip()));
        // The strip's content has to widen along with its chips; three of them need more than 180
        // px.
        QVERIFY(editor->pageStrip()->widget()->width() > 3 * 60);
        QCOMPARE(editor->currentIndex(), 2);
        QCOMPARE(editor->spreadViews()[0]->page(), 2);
        QCOMPARE(editor->spreadViews()[1]->page(), 3);
        QCOMPARE(editor->cell({2, 0}, LedgerField::Name)->text(), QStringLiteral("ثانية"));
        // The first page has none before it, so it stands on the left of the pair list with page 2
        // after it, while the last page was paired with the page before it.
        editor->selectPage(0);
        QCOMPARE(editor->spreadViews()[0]->page(), 1);
        QCOMPARE(editor->spreadViews()[1]->page(), 2);

        // Narrower than 840 px: one page at a time.
        editor->resize(700, 800);
        // Checked without waiting, so the view has to change within the resize itself.
        QCOMPARE(editor->view(), NotebookEditorPage::View::Paged);
    }

    void theStripFadesOnlyTowardsHiddenChips()
    {
        // Twenty chips do not fit into 700 px, so some are hidden at one end at least.
        const qint64 id = notebookWith({}, 20);
        NotebookEditorPage *editor = open(id, true, {700, 800});
        QVERIFY(editor);
        PageStrip *strip = editor->pageStrip();
        QTRY_VERIFY(strip->endFaded());
        QVERIFY(!strip->startFaded()); // page 1 at the start: nothing hidden before it
        editor->selectPage(19);
        QTRY_VERIFY(strip->startFaded());
        QTRY_VERIFY(!strip->endFaded());
        // Position 10 is in the middle of the strip, with chips hidden on both sides.
        editor->selectPage(10);
        QTRY_VERIFY(strip->startFaded() && strip->endFaded());
    }

    void aFailedWriteIsReportedAndTheFiguresStay()
    {
        const qint64 id = notebookWith({});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        // A TEMP trigger belongs to the connection that created it, so the saves have to use this
        // same connection to run into it. RAISE(ABORT) makes each insert fail with the given text.
        blockingWait(m_fixture.db().run([](SqliteConnection &c) {
            c.execute(QStringLiteral("CREATE TEMP TRIGGER fail BEFORE INSERT ON ledger_entries "
                                     "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
        }));
        typeInto(editor->cell({1, 0}, LedgerField::Quantity), QStringLiteral("3"));
        typeInto(editor->cell({1, 0}, LedgerField::Price), QStringLiteral("5"));
        blockingWait(editor->waitForSaves());
        QVERIFY(m_fixture.messages().text().startsWith(QStringLiteral("تعذر حفظ السطر: ")));
        // 3 × 5 = 15 is worked out from the cells, so it does not depend on the write that failed.
        QCOMPARE(editor->totalText({1, 0}), QStringLiteral("15")); // the local values stay
        QVERIFY(stored(id).isEmpty());

        // The chain goes on with the next write.
        blockingWait(m_fixture.db().run([](SqliteConnection &c) { c.execute(QStringLiteral("DROP TRIGGER fail")); }));
        // A single edit of the price is enough to get the row stored, as 50 × 100 = 5000.
        typeInto(editor->cell({1, 0}, LedgerField::Price), QStringLiteral("50"));
        blockingWait(editor->waitForSaves());
        QCOMPARE(stored(id).size(), 1);
        QCOMPARE(stored(id).first().unitPriceMinor, 5000);
    }

    void arrowsFollowTheContinuousSheet()
    {
        blockingWait(m_fixture.state().setContinuousNotebook(true));
        const qint64 id = notebookWith({{1, 0, "أ", 1, 100}, {3, 4, "ب", 1, 100}}, 3);
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        // The sheet lists written rows and one blank row after the last. Page 2 is empty and adds
        // nothing, so Down goes from {1, 0} straight to {3, 4}.
        const QList<RowPosition> expected{{1, 0}, {3, 4}, {3, 5}};
        QCOMPARE(editor->continuousView()->positions(), expected);
        LedgerCell *first = editor->cell({1, 0}, LedgerField::Price);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), editor->cell({3, 4}, LedgerField::Price));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // price → the next entry's item
        QTRY_COMPARE(QApplication::focusWidget(), editor->cell({3, 5}, LedgerField::Name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // nothing after the blank row
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), editor->cell({3, 5}, LedgerField::Name));
    }

    void aTypingBurstEndsWithTheLastValueOfEveryCell()
    {
        const qint64 id = notebookWith({});
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        // Interleaved keystrokes over five rows, with corrections, and no waiting in between.
        QMap<int, LedgerEntry> expected;
        // Each round overwrites all five rows, so expected ends up with the values of round 2. Row
        // 4 then holds quantity 4 + 2 + 1 = 7 and price 5 × 100 + 2 = 502, stored as 50200.
        for (int round = 0; round < 3; ++round) {
            for (int row = 0; row < 5; ++row) {
                const QString item = QStringLiteral("صنف %1-%2").arg(row).arg(round);
                const QString quantity = QString::number(row + round + 1);
                const QString price = QString::number((row + 1) * 100 + round);
                typeInto(editor->cell({1, row}, LedgerField::Name), item);
                typeInto(editor->cell({1, row}, LedgerField::Quantity), quantity);
                typeInto(editor->cell({1, row}, LedgerField::Price), price);
                LedgerEntry e;
                e.itemName = item;
                e.quantity = quantity.toDouble();
                e.unitPriceMinor = price.toLongLong() * 100;
                expected[row] = e;
            }
        }
        blockingWait(editor->waitForSaves());
        const auto rows = stored(id);
        // Five rows after fifteen passes: repeated saves of a row replace it and do not add
        // another.
        QCOMPARE(rows.size(), 5);
        for (const auto &row : rows) {
            QCOMPARE(row.itemName, expected[row.rowIndex].itemName);
            QCOMPARE(row.quantity, expected[row.rowIndex].quantity);
            QCOMPARE(row.unitPriceMinor, expected[row.rowIndex].unitPriceMinor);
        }
        // The total the editor keeps while typing has to match the one worked out from the stored
        // rows.
        QCOMPARE(blockingWait(m_fixture.db().notebookTotal(id)), editor->pages().notebookTotal());
    }
};

QTEST_MAIN(TestNotebookEditor)
#include "test_notebook_editor.moc"
