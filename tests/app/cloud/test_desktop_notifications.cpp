// Desktop notifications of new announcements end to end. The stand-in publishes through its
// service key; the program's watcher raises notifications on a real notification server (dunst on
// an X display of its own, in a private D-Bus session: with_desktop_session.sh) and plays its chime
// on a real sound server (PulseAudio, whose null sink's monitor the test records); dunst's default
// action brings the click back. What is raised is read from dunst (dunstctl count and history).
#include "cloud/varnelo_entry_controller.h"
#include "platform/app_paths.h"
#include "platform/dbus_desktop_notifications.h"
#include "tests/app/cloud/announcement_fixture.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDateTime>
#include <QProcess>
#include <QUuid>

using namespace varnelo;
using namespace varnelo::test;
using namespace std::chrono_literals;

namespace {

// Yields a UTC ISO timestamp: minutesAgo(2) at 12:00:00 UTC gives 11:58:00 with a Z suffix. Only
// whole seconds survive, so tests that need an order space their values a minute apart.
QString minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

// Blocks without running the event loop, so whatever a click sets off in the program is handled
// only once the test lets events run again.
QString dunstctl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("dunstctl"), arguments);
    // A missing program, a timeout and a non-zero exit all end the whole run: QVERIFY returns
    // without a value and cannot be used in a function that returns one.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qFatal("dunstctl %s failed: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int dunstCount(const char *which)
{
    return dunstctl({QStringLiteral("count"), QString::fromLatin1(which)}).toInt();
}

// What dunst holds on screen or back (paused), however it counts them.
int raised()
{
    // A notification moves from waiting to displayed when the server lets it through, so the sum
    // stays the same across a pause. Closed ones are in the history and not counted.
    return dunstCount("displayed") + dunstCount("waiting");
}

// The notifications dunst has put away (clicked or closed), newest first, as field → text.
QList<QVariantMap> dunstHistory()
{
    // The reply nests the list one level deep: data is an array whose first element is the array
    // of notifications. Missing or unreadable parts turn into empty values, so the result is an
    // empty list.
    const QJsonObject reply = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}).toUtf8()).object();
    QList<QVariantMap> entries;
    for (const QJsonValue &entry : reply.value(QStringLiteral("data")).toArray().first().toArray()) {
        QVariantMap fields;
        const QJsonObject object = entry.toObject();
        // Each field is itself an object with a type and a data member; only data is kept, so a
        // summary can be read directly as text.
        for (auto it = object.begin(); it != object.end(); ++it)
            fields.insert(it.key(), it->toObject().value(QStringLiteral("data")).toVariant());
        entries.append(fields);
    }
    return entries;
}

// Takes the newest match. init() closes notifications without clearing the history, so entries of
// earlier tests remain and each title looked up here has to be unique to its test.
std::optional<QVariantMap> historyEntry(const QString &summary)
{
    for (const QVariantMap &entry : dunstHistory()) {
        if (entry.value(QStringLiteral("summary")).toString() == summary)
            return entry;
    }
    return std::nullopt;
}

