// The notifications page and the home shell's popup over the cloud service against the stand-in:
// the bulk actions change this user's marks only (hidden ones stay hidden for this user, another
// user still sees them), a popup taken by one program is not shown by another of the same user,
// and a click on a desktop notification opens the program's page on its announcement.
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "cloud/varnelo_entry_controller.h"
#include "main/main_window.h"
#include "screens/home_shell.h"
#include "screens/notifications/announcement_card.h"
#include "screens/notifications/announcement_details_screen.h"
#include "screens/notifications/notifications_screen.h"
#include "support/dialogs.h"
#include "support/test_platform.h"
#include "support/window_fixture.h"
#include "tests/app/cloud/announcement_fixture.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>

using namespace varnelo;
using namespace varnelo::test;

namespace {

QStringList titlesOf(const QList<Announcement> &listed)
{
    QStringList titles;
    for (const Announcement &announcement : listed)
        titles << announcement.title;
    return titles;
}

QStringList shownTitles(const NotificationsScreen &screen)
{
    QStringList titles;
    for (const AnnouncementCard *card : screen.cards())
        titles << card->announcement().title;
    return titles;
}

int unreadOf(const QList<Announcement> &listed)
{
    return int(std::count_if(listed.begin(), listed.end(), [](const Announcement &a) { return !a.isRead; }));
}

} // namespace

class TestNotificationsStandin : public QObject {
    Q_OBJECT

    StandinCard m_card;
    std::unique_ptr<Operator> m_operator;
    WindowFixture m_fixture;
    RecordingDesktopNotifications m_desk;
    RecordingSoundPlayer m_sound;

    Operator &op() { return *m_operator; }
    std::unique_ptr<Computer> signedIn(const QString &email)
    {
        auto pc = std::make_unique<Computer>(m_card, m_desk, m_sound);
        pc->signIn(email);
        return pc;
    }
    // The page over `pc`'s service once it read its list.
    NotificationsScreen *openPage(Computer &pc)
    {
        m_fixture.reset();
        m_fixture.announcements = &pc.service;
        return m_fixture.openLoaded<NotificationsScreen>({.place = ScreenPlace::BesideHome}, QString());
    }
    // Runs a menu action and waits until the page is no longer busy.
    static bool run(NotificationsScreen &screen, QAction *action)
    {
        action->trigger();
        return eventually([&] { return !screen.busy() && !screen.loading(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_card = StandinCard::read();
        m_operator = std::make_unique<Operator>(m_card);
    }
    void init() { op().removeAll(); }
    void cleanup() { m_fixture.cleanup(); }

    void bulkActionsChangeThisUsersMarksOnly()
    {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        op().publish(QStringLiteral("أقدم"), {{QStringLiteral("created_at"), QStringLiteral("2026-01-01T10:00:00Z")}});
        op().publish(QStringLiteral("أحدث"), {{QStringLiteral("created_at"), now}});
        auto mine = signedIn(uniqueEmail());
        auto other = signedIn(uniqueEmail());

        NotificationsScreen *screen = openPage(*mine);
        QVERIFY(screen);
        QCOMPARE(shownTitles(*screen), (QStringList{QStringLiteral("أحدث"), QStringLiteral("أقدم")}));
        QVERIFY(run(*screen, screen->markAllReadAction()));
        QCOMPARE(unreadOf(blockingWait(mine->service.loadActiveAnnouncements())), 0);
        QCOMPARE(blockingWait(mine->service.loadUnreadAnnouncementCount()), 0);
        QVERIFY(run(*screen, screen->markAllUnreadAction()));
        QCOMPARE(unreadOf(blockingWait(mine->service.loadActiveAnnouncements())), 2);

        answerDialogs(screen, {QStringLiteral("مسح الكل")});
        QVERIFY(run(*screen, screen->clearAllAction()));
        QVERIFY(eventually([&] { return screen->cards().isEmpty() && !screen->busy(); }));
        QVERIFY(blockingWait(mine->service.loadActiveAnnouncements()).isEmpty());
        // The other user still has both, unread.
        const QList<Announcement> theirs = blockingWait(other->service.loadActiveAnnouncements());
        QCOMPARE(titlesOf(theirs), (QStringList{QStringLiteral("أحدث"), QStringLiteral("أقدم")}));
        QCOMPARE(unreadOf(theirs), 2);

        // A new one arrives; marking all unread touches only what is listed, so the hidden stay
        // hidden.
        op().publish(QStringLiteral("جديد"), {{QStringLiteral("created_at"), now}});
        screen->reload();
        QVERIFY(eventually([&] { return !screen->loading() && screen->cards().size() == 1; }));
        QVERIFY(run(*screen, screen->markAllReadAction()));
        QVERIFY(run(*screen, screen->markAllUnreadAction()));
        QCOMPARE(shownTitles(*screen), QStringList{QStringLiteral("جديد")});
        QCOMPARE(titlesOf(blockingWait(mine->service.loadActiveAnnouncements())), QStringList{QStringLiteral("جديد")});
        QCOMPARE(blockingWait(mine->service.loadUnreadAnnouncementCount()), 1);
    }

    void aPopupIsShownOnceAcrossTwoProgramsOfOneUser()
    {
        op().publish(QStringLiteral("رسالة للجميع"),
            {{QStringLiteral("show_as_popup"), true}, {QStringLiteral("body"), QStringLiteral("نص الرسالة")},
                {QStringLiteral("popup_buttons"),
                    QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("التقارير")},
                                   {QStringLiteral("url"), QStringLiteral("app://reports")}},
                        QJsonObject{{QStringLiteral("label"), QStringLiteral("لاحقاً")}}}}});
        const QString email = uniqueEmail();
        auto first = signedIn(email);
        auto second = signedIn(email);

        // The first program shows it; its link goes through the link opener.
        m_fixture.reset();
        m_fixture.announcements = &first->service;
        m_fixture.state().setTab(0);
        auto &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        QDialog *dialog = nullptr;
        QVERIFY(eventually([&] { return (dialog = visibleDialog()) != nullptr; }));
        QCOMPARE(dialog->objectName(), QStringLiteral("publicPopup"));
        QPushButton *open = button(dialog, QStringLiteral("التقارير"));
        QVERIFY(open);
        QVERIFY(button(dialog, QStringLiteral("لاحقاً")));
        open->click();
        QVERIFY(eventually([&] { return !shell.messageCheckRunning(); }));
        QCOMPARE(m_fixture.state().tab(), 2);

        // The second program of the same user asks, and finds nothing.
        m_fixture.reset();
        m_fixture.announcements = &second->service;
        auto &again = m_fixture.open<HomeShell>({.place = ScreenPlace::Home});
        QTest::qWait(0); // its first frame's check, refused while the window is not in front
        QApplication::setActiveWindow(again.window());
        blockingWait(again.checkMessages());
        QVERIFY(!again.messageCheckRunning());
        QVERIFY(!visibleDialog());
    }

