// The notifications page over an announcement service in memory: the list, its cards and their
// menus, the bulk actions, the announcement opened at once, the empty and failed lists, the
// details with their links; the home shell's bell with its badge and the popup message check.
#include "app_state/app_state.h"
#include "platform/reduced_motion.h"
#include "screens/action_link.h"
#include "screens/home_shell.h"
#include "screens/notifications/announcement_card.h"
#include "screens/notifications/announcement_details_screen.h"
#include "screens/notifications/notifications_screen.h"
#include "support/dialogs.h"
#include "support/fake_announcement_backend.h"
#include "support/window_fixture.h"
#include "widgets/common.h"
#include "widgets/notifications_header_button.h"
#include "widgets/open_row.h"
#include "widgets/public_popup_dialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// The bar's texts after the two mark-all actions. Clearing has no such text, so its rows in
// bulkActions leave the message empty.
const QString kRead = QStringLiteral("تم تعليم الإشعارات كمقروءة.");
const QString kUnread = QStringLiteral("تمت إعادة الإشعارات إلى غير مقروءة.");

// Reads the titles from the cards in their order on the page, so comparing the result checks order
// as well as content.
QStringList titlesOf(const NotificationsScreen &screen)
{
    QStringList titles;
    for (const AnnouncementCard *card : screen.cards())
        titles << card->announcement().title;
    return titles;
}

// The page on top of the window's navigator.
QWidget *topPage(Navigator &navigator)
{
    return navigator.currentWidget();
}

// Searches the whole tree below the given widget by object name, not by text; the result is null
// when nothing matches.
QPushButton *namedButton(QWidget *in, const QString &name)
{
    return in->findChild<QPushButton *>(name);
}

// The entries of the context menu that a card opens from the keyboard's menu key.
QMenu *openContextMenu(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    // The event carries the same point twice, in the widget's own coordinates and in the screen's.
    // Its reason is the keyboard, so no mouse press has to be simulated.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &event);
    QMenu *menu = nullptr;
    // The menu is looked up again at each poll, because it may be neither built nor visible when
    // sendEvent returns. The null check comes first, so isVisible() is not called on a missing
    // menu.
    const bool shown
        = QTest::qWaitFor([&] { return (menu = widget->findChild<QMenu *>()) && menu->isVisible(); }, 1000);
    // After a second without a visible menu the caller gets null, even if a hidden menu was found;
    // callers check it with QVERIFY.
    return shown ? menu : nullptr;
}