// Records the null sink's monitor: whatever the program plays comes out there.
class SinkMonitor {
public:
    // Recording begins here, so the monitor must be built before the announcement whose chime it
    // should catch. The low latency makes the samples arrive soon after they are played.
    SinkMonitor()
    {
        m_recorder.start(QStringLiteral("parec"),
            {QStringLiteral("--device=varnelo_test.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                QStringLiteral("--channels=1"), QStringLiteral("--rate=44100"), QStringLiteral("--latency-msec=20")});
        if (!m_recorder.waitForStarted(5000))
            qFatal("parec did not start");
    }
    ~SinkMonitor()
    {
        // The recorder runs until it is stopped, so it is killed, then waited for, so that
        // QProcess is not destroyed with its child still running.
        m_recorder.kill();
        m_recorder.waitForFinished(5000);
    }
    // Whether anything louder than a whisper reached the sink since the start.
    bool heardSound()
    {
        // Each call takes only the bytes that arrived since the last one, which is why the result
        // is kept in m_loud: once true it stays true, and a false answer can still turn true
        // later.
        const QByteArray pcm = m_recorder.readAllStandardOutput();
        // Matches the recorder's format: one channel of 16-bit samples, two bytes each. The limit
        // of 2000 is about 6% of the full scale of 32767.
        const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            m_loud = m_loud || std::abs(int(samples[i])) > 2000;
        return m_loud;
    }

private:
    QProcess m_recorder;
    bool m_loud = false;
};

// Sees the notification server's clicks as the program does, on the same connection.
class ClickWitness : public QObject {
    Q_OBJECT
public:
    ClickWitness()
    {
        QDBusConnection::sessionBus().connect(QString::fromLatin1(DBusDesktopNotifications::kService),
            QString::fromLatin1(DBusDesktopNotifications::kPath),
            QString::fromLatin1(DBusDesktopNotifications::kInterface), QStringLiteral("ActionInvoked"), this,
            SLOT(seen(uint, QString)));
    }
    QList<uint> clicked;

private Q_SLOTS:
    void seen(uint id, const QString &) { clicked.append(id); }
};

// Another program's notification on the same server; its id.
uint notifyAsAnotherProgram(const QString &title)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(DBusDesktopNotifications::kService),
        QString::fromLatin1(DBusDesktopNotifications::kPath), QString::fromLatin1(DBusDesktopNotifications::kInterface),
        QStringLiteral("Notify"));
    // uint(0) and int(-1) fix the D-Bus types the call's signature requires. Zero replaces no
    // earlier notification, and -1 leaves the timeout to the server. The actions are pairs of key
    // and label, and the default key makes it clickable.
    call.setArguments({QStringLiteral("another program"), uint(0), QString(), title, QString(),
        QStringList{QStringLiteral("default"), QStringLiteral("open")}, QVariantMap(), int(-1)});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // A failed call carries no id and reads as 0, which the test rejects before it clicks.
    return reply.arguments().value(0).toUInt();
}

// The desktop side of one computer: the D-Bus notifications and the real chime, recorded.
struct Desktop {
    DBusDesktopNotifications notifications;
    QtNotificationSound chime;
    // Takes the address of chime, so chime has to stay declared above it: members are built in
    // this order and destroyed in reverse.
    RecordingSoundPlayer sound{&chime};
};

} // namespace

// The tests share one service, one dunst and one databases folder. init() clears announcements and
// open notifications, while stored delivered lists stay, so each test signs in with fresh emails
// to start without one.
class TestDesktopNotifications : public QObject {
    Q_OBJECT

    StandinCard m_card;
    // Created in initTestCase(), since it needs the card read there; op() may not be called
    // earlier.
    std::unique_ptr<Operator> m_operator;
    QTemporaryDir m_databases;

    Operator &op() { return *m_operator; }

    // fault("drop-sockets", 60) posts that mode with 60 seconds and expects an empty 204 answer. A
    // failed QCOMPARE here leaves only this helper: the test is marked failed but the caller goes
    // on.
    void fault(const char *mode, int seconds)
    {
        const QByteArray body = QStringLiteral("{\"mode\":\"%1\",\"seconds\":%2}").arg(mode).arg(seconds).toUtf8();
        const BackendReply reply
            = blockingWait(op().http.send(BackendRequest::withJson("POST", "/standin/v1/faults", body)));
        QCOMPARE(reply.status, 204);
    }

    // Signs in as `email` and lets the watcher make its first pass for that account.
    QString signInAndWatch(Computer &pc, const QString &email)
    {
        const QString user = pc.signIn(email);
        // A test may call this helper several times on one Computer, so push is initialized only
        // while it is not yet enabled.
        if (!pc.push->enabled())
            blockingWait(pc.push->initialize());
        // Waits for the stored list as well as the watch, because that list decides what counts as
        // new: an announcement published earlier could be taken for an old one. A timeout only
        // prints the state, and the test's own checks then fail.
        if (!eventually([&] { return pc.watching(user) && pc.storedDelivered(user); }))
            qWarning() << "the watcher did not settle on the account: busy" << pc.watcher().busy() << "watching"
                       << pc.watcher().watchedUser().value_or(QString()) << "joined" << pc.channelJoined(user)
                       << "stored" << pc.storedDelivered(user).has_value();
        return user;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_card = StandinCard::read();
        m_operator = std::make_unique<Operator>(m_card);
        // Must be set before a Computer is built, so that its databases land in the temporary
        // folder and not in the user's own.
        AppPaths paths = AppPaths::defaults();
        paths.databasesFolder = m_databases.path();
        AppPaths::setCurrent(paths);
        QVERIFY(dunstctl({QStringLiteral("debug")}).contains(QStringLiteral("dunst version")));
    }
    void init()
    {
        // Announcements left by the previous test would end up in the next account's first list.
        // The pause is lifted too, because a failed check in the quiet test returns before its own
        // line that does so.
        op().removeAll();
        dunstctl({QStringLiteral("set-paused"), QStringLiteral("false")});
        dunstctl({QStringLiteral("close-all")});
    }
    // Runs after a failed test too, so the 60 seconds of dropped sockets asked for in one test do
    // not reach into the next.
    void cleanup() { fault("drop-sockets", 0); }

