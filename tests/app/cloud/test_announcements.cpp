// The cloud service's announcements against the stand-in (the list with the user's own marks,
// the marks' writes, popups), the replies' rows read field by field, the sound file, and the
// watcher's rules over a recording notification service: passes never overlap, a pass stops when
// the user changes, an unreadable store takes nothing as delivered, a deleted account's list is
// not written back, and clicks open now or after the sign-in.
#include "cloud/announcement_rows.h"
#include "models/app_error.h"
#include "tests/app/cloud/announcement_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Gives UTC text with whole seconds, so minutesAgo(3) lies 180 seconds back. Tests that compare
// order give their rows times at least a minute apart, because rows published within one second
// would carry equal text.
QString minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the members.
QStringList idsOf(const QList<Announcement> &listed)
{
    QStringList ids;
    for (const Announcement &announcement : listed)
        ids.append(announcement.id);
    return ids;
}

// JSON written with single quotes, which read as double ones.
QByteArray sq(const char *text)
{
    // Replaces every apostrophe, so a row's text cannot contain one of its own.
    return QByteArray(text).replace('\'', '"');
}

// A resource that cannot be opened gives empty bytes, which fail at the RIFF check of the sound
// test and not here.
QByteArray resourceBytes()
{
    QFile file(kSoundResource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A computer whose desktop keeps what it is asked to show and to sound.
struct RecordedComputer {
    // The recorders are handed to pc, and members are initialised in the order they are declared,
    // not in the order written here.
    explicit RecordedComputer(const StandinCard &card, QString supportFolder = {})
        : pc(card, desk, sound, std::move(supportFolder))
    {
    }
    // Keep desk and sound above pc: they must exist before it is built and outlive it when the
    // members are destroyed in reverse. The tests also unpack this struct as [desk, sound, pc,
    // user], so adding, removing or moving a member changes what those names mean.
    RecordingDesktopNotifications desk;
    RecordingSoundPlayer sound;
    Computer pc;
    // Filled by watchingComputer() or by the test itself. It stays empty in tests that ignore the
    // result of signIn().
    QString user; // once signed in
};

} // namespace

class TestAnnouncements : public QObject {
    Q_OBJECT

    StandinCard m_card;
    // Built in initTestCase() because it needs the card read there. It is null before that, and
    // op() dereferences it unchecked.
    std::unique_ptr<Operator> m_operator;

    Operator &op() { return *m_operator; }

    // A new account signed in on a computer whose watcher has made its first pass.
    std::unique_ptr<RecordedComputer> watchingComputer(QString supportFolder = {})
    {
        // Kept on the heap so that desk and sound keep their addresses when the computer is handed
        // to the test.
        auto computer = std::make_unique<RecordedComputer>(m_card, std::move(supportFolder));
        Computer &pc = computer->pc;
        // The sign-in comes before initialize(), so the first pass already finds a user to watch.
        computer->user = pc.signIn(uniqueEmail());
        blockingWait(pc.push->initialize());
        // Both conditions are awaited: the account is watched and its delivered list is stored.
        // What a test publishes after this point counts as news. A timeout gives just a warning,
        // and the test then fails at its own checks.
        if (!pc.push->enabled()
            || !eventually([&] { return pc.watching(computer->user) && pc.storedDelivered(computer->user); }))
            qWarning("the watcher did not settle on the account");
        return computer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_card = StandinCard::read();
        m_operator = std::make_unique<Operator>(m_card);
    }
    // Qt Test runs this before each test function and before each data row. The tests compare
    // whole lists and exact counts, so they depend on starting without earlier announcements.
    void init() { op().removeAll(); }

    // An empty refusal means the row must be read, and shown then tells whether it is listed. With
    // a refusal given, the row must throw an error containing that text, and the other expected
    // columns are not looked at.
    void rowsAreReadFieldByField_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("refusal");
        // An empty mark becomes "[]" in the test, which is a user with no marks at all.
        const QByteArray none;
        QTest::newRow("the message stands for both") << sq("{'id':'a','title':'t','message':'m'}") << none << "m"
                                                     << "m" << 0 << false << true << QString();
        QTest::newRow("own summary and body")
            << sq("{'id':'a','title':'t','message':'m','summary':'s','body':'b'}") << none << "s"
            << "b" << 0 << false << true << QString();
        // A null summary counts as absent and is not refused, unlike a value of the wrong type.
        // With no message to fall back on, both texts are empty.
        QTest::newRow("nothing to say") << sq("{'id':'a','title':'t','summary':null}") << none << ""
                                        << "" << 0 << false << true << QString();
        // Of the four entries one survives. The blank address, the entry without an address and
        // the bare 7 are dropped, and the announcement itself is still read.
        QTest::newRow("only links with an address")
            << sq("{'id':'a','links':[{'url':'https://x.example','title':'X'},{'url':' '},{'title':'t'},7]}") << none
            << ""
            << "" << 1 << false << true << QString();
        // A links value of the wrong type gives no links, while a title or message of the wrong
        // type refuses the row.
        QTest::newRow("links that are no list") << sq("{'id':'a','links':{'url':'https://x.example'}}") << none << ""
                                                << "" << 0 << false << true << QString();
        QTest::newRow("read") << sq("{'id':'a'}") << sq("{'announcement_id':'a','read_at':'2026-12-01T10:00:00Z'}")
                              << ""
                              << "" << 0 << true << true << QString();
        QTest::newRow("another's mark") << sq("{'id':'a'}")
                                        << sq("{'announcement_id':'b','read_at':'2026-12-01T10:00:00Z'}") << ""
                                        << "" << 0 << false << true << QString();
        // The null read_at is accepted and leaves the row unread. Having deleted_at set is what
        // takes it out of the list.
        QTest::newRow("hidden") << sq("{'id':'a'}")
                                << sq("{'announcement_id':'a','read_at':null,'deleted_at':'2026-12-01'}") << ""
                                << "" << 0 << false << false << QString();
        QTest::newRow("a title that is no text")
            << sq("{'id':'a','title':5}") << none << ""
            << "" << 0 << false << false << QStringLiteral("app_announcements row 0: the field \"title\"");
        // The id must be present. The title may be missing, as the rows above holding just an id
        // show, but when present it must be text.
        QTest::newRow("no id") << sq("{'title':'t'}") << none << ""
                               << "" << 0 << false << false
                               << QStringLiteral("app_announcements row 0: the field \"id\"");
        QTest::newRow("a message that is no text")
            << sq("{'id':'a','message':['m']}") << none << ""
            << "" << 0 << false << false << QStringLiteral("the field \"message\"");
        // The expected text names the marks' table, so a bad mark is reported against its own row
        // and not against the announcement.
        QTest::newRow("a read time that is no text")
            << sq("{'id':'a'}") << sq("{'announcement_id':'a','read_at':1}") << ""
            << "" << 0 << false << false << QStringLiteral("user_announcement_reads row 0: the field \"read_at\"");
        QTest::newRow("a mark without its announcement")
            << sq("{'id':'a'}") << sq("{'read_at':'2026-12-01'}") << ""
            << "" << 0 << false << false << QStringLiteral("the field \"announcement_id\"");
        QTest::newRow("a row that is no object")
            << QByteArray("7") << none << ""
            << "" << 0 << false << false << QStringLiteral("app_announcements row 0 is not a JSON object");
    }
    void rowsAreReadFieldByField()
    {
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, mark);
        QFETCH(QString, refusal);
        // A row is wrapped in brackets to make a one-element array. Malformed JSON would give an
        // empty array here and not an error, so a typing slip in the data looks like a list with
        // nothing in it.
        const QJsonArray rows = QJsonDocument::fromJson("[" + row + "]").array();
        const QJsonArray marks = QJsonDocument::fromJson("[" + mark + "]").array();
        try {
            // The marks are read inside the try as well, so a refusal from either reader reaches
            // the same catch.
            const QList<Announcement> listed = visibleAnnouncements(rows, announcementMarksFromRows(marks));
            QVERIFY2(refusal.isEmpty(), "a row that should be refused was read");
            QFETCH(bool, shown);
            // One row goes in, so the list holds one announcement or none. A hidden row has no
            // fields to compare and ends just below.
            QCOMPARE(int(listed.size()), shown ? 1 : 0);
            if (listed.isEmpty())
                return;
            QFETCH(QString, summary);
            QFETCH(QString, body);
            QFETCH(int, links);
            QFETCH(bool, read);
            QCOMPARE(listed[0].id, QStringLiteral("a"));
            QCOMPARE(listed[0].summary, summary);
            QCOMPARE(listed[0].body, body);
            QCOMPARE(listed[0].links.size(), links);
            QCOMPARE(listed[0].isRead, read);
        } catch (const FormatError &error) {
            // An error nobody expected fails with its own message as the explanation. An expected
            // one must contain the refusal text, so the message may say more around it.
            QVERIFY2(!refusal.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().contains(refusal), qPrintable(error.message()));
        }
    }

    void theListIsTheUsersOwn()
    {
        // Has a message but no summary or body, so both are expected to show the message later.
        // The creation time is set by hand to fix its place behind the next one.
        const QString older = op().publish(QStringLiteral("قديم"),
            {{QStringLiteral("message"), QStringLiteral("نص الرسالة")}, {QStringLiteral("created_at"), minutesAgo(3)}});
        const QString newer = op().publish(QStringLiteral("جديد"),
            {{QStringLiteral("summary"), QStringLiteral("ملخص")}, {QStringLiteral("body"), QStringLiteral("التفاصيل")},
                {QStringLiteral("links"),
                    QJsonArray{QJsonObject{{QStringLiteral("url"), QStringLiteral("https://example.com/offer")},
                        {QStringLiteral("title"), QStringLiteral("العرض")}}}},
                {QStringLiteral("created_at"), minutesAgo(2)}});
        // This one and the next two must stay out of the list: a popup, an inactive one and one
        // that starts tomorrow. Five are published and two are expected.
        op().publish(QStringLiteral("نافذة"), {{QStringLiteral("show_as_popup"), true}});
        op().publish(QStringLiteral("متوقف"), {{QStringLiteral("active"), false}});
        op().publish(QStringLiteral("لاحقاً"),
            {{QStringLiteral("starts_at"), QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)}});

        RecordedComputer computer(m_card);
        // These names are references to the members, so changes made through them reach the
        // computer.
        auto &[desk, sound, pc, user] = computer;
        // Signed out: an empty list, asked of nobody.
        QCOMPARE(blockingWait(pc.service.loadActiveAnnouncements()).size(), 0);
        QCOMPARE(blockingWait(pc.service.loadUnreadAnnouncementCount()), 0);
        blockingWait(pc.service.setAnnouncementRead(older)); // nothing without a user

        pc.signIn(uniqueEmail());
        QList<Announcement> listed = blockingWait(pc.service.loadActiveAnnouncements());
        // Newest first: the one from two minutes ago is at index 0 and the one from three minutes
        // ago at index 1. The index checks below rely on this.
        QCOMPARE(idsOf(listed), (QStringList{newer, older}));
        QCOMPARE(listed[1].summary, QStringLiteral("نص الرسالة"));
        QCOMPARE(listed[1].body, QStringLiteral("نص الرسالة"));
        QCOMPARE(listed[0].summary, QStringLiteral("ملخص"));
        QCOMPARE(listed[0].body, QStringLiteral("التفاصيل"));
        QCOMPARE(listed[0].links.size(), 1);
        QCOMPARE(listed[0].links[0].url, QStringLiteral("https://example.com/offer"));
        QCOMPARE(listed[0].links[0].title, QStringLiteral("العرض"));
        QVERIFY(!listed[0].createdAt.isEmpty());
        QCOMPARE(blockingWait(pc.service.loadUnreadAnnouncementCount()), 2);

        blockingWait(pc.service.setAnnouncementRead(older));
        listed = blockingWait(pc.service.loadActiveAnnouncements());
        // Marking one read leaves its place in the list and the other's state alone, and the
        // unread count goes from 2 to 1.
        QVERIFY(listed[1].isRead && !listed[0].isRead);
        QCOMPARE(blockingWait(pc.service.loadUnreadAnnouncementCount()), 1);

        // One request for the lot, each id once (a request naming a row twice would be refused).
        blockingWait(pc.service.markAnnouncementsRead({newer, older, newer, QString()}, true));
        // The four entries name two announcements. The repeated id and the empty one do no harm,
        // and the count falls from 1 to 0.
        QCOMPARE(blockingWait(pc.service.loadUnreadAnnouncementCount()), 0);
        blockingWait(pc.service.markAnnouncementsRead({newer, older}, false));
        QCOMPARE(blockingWait(pc.service.loadUnreadAnnouncementCount()), 2);

        // Hidden for this user only, and for good: marking the listed ones unread leaves it hidden.
        blockingWait(pc.service.deleteAnnouncementsForUser({newer}));
        listed = blockingWait(pc.service.loadActiveAnnouncements());
        QCOMPARE(idsOf(listed), QStringList{older});
        // The ids come from the list as it now stands, so the hidden one is not among them. The
        // list is then loaded again to see that it did not return.
        blockingWait(pc.service.markAnnouncementsRead(idsOf(listed), false));
        QCOMPARE(idsOf(blockingWait(pc.service.loadActiveAnnouncements())), QStringList{older});

        // A second account finds both announcements unread and unhidden, which shows that marks
        // belong to the user and not to the announcement.
        Computer other(m_card, desk, sound);
        other.signIn(uniqueEmail());
        listed = blockingWait(other.service.loadActiveAnnouncements());
        QCOMPARE(idsOf(listed), (QStringList{newer, older}));
        QVERIFY(!listed[0].isRead && !listed[1].isRead);
    }

    void popupsAreHandedOutOnce()
    {
        op().publish(QStringLiteral("أول"),
            {{QStringLiteral("show_as_popup"), true}, {QStringLiteral("body"), QStringLiteral("نص")},
                {QStringLiteral("popup_buttons"),
                    QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("افتح")},
                                   {QStringLiteral("url"), QStringLiteral("https://example.com")}},
                        QJsonObject{{QStringLiteral("label"), QStringLiteral("لاحقاً")}}}},
                {QStringLiteral("created_at"), minutesAgo(2)}});
        // Created a minute after the first one. Popups are handed out oldest first, the reverse of
        // the list's order.
        op().publish(QStringLiteral("ثان"),
            {{QStringLiteral("show_as_popup"), true}, {QStringLiteral("message"), QStringLiteral("رسالة")},
                {QStringLiteral("created_at"), minutesAgo(1)}});
        RecordedComputer computer(m_card);
        auto &[desk, sound, pc, user] = computer;
        // Asking while signed out gives nothing and uses nothing up: the first popup still arrives
        // after the sign-in.
        QVERIFY(!blockingWait(pc.service.consumeAppPopup()));
        pc.signIn(uniqueEmail());
        const std::optional<QVariantMap> first = blockingWait(pc.service.consumeAppPopup());
        QVERIFY(first);
        QCOMPARE(first->value(QStringLiteral("title")).toString(), QStringLiteral("أول"));
        QCOMPARE(first->value(QStringLiteral("body")).toString(), QStringLiteral("نص"));
        // The second button has no address and is still handed over.
        QCOMPARE(first->value(QStringLiteral("popup_buttons")).toList().size(), 2);
        const std::optional<QVariantMap> second = blockingWait(pc.service.consumeAppPopup());
        QVERIFY(second);
        QCOMPARE(second->value(QStringLiteral("title")).toString(), QStringLiteral("ثان"));
        // This popup has no body of its own, so its message takes that place, as it does in the
        // list.
        QCOMPARE(second->value(QStringLiteral("body")).toString(), QStringLiteral("رسالة"));
        QVERIFY(!blockingWait(pc.service.consumeAppPopup()));
        // Popups never appear in the list.
        QCOMPARE(blockingWait(pc.service.loadActiveAnnouncements()).size(), 0);
    }

    // A missing backend and a missing user are different cases: without a backend loading the list
    // throws, while a signed-out user of a working one gets an empty list.
    void withoutABackendNothingIsAsked()
    {
        MemorySecureStore store;
        RecordingUrlLauncher launcher;
        VarneloSaas saas(BackendConfig{}, store);
        blockingWait(saas.initialize());
        VarneloSaasService service(saas, launcher, nullptr, store);
        try {
            blockingWait(service.loadActiveAnnouncements());
            QFAIL("a list without a backend");
        } catch (const VarneloSetupException &error) {
            QCOMPARE(error.message(), QStringLiteral("لم يتم إعداد الاتصال السحابي بعد."));
        }
        RecordingDesktopNotifications desk;
        RecordingSoundPlayer sound;
        // Declared before push, so the folder is still there while push is in use and is removed
        // after it.
        QTemporaryDir support;
        CustomerPushNotifications push(service, store, desk, sound, kSoundResource, support.path());
        blockingWait(push.initialize());
        // Notifications count as enabled even with no backend, but no pass is running and no user
        // is watched.
        QVERIFY(push.enabled());
        QVERIFY(!push.watcher().busy());
        QVERIFY(!push.watcher().watchedUser());
    }

    void theSoundIsCopiedWhole()
    {
        const QByteArray sound = resourceBytes();
        // In a WAV file bytes 0 to 3 read RIFF, bytes 4 to 7 hold a length and bytes 8 to 11 read
        // WAVE. This also rules out an empty resource, which would make the comparison below
        // meaningless.
        QVERIFY(sound.startsWith("RIFF") && sound.mid(8, 4) == "WAVE");
        QTemporaryDir folder;
        const QString target = folder.filePath(QString::fromLatin1(kNotificationSoundFile));
        // An older file already sits at the target, so the install has to replace it and not skip
        // it or append to it.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an older sound") > 0);
        old.close();
        QCOMPARE(installNotificationSound(kSoundResource, folder.path()), target);
        QFile copied(target);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), sound);
        // The exact listing, hidden files included, shows that the copying leaves no temporary
        // file behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QString::fromLatin1(kNotificationSoundFile)});

        // Where it cannot go, the notifications come without it.
        const QString blocked = folder.filePath(QStringLiteral("a-file"));
        // The temporary QFile creates an empty file and closes it at the end of the statement. A
        // path below a plain file cannot be a folder, so the install has to fail there.
        QFile(blocked).open(QIODevice::WriteOnly);
        QVERIFY_THROWS_EXCEPTION(FileError, installNotificationSound(kSoundResource, blocked + QStringLiteral("/x")));
        // The same failure met through the watcher does not stop it: the sound path stays empty,
        // and the announcement is still shown and recorded as delivered, with nothing played.
        const auto watched = watchingComputer(blocked + QStringLiteral("/x"));
        auto &[desk, player, pc, user] = *watched;
        QVERIFY(pc.watcher().soundFilePath().isEmpty());
        const QString id = op().publish(QStringLiteral("بلا صوت"));
        QVERIFY(eventually([&] { return pc.delivered(user, id); }));
        QCOMPARE(desk.payloads(), QStringList{id});
        QVERIFY(player.played.isEmpty());
    }

    void passesNeverOverlap()
    {
        const auto watched = watchingComputer();
        auto &[desk, sound, pc, user] = *watched;
        // Makes sure there is a sound to play, so the final comparison cannot pass on an empty
        // path.
        QVERIFY(!pc.watcher().soundFilePath().isEmpty());
        // Hold before publishing. Otherwise the notification could go through before the test sees
        // the pass waiting.
        desk.hold();
        const QString id = op().publish(QStringLiteral("مرة واحدة"));
        // The realtime change's pass waits at the notification.
        QVERIFY(eventually([&] { return desk.waiting() == 1; }));
        QVERIFY(pc.watcher().busy());
        QCoro::Task<> asked = pc.watcher().watchCurrentAccount();
        // The task is finished the moment it returns although the running pass is still held, so
        // the request did not wait for it.
        QVERIFY(asked.isReady()); // dropped, not queued
        pc.push->enableForCustomers();
        desk.release();
        // Waits for the pass to end as well as for the delivery, so a second notification or sound
        // from it would already be recorded when the lists are compared.
        QVERIFY(eventually([&] { return pc.delivered(user, id) && !pc.watcher().busy(); }));
        QCOMPARE(desk.payloads(), QStringList{id});
        QCOMPARE(desk.shown[0].title, QStringLiteral("مرة واحدة"));
        QCOMPARE(desk.shown[0].key, notificationKey(id));
        QCOMPARE(sound.played, QStringList{pc.watcher().soundFilePath()});
    }

    void aPassStopsWhenTheUserChanges()
    {
        const auto watched = watchingComputer();
        auto &[desk, sound, pc, user] = *watched;
        desk.hold();
        const QString id = op().publish(QStringLiteral("قبل الخروج"));
        QVERIFY(eventually([&] { return desk.waiting() == 1; }));
        // The user leaves while the pass is suspended in the notification, so the pass has to
        // notice the change when it resumes.
        pc.signOut();
        desk.release();
        // Both are awaited so that the checks below look at a pass that has ended, not at one
        // still about to play the sound.
        QVERIFY(eventually([&] { return !pc.watcher().busy() && desk.waiting() == 0; }));
        // The notification was on its way; nothing after it is done for a user who left.
        QVERIFY(sound.played.isEmpty());
        QVERIFY(!pc.delivered(user, id));
        // The sign-out's pass came while that one ran and was dropped; the next lets the account go.
        pc.push->enableForCustomers();
        QVERIFY(eventually([&] { return !pc.watcher().busy() && !pc.watcher().watchedUser(); }));
        // Letting the account go also empties the delivered list in memory, so nothing is carried
        // over to the next user.
        QVERIFY(pc.watcher().delivered().isEmpty());
    }

    void anUnreadableStoreTakesNothingAsDelivered()
    {
        const QString seen = op().publish(QStringLiteral("قديم"), {{QStringLiteral("created_at"), minutesAgo(2)}});
        const QString fresh = op().publish(QStringLiteral("جديد"));
        RecordedComputer computer(m_card);
        auto &[desk, sound, pc, user] = computer;
        user = pc.signIn(uniqueEmail());
        // Stored before initialize(), so a list already exists when the first pass tries to read
        // it and fails.
        pc.storeDelivered(user, {seen}); // from an earlier run
        pc.store.failing = true;
        blockingWait(pc.push->initialize());
        QVERIFY(eventually([&] { return !pc.watcher().busy(); }));
        // A pass that could not read the list does not take the account up. That leaves the whole
        // reading to the next pass, which can then tell the seen announcement from the fresh one.
        QVERIFY(!pc.watcher().watchedUser());
        pc.store.failing = false;
        // The next pass reads the list it could not read before: only the new one is news.
        pc.push->enableForCustomers();
        QVERIFY(eventually([&] { return pc.delivered(user, fresh); }));
        QCOMPARE(desk.payloads(), QStringList{fresh});
        // The new id is added behind the stored one, so the earlier list was kept and not
        // replaced. With no stored list, value_or gives an empty one and the comparison fails
        // cleanly.
        QCOMPARE(pc.storedDelivered(user).value_or(QStringList()), (QStringList{seen, fresh}));
    }

    void theDeletedAccountsListIsNotWrittenBack()
    {
        const auto watched = watchingComputer();
        auto &[desk, sound, pc, user] = *watched;
        desk.hold();
        op().publish(QStringLiteral("أثناء الحذف"));
        QVERIFY(eventually([&] { return desk.waiting() == 1; }));
        // The deletion: the account marked, the watch cleared, the queue drained, the key removed.
        pc.service.pendingDeletedAccount = user;
        blockingWait(pc.push->clearDeletedAccountNotifications());
        QCOMPARE(desk.withdrawals, 1);
        // The watch is gone at once, although the held pass is still running.
        QVERIFY(!pc.watcher().watchedUser());
        // Drained before the key is removed: a save already in the queue would otherwise run after
        // the removal and write the key again.
        blockingWait(pc.service.serialQueue().drain());
        pc.store.values.remove(WindowsAnnouncementNotifications::_storageKey(user));
        // The held pass resumes for an account now marked as deleted. It has to end without a
        // sound and without saving.
        desk.release();
        QVERIFY(eventually([&] { return !pc.watcher().busy(); }));
        QVERIFY(sound.played.isEmpty());
        // A later pass while the deletion finishes writes nothing back either.
        pc.push->enableForCustomers();
        // The user is still signed in, so this pass takes the account up again. Waiting for that
        // proves the missing key is checked after a pass that really ran.
        QVERIFY(eventually([&] { return !pc.watcher().busy() && pc.watcher().watchedUser() == user; }));
        // A save, if one had been queued, would have landed by the end of the drain, so the check
        // below cannot be too early.
        blockingWait(pc.service.serialQueue().drain());
        QVERIFY(!pc.storedDelivered(user));
    }

    // A save queued behind other secure-store writes when the deletion began: at its turn the key
    // is gone and stays gone.
    void aQueuedSaveDoesNotBringADeletedAccountsKeyBack()
    {
        const auto watched = watchingComputer();
        auto &[desk, sound, pc, user] = *watched;
        // Shared between the test and the waiting task. Its future does not finish until finish()
        // is called, which keeps the queue blocked for as long as the test needs.
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        // A coroutine lambda's captures live in the lambda object and not in the coroutine's
        // frame. It is therefore a named local that outlasts the wait, not a temporary.
        auto waitAtTheGate = [gate]() -> QCoro::Task<> {
            QFuture<void> opened = gate->future();
            co_await opened;
        };
        // Takes the queue's turn and waits at the gate, so the watcher's save lines up behind it.
        QCoro::Task<> earlierWrite = pc.service.serialQueue().enqueue(waitAtTheGate);
        const QString id = op().publish(QStringLiteral("حُفظ بعد الحذف"));
        // Shown and sounded: its save waits in the queue.
        QVERIFY(eventually([&] { return desk.payloads() == QStringList{id} && sound.played.size() == 1; }));
        pc.service.pendingDeletedAccount = user;
        // The queue is still blocked here, so this call must not wait for it, or the test would
        // stall. Unlike the test above, nothing is drained before the key is removed, because the
        // save has to be still waiting.
        blockingWait(pc.push->clearDeletedAccountNotifications());
        pc.store.values.remove(WindowsAnnouncementNotifications::_storageKey(user));
        // The gate opens after the removal, so the save gets its turn with the account marked and
        // its key gone. The drain then lets it finish before the store is checked.
        gate->finish();
        blockingWait(pc.service.serialQueue().drain());
        QVERIFY(eventually([&] { return !pc.watcher().busy(); }));
        QVERIFY(!pc.storedDelivered(user));
    }

    void clicksOpenNowOrAfterTheSignIn()
    {
        RecordedComputer computer(m_card);
        auto &[desk, sound, pc, user] = computer;
        // Set before initialize(), which picks up the click that started the program.
        desk.launchPayload = QStringLiteral("started-by-a-click");
        blockingWait(pc.push->initialize());
        // Signed out: the window comes forward, the click waits.
        QCOMPARE(pc.raised, 1);
        QCOMPARE(pc.push->pendingTap(), QStringLiteral("started-by-a-click"));
        desk.click(QStringLiteral("a1"));
        QCOMPARE(pc.raised, 2);
        QVERIFY(pc.opened.isEmpty());
        QCOMPARE(pc.push->pendingTap(), QStringLiteral("a1")); // the latest click counts
        // Asking while signed out neither opens the click nor loses it.
        pc.push->openPendingTapIfSignedIn();
        QCOMPARE(pc.push->pendingTap(), QStringLiteral("a1"));

        pc.signIn(uniqueEmail());
        pc.push->openPendingTapIfSignedIn();
        // The click is taken out of waiting at once, while its opening comes later, so a second
        // request finds nothing to open twice.
        QVERIFY(!pc.push->pendingTap());
        QVERIFY(pc.opened.isEmpty()); // after the current frame
        QVERIFY(eventually([&] { return pc.opened == QStringList{QStringLiteral("a1")}; }));

        // Opening the waiting click brought the window forward once more, from 2 to 3. The click
        // with an empty payload below is ignored and leaves the count alone.
        QCOMPARE(pc.raised, 3);
        desk.click(QString());
        QCOMPARE(pc.raised, 3);
        // With a user signed in and a screen to open it on, a click opens during the call itself,
        // so no waiting is needed before the comparison.
        desk.click(QStringLiteral("a2"));
        QCOMPARE(pc.opened, (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        // No screen to open it on yet: kept.
        pc.push->setOpener([](const QString &) { return false; });
        // The opener answers false, so the click is kept as pending just as it is when signed out.
        desk.click(QStringLiteral("a3"));
        QCOMPARE(pc.push->pendingTap(), QStringLiteral("a3"));
        // Deleting the account also drops the waiting click, so it cannot open for whoever signs
        // in next.
        blockingWait(pc.push->clearDeletedAccountNotifications());
        QVERIFY(!pc.push->pendingTap());
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the tests run, since the waits and queued calls
    // need its event handling.
    QApplication app(argc, argv);
    TestAnnouncements test;
    // Records where this source file lies, so that Qt Test can find test data relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_announcements.moc"