// Matches the whole visible text, so a renamed entry gives null and fails the caller's QVERIFY.
QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// Most tests here go the same way: fill the fake service, hand it to the fixture, open a screen,
// act on it, then compare both what the screen shows and what the service recorded. The filling
// has to come before the opening, because the first load starts with the screen.
class TestNotificationsScreen : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;
    // A member rather than a local, because the fixture keeps a pointer to it while windows are
    // open.
    FakeAnnouncementBackend m_fake;

    // Opens the page with the fake behind it and hands back the loaded page, or null, which the
    // callers check. The argument is the id of an announcement to open straight away; the default,
    // an empty id, opens the list alone.
    NotificationsScreen *openScreen(const QString &openAtOnce = {})
    {
        // Has to be set before the page is opened, or its first load would not read from the fake.
        m_fixture.announcements = &m_fake;
        return m_fixture.openLoaded<NotificationsScreen>({.place = ScreenPlace::BesideHome}, openAtOnce);
    }
    // Three announcements, the second read, the third hidden by this user.
    void fillThree()
    {
        m_fake.add(QStringLiteral("a"), QStringLiteral("عرض الصيف"), QStringLiteral("خصم على الاشتراك"));
        m_fake.add(QStringLiteral("b"), QStringLiteral("تحديث جديد"), QStringLiteral("ميزات جديدة"));
        m_fake.add(QStringLiteral("c"), QStringLiteral("قديم"), QStringLiteral("مخفي"));
        // A mark is {read, hidden}. With no mark for "a", b read and c both read and hidden, the
        // page lists a and b, and one of them is unread.
        m_fake.marks[QStringLiteral("b")] = {true, false};
        m_fake.marks[QStringLiteral("c")] = {true, true};
    }
    // Waits for a load newer than the given count. The caller must take that count before it acts,
    // or a quick reload would already be included and the wait would run out. The counter alone is
    // not enough: the page must also have left its loading and busy states before its cards can be
    // compared.
    bool waitLoadedAgain(NotificationsScreen &screen, int loadsBefore)
    {
        return QTest::qWaitFor([&] { return m_fake.loads > loadsBefore && !screen.loading() && !screen.busy(); }, 2000);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture.reset();
        // Assigning a fresh object drops the announcements, marks, counters and failures of the
        // previous test or row, while the address of the fake stays the same.
        m_fake = FakeAnnouncementBackend();
    }
    void cleanup() { m_fixture.cleanup(); }

    void listsTheVisibleOnesWithTheUnreadLine()
    {
        fillThree();
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        // The third announcement is hidden by its mark, so it must be missing although the service
        // holds it.
        QCOMPARE(titlesOf(*screen), (QStringList{QStringLiteral("عرض الصيف"), QStringLiteral("تحديث جديد")}));
        auto *unread = screen->findChild<QLabel *>(QStringLiteral("unreadCount"));
        QVERIFY(unread->isVisible());
        // Counts the unread among the listed: a is unread, b is read, which gives 1.
        QCOMPARE(unread->text(), QStringLiteral("1 إشعار غير مقروء"));
        QVERIFY(screen->markAllReadAction()->isEnabled());
    }

    // An empty answer means no dialog is expected, and an empty message means the bar is not
    // compared. The starting state is the one of fillThree: a unread, b read.
    void bulkActions_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("answer"); // of the confirmation, if one is asked
        QTest::addColumn<QStringList>("readAfter"); // of a, b
        QTest::addColumn<QStringList>("listedAfter");
        QTest::addColumn<QString>("message");
        const QStringList both{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("mark all read") << "تمييز الكل كمقروء" << QString() << both << both << kRead;
        QTest::newRow("mark all unread") << "تمييز الكل كغير مقروء" << QString() << QStringList() << both << kUnread;
        // Clearing also marks as read: a starts unread, yet both ids are expected among the read
        // ones afterwards. The menu entry and the button that confirms it carry the same text.
        QTest::newRow("clear all") << "مسح الكل"
                                   << "مسح الكل" << both << QStringList() << QString();
        // Cancelling must leave the starting marks, so b is still the one that is read and both
        // stay listed.
        QTest::newRow("clear all, cancelled") << "مسح الكل"
                                              << "إلغاء" << QStringList{QStringLiteral("b")} << both << QString();
    }
    // Triggers the entry as a user would and then checks the service's marks and list first, the
    // page's cards second, so that a page that merely looks right does not pass.
    void bulkActions()
    {
        QFETCH(QString, entry);
        QFETCH(QString, answer);
        QFETCH(QStringList, readAfter);
        QFETCH(QStringList, listedAfter);
        QFETCH(QString, message);
        fillThree();
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        // Taken before the trigger, so that the reload caused by the action counts as a new one.
        const int loads = m_fake.loads;
        // Arranged before the trigger, so the answer is ready when the confirmation opens.
        if (!answer.isEmpty())
            answerDialogs(screen, {answer});
        QAction *action = nullptr;
        // The action is found by its visible text, which checks the labels too: with a changed
        // label no candidate matches and the QVERIFY below fails.
        for (QAction *candidate :
            {screen->markAllReadAction(), screen->markAllUnreadAction(), screen->clearAllAction()})
            if (candidate->text() == entry)
                action = candidate;
        QVERIFY(action);
        action->trigger();
        // A cancelled clear does not load the list again, so waitLoadedAgain would run out its two
        // seconds. The load count must instead be the same as before.
        if (answer == QStringLiteral("إلغاء")) {
            QTRY_VERIFY(!screen->busy());
            QCOMPARE(m_fake.loads, loads);
        } else {
            QVERIFY(waitLoadedAgain(*screen, loads));
        }
        QStringList read, listed;
        for (const Announcement &announcement : m_fake.listed())
            listed << announcement.id;
        // Ids are tested in the fixed order a, b, which is the order the rows use. For an id
        // without a mark, value() returns a default one and adds nothing to the map.
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")})
            if (m_fake.marks.value(id).read)
                read << id;
        QCOMPARE(read, readAfter);
        QCOMPARE(listed, listedAfter);
        // The one this user hid before stays hidden whatever the action.
        QVERIFY(m_fake.marks.value(QStringLiteral("c")).hidden);
        // Ties the page to the service: as many cards as the service still lists, for example 2
        // after a mark and 0 after a clear.
        QCOMPARE(screen->cards().size(), listedAfter.size());
        if (!message.isEmpty())
            QCOMPARE(m_fixture.messages().text(), message);
        // Reached by the confirmed clear alone: the empty state takes the place of the cards, and
        // there is nothing left to clear.
        if (listedAfter.isEmpty()) {
            QVERIFY(screen->findChild<EmptyState *>(QStringLiteral("empty"))->isVisible());
            QVERIFY(!screen->clearAllAction()->isEnabled());
        }
    }

    // The expected texts are a fixed beginning for the kind of action followed by the service's
    // own reason, the one put into failWrite below.
    void failedBulkActionsLeaveTheList_data()
    {
        QTest::addColumn<int>("action"); // 0 read, 1 unread, 2 clear
        QTest::addColumn<QString>("message");
        QTest::newRow("mark read") << 0 << "تعذر تحديث الإشعارات: الخادم مشغول.";
        QTest::newRow("mark unread") << 1 << "تعذر تحديث الإشعارات: الخادم مشغول.";
        QTest::newRow("clear") << 2 << "تعذر مسح الإشعارات: الخادم مشغول.";
    }
    void failedBulkActionsLeaveTheList()
    {
        QFETCH(int, action);
        QFETCH(QString, message);
        fillThree();
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        // Set after the page has loaded, so the list is there and the write is what fails.
        m_fake.failWrite = QStringLiteral("الخادم مشغول.");
        const QStringList before = titlesOf(*screen);
        // Clearing asks first, so it goes through its action with an answer prepared. Marking
        // needs no answer and is called directly: action 0 passes true for read, action 1 passes
        // false for unread.
        if (action == 2) {
            answerDialogs(screen, {QStringLiteral("مسح الكل")});
            screen->clearAllAction()->trigger();
        } else {
            screen->markAll(action == 0);
        }
        QTRY_COMPARE(m_fixture.messages().text(), message);
        // The message can appear while the page is still busy, so the list and the menu are
        // compared once it has finished.
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(titlesOf(*screen), before);
        // The action is enabled again after the failure, so the user can try once more.
        QVERIFY(screen->markAllReadAction()->isEnabled());
    }

    // The fake is left unfilled here, so the load succeeds with no announcements; a load that
    // fails shows a different widget, checked in the next test.
    void emptyListSaysSoAndDisablesTheMenu()
    {
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        auto *empty = screen->findChild<EmptyState *>(QStringLiteral("empty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("لا توجد إشعارات"));
        QVERIFY(empty->findChildren<QLabel *>().size() >= 2);
        // The explanation is searched for among all labels of the empty state, so its place and
        // object name do not matter.
        bool message = false;
        for (const QLabel *label : empty->findChildren<QLabel *>())
            message |= label->text() == QStringLiteral("ستظهر هنا الإعلانات والعروض الجديدة من فارنيلو.");
        QVERIFY(message);
        // Both the menu's button and the action behind it must be off.
        QVERIFY(!screen->findChild<QToolButton *>(QStringLiteral("bulkActions"))->isEnabled());
        QVERIFY(!screen->markAllReadAction()->isEnabled());
    }

    void failedLoadOffersRetry()
    {
        // The announcements are there from the start but the load fails, so that the retry has
        // something to find.
        fillThree();
        m_fake.failLoad = QStringLiteral("لا اتصال بالخادم.");
        m_fixture.announcements = &m_fake;
        // Opened here rather than through openScreen because the window must be active: the retry
        // button can hold the keyboard focus only in an active window.
        NotificationsScreen *screen = m_fixture.openLoaded<NotificationsScreen>(
            {.place = ScreenPlace::BesideHome, .activate = true}, QString());
        QVERIFY(screen);
        auto *failure = screen->findChild<EmptyState *>(QStringLiteral("loadFailure"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->title(), QStringLiteral("تعذر تحميل الإشعارات"));
        QStringList texts;
        for (const QLabel *label : failure->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("لا اتصال بالخادم.")));
        QPushButton *retry = namedButton(screen, QStringLiteral("retry"));
        QCOMPARE(retry->text(), QStringLiteral("إعادة المحاولة"));
        QVERIFY(!screen->markAllReadAction()->isEnabled());
        // Enter tries again.
        QTRY_VERIFY(retry->hasFocus());
        // Cleared before the key press; otherwise the second load would fail in the same way.
        m_fake.failLoad.reset();
        QTest::keyClick(retry, Qt::Key_Return);
        // Two cards, not three, since the third announcement is hidden.
        QTRY_COMPARE(screen->cards().size(), 2);
        QVERIFY(!failure->isVisible());
    }

    void announcementGivenIsOpenedOnce_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("opens");
        QTest::newRow("listed") << "a" << true;
        // No announcement of fillThree has this id, so the page has nothing to open.
        QTest::newRow("not listed") << "zz" << false;
    }
    void announcementGivenIsOpenedOnce()
    {
        QFETCH(QString, id);
        QFETCH(bool, opens);
        fillThree();
        NotificationsScreen *screen = openScreen(id);
        QVERIFY(screen);
        Navigator &pages = m_fixture.navigator();
        QTest::qWait(0); // the turn after the list's frame
        auto *details = qobject_cast<AnnouncementDetailsScreen *>(topPage(pages));
        // The list sits beside the home page, so homeIsTop() holds while nothing has been pushed
        // over it.
        if (!opens) {
            QVERIFY(pages.homeIsTop());
            // Listed later, it is not tried again.
            m_fake.add(QStringLiteral("zz"), QStringLiteral("متأخر"));
            // The id now exists in the service and the list is loaded anew; home staying on top
            // shows that the request was used up by the first load.
            const int loads = m_fake.loads;
            screen->reload();
            QVERIFY(waitLoadedAgain(*screen, loads));
            QTest::qWait(0);
            QVERIFY(pages.homeIsTop());
            return;
        }
        // The page is looked up again at each try, because the details may be pushed later than
        // the single turn waited above. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((details = qobject_cast<AnnouncementDetailsScreen *>(topPage(pages))));
        QCOMPARE(details->announcement().id, id);
        // Compares the whole record, so a second mark or a mark for another id would fail as well.
        QCOMPARE(m_fake.readOne, QStringList{id}); // it was unread
        const int loads = m_fake.loads;
        // Emitted by hand in place of a press on the close control. Closing the details makes the
        // list load again, hence the count taken just before.
        Q_EMIT details->closeRequested();
        QVERIFY(waitLoadedAgain(*screen, loads));
        QTest::qWait(0);
        QVERIFY(pages.homeIsTop());
        // The first card is a, which started unread; the reloaded list must show the mark made on
        // opening.
        QCOMPARE(screen->cards().first()->announcement().isRead, true);
    }

    void openingMarksReadAndOpensDespiteAFailure_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("marked") << false;
        QTest::newRow("the mark fails") << true;
    }
    void openingMarksReadAndOpensDespiteAFailure()
    {
        QFETCH(bool, fail);
        fillThree();
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        // The failure starts after the list has loaded, so it hits the mark made on opening and
        // not the load.
        if (fail)
            m_fake.failWrite = QStringLiteral("لا.");
        AnnouncementCard *card = screen->cards().first();
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<AnnouncementDetailsScreen *>(topPage(m_fixture.navigator())));
        // The attempt is recorded even when it fails, so this holds for both rows; whether the
        // mark was kept is compared on the next line.
        QCOMPARE(m_fake.readOne, QStringList{QStringLiteral("a")});
        QCOMPARE(m_fake.marks.value(QStringLiteral("a")).read, !fail);
        // A read one opens without a mark.
        Q_EMIT qobject_cast<AnnouncementDetailsScreen *>(topPage(m_fixture.navigator()))->closeRequested();
        QTRY_VERIFY(m_fixture.navigator().homeIsTop());
        // Closing starts a reload, so the cards are fetched anew from the page once it has
        // finished.
        QTRY_VERIFY(!screen->loading());
        // The second card, b, was read from the beginning, so the record still has one entry
        // whether or not the first mark succeeded.
        QTest::mouseClick(screen->cards().at(1), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AnnouncementDetailsScreen *>(topPage(m_fixture.navigator())));
        QCOMPARE(m_fake.readOne.size(), 1);
    }

    void cardMenuMarksThatOne_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("readAfter");
        // Card 0 is a, unread, and card 1 is b, read; the menu offers the opposite of the present
        // state.
        QTest::newRow("unread one") << 0 << "تمييز كمقروء" << true;
        QTest::newRow("read one") << 1 << "تمييز كغير مقروء" << false;
    }
    void cardMenuMarksThatOne()
    {
        QFETCH(int, card);
        QFETCH(QString, entry);
        QFETCH(bool, readAfter);
        fillThree();
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        AnnouncementCard *shown = screen->cards().at(card);
        // Copied now, because the reload after the mark may replace the card.
        const QString id = shown->announcement().id;
        QMenu *menu = openContextMenu(shown);
        QVERIFY(menu);
        QVERIFY(menuEntry(menu, QStringLiteral("فتح")));
        QAction *mark = menuEntry(menu, entry);
        QVERIFY(mark);
        const int loads = m_fake.loads;
        mark->trigger();
        // Triggering an action from code does not close its menu as a click would, so it is closed
        // by hand.
        menu->close();
        QVERIFY(waitLoadedAgain(*screen, loads));
        QCOMPARE(m_fake.marks.value(id).read, readAfter);
        // The other one is untouched.
        const QString other = card == 0 ? QStringLiteral("b") : QStringLiteral("a");
        // After changing a, b must still be read; after changing b, a must still be unread. The
        // comparison with "b" gives exactly these two values.
        QCOMPARE(m_fake.marks.value(other).read, other == QLatin1String("b"));
    }

    void cardTexts()
    {
        QCOMPARE(announcementDateText(QStringLiteral("not a date")), QString());
        const QDateTime local(QDate(2026, 3, 5), QTime(12, 0));
        // The stamp is passed in UTC and has to come out as the local date. A text that is no date
        // gives an empty string, as checked above.
        QCOMPARE(announcementDateText(local.toUTC().toString(Qt::ISODate)), QStringLiteral("2026/03/05"));
        QString longText;
        // Sixty times five characters makes 300, more than two lines of width 300 hold, so the
        // summary has to be cut.
        for (int i = 0; i < 60; ++i)
            longText += QStringLiteral("كلمة ");
        Announcement announcement;
        announcement.id = QStringLiteral("x");
        announcement.title = QStringLiteral("عنوان");
        announcement.summary = longText;
        m_fixture.openWindow({600, 400});
        AnnouncementCard card(announcement, m_fixture.theme());
        const QStringList lines = card.summaryLines(300);
        QCOMPARE(lines.size(), 2);
        // 0x2026 is the ellipsis character, the sign that text was left out. The short summary
        // below stays on one line without it.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        announcement.summary = QStringLiteral("قصير");
        QCOMPARE(AnnouncementCard(announcement, m_fixture.theme()).summaryLines(300), QStringList{"قصير"});
    }

    // An empty launched means that nothing is opened outside the program, and a tab of -1 means
    // that the tab must not change.
    void detailLinksGoThroughTheLinkOpener_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("titleShown");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("message");
        QTest::newRow("web") << "https://varnelo.example/offer"
                             << "العرض" << true << "https://varnelo.example/offer" << -1 << QString();
        // A title equal to the address would say the same thing twice, so it is not shown; an
        // empty title in the next row is left out too.
        QTest::newRow("a tab of the program") << "app://reports"
                                              << "app://reports" << false << QString() << 2 << QString();
        QTest::newRow("no title") << "app://settings" << QString() << false << QString() << 3 << QString();
        // An address the program does not know still appears as a row with its title. Pressing it
        // opens nothing, keeps the tab and puts the failure text in the bar.
        QTest::newRow("unknown") << "app://nowhere"
                                 << "مكان" << true << QString() << -1 << kLinkFailedMessage;
    }
    void detailLinksGoThroughTheLinkOpener()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(bool, titleShown);
        QFETCH(QString, launched);
        QFETCH(int, tab);
        QFETCH(QString, message);
        Announcement announcement;
        announcement.id = QStringLiteral("a");
        announcement.title = QStringLiteral("عرض");
        announcement.body = QStringLiteral("النص كاملًا");
        announcement.links = {{url, title}};
        // The screen gets the announcement itself, so the fake service needs no filling here.
        auto &details = m_fixture.open<AnnouncementDetailsScreen>({.place = ScreenPlace::BesideHome}, announcement);
        QCOMPARE(details.findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("تفاصيل الإشعار"));
        QCOMPARE(details.findChild<QLabel *>(QStringLiteral("announcementBody"))->text(), announcement.body);
        QCOMPARE(details.findChild<QLabel *>(QStringLiteral("linksHeading"))->text(), QStringLiteral("روابط مهمة"));
        QCOMPARE(details.linkRows().size(), 1);
        OpenRow *row = details.linkRows().first();
        // Tests whether the label exists at all, not whether it is visible.
        QCOMPARE(bool(row->findChild<QLabel *>(QStringLiteral("linkTitle"))), titleShown);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("linkUrl"))->text(), url);
        // A known starting tab: a move to 2 or 3 can be seen, and the rows with -1 can expect 0.
        m_fixture.state().setTab(0);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Return);
        // Compares the two for emptiness first, so that first() below is not called on an empty
        // list.
        QCOMPARE(m_fixture.launcher.opened.isEmpty(), launched.isEmpty());
        if (!launched.isEmpty())
            QCOMPARE(m_fixture.launcher.opened.first().toString(), launched);
        QCOMPARE(m_fixture.state().tab(), tab < 0 ? 0 : tab);
        if (!message.isEmpty())
            QCOMPARE(m_fixture.messages().text(), message);
    }

    void detailsWithoutLinks()
    {
        Announcement announcement;
        announcement.title = QStringLiteral("عرض");
        auto &details = m_fixture.open<AnnouncementDetailsScreen>({.place = ScreenPlace::BesideHome}, announcement);
        // The heading is built even without links and merely hidden, so it can be found and asked
        // whether it is visible.
        QVERIFY(!details.findChild<QLabel *>(QStringLiteral("linksHeading"))->isVisible());
        QVERIFY(details.linkRows().isEmpty());
    }

    // The rows sit around the limit: 99 is the last count written as a number, from 100 on the
    // text is 99+, and 0 gives no text.
    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("seven") << 7 << "7";
        QTest::newRow("ninety-nine") << 99 << "99";
        QTest::newRow("a hundred") << 100 << "99+";
        QTest::newRow("a hundred and twenty") << 120 << "99+";
    }
    void badge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(NotificationsHeaderButton::badgeTextFor(count), text);
    }

    // The bell pulses when its count grows above 0, not when it falls.
    void bellPulsesWhenTheCountGrows()
    {
        // The pulse is an animation, so the test is skipped where the system asks for less motion.
        if (prefersReducedMotion())
            QSKIP("the system asks for reduced motion");
        NotificationsHeaderButton grows;
        grows.setCount(0);
        QVERIFY(!grows.pulsing());
        grows.setCount(4);
        QVERIFY(grows.pulsing());
        QCOMPARE(grows.accessibleDescription(), QStringLiteral("4"));
        NotificationsHeaderButton falls;
        falls.setCount(5);
        // Going from 0 to 5 is itself a growth and may pulse. That pulse must be over before the
        // count falls, or it would be taken for one caused by the fall.
        QTRY_VERIFY(!falls.pulsing());
        falls.setCount(2);
        QVERIFY(!falls.pulsing());
        QCOMPARE(falls.badgeText(), QStringLiteral("2"));
    }

    void badgeFollowsTheUnreadCount()
    {
        for (int i = 0; i < 7; ++i)
            m_fake.add(QStringLiteral("n%1").arg(i), QStringLiteral("إشعار"));
        // An eighth announcement that is already read: the badge must say 7, not 8.
        m_fake.add(QStringLiteral("r"), QStringLiteral("مقروء"));
        m_fake.marks[QStringLiteral("r")] = {true, false};
        m_fixture.announcements = &m_fake;
        auto &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home});
        NotificationsHeaderButton *bell = shell.notificationsButton();
        QTRY_COMPARE(bell->badgeText(), QStringLiteral("7"));
        QVERIFY(bell->isVisible());
        QCOMPARE(bell->toolTip(), QStringLiteral("الإشعارات"));
        // Read on the bell's page, the badge follows once it closes.
        shell.openNotifications();
        auto *screen = qobject_cast<NotificationsScreen *>(topPage(m_fixture.navigator()));
        QVERIFY(screen);
        QTRY_VERIFY(!screen->loading());
        screen->markAll(true);
        // The marks must be written before the page closes, because the shell counts again on
        // closing.
        QTRY_VERIFY(!screen->busy());
        Q_EMIT screen->closeRequested();
        QTRY_COMPARE(bell->badgeText(), QString());
        // Signed out: nothing is asked, and nothing shows.
        bell->setCount(3);
        m_fake.user.reset();
        // Kept to show that a signed-out refresh sends no question, rather than asking and
        // ignoring the answer.
        const int counts = m_fake.counts;
        shell.refreshUnreadCount();
        QCOMPARE(bell->count(), 0);
        QCOMPARE(m_fake.counts, counts);
        // A failed count leaves the badge alone.
        m_fake.user = QStringLiteral("user-1");
        // All announcements were read above, so a count that succeeded would give 0. The 4 that
        // stays shows that the failure left the badge as it was.
        bell->setCount(4);
        m_fake.failCount = 1;
        shell.refreshUnreadCount();
        QCOMPARE(bell->count(), 4);
        auto *timer = shell.findChild<QTimer *>(QStringLiteral("messageCheck"));
        QVERIFY(timer && timer->isActive());
        // In milliseconds: the shell looks for messages every 45 seconds.
        QCOMPARE(timer->interval(), 45'000);
    }

    void popupMessageFromTheServersMap_data()
    {
        QTest::addColumn<QVariantList>("buttons");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        // Builds one entry in the form the server sends, a map with a label and an address.
        const auto button = [](const QString &label, const QString &url) {
            return QVariant(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("url"), url}});
        };
        QTest::newRow("none") << QVariantList() << QString() << QString() << QString();
        // Spaces around labels and addresses are trimmed. The button with an address becomes the
        // primary one although it comes second; the one without becomes the secondary.
        QTest::newRow("both") << QVariantList{button(" لاحقًا ", ""), button(" افتح ", " https://x.example ")}
                              << "https://x.example"
                              << "افتح"
                              << "لاحقًا";
        // Of four buttons the first of each kind wins: أ is the first with an address, and ج the
        // first without, because its single space is trimmed to nothing. The other two are
        // dropped.
        QTest::newRow("first of each") << QVariantList{button("أ", "app://reports"), button("ب", "https://y.example"),
            button("ج", " "), button("د", "")}
                                       << "app://reports"
                                       << "أ"
                                       << "ج";
        QTest::newRow("no link") << QVariantList{button("تم", "")} << QString() << QString() << "تم";
        // Entries that are not maps, here a number and a plain text, are skipped, and the valid
        // button after them is still found.
        QTest::newRow("not maps") << QVariantList{QVariant(7), QVariant(QStringLiteral("x")),
            button("ر", "app://cloud")}
                                  << "app://cloud"
                                  << "ر" << QString();
    }
    void popupMessageFromTheServersMap()
    {
        QFETCH(QVariantList, buttons);
        QFETCH(QString, link);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        const PopupMessage message = popupMessageFrom({{QStringLiteral("title"), QStringLiteral("عنوان")},
            {QStringLiteral("body"), QStringLiteral("نص")}, {QStringLiteral("popup_buttons"), buttons}});
        QCOMPARE(message.title, QStringLiteral("عنوان"));
        QCOMPARE(message.body, QStringLiteral("نص"));
        QCOMPARE(message.link, link);
        QCOMPARE(message.primaryLabel, primary);
        QCOMPARE(message.secondaryLabel, secondary);
        // A text where the list of buttons belongs counts as no buttons, and a missing title gives
        // an empty one.
        const PopupMessage bare = popupMessageFrom({{QStringLiteral("popup_buttons"), QStringLiteral("no list")}});
        QCOMPARE(bare.title, QString());
        QCOMPARE(bare.link, QString());
    }

    void popupCheckOpensTheChosenLink_data()
    {
        QTest::addColumn<QString>("url"); // of the button with a link; empty: none has one
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<int>("tab");
        QTest::newRow("primary, web") << "https://varnelo.example/x"
                                      << "افتح"
                                      << "https://varnelo.example/x" << 0;
        QTest::newRow("primary, a tab") << "app://reports"
                                        << "افتح" << QString() << 2;
        QTest::newRow("secondary") << "app://reports"
                                   << "لاحقاً" << QString() << 0;
        // Without a link both buttons merely close the popup: nothing is launched and the tab
        // stays at 0.
        QTest::newRow("no link, primary") << QString() << "حسناً" << QString() << 0;
        QTest::newRow("no link, secondary") << QString() << "لاحقاً" << QString() << 0;
    }
    void popupCheckOpensTheChosenLink()
    {
        QFETCH(QString, url);
        QFETCH(QString, press);
        QFETCH(QString, launched);
        QFETCH(int, tab);
        // This button has neither label nor address, so the secondary button falls back to the
        // dialog's own text, the one the rows press.
        QVariantList buttons{QVariantMap{{QStringLiteral("label"), QString()}, {QStringLiteral("url"), QString()}}};
        if (!url.isEmpty())
            buttons.append(
                QVariantMap{{QStringLiteral("label"), QStringLiteral("افتح")}, {QStringLiteral("url"), url}});
        m_fake.popups.append({{QStringLiteral("title"), QStringLiteral("رسالة")},
            {QStringLiteral("body"), QStringLiteral("نص الرسالة")}, {QStringLiteral("popup_buttons"), buttons}});
        m_fixture.announcements = &m_fake;
        m_fixture.state().setTab(0);
        // The window is opened active because the shell does not ask for messages while another
        // program is in front.
        auto &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        // The first frame's check shows it.
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("publicPopup"));
        // The check counts as running for as long as its popup is open, which is what keeps a
        // second one from starting.
        QVERIFY(shell.messageCheckRunning());
        QCOMPARE(m_fake.popupAsks, 1);
        QPushButton *chosen = button(dialog, press);
        QVERIFY(chosen);
        chosen->click();
        // The chosen link is handled before the check ends, so the launcher and the tab are
        // compared after this wait.
        QTRY_VERIFY(!shell.messageCheckRunning());
        QCOMPARE(m_fixture.launcher.opened.isEmpty(), launched.isEmpty());
        if (!launched.isEmpty())
            QCOMPARE(m_fixture.launcher.opened.first().toString(), launched);
        QCOMPARE(m_fixture.state().tab(), tab);
        QCOMPARE(m_fixture.messages().text(), QString());
        // The next round finds none.
        QApplication::setActiveWindow(shell.window());
        shell.checkMessages();
        QTRY_COMPARE(m_fake.popupAsks, 2);
        QVERIFY(!visibleDialog());
    }

    void popupCheckWaitsForTheHomePage()
    {
        // A message with a title alone is enough: with no buttons given, the dialog still offers
        // its own one to accept.
        m_fake.popups.append({{QStringLiteral("title"), QStringLiteral("رسالة")}});
        m_fixture.announcements = &m_fake;
        auto &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        // While a check shows its popup, another does not ask.
        shell.checkMessages();
        QCOMPARE(m_fake.popupAsks, 1);
        button(dialog, QStringLiteral("حسناً"))->click();
        QTRY_VERIFY(!shell.messageCheckRunning());
        // A second message waits during the refused checks below, and the count of questions
        // staying at 1 shows that none of them reached the service. Each obstacle is removed
        // before the next is set up, so a refusal has a single cause.
        m_fake.popups.append({{QStringLiteral("title"), QStringLiteral("أخرى")}});
        // A page above the shell: not asked.
        QApplication::setActiveWindow(shell.window());
        shell.openNotifications();
        QVERIFY(!m_fixture.navigator().homeIsTop());
        shell.checkMessages();
        QCOMPARE(m_fake.popupAsks, 1);
        m_fixture.navigator().popToHome();
        QApplication::setActiveWindow(shell.window());
        // Signed out: not asked.
        m_fake.user.reset();
        shell.checkMessages();
        QCOMPARE(m_fake.popupAsks, 1);
        m_fake.user = QStringLiteral("user-1");
        // Another program in front: not asked.
        QApplication::setActiveWindow(nullptr);
        shell.checkMessages();
        QCOMPARE(m_fake.popupAsks, 1);
        QApplication::setActiveWindow(shell.window());
        // With home on top, a user signed in and the window active, the same call does ask, so the
        // refusals above came from those three conditions.
        shell.checkMessages();
        QCOMPARE(m_fake.popupAsks, 2);
        QVERIFY(openDialog());
    }

    void notificationsLinkOpensThePage()
    {
        m_fixture.announcements = &m_fake;
        auto &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home});
        // The page is looked for straight after the call, so the link must open it at once and not
        // in a later turn.
        shell.openLink(QStringLiteral("app://notifications"));
        QVERIFY(qobject_cast<NotificationsScreen *>(topPage(m_fixture.navigator())));
    }

    void followsTheTheme()
    {
        fillThree();
        NotificationsScreen *screen = openScreen();
        QVERIFY(screen);
        AnnouncementCard *card = screen->cards().first();
        // Taken before the switch, as the picture to differ from.
        const QImage light = card->grab().toImage();
        m_fixture.state().setDarkMode(true);
        // The card may be repainted a few turns after the change, so it is drawn again until its
        // picture differs.
        QTRY_VERIFY(card->grab().toImage() != light);
    }
};

// Makes a main() with a QApplication, which widgets need, and runs init() and cleanup() around
// each test and each of its data rows.
QTEST_MAIN(TestNotificationsScreen)
#include "test_notifications_screen.moc"