    void theFirstWatchIsQuietThenEachNewOneRaisesOne()
    {
        // Published oldest first, with creation times from five minutes ago down to one.
        for (int n = 5; n >= 1; --n)
            op().publish(QStringLiteral("إعلان سابق %1").arg(n), {{QStringLiteral("created_at"), minutesAgo(n)}});
        // Declared before the Computer that is given its parts: locals are destroyed in reverse,
        // so the desktop is still there while pc shuts down.
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h); // only the realtime change can bring the next one
        SinkMonitor sink;
        const QString user = signInAndWatch(pc, uniqueEmail());
        QCOMPARE(pc.storedDelivered(user).value_or(QStringList()).size(), 5);
        QCOMPARE(raised(), 0);
        QVERIFY(desktop.sound.played.isEmpty());

        const QString title = QStringLiteral("عرض جديد");
        // Carries a tag and a bare ampersand, which escaping or stripping would change, so the
        // body comparison further down can tell.
        const QString summary = QStringLiteral("<b>خصم</b> على كل الأصناف & أكثر");
        const QString sixth = op().publish(title, {{QStringLiteral("summary"), summary}});
        QVERIFY(eventually([&] { return pc.delivered(user, sixth); }));
        // Compared at once, not awaited: the test counts on the notification being up by the time
        // its id is in the delivered list.
        QCOMPARE(raised(), 1);
        QCOMPARE(desktop.sound.played, QStringList{pc.watcher().soundFilePath()});
        QVERIFY(eventually([&] { return sink.heardSound(); }));
        QCOMPARE(pc.storedDelivered(user).value_or(QStringList()).size(), 6);

