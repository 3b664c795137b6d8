#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/sqlite_connection.h"
#include "models/movement_kind.h"
#include "screens/customer_detail_screen.h"
#include "support/dialogs.h"
#include "support/figures_fit.h"
#include "support/window_fixture.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Searches the whole widget tree under widget for a label or button whose text equals the given
// text exactly. Part of a longer text does not match, and hidden widgets count too, so a true
// result means the text exists in the tree, not that it is on view.
bool shows(QWidget &widget, const QString &text)
{
    for (auto *label : widget.findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    for (auto *button : widget.findChildren<QAbstractButton *>())
        if (button->text() == text)
            return true;
    return false;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each test and each
// data row. A slot ending in _data only fills the table for the test of the same name.
class TestCustomerDetail : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;
    // Id of the customer created by init(); it differs from 0 once a test is running, which lets
    // screen() use 0 to mean that no customer was given.
    qint64 m_customer = 0;

    // Opens the account in a 600 by 800 window and returns before its movements have necessarily
    // loaded, so callers wait on movements() or loading() before they rely on the content.
    CustomerDetailScreen &screen(CustomerDetailArguments arguments = {})
    {
        // A customerId of 0 replaces the whole struct, not just the id. A test that sets a link or
        // a movement to reveal must therefore fill in the customer as well, or those fields are
        // lost.
        if (arguments.customerId == 0)
            arguments = CustomerDetailArguments{m_customer, true};
        return m_fixture.open<CustomerDetailScreen>({.size = {600, 800}}, arguments);
    }

private Q_SLOTS:
    void init()
    {
        // The reset comes first, because the customer has to be created in the state that the test
        // will use.
        m_fixture.reset();
        m_customer = blockingWait(m_fixture.state().createCustomer("عثمان", "0912 345 678", "جار المحل"));
    }
    void cleanup() { m_fixture.cleanup(); }

    void theAccountFollowsASwitchToDarkMode()
    {
        // Stored before the screen opens, so the first load already includes it and no refresh is
        // needed.
        blockingWait(
            m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دفعة", 1250, "USD", 1));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 1);
        // Looks the card up again on each call. The screen may rebuild its cards when the theme
        // changes, and a pointer kept from before could then be stale.
        const auto movementCard = [&] { return detail.findChild<QFrame *>(QStringLiteral("movement")); };
        QVERIFY(movementCard());
        const QString lightCard = m_fixture.theme().card.name();
        QVERIFY(movementCard()->styleSheet().contains(lightCard));
        blockingWait(m_fixture.state().setDarkMode(true));
        const QString darkCard = m_fixture.theme().card.name();
        // Without a real difference between the two colours, the last check would pass even if the
        // card had never been restyled.
        QVERIFY(darkCard != lightCard);
        QTRY_VERIFY(movementCard() && movementCard()->styleSheet().contains(darkCard));
    }

    // Beside the list the account stays open while the state changes: a new default currency puts
    // its balance first, and a movement saved elsewhere shows once the lists are read again.
    void theAccountFollowsTheDefaultCurrencyAndOutsideChanges()
    {
        blockingWait(
            m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دفعة", 1250, "USD", 1));
        blockingWait(m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دين", 700, "SDG", 1));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 2);
        // Reads the first balance anew each time; first() needs a non-empty list, which the wait
        // for two movements above provides.
        const auto firstCurrency = [&] { return detail.balances().first().currencyCode; };
        QCOMPARE(firstCurrency(), QStringLiteral("SDG"));
        blockingWait(m_fixture.state().setDefaultCurrency("USD"));
        // A plain comparison without retries: the balances must already be in their new order when
        // setDefaultCurrency() has finished.
        QCOMPARE(firstCurrency(), QStringLiteral("USD"));
        blockingWait(m_fixture.state().setDefaultCurrency("SDG"));
        QCOMPARE(firstCurrency(), QStringLiteral("SDG"));

        // This goes to the database behind the state's back, so the open account learns of it only
        // through the refresh() that follows.
        blockingWait(m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "ثالثة", 5, "SDG", 2));
        blockingWait(m_fixture.state().refresh());
        QTRY_COMPARE(detail.movements().size(), 3);
    }

    // The statement from the account: options, then printed or shared; the balances as text; a
    // failure says so and gives the buttons back.
    void statementModes_data()
    {
        // The mode travels as an int and is cast back in the test, so the enum needs no metatype
        // for the data table.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("proceed");
        QTest::newRow("print") << int(CustomerDetailScreen::StatementMode::Print) << true;
        QTest::newRow("pdf") << int(CustomerDetailScreen::StatementMode::Pdf) << true;
        QTest::newRow("images") << int(CustomerDetailScreen::StatementMode::Images) << true;
        QTest::newRow("cancelled") << int(CustomerDetailScreen::StatementMode::Pdf) << false;
    }
    void statementModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, proceed);
        blockingWait(
            m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دفعة", 1250, "USD", 1));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 1);
        auto &printer = m_fixture.printer();
        auto &share = m_fixture.shares();
        detail.statement(CustomerDetailScreen::StatementMode(mode));
        // The busy flag has to be set before statement() returns, while the options dialog is
        // still waiting for an answer; that is what lets the next call be turned away.
        QVERIFY(detail.statementBusy());
        detail.statement(CustomerDetailScreen::StatementMode::Print); // busy: nothing more
        QDialog *options = openDialog();
        QVERIFY(options);
        QCOMPARE(options->windowTitle(), QStringLiteral("خيارات كشف الحساب"));
        button(options, proceed ? QStringLiteral("متابعة") : QStringLiteral("إلغاء"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.statementBusy(), 30000); // pages drawn at 300 dpi, under load too
        const auto kind = CustomerDetailScreen::StatementMode(mode);
        QCOMPARE(printer.printed.size(), proceed && kind == CustomerDetailScreen::StatementMode::Print ? 1 : 0);
        // Counts share requests, not files: a statement of several page images is still one entry,
        // holding a list of files.
        QCOMPARE(share.files.size(), proceed && kind != CustomerDetailScreen::StatementMode::Print ? 1 : 0);
        if (!printer.printed.isEmpty()) {
            QCOMPARE(printer.printed.first().first, QStringLiteral("كشف حساب"));
            // A PDF file begins with these bytes, so the printer was handed a finished document
            // and not an empty buffer.
            QVERIFY(printer.printed.first().second.startsWith("%PDF-"));
            QCOMPARE(m_fixture.messages().text(), QStringLiteral("أُرسلت المهمة إلى الطباعة."));
        }
        if (!share.files.isEmpty()) {
            // The first file of the first request. For images this is page one, hence the 0001-
            // prefix expected below.
            const QString name = QFileInfo(share.files.first().first().path).fileName();
            QCOMPARE(name,
                kind == CustomerDetailScreen::StatementMode::Pdf
                    ? QStringLiteral("كشف حساب عثمان %1.pdf").arg(QDate::currentDate().toString("yyyy-MM-dd"))
                    : QStringLiteral("0001-كشف حساب عثمان %1.png").arg(QDate::currentDate().toString("yyyy-MM-dd")));
        }
    }

    // Text mode is checked first, while both dates are still readable; the stored dates are then
    // spoiled to make the PDF statement fail.
    void statementAsTextAndFailure()
    {
        blockingWait(
            m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دفعة", 1250, "USD", 1));
        blockingWait(m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دين", 700, "SDG", 2));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 2);
        auto &share = m_fixture.shares();
        // Text mode raises no options dialog, so the shared text can be awaited directly.
        detail.statement(CustomerDetailScreen::StatementMode::Text);
        QTRY_COMPARE(share.texts.size(), 1);
        // One line per currency, with SDG ahead of USD. 700 becomes 7 without decimals and 1250
        // becomes 12.50, while the wording after the bullet follows the side of the debt: kind 2
        // is owed to the customer, kind 1 is owed by him.
        QCOMPARE(share.texts.first(), QStringLiteral("صافي رصيد عثمان\n7 ج.س • علينا له\n12.50 $ • لنا عليه"));

        // A date that does not read: the statement fails, the buttons come back.
        blockingWait(m_fixture.db().run([this](SqliteConnection &db) {
            db.execute(
                QStringLiteral("UPDATE financial_transactions SET date = 'أمس' WHERE customer_id = ?"), {m_customer});
        }));
        // The options still appear as usual; the unreadable date only matters after the user
        // continues.
        detail.statement(CustomerDetailScreen::StatementMode::Pdf);
        QDialog *options = openDialog();
        QVERIFY(options);
        button(options, QStringLiteral("متابعة"))->click();
        QTRY_VERIFY(!detail.statementBusy());
        // The message names the movement at fault.
        QVERIFY(m_fixture.messages().text().startsWith(
            QStringLiteral("تعذّر تجهيز الكشف. أعد المحاولة أو اختر فترة أقصر.")));
        // The faulty value is looked for separately from the fixed opening sentence, and a failure
        // prints the full message.
        QVERIFY2(
            m_fixture.messages().text().contains(QStringLiteral("«أمس»")), qPrintable(m_fixture.messages().text()));
    }

    // Long figures in two currencies are never cut in a narrow account: the balance cards and the
    // movements' amounts shrink to their boxes.
    void figuresAreNeverCut()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // In hundredths, this is 9,876,543,210,987.65, wide enough to overflow a box at the normal
        // font size. The last movement below pairs a modest amount with a long description, so the
        // two compete for the same row.
        blockingWait(m_fixture.db().createTransaction(m_customer, now, "بضاعة", 987'654'321'098'765, "SDG", 1));
        blockingWait(m_fixture.db().createTransaction(m_customer, now, "سداد", 123'456'789'012'345, "SDG", 2));
        blockingWait(m_fixture.db().createTransaction(m_customer, now, "دولار", 55'555'555'555'555, "USD", 1));
        blockingWait(m_fixture.db().createTransaction(m_customer, now,
            QStringLiteral("دفتر الحاج عثمان بن عبد الرحمن • المجموع الكلي للدفتر"), 1'561'550, "SDG", 1));
        CustomerDetailScreen &detail = screen();
        // Narrowed after opening, so the figures have to adapt to a resize and not only to the
        // width they were first laid out in.
        m_fixture.resize({420, 800});
        QTRY_COMPARE(detail.movements().size(), 4);
        // Lets pending layout and resize events run before anything is measured.
        QApplication::processEvents();
        const QStringList cut = cutFigures(&detail);
        // The texts that did not fit are joined into the failure message, so a failure names the
        // figures concerned.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    void customerWithoutMovements()
    {
        CustomerDetailScreen &detail = screen();
        // An empty list looks the same before and after loading, so the movement count cannot tell
        // when the load is done; loading() can.
        QTRY_VERIFY(!detail.loading());
        QCOMPARE(detail.countText(), QStringLiteral("0 حركة"));
        QVERIFY(shows(detail, QStringLiteral("الصافي 0 ج.س")));
        QVERIFY(shows(detail, QStringLiteral("لا توجد حركات بعد")));
    }

    // A rejected amount keeps the form open with an error beside the field, so the same form is
    // corrected and retried until it saves.
    void addingAMovementValidatesTheAmount()
    {
        CustomerDetailScreen &detail = screen();
        QTRY_VERIFY(!detail.loading());
        detail.newMovement();
        QDialog *form = openDialog();
        QVERIFY(form);
        auto *amount = form->findChild<QLineEdit *>("amount");
        // Zero is a readable number but not a valid amount, and it gets the same message as text
        // that is no number at all.
        for (const char *bad : {"0", "abc"}) {
            amount->setText(QString::fromLatin1(bad));
            button(form, "حفظ الحركة")->click();
            QVERIFY(form->isVisible());
            QCOMPARE(form->findChild<QLabel *>("amountError")->text(), QStringLiteral("أدخل مبلغًا صحيحًا"));
        }
        // It reads as a number, but in hundredths it would be 9,999,999,999,999,900. The error
        // therefore differs from the one for invalid input.
        amount->setText("99,999,999,999,999"); // beyond what totals can hold
        button(form, "حفظ الحركة")->click();
        QVERIFY(form->isVisible());
        QVERIFY(form->findChild<QLabel *>("amountError")->text().startsWith(QStringLiteral("الرقم أكبر من المسموح")));
        // An Arabic keyboard's digits are taken as the digits they are.
        amount->setText(QStringLiteral("١٬٢٥٠٫٥"));
        button(form, "حفظ الحركة")->click();
        QTRY_COMPARE(detail.movements().size(), 1);
        // The Arabic thousands and decimal separators are understood too: 1,250.5 is stored as
        // 125050.
        QCOMPARE(detail.movements().first().amountMinor, 125050);
        // No kind was chosen in the form, so this is the one it starts with.
        QCOMPARE(detail.movements().first().kind, 1);
        QCOMPARE(detail.countText(), QStringLiteral("حركة واحدة"));
    }

    // Enter saves with the kind the user chose, from the amount, the description or the date: the
    // two debts in the first row, the two payments under them.
    void enterSavesWithTheChosenKind_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::newRow("amount, a debt against us") << "amount" << 2;
        QTest::newRow("description, a payment received") << "description" << 3;
        QTest::newRow("amount, a payment made") << "amount" << 4;
    }
    void enterSavesWithTheChosenKind()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        CustomerDetailScreen &detail = screen();
        QTRY_VERIFY(!detail.loading());
        // The returned task finishes when the form is done with, so it is kept and waited on at
        // the end.
        auto adding = detail.newMovement();
        QDialog *form = openDialog();
        QVERIFY(form);
        auto *chosen = form->findChild<QPushButton *>(QStringLiteral("kind%1").arg(kind));
        QVERIFY(chosen);
        // The kind must start unselected, or the click below would prove nothing.
        QVERIFY(!chosen->isChecked());
        QCOMPARE(chosen->accessibleName(), movementKindLabel(kind));
        QTest::mouseClick(chosen, Qt::LeftButton);
        QVERIFY(chosen->isChecked());
        // Choosing one kind releases the preselected one, so exactly one of these two is checked.
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("kind1"))->isChecked());
        auto *amount = form->findChild<QLineEdit *>("amount");
        amount->setFocus();
        QTest::keyClicks(amount, "75");
        // Return is pressed in the field named by the row, which may differ from the one the
        // amount was typed into.
        QWidget *target = form->findChild<QWidget *>(field);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Once this returns, the movement is saved and the list reloaded, so the comparisons below
        // need no retries.
        blockingWait(std::move(adding));
        QCOMPARE(detail.movements().size(), 1);
        QCOMPARE(detail.movements().first().kind, kind);
        QCOMPARE(detail.movements().first().amountMinor, 7500);
    }

    // A click anywhere in the date field or a wheel turned over it never changes the date: only the
    // calendar or typed keys do.
    void theDateChangesOnlyWhenChosen()
    {
        CustomerDetailScreen &detail = screen();
        QTRY_VERIFY(!detail.loading());
        auto adding = detail.newMovement();
        QDialog *form = openDialog();
        QVERIFY(form);
        // The click points are computed from the field's size, which is only settled when the form
        // is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto *date = form->findChild<QDateEdit *>("date");
        QVERIFY(date);
        const QDate before = date->date();
        // Three columns by four rows give 12 points, covering the text as well as the edges where
        // a date field normally has its step buttons.
        for (const double across : {0.3, 0.5, 0.7})
            for (const double down : {0.2, 0.5, 0.75, 0.9}) {
                const QPoint at(int(date->width() * across), int(date->height() * down));
                // Clicked twice, so the second click meets a field that has already reacted to the
                // first.
                QTest::mouseClick(date, Qt::LeftButton, {}, at);
                QTest::mouseClick(date, Qt::LeftButton, {}, at);
            }
        QCOMPARE(date->date(), before);
        // Takes the focus away from the date, so the wheel reaches a field the user is merely
        // scrolling past.
        form->findChild<QLineEdit *>("description")->setFocus();
        // An angle delta of 120 is one ordinary wheel notch, which would step a standard date
        // field by one unit.
        QWheelEvent wheel(QPointF(date->width() / 2.0, date->height() / 2.0), date->mapToGlobal(date->rect().center()),
            QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(date, &wheel);
        QCOMPARE(date->date(), before);
        // Cancelling ends the task, which is then waited on so that nothing of the form is still
        // running when the fixture is cleaned up.
        button(form, QStringLiteral("إلغاء"))->click();
        blockingWait(std::move(adding));
    }

    // A date the user did not touch is stored again exactly as it was, even outside the picker's
    // usual years and with microseconds.
    void untouchedOldDateIsKept()
    {
        const qint64 id = blockingWait(
            m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "", 100, "SDG", 1));
        // Written by SQL because createTransaction() takes a QDateTime, which holds milliseconds
        // only. A trip through one would turn .123456 into .123, and the exact comparison at the
        // end would notice.
        const QString stored = "1999-03-04T05:06:07.123456";
        blockingWait(m_fixture.db().run([&](SqliteConnection &c) {
            c.execute("UPDATE financial_transactions SET date = ? WHERE id = ?", {stored, id});
        }));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 1);
        auto editing = detail.newMovement(detail.movements().first());
        QDialog *form = openDialog();
        QVERIFY(form);
        auto *amount = form->findChild<QLineEdit *>("amount");
        // The amount does change, from 100 to 200. This proves that the row was really written and
        // that the date survived a save, not that nothing happened.
        amount->setText("2");
        QTest::keyClick(amount, Qt::Key_Return);
        blockingWait(std::move(editing));
        const auto movements = blockingWait(m_fixture.db().transactionsForCustomer(m_customer));
        QCOMPARE(movements.first().amountMinor, 200);
        QCOMPARE(movements.first().date, stored);
    }

    // Scrolled to the end, the last movement stands clear of the floating add button.
    void theAddButtonLeavesTheLastAmountInSight()
    {
        // One movement per day going back, enough cards to overflow the 800 pixel window.
        for (int i = 0; i < 20; ++i)
            blockingWait(m_fixture.db().createTransaction(
                m_customer, QDateTime::currentDateTime().addDays(-i), "", 100, "SDG", 1));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 20);
        auto *scroll = detail.findChild<QScrollArea *>();
        // The scroll range stays at 0 until the cards are laid out, and setValue() clamps to the
        // range, so scrolling earlier would leave the view at the top.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QList<QFrame *> cards = detail.findChildren<QFrame *>(QStringLiteral("movement"));
        // Picks the card by its position in the window, so the result does not depend on the order
        // in which findChildren() returns them.
        QFrame *lowest = *std::max_element(cards.begin(), cards.end(), [](QFrame *a, QFrame *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        // The card is mapped into the screen's coordinates to be compared with the button's
        // geometry(), which is relative to the button's parent; both need the same origin.
        const QRect card(lowest->mapTo(&detail, QPoint()), lowest->size());
        auto *add = detail.findChild<QToolButton *>(QStringLiteral("addMovement"));
        // QRect::bottom() is the last row inside the card, so a card covering rows 0 to 99 passes
        // with a button starting at 100.
        QVERIFY2(card.bottom() < add->geometry().top(),
            qPrintable(
                QStringLiteral("card ends at %1, button starts at %2").arg(card.bottom()).arg(add->geometry().top())));
    }

    // The movement to reveal is in sight once the account has loaded, every time.
    void revealingAMovementScrollsToIt()
    {
        // Overwritten on each pass, so it ends as the id of the movement dated 39 days ago.
        qint64 oldest = 0;
        for (int i = 0; i < 40; ++i)
            oldest = blockingWait(m_fixture.db().createTransaction(
                m_customer, QDateTime::currentDateTime().addDays(-i), "", 100, "SDG", 1));
        // The account is opened eight times because scrolling depends on when loading and layout
        // finish; a single lucky run would not show that the order holds.
        for (int run = 0; run < 8; ++run) {
            CustomerDetailArguments arguments{m_customer, true};
            arguments.revealMovementId = oldest;
            CustomerDetailScreen &detail = screen(arguments);
            QTRY_COMPARE(detail.movements().size(), 40);
            // The oldest movement is the last tile; it stands whole inside the visible part.
            auto *scroll = detail.findChild<QScrollArea *>();
            const auto inSight = [&] {
                const auto tiles = detail.findChildren<QFrame *>(QStringLiteral("movement"));
                // Tiles are counted before last() is used, so an empty or half-built list counts
                // as not yet in sight and the check is tried again.
                if (tiles.size() != 40)
                    return false;
                // In viewport coordinates, so scrolling moves the tile's rectangle while the
                // viewport's stays put. contains() demands the whole tile, not just an edge.
                const QRect tile(tiles.last()->mapTo(scroll->viewport(), QPoint()), tiles.last()->size());
                return scroll->viewport()->rect().contains(tile);
            };
            QTRY_VERIFY2(inSight(), qPrintable(QStringLiteral("run %1").arg(run)));
        }
    }

    // Saving an untouched form must be a round trip: 1250 is shown as 12.50 and read back as 1250,
    // without being rounded to whole units or multiplied again.
    void unchangedEditKeepsAFractionalAmount()
    {
        const qint64 id = blockingWait(
            m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "دفعة", 1250, "USD", 1));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 1);
        auto editing = detail.newMovement(detail.movements().first());
        QDialog *form = openDialog();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLineEdit *>("amount")->text(), QStringLiteral("12.50"));
        button(form, "حفظ الحركة")->click();
        blockingWait(std::move(editing)); // saved and reloaded
        const auto stored = blockingWait(m_fixture.db().transactionsForCustomer(m_customer));
        // The same id shows that the existing row was updated, not replaced by a new one.
        QCOMPARE(stored.first().id, id);
        QCOMPARE(stored.first().amountMinor, 1250);
        QCOMPARE(stored.first().currencyCode, QStringLiteral("USD"));
    }

    void searchFindsCurrencyAndNotes()
    {
        blockingWait(m_fixture.db().createTransaction(m_customer, QDateTime::currentDateTime(), "", 100, "USD", 1));
        // The last argument is the note. The description is left empty, so the second search can
        // only succeed through the note.
        blockingWait(m_fixture.db().createTransaction(
            m_customer, QDateTime::currentDateTime(), "", 100, "SDG", 2, "سلفة العيد"));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 2);
        detail.setQuery("USD");
        QTRY_COMPARE(detail.movements().size(), 1);
        QCOMPARE(detail.movements().first().currencyCode, QStringLiteral("USD"));
        detail.setQuery("العيد");
        // The list holds one movement both before and after this search, so waiting on its size
        // would pass at once with the old result. The currency is what tells them apart.
        QTRY_COMPARE(detail.movements().first().currencyCode, QStringLiteral("SDG"));
        // A movement without a description is titled by its kind.
        QVERIFY(shows(detail, QStringLiteral("دين علينا")));
    }

    // Walks the full chain of dialogs: the movement's sheet, the question about unlinking, then
    // the edit form. Saving that form turns the linked movement into an ordinary one with the same
    // amount.
    void unlinkingALinkedMovementToEditIt()
    {
        const qint64 notebook = blockingWait(m_fixture.db().createNotebook("دفتر عثمان", "", ""));
        // A quantity of 2 at 150000 makes a notebook total of 300000, the amount the linked
        // movement takes.
        blockingWait(m_fixture.db().saveLedgerEntry(notebook, 1, 0, "سكر", 2, 150000, ""));
        blockingWait(m_fixture.db().linkMovement(notebook, m_customer, "SDG", "مجموع الدفتر", 1));
        CustomerDetailScreen &detail = screen();
        QTRY_COMPARE(detail.movements().size(), 1);
        QVERIFY(shows(detail, QStringLiteral("من دفتر المعاملات")));
        const qint64 id = detail.movements().first().id;

        // The sheet is modal: choose "edit" once it is up.
        QTimer::singleShot(50, [] {
            // With no dialog open yet, nothing is clicked and the wait for the question below
            // reports the failure.
            if (QDialog *sheet = openDialog())
                button(sheet, "تعديل الحركة")->click();
        });
        detail.manageMovement(id);
        QDialog *question = nullptr;
        // The dialog is fetched again on each try and recognised by its button, since the sheet
        // may still be the open one. The assignment stands first, so button() is not asked about a
        // null dialog.
        QTRY_VERIFY((question = openDialog()) && button(question, "فك الارتباط وعدّل يدوياً"));
        button(question, "فك الارتباط وعدّل يدوياً")->click();
        QDialog *form = nullptr;
        QTRY_VERIFY((form = openDialog()) && button(form, "حفظ الحركة"));
        // The form is filled with the notebook's total: 300000 shown as 3,000, without decimals
        // because it is a whole amount.
        QCOMPARE(form->findChild<QLineEdit *>("amount")->text(), QStringLiteral("3,000"));
        button(form, "حفظ الحركة")->click();
        QTRY_VERIFY(!shows(detail, QStringLiteral("من دفتر المعاملات")));
        // The link itself must be gone from the database, not just its label from the screen.
        QVERIFY(blockingWait(m_fixture.db().notebookLinks(notebook)).isEmpty());
        QCOMPARE(blockingWait(m_fixture.db().transactionsForCustomer(m_customer)).first().amountMinor, 300000);
    }

    // Opening the account with a notebook to link brings up the form by itself, without a call to
    // newMovement().
    void linkingANotebookTotal()
    {
        const qint64 notebook = blockingWait(m_fixture.db().createNotebook("دفتر عثمان", "", ""));
        // A quantity of 2.5 at 100000 totals 250000, the same figure as linkAmountMinor below.
        blockingWait(m_fixture.db().saveLedgerEntry(notebook, 1, 0, "أرز", 2.5, 100000, ""));
        CustomerDetailArguments arguments{m_customer, true};
        arguments.linkNotebookId = notebook;
        arguments.linkAmountMinor = 250000;
        arguments.linkDescription = QStringLiteral("مجموع دفتر عثمان");
        CustomerDetailScreen &detail = screen(arguments);
        QDialog *form = nullptr;
        QTRY_VERIFY((form = openDialog()) && button(form, "حفظ الحركة"));
        auto *amount = form->findChild<QLineEdit *>("amount");
        // The amount belongs to the notebook, so it can be seen here but not edited.
        QVERIFY(amount->isReadOnly());
        QCOMPARE(amount->text(), QStringLiteral("2,500"));
        // isVisibleTo() asks whether the date field would show along with the form, so the answer
        // does not depend on the form being on screen.
        QVERIFY(!form->findChild<QWidget *>("date")->isVisibleTo(form));
        QCOMPARE(form->findChild<QLineEdit *>("description")->text(), QStringLiteral("مجموع دفتر عثمان"));
        button(form, "حفظ الحركة")->click();
        QTRY_COMPARE(detail.movements().size(), 1);
        QCOMPARE(detail.movements().first().amountMinor, 250000); // from the notebook
        // Saving must also record the link, as a movement with the right amount alone would not
        // follow the notebook.
        QCOMPARE(blockingWait(m_fixture.db().notebookLinks(notebook)).size(), 1);
    }

    // The customer's number is stored in local form with spaces. Both links drop the spaces and
    // replace the leading 0 with the country code 249; the tel link adds a plus sign, the WhatsApp
    // one does not.
    void callAndWhatsApp()
    {
        CustomerDetailScreen &detail = screen();
        QTRY_VERIFY(!detail.loading());
        detail.call();
        detail.messageOnWhatsApp();
        QCOMPARE(m_fixture.launcher.opened.size(), 2);
        QCOMPARE(m_fixture.launcher.opened[0].toString(), QStringLiteral("tel:+249912345678"));
        QCOMPARE(m_fixture.launcher.opened[1].toString(), QStringLiteral("https://wa.me/249912345678"));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this .cpp and not in
// a header.
QTEST_MAIN(TestCustomerDetail)
#include "test_customer_detail.moc"
