/*
 * Links a notebook's total to a customer's account as a user would, then reads the database to
 * check what was written. A test creates records through the fixture, opens an editor or an
 * account screen, drives its buttons and compares statuses, balances and links. Pressing the link
 * button starts an operation that can stop at a dialog or at the customer's account, so a test
 * either holds its result and waits for it last, or queues the dialog's answer before waiting.
 * Stored amounts are in minor units, 100 to one unit typed in a cell.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/notebook_link_customer.h"
#include "models/app_error.h"
#include "screens/customer_detail_screen.h"
#include "screens/notebook_editor_page.h"
#include "support/dialogs.h"
#include "support/window_fixture.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_link_button.h"
#include "widgets/ledger_page_view.h"
#include "widgets/link_spotlight.h"
#include "widgets/linked_total_row.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

class TestNotebookLinks : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

    // The total is written as a single entry on page 1, row 0, with quantity 1 and the total as
    // its price, so the page adds up to exactly that amount. A total of 0 writes no entry and
    // leaves the notebook blank. The phone number matters too: a customer created from the
    // notebook is expected to inherit it.
    qint64 notebook(const QString &title, MinorUnits total)
    {
        const qint64 id = blockingWait(m_fixture.state().createNotebook(title, QStringLiteral("0912000000")));
        if (total)
            blockingWait(m_fixture.db().saveLedgerEntry(id, 1, 0, QStringLiteral("أرز"), 1, total, QString()));
        return id;
    }

    NotebookEditorPage *open(qint64 id)
    {
        return m_fixture.openLoaded<NotebookEditorPage>({.size = {700, 900}, .place = ScreenPlace::Home}, id, false);
    }

    // Page 1's button; every page the tests look at has its own summary row and button, so tests
    // on page 2 go through summaryOf(2) instead.
    LedgerLinkButton *button(NotebookEditorPage *editor) { return editor->summaryOf(1)->linkButton(); }

    // Reads the first balance in the list and takes an empty list as 0, so a customer without
    // movements can be compared like any other. A customer with several balances would be reported
    // by the first alone.
    qint64 balanceOf(qint64 customer)
    {
        const auto balances = blockingWait(m_fixture.db().customerBalances(customer));
        return balances.isEmpty() ? 0 : balances.first().net();
    }

    // Presses the link button and saves the linking form the customer's account opens.
    void linkThroughTheCustomerAccount(NotebookEditorPage *editor)
    {
        // Held, not waited for: the operation cannot finish until the form is saved, and blocking
        // here would never reach the click below.
        auto pressing = editor->onLinkPressed();
        QPushButton *save = nullptr;
        // The lambda stores the button it finds in save, so the pointer is set once the wait
        // succeeds.
        QVERIFY(QTest::qWaitFor(
            [&] { return (save = buttonStartingWith(QStringLiteral("حفظ الحركة"))) != nullptr; }, 3000));
        save->click();
        auto *account = qobject_cast<CustomerDetailScreen *>(m_fixture.navigator().currentWidget());
        QVERIFY(account);
        QTRY_COMPARE(account->movements().size(), 1);
        // The account must be left before the wait below, because the press completes only after
        // the user comes back from it.
        m_fixture.navigator().pop();
        blockingWait(std::move(pressing));
    }

private Q_SLOTS:
    void init() { m_fixture.reset(); }
    void cleanup() { m_fixture.cleanup(); }

    void aTitleWithSpacesLinksToTheCustomerOfThatName()
    {
        // The customer's name has no outer spaces while the notebook's title has two on each side.
        // Linking without a chooser therefore shows that the title is trimmed before the names are
        // compared, and the movement's description is expected to carry the trimmed title as well.
        const qint64 customer = blockingWait(m_fixture.state().createCustomer(QStringLiteral("حسن علي"), QString()));
        NotebookEditorPage *editor = open(notebook(QStringLiteral("  حسن علي  "), 30000));
        QVERIFY(editor);
        linkThroughTheCustomerAccount(editor);
        QCOMPARE(editor->linkStatus(), LedgerLinkStatus::Linked);
        QCOMPARE(editor->shownLink()->customerId, customer);
        QCOMPARE(balanceOf(customer), 30000);
        const auto movements = blockingWait(m_fixture.db().transactionsForCustomer(customer));
        QCOMPARE(movements.first().description, QStringLiteral("حسن علي • المجموع الكلي للدفتر"));

        // Typing a new row changes the customer's balance with no further step.
        typeRow(editor);
        // The new row is 2.5 × 1,000 = 2,500 units, or 250000 in minor units. It sits beside the
        // first entry instead of replacing it, so the balance grows from 30000 to 280000.
        QCOMPARE(balanceOf(customer), 30000 + 250000);
    }

    // Without a customer of the notebook's name (an archived one does not count) the user says
    // whom: a customer found in the chooser's search takes the total through its account; a new
    // one is made only when the link form is saved; a cancel anywhere leaves nothing behind.
    void withoutANamesakeTheUserChooses_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("answers"); // the chooser's button, then the link form's
        QTest::addColumn<QString>("linkedTo"); // empty: nothing linked
        QTest::newRow("the chooser cancelled") << QString() << QStringList{"إلغاء"} << QString();
        QTest::newRow("a new customer, the form cancelled") << QString() << QStringList{"متابعة", "إلغاء"} << QString();
        QTest::newRow("a new customer, saved") << QString() << QStringList{"متابعة", "حفظ الحركة"} << "سعاد";
        // The space in the search is not in the stored number 0912777888, so the phone has to be
        // matched on its digits.
        QTest::newRow("a customer found by phone") << "0912 777" << QStringList{"متابعة", "حفظ الحركة"} << "منى";
        // The search ends in ي and the stored name in ى; the two spellings must lead to the same
        // customer.
        QTest::newRow("a customer found by a name written otherwise")
            << "مني" << QStringList{"متابعة", "حفظ الحركة"} << "منى";
    }
    void withoutANamesakeTheUserChooses()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, answers);
        QFETCH(QString, linkedTo);
        // This customer bears exactly the notebook's name. If archived customers counted as
        // namesakes, the press would skip the chooser and the wait for it would time out.
        const qint64 archived = blockingWait(m_fixture.state().createCustomer(QStringLiteral("سعاد"), QString()));
        blockingWait(m_fixture.state().archiveCustomer(archived));
        blockingWait(m_fixture.state().createCustomer(QStringLiteral("منى"), QStringLiteral("0912777888")));
        // A name that merely begins with the notebook's title is no namesake either; it should
        // appear in the chooser as an ordinary choice.
        blockingWait(m_fixture.state().createCustomer(QStringLiteral("سعاد أحمد"), QString()));
        // Counted after the set-up, so the comparison at the end sees just what the flow itself
        // added.
        const qsizetype before = blockingWait(m_fixture.db().customers()).size();
        NotebookEditorPage *editor = open(notebook(QStringLiteral("سعاد"), 5000));
        QVERIFY(editor);
        auto pressing = editor->onLinkPressed();
        QDialog *chooser = nullptr;
        // Any visible dialog is not enough: the chooser is recognised by its child list named
        // "customers".
        QVERIFY(QTest::qWaitFor(
            [&] { return (chooser = visibleDialog()) && chooser->findChild<QListWidget *>("customers"); }, 3000));
        auto *list = chooser->findChild<QListWidget *>("customers");
        QCOMPARE(list->item(0)->text(), QStringLiteral("عميل جديد باسم الدفتر: «سعاد»"));
        QCOMPARE(list->count(), 3); // the new one, منى and سعاد أحمد; never the archived سعاد
        if (!search.isEmpty()) {
            // The answers below press buttons without picking a row, so the search itself must
            // make the found customer current. With an empty search the current row is left alone,
            // and continuing creates the new customer.
            chooser->findChild<QLineEdit *>("search")->insert(search);
            QVERIFY(list->currentItem()->text().startsWith(QStringLiteral("منى")));
            // The phone reads left to right inside the Arabic line.
            QVERIFY(list->currentItem()->text().endsWith(QStringLiteral("\u202A0912777888\u202C")));
        }
        answerDialogs(this, answers);
        // After a cancel no account opens, so there is nothing to pop and the press ends by
        // itself.
        if (!linkedTo.isEmpty()) {
            // The account shows the linked movement; going back ends the flow.
            CustomerDetailScreen *account = nullptr;
            // The pointer is assigned inside the condition, which is evaluated again until the
            // account is the current screen.
            QTRY_VERIFY(
                (account = qobject_cast<CustomerDetailScreen *>(m_fixture.navigator().currentWidget())) != nullptr);
            QTRY_COMPARE(account->movements().size(), 1);
            m_fixture.navigator().pop();
        }
        blockingWait(std::move(pressing));
        const auto customers = blockingWait(m_fixture.db().customers());
        const auto links = blockingWait(m_fixture.db().notebookLinks(editor->notebookId()));
        // For the cancelled form this shows that choosing a new customer in the chooser writes
        // nothing yet.
        if (linkedTo.isEmpty()) {
            QCOMPARE(customers.size(), before);
            QVERIFY(links.isEmpty());
            return;
        }
        QCOMPARE(links.size(), 1);
        // Found through the link and not by name, since the archived customer and the new one are
        // both called سعاد. The id check below then tells them apart.
        const auto customer = blockingWait(m_fixture.db().customer(links.first().customerId));
        QCOMPARE(customer->name, linkedTo);
        QVERIFY(customer->id != archived);
        QCOMPARE(balanceOf(customer->id), 5000);
        // Linking to منى uses an existing customer and adds 0; the new سعاد adds 1.
        QCOMPARE(customers.size(), before + (linkedTo == QStringLiteral("سعاد") ? 1 : 0));
        if (linkedTo == QStringLiteral("سعاد"))
            QCOMPARE(customer->phone, QStringLiteral("0912000000")); // the notebook's phone
        QCOMPARE(editor->linkStatus(), LedgerLinkStatus::Linked);
    }

    // The new customer and its linked movement are one write: a notebook linked meanwhile makes
    // the second link fail, and it leaves no customer behind.
    void aFailedLinkLeavesNoNewCustomer()
    {
        const qint64 id = notebook(QStringLiteral("سعاد"), 5000);
        // Read once, before either link, and passed to both calls, so the second attempt works
        // from a record that predates the first link.
        const NotebookRecord record = *blockingWait(m_fixture.db().notebook(id));
        const qint64 first = blockingWait(linkToNewCustomer(m_fixture.db(), record, "SDG", QStringLiteral("الأول"), 1));
        // Taken after the first link, which has already added its own customer. An unchanged count
        // later means the failed call added none.
        const qsizetype customers = blockingWait(m_fixture.db().customers()).size();
        QVERIFY_THROWS_EXCEPTION(
            StateError, blockingWait(linkToNewCustomer(m_fixture.db(), record, "SDG", QStringLiteral("الثاني"), 1)));
        QCOMPARE(blockingWait(m_fixture.db().customers()).size(), customers);
        QCOMPARE(blockingWait(m_fixture.db().notebookLinks(id)).first().customerId, first);
        // A second movement booked despite the failure would show here as more than 5000 only if
        // it went to the first customer; the customer count above covers the other case.
        QCOMPARE(balanceOf(first), 5000);
    }

    void aDeletedMovementBreaksTheLinkAndUnlinkingClearsIt()
    {
        const qint64 id = notebook(QStringLiteral("حسن"), 10000);
        const qint64 customer = blockingWait(m_fixture.state().createCustomer(QStringLiteral("حسن"), QString()));
        blockingWait(m_fixture.db().linkMovement(id, customer, "SDG", QStringLiteral("حسن • المجموع الكلي للدفتر"), 1));
        const qint64 movement = blockingWait(m_fixture.db().notebookLinks(id)).first().movementId;
        // Deletes the movement behind the link before the editor opens, so the editor has to
        // discover on loading that the link's target is gone.
        blockingWait(m_fixture.db().deleteTransaction(movement));
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        QCOMPARE(editor->linkStatus(), LedgerLinkStatus::Broken);
        QCOMPARE(button(editor)->status(), LedgerLinkStatus::Broken);
        QCOMPARE(button(editor)->toolTip(), QStringLiteral("الربط مكسور: العميل أو الحركة غير موجودة"));
        // Queued before the press because the wait below blocks until the dialog is answered; the
        // timer fires while that wait is processing events.
        QTimer::singleShot(0, this, [] {
            QPushButton *unlink = buttonStartingWith(QStringLiteral("فك الارتباط"));
            QVERIFY(unlink);
            unlink->click();
        });
        blockingWait(editor->onLinkPressed());
        QCOMPARE(button(editor)->status(), LedgerLinkStatus::Unlinked);
        QCOMPARE(button(editor)->toolTip(), QStringLiteral("ربط المجموع بحساب العميل"));
        // The button's status alone could change on screen, so the stored link is checked as well.
        QVERIFY(blockingWait(m_fixture.db().notebookLinks(id)).isEmpty());
    }

    void aZeroTotalPlaysNoIntroductionAndRefusesToLink()
    {
        NotebookEditorPage *editor = open(notebook(QStringLiteral("فارغ"), 0));
        QVERIFY(editor);
        // An absence proves something only after the moment the introduction would have started,
        // hence the full delay plus a margin of 200 ms.
        QTest::qWait(LedgerLinkButton::kIntroDelayMs + 200);
        QVERIFY(!button(editor)->expanded());
        QVERIFY(!m_fixture.window().findChild<LinkSpotlight *>());
        // Can be waited for directly, with no answer queued: a zero total is refused with a
        // message and opens no dialog.
        blockingWait(editor->onLinkPressed());
        QCOMPARE(m_fixture.messages().text(), QStringLiteral("أضف أصنافاً لها مجموع أولاً."));
        QVERIFY(blockingWait(m_fixture.db().notebookLinks(editor->notebookId())).isEmpty());
    }

    void theIntroductionOncePerEditorAndTheSpotlightOncePerAccount()
    {
        const qint64 id = notebook(QStringLiteral("حسن"), 10000);
        NotebookEditorPage *editor = open(id);
        QVERIFY(editor);
        LinkedTotalRow *row = editor->summaryOf(1);
        QTRY_VERIFY(row->linkButton()->expanded());
        QTRY_VERIFY(row->labelOpacity() < 0.1); // the label makes room for the button's text
        LinkSpotlight *spotlight = nullptr;
        QTRY_VERIFY((spotlight = m_fixture.window().findChild<LinkSpotlight *>()) != nullptr);
        // The button's position is relative to its parent, so it is mapped to the window before
        // being compared with the spotlight's hole.
        QVERIFY(spotlight->hole().intersects(
            QRectF(row->linkButton()->mapTo(&m_fixture.window(), QPoint()), row->linkButton()->size())));
        // The setting is already stored while the spotlight is still showing, before the click
        // that dismisses it.
        QCOMPARE(
            blockingWait(m_fixture.db().settings()).value(NotebookLinkFlow::kSpotlightSeenKey), QStringLiteral("1"));
        QTest::mouseClick(spotlight, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!row->linkButton()->expanded());
        QTRY_COMPARE(row->labelOpacity(), 1.0);

        // The same editor plays it no more, even for a total that appears later on another page.
        blockingWait(editor->addPage());
        // Page 2, row 0 gets 1 × 50, a positive total that would earn an introduction in an editor
        // that had not played one yet.
        editor->saveCell({2, 0}, LedgerField::Quantity, QStringLiteral("1"));
        editor->saveCell({2, 0}, LedgerField::Price, QStringLiteral("50"));
        QTest::qWait(LedgerLinkButton::kIntroDelayMs + 200);
        QVERIFY(!editor->summaryOf(2)->linkButton()->expanded());

        // Another editor introduces the button again, without the spotlight.
        m_fixture.close();
        // Lets events left over from closing run before the second editor opens on the same
        // database, where the spotlight's setting is still stored.
        QTest::qWait(50);
        editor = open(id);
        QVERIFY(editor);
        QTRY_VERIFY(editor->summaryOf(1)->linkButton()->expanded()); // page 1 is in view, its total above 0
        // The button has expanded by now; the extra time would let a late spotlight show itself
        // before its absence is checked.
        QTest::qWait(300);
        QVERIFY(!m_fixture.window().findChild<LinkSpotlight *>());
    }

    // Typing the first figures of a new notebook: the introduction and the spotlight wait until no
    // cell is being edited, and no keystroke is lost to them.
    void theIntroductionNeverInterruptsTyping()
    {
        // Starts at total 0, so nothing is introduced on opening and the first positive total
        // comes from the keys typed below.
        NotebookEditorPage *editor = open(notebook(QStringLiteral("حسن"), 0));
        QVERIFY(editor);
        // Qt gives keyboard focus only within the active window; without this the hasFocus() check
        // could not succeed.
        QApplication::setActiveWindow(&m_fixture.window());
        LedgerCell *quantity = editor->cell({1, 0}, LedgerField::Quantity);
        quantity->setFocus();
        QTRY_VERIFY(quantity->hasFocus());
        QTest::keyClick(quantity, Qt::Key_2);
        QTest::keyClick(quantity, Qt::Key_Return); // on to the price
        QWidget *price = QApplication::focusWidget();
        QCOMPARE(price, editor->cell({1, 0}, LedgerField::Price));
        // The cells now hold 2 × 5, so the total is above 0 while the price cell still has the
        // focus. That is the state in which the introduction must hold back.
        QTest::keyClick(price, Qt::Key_5); // the total is positive now
        QTest::qWait(LedgerLinkButton::kIntroDelayMs + 300);
        QVERIFY(!button(editor)->expanded());
        QVERIFY(!m_fixture.window().findChild<LinkSpotlight *>());
        QCOMPARE(QApplication::focusWidget(), price);
        // Completes the price to 50 in the same cell. Had the focus moved or the 5 been lost, the
        // stored total would not come to 10000.
        QTest::keyClick(price, Qt::Key_0);
        // Typed cells are saved in the background, so the database is read only after those saves
        // are done.
        blockingWait(editor->waitForSaves());
        QCOMPARE(blockingWait(m_fixture.db().notebookTotal(editor->notebookId())), 10000); // 2 × 50

        // Once the user leaves the cells, the introduction plays.
        price->clearFocus();
        QTRY_VERIFY(button(editor)->expanded());
    }

    void theCustomersLinkedMovementOpensItsNotebook()
    {
        const qint64 id = notebook(QStringLiteral("حسن"), 10000);
        const qint64 customer = blockingWait(m_fixture.state().createCustomer(QStringLiteral("حسن"), QString()));
        blockingWait(m_fixture.db().linkMovement(id, customer, "SDG", QStringLiteral("حسن • المجموع الكلي للدفتر"), 1));
        // Unlike the editor helper, this opens the screen without waiting for its data, so the
        // movements are polled for. The pointer is kept to recognise the same account after the
        // notebook closes.
        auto *account = &m_fixture.open<CustomerDetailScreen>(
            {.size = {700, 900}, .place = ScreenPlace::Home}, CustomerDetailArguments{customer});
        QTRY_COMPARE(account->movements().size(), 1);

        // The chip above the movement.
        QToolButton *chip = nullptr;
        // The whole search is repeated until it finds the chip, since the movement's widgets may
        // not exist on the first try.
        QTRY_VERIFY(chip = [&]() -> QToolButton * {
            for (auto *b : account->findChildren<QToolButton *>())
                if (b->text() == QStringLiteral("من دفتر المعاملات"))
                    return b;
            return nullptr;
        }());
        chip->click();
        auto *editor = qobject_cast<NotebookEditorPage *>(m_fixture.navigator().currentWidget());
        QVERIFY(editor);
        QCOMPARE(editor->notebookId(), id);
        QVERIFY(!editor->embedded());
        QTRY_VERIFY(!editor->loading());
        // Emitting the signal stands in for the user closing the notebook; the account underneath
        // must then be current again.
        Q_EMIT editor->closeRequested();
        QTRY_COMPARE(m_fixture.navigator().currentWidget(), account);

        // The edit dialog of the linked movement offers the notebook too.
        QTimer::singleShot(0, this, [] {
            QPushButton *edit = buttonStartingWith(QStringLiteral("تعديل الحركة"));
            QVERIFY(edit);
            edit->click();
            // A second timer, because the button looked for next belongs to the dialog that the
            // click above opens. It is found in a later turn of the event loop.
            QTimer::singleShot(0, [] {
                QPushButton *openNotebook = buttonStartingWith(QStringLiteral("افتح الدفتر"));
                QVERIFY(openNotebook);
                openNotebook->click();
            });
        });
        // Held while the queued timers answer the dialogs during the polling below. The notebook
        // is closed before the final wait so that the operation can end.
        auto managing = account->manageMovement(account->movements().first().id);
        QTRY_VERIFY(qobject_cast<NotebookEditorPage *>(m_fixture.navigator().currentWidget()));
        Q_EMIT qobject_cast<NotebookEditorPage *>(m_fixture.navigator().currentWidget())->closeRequested();
        blockingWait(std::move(managing));
    }

private:
    // Fills page 1, row 1, leaving row 0 to the entry made by notebook(). The comma in "1,000" is
    // a thousands separator that the price cell must accept. Returning only after the saves lets
    // callers read the balance at once.
    void typeRow(NotebookEditorPage *editor)
    {
        editor->saveCell({1, 1}, LedgerField::Quantity, QStringLiteral("2.5"));
        editor->saveCell({1, 1}, LedgerField::Price, QStringLiteral("1,000"));
        blockingWait(editor->waitForSaves());
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included after it.
QTEST_MAIN(TestNotebookLinks)
#include "test_notebook_links.moc"
