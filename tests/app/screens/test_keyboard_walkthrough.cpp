// A shopkeeper at a desktop without a mouse: every step below is a key press sent to whatever
// holds the focus, and what is stored is exactly what was typed.
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "main/main_window.h"
#include "models/timestamp.h"
#include "screens/home_shell.h"
#include "screens/notebook_editor_page.h"
#include "support/dialogs.h"
#include "support/window_fixture.h"
#include "widgets/ledger_cell.h"
#include "widgets/ledger_link_button.h"
#include "widgets/link_spotlight.h"
#include "widgets/record_list_view.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// The widget keys go to: the focus of the dialog on screen, or of the main window.
QWidget *focused(QWidget *window)
{
    if (QDialog *dialog = visibleDialog())
        return dialog->focusWidget() ? dialog->focusWidget() : dialog;
    return window->focusWidget() ? window->focusWidget() : window;
}

} // namespace

class TestKeyboardWalkthrough : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(&m_fixture.mainWindow()), Qt::Key(key), modifiers);
        QTest::qWait(10);
    }
    void type(const char *text) { QTest::keyClicks(focused(&m_fixture.mainWindow()), QString::fromLatin1(text)); }
    // Presses Tab until `target` holds the focus (at most 120 times). The link's spotlight, which
    // shows once after a pause and takes the keys, is dismissed with Escape as a user would.
    bool tabTo(const std::function<QWidget *()> &target)
    {
        for (int i = 0; i < 120; ++i) {
            if (target() && focused(&m_fixture.mainWindow()) == target())
                return true;
            press(qobject_cast<LinkSpotlight *>(focused(&m_fixture.mainWindow())) ? Qt::Key_Escape : Qt::Key_Tab);
        }
        return false;
    }
    bool tabToNamed(const QString &objectName)
    {
        return tabTo([&]() -> QWidget * {
            QWidget *now = focused(&m_fixture.mainWindow());
            return now->objectName() == objectName ? now : nullptr;
        });
    }
    // Waits for the dialog on screen (the focus moves into it).
    QDialog *dialog()
    {
        QDialog *shown = openDialog();
        if (shown)
            QApplication::setActiveWindow(shown);
        return shown;
    }
    bool dialogGone()
    {
        return QTest::qWaitFor([] { return visibleDialog() == nullptr; }, 2000);
    }
    // Opens the first record of the tab's list from the keyboard, with Enter or Space.
    bool openFirstRecord(int tab, int key = Qt::Key_Return)
    {
        auto *list = m_fixture.recordList(tab);
        if (!list || !tabTo([&] { return list; }))
            return false;
        press(Qt::Key_Home);
        press(key);
        return true;
    }
    // Pixels of the theme's primary colour on the first card of a list, as drawn now.
    int primaryPixelsOnFirstCard(RecordListView *list)
    {
        const QRect card = list->visualRect(list->model()->index(0, 0));
        const QImage drawn = list->viewport()->grab(card).toImage();
        const QRgb primary = QApplication::palette().color(QPalette::Highlight).rgb(); // the theme's primary
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                count += qAbs(qRed(drawn.pixel(x, y)) - qRed(primary)) < 24
                    && qAbs(qGreen(drawn.pixel(x, y)) - qGreen(primary)) < 24
                    && qAbs(qBlue(drawn.pixel(x, y)) - qBlue(primary)) < 24;
        return count;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture.reset();
        QVERIFY(m_fixture.openHome({.activate = true}));
    }
    void cleanup() { m_fixture.cleanup(); }

    void customerMovementsAndNotebookFromTheKeyboard()
    {
        // A customer: Ctrl+N on the accounts tab, Enter from field to field, Enter in the notes saves.
        m_fixture.showTab(1);
        QTest::qWait(20);
        m_fixture.shell().setFocus();
        press(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(dialog());
        type("Hassan");
        press(Qt::Key_Return);
        type("0912345678");
        press(Qt::Key_Return);
        type("by the mill");
        press(Qt::Key_Return);
        QVERIFY(dialogGone());
        QTRY_COMPARE(m_fixture.state().customers().size(), 1);
        const CustomerRecord customer = m_fixture.state().customers().first();
        QCOMPARE(customer.name, QStringLiteral("Hassan"));
        QCOMPARE(customer.phone, QStringLiteral("0912345678"));
        QCOMPARE(customer.notes, QStringLiteral("by the mill"));

        // The account, opened from the list with Space; the card in focus shows a ring first.
        QApplication::setActiveWindow(&m_fixture.mainWindow());
        auto *customers = m_fixture.recordList(1);
        QVERIFY(customers);
        const int unfocused = primaryPixelsOnFirstCard(customers);
        QVERIFY(tabTo([&] { return customers; }));
        press(Qt::Key_Home);
        const int focusedRing = primaryPixelsOnFirstCard(customers);
        QVERIFY2(focusedRing > unfocused + 200, qPrintable(QStringLiteral("%1 → %2").arg(unfocused).arg(focusedRing)));
        QVERIFY(openFirstRecord(1, Qt::Key_Space));
        const QList<std::pair<int, const char *>> typed = {{1, "1,250.50"}, {2, "300"}, {2, "75.25"}, {1, "10"}};
        for (const auto &[kind, amount] : typed) {
            QApplication::setActiveWindow(&m_fixture.mainWindow());
            QVERIFY2(tabToNamed(QStringLiteral("addMovement")), "the add button is reached by Tab");
            press(Qt::Key_Space);
            QVERIFY(dialog());
            QVERIFY(tabToNamed(QStringLiteral("kind%1").arg(kind)));
            press(Qt::Key_Space);
            QVERIFY(tabToNamed(QStringLiteral("amount")));
            type(amount);
            press(Qt::Key_Return);
            QVERIFY(dialogGone());
        }
        AppDatabase &db = m_fixture.state().database();
        QList<FinancialMovement> movements;
        QTRY_COMPARE((movements = blockingWait(db.transactionsForCustomer(customer.id))).size(), 4);
        QList<std::pair<int, MinorUnits>> stored;
        for (const FinancialMovement &m : std::as_const(movements))
            stored.append({m.kind, m.amountMinor});
        std::sort(stored.begin(), stored.end());
        // The date was left alone: each movement carries the moment it was entered, not midnight.
        for (const FinancialMovement &m : std::as_const(movements))
            QVERIFY2(
                std::abs(parseTimestampText(m.date).secsTo(QDateTime::currentDateTime())) < 600, qPrintable(m.date));
        QCOMPARE(stored, (QList<std::pair<int, MinorUnits>>{{1, 1000}, {1, 125050}, {2, 7525}, {2, 30000}}));

        // Edit the movement of 75.25 (shown with its fraction, "75.25 ج.س"): Tab to its row, Enter opens its sheet,
        // "تعديل الحركة".
        const qint64 editedId = std::find_if(movements.cbegin(), movements.cend(), [](const FinancialMovement &m) {
            return m.amountMinor == 7525;
        })->id;
        QApplication::setActiveWindow(&m_fixture.mainWindow());
        QVERIFY(tabTo([&]() -> QWidget * {
            QWidget *now = focused(&m_fixture.mainWindow());
            return now->objectName() == QStringLiteral("movement")
                    && now->accessibleName().endsWith(QStringLiteral("، 75.25 ج.س"))
                ? now
                : nullptr;
        }));
        press(Qt::Key_Return);
        QPointer<QDialog> sheet = dialog();
        QVERIFY(sheet);
        QVERIFY(tabTo([&]() -> QWidget * {
            auto *button = qobject_cast<QPushButton *>(focused(&m_fixture.mainWindow()));
            return button && button->accessibleName() == QStringLiteral("تعديل الحركة") ? button : nullptr;
        }));
        press(Qt::Key_Space);
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QVERIFY(buttonStartingWith(QStringLiteral("حفظ الحركة")));
        QVERIFY(dialog());
        QVERIFY(tabToNamed(QStringLiteral("amount")));
        press(Qt::Key_A, Qt::ControlModifier);
        type("80");
        press(Qt::Key_Return);
        QVERIFY(dialogGone());
        QTRY_VERIFY([&] {
            for (const FinancialMovement &m : blockingWait(db.transactionsForCustomer(customer.id)))
                if (m.id == editedId)
                    return m.amountMinor == 8000 && m.kind == 2;
            return false;
        }());
        QCOMPARE(blockingWait(db.transactionsForCustomer(customer.id)).size(), 4);

        // A notebook: Ctrl+N on the notebooks tab, Enter through the form, "no" to adding its owner.
        m_fixture.showTab(0);
        QTest::qWait(20);
        QApplication::setActiveWindow(&m_fixture.mainWindow());
        m_fixture.shell().setFocus();
        press(Qt::Key_N, Qt::ControlModifier);
        QPointer<QDialog> form = dialog();
        QVERIFY(form);
        type("Market");
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        QTRY_VERIFY(!form || !form->isVisible());
        QVERIFY(buttonStartingWith(QStringLiteral("نعم، أضفه")));
        QVERIFY(dialog());
        press(Qt::Key_Escape); // the owner is not added to the customers
        QVERIFY(dialogGone());
        QTRY_COMPARE(m_fixture.state().notebooks().size(), 1);
        const qint64 notebookId = m_fixture.state().notebooks().first().id;

        // Three rows typed cell after cell: Enter moves item → quantity → price → the next row.
        QApplication::setActiveWindow(&m_fixture.mainWindow());
        QVERIFY(openFirstRecord(0));
        NotebookEditorPage *editor = nullptr;
        QTRY_VERIFY((editor = m_fixture.shell().tabScreen(0)->findChild<NotebookEditorPage *>()) && !editor->loading());
        QVERIFY(tabTo([&] { return editor->cell({1, 0}, LedgerField::Name); }));
        for (const char *text : {"Rice", "3", "12.50", "Sugar", "2", "40", "Tea", "0.5", "8"}) {
            type(text);
            press(Qt::Key_Return);
        }
        // Each row as "page/row item quantity price", once the serial writes have landed.
        const auto storedRows = [&] {
            QStringList text;
            for (const LedgerEntry &row : blockingWait(db.allEntries(notebookId)))
                text.append(QStringLiteral("%1/%2 %3 %4 %5")
                                .arg(row.pageNumber)
                                .arg(row.rowIndex)
                                .arg(row.itemName)
                                .arg(row.quantity)
                                .arg(row.unitPriceMinor));
            return text;
        };
        QTRY_COMPARE(storedRows(), (QStringList{"1/0 Rice 3 1250", "1/1 Sugar 2 4000", "1/2 Tea 0.5 800"}));
        QCOMPARE(blockingWait(db.notebookTotal(notebookId)), MinorUnits(3750 + 8000 + 400));

        // The notebook's own buttons are reached by Tab too, and Enter presses the one in focus:
        // the link to the customer's account, print, share, and adding a page.
        QVERIFY(tabTo([&]() -> QWidget * {
            for (auto *link : editor->findChildren<LedgerLinkButton *>())
                if (link->isVisible())
                    return link;
            return nullptr;
        }));
        QVERIFY(tabToNamed(QStringLiteral("printNotebook")));
        QVERIFY(tabToNamed(QStringLiteral("shareNotebook")));
        QVERIFY(tabTo([&]() -> QWidget * {
            QWidget *now = focused(&m_fixture.mainWindow());
            return now->isVisible() && now->accessibleName() == QStringLiteral("إضافة صفحة") ? now : nullptr;
        }));
        press(Qt::Key_Return);
        QTRY_COMPARE(editor->pages().pages(), (QList<int>{1, 2}));
    }
};

QTEST_MAIN(TestKeyboardWalkthrough)
#include "test_keyboard_walkthrough.moc"
