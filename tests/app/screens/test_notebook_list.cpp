/*
 * Checks the notebook list screen in its two layouts: a wide window shows the chosen notebook in
 * an editor beside the list, a narrow one pushes the editor onto the navigator. Tests create
 * notebooks through the shared state, open the screen at a chosen width, then search, resize, open
 * or delete, and read the result from the screen's widgets, the state or the database. Records
 * written straight to the database bypass the state, so a test that needs the state to know of
 * them refreshes it first.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_list_screen.h"
#include "support/dialogs.h"
#include "support/window_fixture.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/living_overview_card.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace varnelo;
using namespace varnelo::test;

class TestNotebookList : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;
    // Raised by the callback handed to the screen, so a test can tell that the new-notebook action
    // ran without creating a notebook.
    int m_addRequests = 0;

    // The default width gives the wide layout; tests of the narrow one pass 600 or 849. The window
    // is placed beside the home screen's area, as the list is shown there.
    NotebookListScreen &screen(int width = 1200)
    {
        return m_fixture.open<NotebookListScreen>(
            {.size = {width, 800}, .place = ScreenPlace::BesideHome}, [this] { ++m_addRequests; });
    }

    // A customer with no balance entries counts as 0, which the test that deletes a movement
    // relies on if none remain.
    qint64 balanceOf(qint64 customer)
    {
        const auto balances = blockingWait(m_fixture.db().customerBalances(customer));
        return balances.isEmpty() ? 0 : balances.first().net();
    }

private Q_SLOTS:
    // Qt Test runs all test functions on one object, so the counter would carry over from one test
    // to the next without this.
    void init()
    {
        m_fixture.reset();
        m_addRequests = 0;
    }
    void cleanup() { m_fixture.cleanup(); }

    void emptyListAndSearch()
    {
        NotebookListScreen &list = screen();
        QCOMPARE(list.emptyTitle(), QStringLiteral("ابدأ بدفترك الأول"));
        QCOMPARE(list.overviewCard()->countText(), QStringLiteral("0 دفتر محفوظ"));
        // The list was empty before the search too, so only the title can tell a user who has no
        // notebooks from one whose search found none.
        m_fixture.state().setSearchText(QStringLiteral("لا شيء"));
        QCOMPARE(list.emptyTitle(), QStringLiteral("لا توجد نتائج"));

        // The capsule runs the new-notebook action it was given.
        list.findChild<QPushButton *>("capsule")->click();
        QCOMPARE(m_addRequests, 1);
    }

    void newNotebookHasOnePageAndIsFoundByItsCustomer()
    {
        const qint64 notebook = blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر المحل"), QString()));
        const qint64 customer = blockingWait(m_fixture.state().createCustomer(QStringLiteral("عثمان"), QString()));
        blockingWait(m_fixture.db().linkNotebookToCustomer(notebook, customer));
        // The link was written directly to the database. The state has to be read again before the
        // search can know the notebook's customer.
        blockingWait(m_fixture.state().refresh());
        NotebookListScreen &list = screen();
        QCOMPARE(list.overviewCard()->countText(), QStringLiteral("دفتر محفوظ واحد"));
        const QModelIndex first = list.notebookList()->model()->index(0, 0);
        QCOMPARE(first.data(Qt::UserRole + 3).toInt(), 1); // the card's page count
        // The notebook's title does not contain this name, so the single result can come only from
        // the linked customer.
        m_fixture.state().setSearchText(QStringLiteral("عثمان"));
        QCOMPARE(list.notebookList()->model()->rowCount(), 1);
    }

    // While searching, the header card counts what the search found; a notebook is found by the
    // items written in its rows too.
    void theHeaderCountsWhatTheSearchFound()
    {
        const qint64 shop = blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر المحل"), QString()));
        blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر البيت"), QString()));
        blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر الحاج"), QString()));
        // Only the first notebook holds this item, on page 1, row 3, and no title mentions it. A
        // result of one therefore has to come from the rows.
        blockingWait(m_fixture.state().saveEntry(shop, 1, 3, QStringLiteral("أرز بسمتي"), 2, 1500, QString()));
        NotebookListScreen &list = screen();
        QCOMPARE(list.overviewCard()->countText(), QStringLiteral("3 دفاتر محفوظة"));

        // The search has a plain alef where the stored item has أ, and gives only the first of its
        // two words; both differences must be tolerated.
        m_fixture.state().setSearchText(QStringLiteral("ارز"));
        QTRY_COMPARE(list.notebookList()->model()->rowCount(), 1);
        QCOMPARE(list.notebookList()->model()->index(0, 0).data().toString(), QStringLiteral("دفتر المحل"));
        // The wording changes from saved to matching notebooks, and the number changes the noun: 0
        // keeps the singular, 1 is written as a word, 3 takes the plural.
        QCOMPARE(list.overviewCard()->countText(), QStringLiteral("دفتر مطابق واحد"));
        m_fixture.state().setSearchText(QStringLiteral("لا شيء"));
        QCOMPARE(list.overviewCard()->countText(), QStringLiteral("0 دفتر مطابق"));
        m_fixture.state().setSearchText(QString());
        QCOMPARE(list.overviewCard()->countText(), QStringLiteral("3 دفاتر محفوظة"));
    }

    void cardTextsStandAtTheLeadingSide()
    {
        // A short title and the no-phone label begin at the right, beside the book icon, not at the
        // chevron; the label is whole, not cut at its start, even in the narrowest list pane.
        blockingWait(m_fixture.state().createNotebook(QStringLiteral("حسن"), QString()));
        NotebookListScreen &list = screen(900);
        QListView *view = list.notebookList();
        // The rectangle is relative to the list's viewport while the image below covers the
        // window, so it is shifted into window coordinates first.
        const QRect card = view->visualRect(view->model()->index(0, 0))
                               .translated(view->viewport()->mapTo(&m_fixture.window(), QPoint()));
        const QImage image = m_fixture.window().grab().toImage();
        const QColor ink = m_fixture.theme().onSurface;
        // Averages the x of the pixels that have exactly the text colour, which gives the title's
        // centre without knowing its font or width. Blended pixels at the edges of letters do not
        // match and are left out.
        double sum = 0;
        int count = 0;
        // Stops at the card's middle, keeping to the upper half where the title is drawn.
        for (int y = card.top(); y < card.center().y(); ++y)
            for (int x = card.left(); x <= card.right(); ++x)
                if (QColor(image.pixel(x, y)) == ink) {
                    sum += x;
                    ++count;
                }
        // Guards the division below against a count of 0, and rejects an average resting on a few
        // stray pixels.
        QVERIFY(count > 20);
        // On a card from x 600 to 840 the centre is 720: a title starting at the right averages
        // above that, one starting at the left below it.
        QVERIFY2(sum / count > card.center().x(), "expected the title's ink in the card's right (leading) half");
    }

    void listPaneWidthFollowsTheWindow_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("pane");
        // In the narrow layout the list takes the whole window, so the pane is as wide as the
        // window itself.
        QTest::newRow("narrow") << 849 << false << 849;
        // One pixel below the step at 1100: the pane is 258 here and 280 in the next row.
        QTest::newRow("wide, under 1100") << 1099 << true << 258;
        QTest::newRow("1100") << 1100 << true << 280;
        QTest::newRow("1400") << 1400 << true << 310;
    }
    void listPaneWidthFollowsTheWindow()
    {
        QFETCH(int, window);
        QFETCH(bool, wide);
        QFETCH(int, pane);
        NotebookListScreen &list = screen(window);
        QCOMPARE(list.wideLayout(), wide);
        QCOMPARE(list.currentListPaneWidth(), pane);
    }

    void wideLayoutEmbedsTheSelectedNotebook()
    {
        const qint64 first = blockingWait(m_fixture.state().createNotebook(QStringLiteral("الأول"), QString()));
        const qint64 second = blockingWait(m_fixture.state().createNotebook(QStringLiteral("الثاني"), QString()));
        NotebookListScreen &list = screen(1300);
        QCOMPARE(list.placeholderHeading(), QStringLiteral("اختر دفتراً لعرض معاملاته"));
        blockingWait(list.openNotebook(first));
        QVERIFY(list.editor());
        QCOMPARE(list.editor()->notebookId(), first);
        QVERIFY(list.editor()->embedded());
        // The object name carries the notebook's id, so the editor of one notebook can be told
        // from that of another.
        QCOMPARE(list.editor()->objectName(), QStringLiteral("desktop-notebook-%1").arg(first));
        blockingWait(list.openNotebook(second));
        QCOMPARE(list.editor()->notebookId(), second);

        // Hidden by the search: the placeholder, with the selection kept for when it shows again.
        m_fixture.state().setSearchText(QStringLiteral("الأول"));
        // The selected notebook is the second, which does not match the search; its editor goes
        // away at once although the selection stays.
        QVERIFY(!list.editor());
        QCOMPARE(list.placeholderHeading(), QStringLiteral("اختر دفتراً لعرض معاملاته"));
        m_fixture.state().setSearchText(QString());
        QVERIFY(list.editor());
        QCOMPARE(*list.selectedNotebookId(), second);
    }

    void aNarrowWindowDropsTheEditorBesideTheList()
    {
        // A hidden editor would keep stale rows and write them over what was typed meanwhile.
        const qint64 id = blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر"), QString()));
        NotebookListScreen &list = screen(1300);
        blockingWait(list.openNotebook(id));
        // QPointer turns null when the editor is destroyed, so the test can tell real deletion
        // from mere hiding.
        QPointer<NotebookEditorPage> embedded = list.editor();
        QVERIFY(embedded);
        m_fixture.resize({600, 800});
        QVERIFY(!list.editor());
        // The list lets go of the editor immediately, but its destruction may come later in the
        // event loop, hence the polling.
        QTRY_VERIFY(!embedded);
        m_fixture.resize({1300, 800});
        // The old editor is gone by now, so this is a new one, opened again from the selection
        // that survived the narrow phase.
        QVERIFY(list.editor());
        QCOMPARE(list.editor()->notebookId(), id);
    }

    // The pushed editor keeps the fonts it was built with under the program's style sheet (a page
    // built apart and then moved into the window was polished again and lost them).
    void narrowLayoutPushesTheEditor()
    {
        const qint64 id = blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر السوق"), QString()));
        NotebookListScreen &list = screen(600);
        const Theme theme = m_fixture.theme();
        // Applied before the notebook is opened, so the editor is built while the style sheet is
        // in force.
        theme.applyToApplication();
        blockingWait(list.openNotebook(id));
        auto *editor = qobject_cast<NotebookEditorPage *>(m_fixture.navigator().currentWidget());
        QVERIFY(editor);
        QVERIFY(!editor->embedded());
        QVERIFY(!list.editor());
        QTRY_VERIFY(!editor->loading());
        // Each visible label showing the title adds its point size and a 1 or 0 for bold; a bold
        // label of 22 points gives "22 1". The title may appear more than once, so one match is
        // enough.
        QStringList titleFonts;
        for (const QLabel *label : editor->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("دفتر السوق") && label->isVisible())
                titleFonts.append(QStringLiteral("%1 %2").arg(label->font().pointSizeF()).arg(label->font().bold()));
        // Cleared before the final check, since a failed QVERIFY2 leaves the function at once and
        // would keep the style sheet on for later tests.
        qApp->setStyleSheet(QString());
        const QFont top = theme.font(TypeScale::titleLarge, true);
        QVERIFY2(titleFonts.contains(QStringLiteral("%1 1").arg(top.pointSizeF())), qPrintable(titleFonts.join(", ")));
    }

    void deletingALinkedNotebookKeepsOrDeletesItsMovement_data()
    {
        QTest::addColumn<QString>("choice");
        // True when the notebook is expected to leave the list, whatever becomes of its movement.
        QTest::addColumn<bool>("archived");
        QTest::addColumn<qint64>("balance");
        QTest::newRow("back out") << QStringLiteral("تراجع") << false << qint64(30000);
        QTest::newRow("keep") << QStringLiteral("احتفظ بالحركة") << true << qint64(30000);
        QTest::newRow("delete") << QStringLiteral("احذف الحركة") << true << qint64(0);
    }
    void deletingALinkedNotebookKeepsOrDeletesItsMovement()
    {
        QFETCH(QString, choice);
        QFETCH(bool, archived);
        QFETCH(qint64, balance);
        const qint64 notebook = blockingWait(m_fixture.state().createNotebook(QStringLiteral("حسن"), QString()));
        // 3 × 10000 gives the 30000 that the linked movement must carry.
        blockingWait(m_fixture.db().saveLedgerEntry(notebook, 1, 0, QStringLiteral("أرز"), 3, 10000, QString()));
        const qint64 customer = blockingWait(m_fixture.state().createCustomer(QStringLiteral("حسن"), QString()));
        blockingWait(
            m_fixture.db().linkMovement(notebook, customer, "SDG", QStringLiteral("حسن • المجموع الكلي للدفتر"), 1));
        QCOMPARE(balanceOf(customer), 30000);
        NotebookListScreen &list = screen();
        // Queued before the call, because deleteNotebook() waits for its dialogs. The first answer
        // confirms the deletion, the second decides about the movement; backing out there must
        // keep the notebook too, despite the earlier confirmation.
        answerDialogs(this, {QStringLiteral("حذف"), choice});
        blockingWait(list.deleteNotebook(m_fixture.state().notebooks().first()));
        QCOMPARE(m_fixture.state().notebooks().isEmpty(), archived);
        QCOMPARE(balanceOf(customer), balance);
        // A kept movement is an ordinary one now: the notebook's links are gone.
        if (archived)
            QVERIFY(blockingWait(m_fixture.db().notebookLinks(notebook)).isEmpty());
    }

    void deletingANotebookWithoutLinksAsksOnlyOnce()
    {
        blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر"), QString()));
        NotebookListScreen &list = screen();
        // A single answer is prepared: a second question would find none, and the wait below
        // depends on there being no such question.
        answerDialogs(this, {QStringLiteral("حذف")});
        blockingWait(list.deleteNotebook(m_fixture.state().notebooks().first()));
        QVERIFY(m_fixture.state().notebooks().isEmpty());
        // The screen returns to its first-use title without the test refreshing anything.
        QCOMPARE(list.emptyTitle(), QStringLiteral("ابدأ بدفترك الأول"));
    }
};

// Supplies this test's own main(), so it is built as a separate program from other tests.
QTEST_MAIN(TestNotebookList)
#include "test_notebook_list.moc"