        // A click on it opens the notifications screen on that announcement, the window in front.
        dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(eventually([&] { return !pc.opened.isEmpty(); }));
        QCOMPARE(pc.opened, QStringList{sixth});
        // pc.raised counts the window coming forward, unlike raised(), which counts notifications.
        QCOMPARE(pc.raised, 1);
        // What dunst showed, read from its history once it is closed.
        dunstctl({QStringLiteral("close-all")});
        std::optional<QVariantMap> shown;
        QVERIFY(eventually([&] { return (shown = historyEntry(title)).has_value(); }));
        QCOMPARE(shown->value(QStringLiteral("appname")).toString(), QStringLiteral("فارنيلو"));
        // Sent as the service wrote it: dunst says nothing of body-markup, and escaped text would
        // show its escapes there.
        QCOMPARE(shown->value(QStringLiteral("body")).toString(), summary);
        QCOMPARE(shown->value(QStringLiteral("default_action_name")).toString(), QStringLiteral("default"));
    }

    void anotherProgramsNotificationOpensNothing()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        signInAndWatch(pc, uniqueEmail());
        ClickWitness witness;
        const uint theirs = notifyAsAnotherProgram(QStringLiteral("not ours"));
        QVERIFY(theirs != 0);
        // The 0 is a position counted from the top, not an id; the other program's notification is
        // the only one up.
        dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        // Waiting for the witness proves that the click signal came back over the bus. Without it,
        // the empty pc.opened below could just mean that the click had not arrived yet.
        QVERIFY(eventually([&] { return witness.clicked.contains(theirs); }));
        QVERIFY(pc.opened.isEmpty());
        QCOMPARE(pc.raised, 0);
    }

    void thePassCatchesWhatRealtimeMissed()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(300ms);
        const QString user = signInAndWatch(pc, uniqueEmail());
        fault("drop-sockets", 60);
        // The channel must be gone before publishing, or realtime could still bring the
        // announcement and the test would not exercise the 300 ms pass.
        QVERIFY(eventually([&] { return !pc.channelJoined(user); }));
        const QString missed = op().publish(QStringLiteral("بلا قناة"));
        QVERIFY(eventually([&] { return pc.delivered(user, missed); }));
        QCOMPARE(raised(), 1);
    }

    void aReadAnnouncementIsRecordedWithoutANotification()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        const QString user = signInAndWatch(pc, uniqueEmail());
        // Read on another device before it reached this one.
        const QString read = op().publish(QStringLiteral("قُرئ في جهاز آخر"), {{QStringLiteral("active"), false}});
        blockingWait(pc.service.setAnnouncementRead(read));
        // Published inactive and marked read first, so the read mark is in place when activation
        // brings it to the watcher. Published active, it could be raised before the mark was set.
        op().change(read, {{QStringLiteral("active"), true}});
        QVERIFY(eventually([&] { return pc.delivered(user, read); }));
        QCOMPARE(raised(), 0);
        QVERIFY(desktop.sound.played.isEmpty());

        // The counterpart: one unread announcement raises and sounds, so the silence above came
        // from the read mark and not from a watcher that had stopped.
        const QString unread = op().publish(QStringLiteral("لم يُقرأ"));
        QVERIFY(eventually([&] { return pc.delivered(user, unread); }));
        QCOMPARE(raised(), 1);
        QCOMPARE(desktop.sound.played.size(), 1);
    }

    void theDeliveredListKeepsTheLatest200()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        const QString email = uniqueEmail();
        // Signs in without initializing push, only to learn the user id, so the list can be stored
        // before the watcher makes its first pass for the account.
        const QString user = pc.signIn(email);
        // 200 handled on this computer before.
        QStringList earlier;
        for (int n = 0; n < WindowsAnnouncementNotifications::kMaxDelivered; ++n)
            earlier.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
        pc.storeDelivered(user, earlier);
        signInAndWatch(pc, email);
        // The watcher takes the stored list as it is, although the service knows none of these
        // random ids.
        QCOMPARE(pc.watcher().delivered(), earlier);

        const QString next = op().publish(QStringLiteral("الحادي بعد المئتين"));
        QVERIFY(eventually([&] { return pc.delivered(user, next); }));
        QCOMPARE(raised(), 1);
        const QStringList stored = pc.storedDelivered(user).value_or(QStringList());
        QCOMPARE(stored.size(), 200);
        // 200 stored plus one new makes 201, so the oldest, earlier[0], drops out: earlier[1]
        // moves to the front and the new id stands last.
        QCOMPARE(stored.first(), earlier[1]);
        QCOMPARE(stored.last(), next);
        QVERIFY(!stored.contains(earlier[0]));
    }

    void eachAccountStartsFromItsOwnList()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        const QString first = op().publish(QStringLiteral("للجميع ١"), {{QStringLiteral("created_at"), minutesAgo(2)}});
        // B used this computer before, when only the first was out.
        const QString emailB = uniqueEmail();
        const QString userB = signInAndWatch(pc, emailB);
        QCOMPARE(pc.storedDelivered(userB).value_or(QStringList()), QStringList{first});
        pc.signOut();
        // The watcher must have let go of B before the second announcement goes out, or B's list
        // could already take it in.
        QVERIFY(eventually([&] { return !pc.watcher().busy() && !pc.watcher().watchedUser(); }));

        const QString second
            = op().publish(QStringLiteral("للجميع ٢"), {{QStringLiteral("created_at"), minutesAgo(1)}});
        // A's first watch here: both were there before, no notification.
        const QString userA = signInAndWatch(pc, uniqueEmail());
        QCOMPARE(pc.storedDelivered(userA).value_or(QStringList()), (QStringList{first, second}));
        QCOMPARE(raised(), 0);
        pc.signOut();
        QVERIFY(eventually([&] { return !pc.watcher().busy() && !pc.watcher().watchedUser(); }));
        QVERIFY(!pc.channelJoined(userA));

        // B again: its own list says the second is new.
        signInAndWatch(pc, emailB);
        QVERIFY(eventually([&] { return pc.delivered(userB, second); }));
        // Only the second is raised; the first is in B's list from the earlier watch.
        QCOMPARE(raised(), 1);
        QCOMPARE(pc.storedDelivered(userB).value_or(QStringList()), (QStringList{first, second}));
        QCOMPARE(pc.storedDelivered(userA).value_or(QStringList()), (QStringList{first, second}));
    }

    void aClickWhileSignedOutOpensAfterTheSignIn()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        StateFixture state;
        state.reset();
        VarneloEntryController entry(*state.state, &pc.service);
        entry.setPushNotifications(pc.push.get());
        const QString email = uniqueEmail();
        const QString user = signInAndWatch(pc, email);
        entry.start();
        QVERIFY(eventually([&] { return entry.view() == VarneloEntryController::View::Home; }));

        const QString id = op().publish(QStringLiteral("اضغط عليّ"));
        QVERIFY(eventually([&] { return pc.delivered(user, id); }));
        pc.signOut();
        QVERIFY(eventually([&] { return entry.view() == VarneloEntryController::View::Welcome; }));
        dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        // With nobody signed in the announcement cannot be opened, so its id is held as the
        // pending tap until the next sign-in.
        QVERIFY(eventually([&] { return pc.push->pendingTap() == id; }));
        QVERIFY(pc.opened.isEmpty());
        QCOMPARE(pc.raised, 1); // the welcome screen comes forward

        pc.signIn(email);
        QVERIFY(eventually([&] { return !pc.opened.isEmpty(); }));
        QCOMPARE(pc.opened, QStringList{id});
        QCOMPARE(entry.view(), VarneloEntryController::View::Home);
        // The tap is used up by opening, so a later sign-in would not open the same announcement
        // again.
        QVERIFY(!pc.push->pendingTap());
    }

    void noSoundWhileTheServerHoldsNotificationsBack()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        SinkMonitor sink;
        const QString user = signInAndWatch(pc, uniqueEmail());
        // Paused only once the watch has settled, so the first pass and the pause do not mix.
        dunstctl({QStringLiteral("set-paused"), QStringLiteral("true")});
        const QString quiet = op().publish(QStringLiteral("في وقت الهدوء"));
        QVERIFY(eventually([&] { return pc.delivered(user, quiet); }));
        QCOMPARE(dunstCount("waiting"), 1); // raised, held back by the server
        QVERIFY(desktop.sound.played.isEmpty());
        QVERIFY(!sink.heardSound());

        dunstctl({QStringLiteral("set-paused"), QStringLiteral("false")});
        const QString heard = op().publish(QStringLiteral("بعد الهدوء"));
        QVERIFY(eventually([&] { return pc.delivered(user, heard); }));
        // Still one after the pause ends: the announcement held back gets no late chime when the
        // server finally shows it.
        QCOMPARE(desktop.sound.played.size(), 1);
        QVERIFY(eventually([&] { return sink.heardSound(); }));
    }

    void aDeletedAccountsNotificationsAreWithdrawn()
    {
        Desktop desktop;
        Computer pc(m_card, desktop.notifications, desktop.sound);
        pc.watcher().setWatchInterval(1h);
        const QString user = signInAndWatch(pc, uniqueEmail());
        const QString one = op().publish(QStringLiteral("يُسحب ١"));
        QVERIFY(eventually([&] { return pc.delivered(user, one); }));
        const QString two = op().publish(QStringLiteral("يُسحب ٢"));
        QVERIFY(eventually([&] { return pc.delivered(user, two); }));
        QCOMPARE(raised(), 2);
        blockingWait(pc.push->clearDeletedAccountNotifications());
        QVERIFY(eventually([] { return raised() == 0; }));
        // Both are found in dunst's history, so they had been shown and were then closed.
        QVERIFY(historyEntry(QStringLiteral("يُسحب ١")) && historyEntry(QStringLiteral("يُسحب ٢")));
        // Clearing also ends the watch and leaves the channel, though the test never signs out.
        QVERIFY(!pc.watcher().watchedUser());
        QVERIFY(!pc.channelJoined(user));
    }
};

int main(int argc, char **argv)
{
    // Built before the test object, so it outlives it and its members.
    QApplication app(argc, argv);
    TestDesktopNotifications test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_desktop_notifications.moc"
