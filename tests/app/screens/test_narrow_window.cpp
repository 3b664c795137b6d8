/*
 * Opens the app's main window 420 px wide and fails when a view can scroll sideways, runs past the
 * window's sides or hides its last amount behind a floating button. The data is built once, with a
 * customer whose name and amounts are very long, and the window is opened and closed again around
 * each data row. A row's string picks the view to navigate to; after a pause for layout, two free
 * functions walk the window's widgets and describe each offender. An empty list passes, and a
 * filled one becomes the failure message.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/app_database.h"
#include "data/demo_data.h"
#include "main/main_window.h"
#include "screens/accounts_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/home_shell.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_list_screen.h"
#include "screens/notifications/announcement_details_screen.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/profile_screen.h"
#include "support/fake_announcement_backend.h"
#include "support/fake_profile_backend.h"
#include "support/window_fixture.h"
#include "ui/navigator.h"
#include "widgets/page_strip.h"
#include "widgets/profile_header.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace varnelo;
using namespace varnelo::test;

namespace {

constexpr int kNarrowWidth = 420;

// The scroll areas on screen that could be scrolled sideways, named by the class of the widget
// they belong to.
QStringList sidewaysScrolling(QWidget *window)
{
    QStringList found;
    // The bar's range is tested rather than its visibility, so content that is too wide counts
    // even where the bar itself is not shown. isVisibleTo leaves out areas on hidden pages, which
    // findChildren returns as well.
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        // The notebook's page tabs are a row of their own that scrolls sideways by design.
        if (!area->isVisibleTo(window) || area->horizontalScrollBar()->maximum() == 0
            || qobject_cast<PageStrip *>(area))
            continue;
        QString owner;
        // The area itself is listed even without an object name; ancestors appear only when they
        // have one, which keeps the message short but still traceable.
        for (QWidget *up = area; up && up != window; up = up->parentWidget())
            if (!up->objectName().isEmpty() || up == area)
                owner += QStringLiteral(" < %1#%2").arg(QLatin1String(up->metaObject()->className()), up->objectName());
        // "35 by 420 < QScrollArea#" reads as 35 px of sideways travel in an area 420 px wide.
        found.append(
            QStringLiteral("%1 by %2%3").arg(area->horizontalScrollBar()->maximum()).arg(area->width()).arg(owner));
    }
    return found;
}

// Widgets on screen that reach past the window's sides, outside any scroll area (whose content
// the first check covers).
QStringList cutAtTheSides(QWidget *window)
{
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // A child that is a window of its own, such as a dialog, is not bound by this window's
        // sides.
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        bool scrolled = false;
        // The walk starts at the parent, so a scroll area is itself measured while everything
        // inside it is skipped.
        for (QWidget *up = widget->parentWidget(); up && up != window && !scrolled; up = up->parentWidget())
            scrolled = qobject_cast<QAbstractScrollArea *>(up) != nullptr;
        if (scrolled)
            continue;
        // QRect::right() is left + width - 1: a widget filling a 420 px window spans 0..419 and
        // passes, and one reaching 420 is reported.
        const QRect rect(widget->mapTo(window, QPoint()), widget->size());
        if (rect.left() < 0 || rect.right() >= window->width())
            found.append(QStringLiteral("%1#%2 %3..%4")
                             .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
                             .arg(rect.left())
                             .arg(rect.right()));
    }
    return found;
}

} // namespace

class TestNarrowWindow : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;

    // Set in initTestCase and opened by the "account" row.
    qint64 m_customer = 0;
    // A member because pages receive its address and stay open until cleanup(), after the test
    // function has returned.
    FakeAnnouncementBackend m_announcements;
    FakeProfileBackend m_profile; // the longest name a trader may choose, and a number saved

    AppState &state() { return m_fixture.state(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture.reset();
        // Each step is waited for before the next starts, so the demo rows are in place before the
        // long customer is added.
        blockingWait(m_fixture.db().run([](SqliteConnection &db) { seedDemoData(db, 1); }));
        // The account opened first: the longest name and the largest amounts a shop may write.
        const qint64 customer = m_customer = blockingWait(state().createCustomer(
            QStringLiteral("عبدالرحمن عبدالله محمد الحسن أبوبكر التجاني للمواد الغذائية والتموينات"),
            QStringLiteral("+249912345678"), QStringLiteral("عميل منذ سنين")));
        // The movements are dated 60 seconds apart, so their order by time is unambiguous.
        const QDateTime now = QDateTime::currentDateTime();
        blockingWait(state().database().createTransaction(customer, now, QStringLiteral("بضاعة الشهر كاملة مع الترحيل"),
            99'999'999'999'99LL, QStringLiteral("SDG"), 1));
        blockingWait(state().database().createTransaction(
            customer, now.addSecs(60), QStringLiteral("دفعة"), 88'888'888'888'88LL, QStringLiteral("SDG"), 4));
        blockingWait(state().database().createTransaction(
            customer, now.addSecs(120), QString(), 77'777'777'777LL, QStringLiteral("USD"), 2));
        blockingWait(state().initialize());
    }
    // If this check fails, Qt Test skips the test function for that row but still calls cleanup().
    void init() { QVERIFY(m_fixture.openHome({.size = {kNarrowWidth, 800}})); }
    void cleanup() { m_fixture.close(); }

    // At 420 px nothing scrolls sideways: the tabs, an account, a notebook page by page and as
    // one sheet, the information pages, the notifications and an announcement.
    void nothingScrollsSideways_data()
    {
        // The string both names the row and selects the branch in the test. A name that no branch
        // matches is looked up in the test's pages list, where an unknown one gives index -1, so a
        // new view needs an entry or a branch there.
        QTest::addColumn<QString>("view");
        for (const char *view : {"notebooks", "accounts", "reports", "settings", "account", "notebook paged",
                 "notebook continuous", "terms", "privacy", "about", "contact", "developer", "notifications",
                 "announcement", "profile", "profile header"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }
    void nothingScrollsSideways()
    {
        QFETCH(QString, view);
        // Set for every row, not just the notebook ones: the state is shared by all rows, and the
        // continuous setting would otherwise carry over into the rows after it.
        blockingWait(state().setContinuousNotebook(view == QLatin1String("notebook continuous")));
        // The position in this list is the tab index given to showTab.
        const QStringList tabs{"notebooks", "accounts", "reports", "settings"};
        // The position is cast to InformationPage below, so the order has to follow that enum.
        const QStringList pages{"terms", "privacy", "about", "contact", "developer"};
        if (tabs.contains(view)) {
            m_fixture.showTab(int(tabs.indexOf(view)));
        } else if (view == QLatin1String("account")) {
            // The result of openCustomer is left unawaited: blocking on it would never end, as
            // nothing closes the page before the checks.
            auto *accounts = m_fixture.showTab<AccountsScreen>(1);
            accounts->openCustomer(m_customer); // finishes when the page closes
        } else if (view.startsWith(QLatin1String("notebook "))) {
            auto *list = m_fixture.showTab<NotebookListScreen>(0);
            list->openNotebook(state().notebooks().first().id); // finishes when the page closes
        } else if (view.startsWith(QLatin1String("profile"))) {
            m_profile.profile.insert(QStringLiteral("display_name"),
                QStringLiteral("عبدالرحمن عبدالله محمد الحسن أبوبكر التجاني للمواد الغذائية"));
            m_profile.profile.insert(QStringLiteral("whatsapp"), QStringLiteral("+249912345678"));
            // A local copy, so the fake backend reaches this page without changing the fixture's
            // own context.
            ScreenContext context = m_fixture.context();
            context.profiles = &m_profile;
            if (view == QLatin1String("profile")) {
                context.navigator.openPage(new ProfileScreen(context, &context.navigator));
            } else {
                // The header already exists in the shell, so its backend is swapped in place and
                // the reload awaited; measuring earlier would miss the long name.
                m_fixture.showTab(0);
                ProfileHeader *header = m_fixture.shell().profileHeader();
                header->setBackend(&m_profile);
                blockingWait(header->reload());
            }
        } else if (view == QLatin1String("notifications") || view == QLatin1String("announcement")) {
            // The longest title and address a service may send.
            Announcement &shown = m_announcements.add(QStringLiteral("a"),
                QStringLiteral("عرض خاص لأصحاب المتاجر والبقالات والمحلات التجارية في جميع المدن والقرى"),
                QStringLiteral("اشترك في الباقة السنوية قبل نهاية الشهر واحصل على شهرين إضافيين مجاناً مع "
                               "النسخ السحابي التلقائي لكل الدفاتر"));
            // shown is a reference, so the links are added to the announcement that add() handed
            // out. The address has no spaces, so wrapping at words alone could not make it fit.
            shown.links = {{QStringLiteral("https://varnelo.example/offers/a-very-long-address/that-goes-on-and-on/"
                                           "and-on-without-any-break-at-all?campaign=ramadan-2026&source=app"),
                QStringLiteral("تفاصيل العرض الكاملة مع الشروط والأحكام وطريقة الاشتراك")}};
            ScreenContext context = m_fixture.context();
            context.announcements = &m_announcements;
            if (view == QLatin1String("notifications"))
                context.navigator.openPage(new NotificationsScreen(context, QString(), &context.navigator));
            else
                context.navigator.openPage(new AnnouncementDetailsScreen(context, shown, &context.navigator));
        } else {
            const ScreenContext &context = m_fixture.context();
            context.navigator.openPage(context.routes.informationPage(InformationPage(pages.indexOf(view))));
        }
        // Runs the event loop so that the opened page can load and be laid out; both checks read
        // plain geometry and do not wait themselves.
        QTest::qWait(300);
        const QStringList sideways = sidewaysScrolling(&m_fixture.mainWindow());
        QVERIFY2(sideways.isEmpty(), qPrintable(sideways.join(QStringLiteral("; "))));
        const QStringList cut = cutAtTheSides(&m_fixture.mainWindow());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Scrolled to its end, an account pushed over the narrow window shows its last movement clear
    // of the floating add button.
    void theAddButtonLeavesTheLastAmountInSight()
    {
        // The last customer is used instead of m_customer, which has three movements and would
        // fail the check for more than ten below.
        auto *accounts = m_fixture.showTab<AccountsScreen>(1);
        accounts->openCustomer(state().customers().last().id); // finishes when the page closes
        // Looked up afresh on each call: the cast gives null until the page has been pushed, and
        // QTRY_VERIFY keeps asking.
        const auto pushed
            = [this] { return qobject_cast<CustomerDetailScreen *>(m_fixture.navigator().currentWidget()); };
        QTRY_VERIFY(pushed() && !pushed()->loading());
        CustomerDetailScreen *account = pushed();
        QVERIFY(account->movements().size() > 10);
        auto *scroll = account->findChild<QScrollArea *>();
        // The range stays 0 until the content is laid out, and setValue would then leave the list
        // at its top.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        const QList<QFrame *> tiles = account->findChildren<QFrame *>(QStringLiteral("movement"));
        // Picks the tile lowest on screen by window coordinates, as the order of findChildren need
        // not match the order shown.
        QFrame *lowest = *std::max_element(tiles.begin(), tiles.end(), [](QFrame *a, QFrame *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        auto *add = account->findChild<QToolButton *>(QStringLiteral("addMovement"));
        // Both rectangles are mapped to the main window, since intersects() means nothing across
        // different coordinate systems.
        const QRect tile(lowest->mapTo(&m_fixture.mainWindow(), QPoint()), lowest->size());
        const QRect button(add->mapTo(&m_fixture.mainWindow(), QPoint()), add->size());
        // A minimum size inside the window could hold it wider than asked, and the overlap check
        // would then say nothing about narrow windows.
        QCOMPARE(m_fixture.mainWindow().width(), kNarrowWidth);
        QVERIFY(add->isVisible());
        QVERIFY2(!tile.intersects(button),
            qPrintable(QStringLiteral("tile %1..%2, button %3..%4")
                           .arg(tile.top())
                           .arg(tile.bottom())
                           .arg(button.top())
                           .arg(button.bottom())));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestNarrowWindow)
#include "test_narrow_window.moc"