    void aDesktopNotificationsClickOpensItsAnnouncement()
    {
        op().publish(QStringLiteral("غيره"));
        const QString id = op().publish(QStringLiteral("من الإشعار"));
        auto pc = signedIn(uniqueEmail());
        m_fixture.reset();
        VarneloEntryController entry(m_fixture.state(), &pc->service);
        entry.setPushNotifications(pc->push.get());
        MemorySecureStore store;
        TestPlatform platform(store);
        MainWindow window;
        window.resize(1280, 800);
        window.showHome(m_fixture.state(), platform.platform(), &entry);
        window.show();
        Navigator &pages = window.screenContext()->navigator;
        pc->push->_openAnnouncement(id);
        QVERIFY(!pc->push->pendingTap());
        AnnouncementDetailsScreen *details = nullptr;
        QVERIFY(
            eventually([&] { return (details = qobject_cast<AnnouncementDetailsScreen *>(pages.currentWidget())); }));
        QCOMPARE(details->announcement().id, id);
        QCOMPARE(details->announcement().title, QStringLiteral("من الإشعار"));
        // Under it, the list it was opened from; it was marked read on the way.
        Q_EMIT details->closeRequested();
        auto *list = qobject_cast<NotificationsScreen *>(pages.currentWidget());
        QVERIFY(list);
        QVERIFY(eventually([&] { return !list->loading() && list->cards().size() == 2; }));
        const QList<Announcement> listed = blockingWait(pc->service.loadActiveAnnouncements());
        QCOMPARE(listed.first().id, id);
        QVERIFY(listed.first().isRead);
    }
};

QTEST_MAIN(TestNotificationsStandin)
#include "test_notifications_standin.moc"
