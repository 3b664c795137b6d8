/*
 * Runs the whole main window offscreen and checks what a user or a screen reader would meet in its
 * four tabs. A test gets the window with its home screen already open, puts records in through the
 * application state or the database, acts through clicks, key presses or direct shell calls, and
 * then compares the state, the widgets and the message bar. Two free functions read the
 * accessibility tree for the naming tests. Writes and screen loading finish later than the call
 * that starts them, so a check either follows a blocking wait or is retried until it holds.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "main/main_window.h"
#include "screens/accounts_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/home_shell.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_list_screen.h"
#include "screens/settings/font_card.h"
#include "screens/settings_screen.h"
#include "support/dialogs.h"
#include "support/window_fixture.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "widgets/color_palette_view.h"
#include "widgets/record_list_view.h"
#include "widgets/toggle_switch.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Views tell the accessibility layer of a new model only while a screen reader runs, which the
// offscreen platform never has: their items are told here, as a screen reader's would be.
void announceModelResets(QWidget *window)
{
    // The search is recursive, so views inside nested screens are told as well, not just direct
    // children of the window.
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
        // The event goes straight to the view's table interface, which then drops the child nodes
        // it cached for earlier rows. A view whose interface has no table part has nothing to drop
        // and is passed over.
        if (QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view); node && node->tableInterface())
            node->tableInterface()->modelChange(&reset);
    }
}

// Every interactive control of the window, as a screen reader meets it, with what it is called.
QStringList unnamedControls(QWidget *window)
{
    // This has to come before the walk, or list items would be read from nodes that belong to an
    // older set of rows.
    announceModelResets(window);
    QStringList unnamed;
    // A std::function rather than auto, because the lambda calls itself by name for the children.
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        // A child index may give no interface, and the depth limit ends the recursion if the tree
        // is very deep or loops back on itself.
        if (!node || depth > 64)
            return;
        const QAccessible::State state = node->state();
        const QAccessible::Role role = node->role();
        // Labels, panes and other passive roles are not reported when nameless, but their children
        // are still visited below.
        const bool interactive = role == QAccessible::PushButton || role == QAccessible::CheckBox
            || role == QAccessible::RadioButton || role == QAccessible::PageTab || role == QAccessible::EditableText
            || role == QAccessible::ComboBox || role == QAccessible::ButtonMenu || role == QAccessible::ListItem;
        // A name made only of spaces counts as missing. An invisible node is not reported either,
        // since a screen reader does not offer it.
        if (interactive && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject *object = node->object();
            // Gives the role's number, the widget class and the object name, so a nameless push
            // button reads "43 QPushButton ()". List items have no QObject behind them, which
            // leaves the last two parts empty.
            unnamed.append(QStringLiteral("%1 %2 (%3)")
                               .arg(QString::number(role),
                                   object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                                   object ? object->objectName() : QString()));
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    // The walk starts at the window itself with depth 0 and fills the list through the captured
    // reference.
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return unnamed;
}

// What a screen reader says for the first item of a record list.
QString firstItemName(QWidget *screen)
{
    announceModelResets(screen);
    auto *list = screen->findChild<RecordListView *>();
    // Without a record list the node stays null, the loop below does not run and the result is an
    // empty string.
    QAccessibleInterface *node = list ? QAccessible::queryAccessibleInterface(list) : nullptr;
    // Children are tried in order and those with another role are stepped over, so the result is
    // the first real list item and not simply child 0.
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->role() == QAccessible::ListItem)
            return node->child(i)->text(QAccessible::Name);
    // An empty name also stands for a list that has no rows yet, which lets a caller poll this
    // function until the rows arrive.
    return {};
}

} // namespace

// Qt Test calls init before and cleanup after each test, and does so again for each row of a
// data-driven test, so rows do not see each other's records. A slot whose name ends in _data only
// supplies rows for the test of the same name.
class TestHomeShell : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

private Q_SLOTS:
    void init()
    {
        // The reset comes first so the home screen opens on fresh state. If opening fails, the
        // check here ends the test before its body runs.
        m_fixture.reset();
        QVERIFY(m_fixture.openHome());
    }
    // A screen reader can name every control of the four tabs, in the wide and the narrow layout;
    // the rail's tabs are tabs with their selected state.
    void everyControlHasAName_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("width");
        // Four tabs times two widths make eight rows, named like "tab 0 at 1280 px". 1280 is the
        // wide case and 420 the narrow one.
        for (int tab = 0; tab < 4; ++tab)
            for (int width : {1280, 420})
                QTest::addRow("tab %d at %d px", tab, width) << tab << width;
    }
    void everyControlHasAName()
    {
        QFETCH(int, tab);
        QFETCH(int, width);
        // With one customer stored, the accounts tab has a list item whose name can be checked,
        // not just an empty list.
        blockingWait(m_fixture.state().createCustomer("حسن", "0912", ""));
        m_fixture.mainWindow().resize(width, 800);
        m_fixture.showTab(tab);
        // Lets the event loop carry out the resize and the tab change before the tree is read.
        QTest::qWait(50);
        const QStringList unnamed = unnamedControls(&m_fixture.mainWindow());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join("; ")));

        // The tabs of the rail (wide) or the bottom bar (narrow): four tabs, the current one selected.
        QStringList selected;
        int tabs = 0;
        // Tool buttons elsewhere in the window have another role, and hidden ones cannot be
        // reached, so both are left out of the count. That keeps the expected number at four in
        // either layout.
        for (QToolButton *button : m_fixture.mainWindow().findChildren<QToolButton *>()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
            if (!button->isVisible() || node->role() != QAccessible::PageTab)
                continue;
            ++tabs;
            if (node->state().selected)
                selected.append(node->text(QAccessible::Name));
        }
        QCOMPARE(tabs, 4);
        QCOMPARE(selected.size(), 1);
    }

    // An open account and an open notebook beside their lists are named too, and the list items
    // read their whole tile.
    void openRecordsHaveNames()
    {
        const qint64 customer = blockingWait(m_fixture.state().createCustomer("حسن", "0912", ""));
        // The amount is in minor units: 500 is read out as 5 in the item name expected below.
        blockingWait(m_fixture.state().database().createTransaction(
            customer, QDateTime::currentDateTime(), "دفعة", 500, "SDG", 1));
        const qint64 notebook = blockingWait(m_fixture.state().createNotebook("دفتر السوق", ""));
        // The movement was written to the database without going through the state, so the state
        // is refreshed before the lists are compared.
        blockingWait(m_fixture.state().refresh());
        // The open record has read its data (not only its loading indicator is walked).
        const auto loaded = [](QWidget *screen) {
            // If the screen holds an account, it must have finished loading and show its one
            // movement. Otherwise a notebook editor must exist and be done loading. While neither
            // is there the answer is false, and the caller tries again.
            if (auto *account = screen->findChild<CustomerDetailScreen *>())
                return !account->loading() && account->movements().size() == 1;
            auto *editor = screen->findChild<NotebookEditorPage *>();
            return editor && !editor->loading();
        };
        // Each tuple holds the tab, the record to open there and the full text its list item
        // should read, including the balance or the page count.
        for (const auto &[tab, id, itemName] : {std::tuple{1, customer, QStringLiteral("حسن، 0912، الصافي 5 ج.س")},
                 std::tuple{0, notebook, QStringLiteral("دفتر السوق، صفحة واحدة، لا يوجد رقم هاتف")}}) {
            QWidget *screen = m_fixture.showTab(tab);
            QTRY_COMPARE(firstItemName(screen), itemName);
            // Calls the list's open callback directly with the record's id, in place of a click on
            // the tile.
            screen->findChild<RecordListView *>()->onOpen(id);
            QTRY_VERIFY(loaded(screen));
            // The walk covers the whole window, so the navigation, the list and the record beside
            // it are all checked together.
            const QStringList unnamed = unnamedControls(&m_fixture.mainWindow());
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join("; ")));
        }
    }

    // Dark mode, the primary colour and the font size changed on the settings tab redraw every
    // screen that is open: the notebook beside its list, the customer's account, the reports.
    void settingsRestyleEveryOpenScreen()
    {
        const qint64 customer = blockingWait(m_fixture.state().createCustomer("حسن", "0912", ""));
        blockingWait(m_fixture.state().database().createTransaction(
            customer, QDateTime::currentDateTime(), "دفعة", 500, "SDG", 1));
        const qint64 notebook = blockingWait(m_fixture.state().createNotebook("دفتر السوق", ""));
        blockingWait(m_fixture.state().refresh());
        // Opens one record in each of the two list tabs before any setting changes, because the
        // test is about screens that already exist when the change comes.
        for (const auto &[tab, id] : {std::pair{0, notebook}, std::pair{1, customer}}) {
            m_fixture.showTab(tab);
            QTRY_VERIFY(m_fixture.recordList(tab)->isVisible());
            m_fixture.recordList(tab)->onOpen(id);
        }
        QWidget *editor = nullptr;
        QWidget *account = nullptr;
        // The assignment sits inside the condition because the macro evaluates it repeatedly: the
        // pointer is looked up again until the page has been created.
        QTRY_VERIFY((editor = m_fixture.shell().tabScreen(0)->findChild<NotebookEditorPage *>()) != nullptr);
        QTRY_VERIFY((account = m_fixture.shell().tabScreen(1)->findChild<CustomerDetailScreen *>()) != nullptr);
        // Each screen is paired with the tab that shows it, since it has to be on show when its
        // picture is taken. The reports tab has no record to open, so its own screen is used.
        const QList<std::pair<int, QWidget *>> screens{{0, editor}, {1, account}, {2, m_fixture.shell().tabScreen(2)}};
        // Visits each tab in turn, waits for the animations to end and grabs the screen. A picture
        // taken in mid-fade would differ from the previous one without any restyling.
        const auto pictures = [&] {
            QList<QImage> images;
            for (const auto &[tab, screen] : screens) {
                m_fixture.state().setTab(tab);
                QTest::qWait(MainWindow::kThemeTransitionMs + 150); // the tab's fade and the theme's
                images.append(screen->grab().toImage());
            }
            // Goes back to the settings tab, so the next control is on show when it is clicked.
            m_fixture.state().setTab(3);
            return images;
        };
        // Mean lightness from 0 (black) to 1 (white), sampled at every fourth pixel in both
        // directions to keep it quick.
        const auto lightness = [](const QImage &image) {
            double sum = 0;
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4)
                    sum += image.pixelColor(x, y).lightnessF();
            // The sample count is rounded up as the loops do: a height of 10 is sampled at 0, 4
            // and 8, and (10 + 3) / 4 is 3.
            return sum / ((image.height() + 3) / 4 * ((image.width() + 3) / 4));
        };
        auto *settings = qobject_cast<SettingsScreen *>(m_fixture.shell().tabScreen(3));
        QVERIFY(settings);
        // Each set of pictures is compared with the one taken just before it: light, dark, purple,
        // larger. The order matters, because only one setting may differ between two neighbouring
        // sets.
        const QList<QImage> light = pictures();

        settings->findChild<ToggleSwitch *>(QStringLiteral("darkMode"))->click();
        // The state is waited for before the pictures are taken, otherwise they could still show
        // the old theme.
        QTRY_VERIFY(m_fixture.state().darkMode());
        const QList<QImage> dark = pictures();
        // The mean must fall by more than 0.3, so a screen that darkened only a few of its parts
        // fails. The number printed on failure is the index in the list of screens.
        for (int i = 0; i < screens.size(); ++i)
            QVERIFY2(lightness(dark[i]) < lightness(light[i]) - 0.3, qPrintable(QString::number(i)));

        auto *palette = settings->findChild<ColorPaletteView *>(QStringLiteral("palette"));
        // The palette is one widget that places its own swatches, so the click is aimed at the
        // middle of the second one, index 1.
        QTest::mouseClick(palette, Qt::LeftButton, {}, palette->itemRect(1).center());
        QTRY_COMPARE(m_fixture.state().primaryColor().rgba(), QColor(0xFF6F40DF).rgba());
        const QList<QImage> purple = pictures();
        for (int i = 0; i < screens.size(); ++i)
            QVERIFY2(purple[i] != dark[i], qPrintable(QString::number(i)));

        // The slider counts steps, not a scale factor, and its last step has to give the largest
        // font scale.
        settings->findChild<QSlider *>(QStringLiteral("fontScale"))->setValue(FontCard::kScaleSteps);
        QTRY_COMPARE(m_fixture.state().fontScale(), AppState::kMaxFontScale);
        const QList<QImage> larger = pictures();
        for (int i = 0; i < screens.size(); ++i)
            QVERIFY2(larger[i] != purple[i], qPrintable(QString::number(i)));
    }

    // Also runs when a test stopped early at a failed check, so the next one does not inherit its
    // window.
    void cleanup() { m_fixture.cleanup(); }

    void resizingKeepsTabAndScreens()
    {
        // Starts from a tab other than the first, so that falling back to a default tab on
        // relayout would be noticed.
        m_fixture.shell().selectTab(2);
        QWidget *reports = m_fixture.shell().tabScreen(2);
        QVERIFY(m_fixture.shell().wideLayout());
        // 600 pixels falls on the narrow side of the layout limit and 900, further down, on the
        // wide side. The short wait after each resize lets the layout switch.
        m_fixture.mainWindow().resize(600, 800);
        QTest::qWait(20);
        QVERIFY(!m_fixture.shell().wideLayout());
        QCOMPARE(m_fixture.state().tab(), 2);
        QCOMPARE(m_fixture.shell().tabScreen(2), reports); // the same screen, not a new one
        m_fixture.mainWindow().resize(900, 800);
        QTest::qWait(20);
        QVERIFY(m_fixture.shell().wideLayout());
        QCOMPARE(m_fixture.state().tab(), 2);
        // The tabs choose their layout by the window's width, not by what the rail leaves them.
        QVERIFY(qobject_cast<NotebookListScreen *>(m_fixture.shell().tabScreen(0))->wideLayout());
        QVERIFY(qobject_cast<AccountsScreen *>(m_fixture.shell().tabScreen(1))->wideLayout());
    }

    // The shortcut does nothing on the reports tab, and the search has to be still closed there
    // before the accounts tab is tried.
    void ctrlFOpensSearchOnlyWhereThereIsAList()
    {
        m_fixture.shell().selectTab(2);
        QTest::keyClick(&m_fixture.shell(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!m_fixture.shell().searchOpen());

        m_fixture.shell().selectTab(1);
        QTest::keyClick(&m_fixture.shell(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m_fixture.shell().searchOpen());
        // Focus may reach the field a little after the search has opened, so this is retried while
        // the line before is checked at once.
        QTRY_VERIFY(m_fixture.shell().searchField()->hasFocus());
    }

    void switchingTabsClosesTheSearch()
    {
        // Two customers of whom only one matches "hassan": the visible count goes from 2 to 1 and
        // back to 2. The lower-case text also shows that matching ignores case.
        blockingWait(m_fixture.state().createCustomer("Hassan Ali", ""));
        blockingWait(m_fixture.state().createCustomer("Mariam", ""));
        m_fixture.shell().selectTab(1);
        m_fixture.shell().openSearch();
        QTest::keyClicks(m_fixture.shell().searchField(), "hassan"); // typed text goes to the state as it is
        QCOMPARE(m_fixture.state().searchText(), QStringLiteral("hassan"));
        QCOMPARE(m_fixture.state().visibleCustomers().size(), 1);
        m_fixture.shell().selectTab(0);
        QVERIFY(!m_fixture.shell().searchOpen());
        // The text has to be cleared in the state as well as in the field, or the other tab's list
        // would stay filtered by a search no longer on screen.
        QCOMPARE(m_fixture.state().searchText(), QString());
        QCOMPARE(m_fixture.shell().searchField()->text(), QString());
        QCOMPARE(m_fixture.state().visibleCustomers().size(), 2);
    }

    void quickAddOnTheAccountsTab()
    {
        m_fixture.shell().selectTab(1);
        // The same shortcut opens a different form depending on the tab, and the title below tells
        // which one came up.
        QTest::keyClick(&m_fixture.shell(), Qt::Key_N, Qt::ControlModifier);
        QDialog *form = openDialog();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel *>("title")->text(), QStringLiteral("إضافة عميل"));
        auto *name = form->findChild<QLineEdit *>("name");
        QCOMPARE(form->focusWidget(), name);
        // A phone number runs left to right even though the form around it is Arabic.
        QCOMPARE(form->findChild<QLineEdit *>("phone")->layoutDirection(), Qt::LeftToRight);

        // Spaces only: refused on save, nothing created.
        name->setText("   ");
        button(form, "حفظ")->click();
        QVERIFY(form->isVisible());
        QCOMPARE(form->findChild<QLabel *>("nameError")->text(), QStringLiteral("الاسم مطلوب"));

        // The surrounding spaces are typed on purpose: the stored name is expected without them.
        name->setText(" عثمان ");
        form->findChild<QLineEdit *>("phone")->setText("0912345678");
        button(form, "حفظ")->click();
        // Saving ends after the click returns, so the count is polled. The first record is read
        // only once the count is 1.
        QTRY_COMPARE(m_fixture.state().customers().size(), 1);
        QCOMPARE(m_fixture.state().customers().first().name, QStringLiteral("عثمان"));
        QCOMPARE(m_fixture.state().customers().first().phone, QStringLiteral("0912345678"));
    }

    void newNotebookWithItsOwner()
    {
        m_fixture.shell().selectTab(2); // every tab but accounts adds a notebook
        QTest::keyClick(&m_fixture.shell(), Qt::Key_N, Qt::ControlModifier);
        QDialog *form = openDialog();
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel *>("title")->text(), QStringLiteral("إنشاء دفتر جديد"));
        form->findChild<QLineEdit *>("name")->setText("دفتر آمنة");
        button(form, "حفظ")->click();
        QTRY_COMPARE(m_fixture.state().notebooks().size(), 1);
        QDialog *question = nullptr;
        // The form may still be on screen when this is first evaluated, so it is not enough that
        // some dialog is open: it must be the one with the "yes, add" button.
        QTRY_VERIFY((question = openDialog()) && button(question, "نعم، أضفه"));
        button(question, "نعم، أضفه")->click();
        QTRY_COMPARE(m_fixture.state().customers().size(), 1);
        // The new customer takes the notebook's name and is linked to it afterwards. Until then
        // the name is absent and reads as empty, so the comparison goes on trying.
        QTRY_COMPARE(
            m_fixture.state().notebooks().first().customerName.value_or(QString()), QStringLiteral("دفتر آمنة"));
        QCOMPARE(m_fixture.mainWindow().messages().text(), QStringLiteral("تم إنشاء الدفتر."));
    }

    void cancelledFormCreatesNothing()
    {
        m_fixture.shell().selectTab(0);
        QTest::keyClick(&m_fixture.shell(), Qt::Key_N, Qt::ControlModifier);
        QDialog *form = openDialog();
        QVERIFY(form);
        button(form, "إلغاء")->click();
        // Leaves time for a write started by mistake to land, without which an empty list would
        // prove little.
        QTest::qWait(50);
        QVERIFY(m_fixture.state().notebooks().isEmpty());
    }

    // The store's print settings open from the settings tab's header button and from the link.
    void storePrintSettingsOpen()
    {
        auto *store = m_fixture.shell().findChild<QToolButton *>(QStringLiteral("storePrintSettings"));
        QVERIFY(store);
        m_fixture.shell().selectTab(1);
        // Checks the button's own hidden flag, which does not depend on whether its parents are on
        // screen.
        QVERIFY(store->isHidden());
        m_fixture.shell().selectTab(3);
        QVERIFY(!store->isHidden());
        QCOMPARE(store->toolTip(), QStringLiteral("بيانات المتجر للطباعة"));
        store->click();
        QDialog *sheet = openDialog();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("بيانات المتجر للطباعة"));
        button(sheet, QStringLiteral("إلغاء"))->click();
        // The first sheet must be gone before the link is tried, or the next lookup could find it
        // again and the link would seem to work.
        QTRY_VERIFY(!visibleDialog());

        m_fixture.shell().openLink(QStringLiteral("app://store"));
        sheet = openDialog();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("بيانات المتجر للطباعة"));
        // A link that was understood leaves no failure message behind.
        QVERIFY(m_fixture.mainWindow().messages().text().isEmpty());
        button(sheet, QStringLiteral("إلغاء"))->click();
        QTRY_VERIFY(!visibleDialog());
    }

    void actionLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("tab"); // the tab afterwards; -1 when unchanged
        QTest::addColumn<bool>("external"); // opened outside the program
        QTest::addColumn<bool>("failed"); // the failure message is shown
        // Outer spaces are tolerated, but a trailing slash or an unknown host is refused. Of the
        // outside links only the plain web address reaches the launcher: mail links and addresses
        // with user information are refused.
        QTest::newRow("reports") << "app://reports" << 2 << false << false;
        QTest::newRow("settings with spaces") << "  app://settings " << 3 << false << false;
        QTest::newRow("trailing slash") << "app://reports/" << -1 << false << true;
        QTest::newRow("unknown host") << "app://nowhere" << -1 << false << true;
        QTest::newRow("web link") << "https://example.com/help" << -1 << true << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << -1 << false << true;
        QTest::newRow("user information") << "https://me@example.com" << -1 << false << true;
        QTest::newRow("not a link") << "reports" << -1 << false << true;
    }
    void actionLinks()
    {
        QFETCH(QString, link);
        QFETCH(int, tab);
        QFETCH(bool, external);
        QFETCH(bool, failed);
        // No row leads to tab 1, so starting there makes a move to the expected tab
        // distinguishable from no move at all.
        m_fixture.shell().selectTab(1);
        // A screen pushed over the home screen is closed by a tab link.
        auto *pushed = new QLabel(QStringLiteral("شاشة"));
        m_fixture.mainWindow().navigator()->push(pushed);
        m_fixture.shell().openLink(link);
        // A row with -1 expects the starting tab, 1, to be still current.
        QCOMPARE(m_fixture.state().tab(), tab < 0 ? 1 : tab);
        if (tab >= 0)
            QVERIFY(m_fixture.mainWindow().navigator()->homeIsTop());
        // The fixture's launcher records what it is asked to open, so outside links are counted
        // here.
        QCOMPARE(m_fixture.platform().launcher.opened.size(), external ? 1 : 0);
        QCOMPARE(m_fixture.mainWindow().messages().text(),
            failed ? QStringLiteral("تعذّر فتح الرابط في هذه النسخة من فارنيلو.") : QString());
        m_fixture.mainWindow().messages().hide();
    }
};

// Generates the main function that creates the application and runs the class. The include after
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestHomeShell)
#include "test_home_shell.moc"
