/*
 * Drives the cloud sync page, the functions that write its texts and the cloud button of the home
 * header, with a fake in place of the cloud backend. A test usually applies a profile, which
 * starts a sync pass, opens the page through its route, clicks its controls and answers its
 * dialogs. It then compares the page, the message bar, the sync status and the calls the fake
 * recorded. Order matters throughout: reads are held or failures set on the fake before the step
 * that meets them, and dialog answers are given before the click that asks. Page work goes on
 * after a click returns, so results are mostly polled with QTRY macros.
 */
#include "app_state/app_state.h"
#include "async/blocking_wait.h"
#include "data/cloud_snapshot.h"
#include "models/app_error.h"
#include "models/bidi_text.h"
#include "screens/cloud_sync_screen.h"
#include "screens/cloud_sync_texts.h"
#include "screens/home_shell.h"
#include "support/dialogs.h"
#include "support/fake_cloud_snapshot_backend.h"
#include "support/screen_context.h"
#include "support/state_fixture.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/cloud_sync_header_icon.h"
#include "widgets/toggle_switch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace varnelo;
using namespace varnelo::test;
using namespace std::chrono_literals;

namespace {

// These three sentences are compared both with friendlyCloudError() directly and with the page's
// messages, which put their own prefix in front, as in "prefix: " + kConnection.
const QString kConnection = QStringLiteral("تعذر الاتصال بالخادم الآن. ستبقى بياناتك على الهاتف إلى أن يعود الاتصال.");
const QString kDisabled = QStringLiteral("المزامنة متوقفة لهذا الحساب. شغّلها من هذا المفتاح ثم أعد المحاولة.");
const QString kOther = QStringLiteral("تعذر تنفيذ الطلب الآن. أعد المحاولة بعد قليل.");

// The texts of a widget's labels, in the order they were made.
QStringList labelTexts(const QWidget *widget)
{
    // The search goes through nested children as well. localCopiesListAndRestore() relies on the
    // order: in a copy's row, index 0 is the moment, 1 the detail line and 2 the counts, so a new
    // label made before them shifts all three.
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// The calls of the fake that change the cloud or the switch, in order.
QStringList changingCalls(const FakeCloudSnapshotBackend &fake)
{
    // Reads and publishes are left out because passes and page openings make them at times the
    // tests don't fix. The switch call is matched by its start since it is recorded with its
    // argument, as in "setAutomaticCloudSyncEnabled(false)"; the delete is matched whole.
    QStringList kept;
    for (const QString &call : fake.calls)
        if (call.startsWith(QLatin1String("setAutomaticCloudSyncEnabled"))
            || call == QLatin1String("deleteCloudSnapshot"))
            kept.append(call);
    return kept;
}

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each one and around
// each row of a matching _data slot. The helpers therefore stay outside the slots section, or they
// would be run as tests themselves.
class TestCloudSyncScreen : public QObject {
    Q_OBJECT

    StateFixture m_fixture;
    // Owned here and lent to CloudSync as a raw pointer. It must outlive the passes that use it,
    // which is why cleanup() unsets the backend and init() makes the next fake only afterwards.
    std::unique_ptr<FakeCloudSnapshotBackend> m_fake;
    RecordingUrlLauncher m_launcher;
    // Built on the state and the launcher, so it is released before the state is drained. It
    // exists only between init() and cleanup().
    std::unique_ptr<ScreenWindow> m_window;

    // Looked up on each call instead of being kept, since init() resets the fixture and makes a
    // new window for each test. context() needs a window, so it can't be used before init() has
    // made one.
    AppState &state() { return *m_fixture.state; }
    CloudSync &sync() { return m_fixture.state->cloudSync(); }
    const ScreenContext &context() { return m_window->context(); }

    // A profile with sync on (or off) is applied, and the pass it starts has ended.
    void applyProfile(bool syncOn = true)
    {
        // The fake's own profile is given the same value as the state, so whatever reads the
        // switch from the backend agrees with what was applied here.
        m_fake->profile.insert(QStringLiteral("auto_sync_enabled"), syncOn);
        state().setCommercialProfile(
            QVariantMap{{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("auto_sync_enabled"), syncOn}});
        // A failing check returns from this helper only: the test is marked as failed, but its
        // caller carries on with the next line.
        QVERIFY(blockingWait(sync().waitForRunningPass(10s)));
    }

    // The cloud sync page pushed through its route.
    CloudSyncScreen *openScreen()
    {
        // Going through the route tests the route as well. The cast gives null if another kind of
        // page is on top. The page has started reading the cloud by the time it is returned, so
        // tests wait for loading() to end before using its controls.
        context().navigator.openPage(context().routes.cloudSync());
        return qobject_cast<CloudSyncScreen *>(context().navigator.currentWidget());
    }

    // This computer and the cloud both changed since they last agreed.
    void makeConflict()
    {
        // Needs an applied profile with sync on, whose first pass has published a row. The new
        // customer is the change on this side.
        blockingWait(state().createCustomer(QStringLiteral("سعاد"), QString()));
        QVERIFY(m_fake->row);
        // A different hash on the stored row stands for a publish from elsewhere. The next pass
        // then finds that neither side matches what they last agreed on, and it ends as "conflict"
        // instead of publishing over the row.
        m_fake->row->contentHash = QStringLiteral("cloud-changed");
        blockingWait(sync().runAutomaticCloudSync());
        QCOMPARE(sync().status(), QStringLiteral("conflict"));
    }

    // The open account's data as a local copy of `kind`, saved as taken at `takenAt`.
    LocalSnapshotCopy saveCopy(LocalSnapshotCopy::Kind kind, const SnapshotCounts &counts, const QDateTime &takenAt)
    {
        // The content is exported from the open database, but `counts` is saved as given and not
        // worked out from it. A copy may thus be listed as {2, 11, 1} while it holds one customer:
        // the list shows the given counts, and a restore brings back the exported data.
        const SnapshotExport exported = blockingWait(
            state().database().run([](SqliteConnection &db) { return exportSnapshot(db, SnapshotContent::Whole); }));
        return LocalSnapshotCopies(sync().copiesFolder()).save(exported.gzip, kind, counts, takenAt);
    }

private Q_SLOTS:
    void init()
    {
        // The state comes first because sync() and the window are both reached through it or built
        // on it.
        m_fixture.reset();
        m_fake = std::make_unique<FakeCloudSnapshotBackend>();
        // Passes run only when a test asks for one.
        sync().setIntervals(1h, 1h);
        // Set before any profile is applied, so the first pass already meets the fake.
        sync().setBackend(m_fake.get());
        m_window = std::make_unique<ScreenWindow>(state(), m_launcher);
        // Without margins the navigator fills the window, so the width given to the window is the
        // width the page gets. The narrow window checks depend on that.
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&m_window->navigator());
        // An empty page at the bottom gives pop() something to return to. Tests of the header put
        // a HomeShell here instead.
        m_window->navigator().setHome(new QWidget);
        m_window->resize(900, 900);
        // isVisible() is true only for widgets whose window is shown, and many checks below rest
        // on it.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window goes first, because its pages use the state and the backend. A pass still running
    // is then given up to 10 s to end before the fake is taken from it, and only after that is the
    // fixture drained. The variable is unset here so that a test which stops at a failed check
    // does not leave reduced motion on for the next one.
    void cleanup()
    {
        m_window.reset();
        if (m_fixture.state) {
            blockingWait(sync().waitForRunningPass(10s));
            sync().setBackend(nullptr);
        }
        m_fixture.drain();
        qunsetenv("VARNELO_REDUCED_MOTION");
    }

    // ---- texts

    void statusTexts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("synced") << "synced"
                                << "كل تعديلاتك محفوظة على السحابة.";
        QTest::newRow("pending") << "pending"
                                 << "سيبدأ حفظ التعديلات خلال لحظات.";
        QTest::newRow("syncing") << "syncing"
                                 << "جارٍ حفظ أحدث تعديلاتك…";
        QTest::newRow("offline") << "offline"
                                 << "التعديلات محفوظة على الهاتف وستُرفع عند عودة الإنترنت.";
        QTest::newRow("error") << "error"
                               << "تعذر إكمال المزامنة من الخادم. تحقّق من صلاحية الحساب أو أعد المحاولة.";
        QTest::newRow("conflict") << "conflict"
                                  << "تعذر دمج تعديلات الجهازين تلقائيًا؛ لم نحذف بياناتك.";
        // This sentence is also the fallback: "paused", and "Synced" with a capital, get it too.
        // Statuses are compared exactly, and an unrecognised one still gives a readable line
        // instead of an empty one.
        QTest::newRow("idle") << "idle"
                              << "ستُحفظ التغييرات تلقائيًا في نسخة حسابك.";
        QTest::newRow("paused") << "paused"
                                << "ستُحفظ التغييرات تلقائيًا في نسخة حسابك.";
        QTest::newRow("upper case is another status") << "Synced"
                                                      << "ستُحفظ التغييرات تلقائيًا في نسخة حسابك.";
    }
    void statusTexts()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QCOMPARE(cloudSyncStatusText(status), text);
    }

    // Raw error strings are sorted by the words they contain. "Connection refused", "host lookup",
    // "Network is unreachable" and "timed out" all lead to the connection text, the disabled code
    // leads to the hint about the switch, and anything else, even an empty string, gets the
    // general text.
    void friendlyTexts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("sync off") << "P0001: AUTOMATIC_SYNC_DISABLED for this account" << kDisabled;
        QTest::newRow("socket") << "SocketException: Connection refused" << kConnection;
        QTest::newRow("host lookup") << "Failed host lookup: 'api.example.com'" << kConnection;
        QTest::newRow("unreachable") << "OS Error: Network is unreachable, errno = 101" << kConnection;
        QTest::newRow("timed out") << "Connection timed out" << kConnection;
        QTest::newRow("refusal") << "new row violates row-level security policy" << kOther;
        QTest::newRow("empty") << "" << kOther;
    }
    void friendlyTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, text);
        QCOMPARE(friendlyCloudError(error), text);
    }

    // Our own network errors are Arabic sentences: their type tells them.
    void friendlyTextsOfErrorsAtHand()
    {
        QCOMPARE(friendlyCloudError(NetworkError(QStringLiteral("انتهت مهلة الاتصال بالخادم."))), kConnection);
        // The code counts in lower case here and in upper case in the table above, so its case
        // must not matter. The 409 alone doesn't decide it.
        QCOMPARE(
            friendlyCloudError(BackendRefusal(QStringLiteral("automatic_sync_disabled"), 409, QStringLiteral("P0001"))),
            kDisabled);
        // A server that answered is not a connection failure, so an expired token gets the general
        // text. The same goes for a StateError, whose own sentence is not passed on to the user.
        QCOMPARE(friendlyCloudError(BackendRefusal(QStringLiteral("JWT expired"), 401, QString())), kOther);
        QCOMPARE(friendlyCloudError(StateError(QStringLiteral("شغّل المزامنة التلقائية أولًا."))), kOther);
    }

    // Rows sit at the corners of the 12-hour clock. Hour 0 becomes 12 in the morning, hour 12
    // stays 12 but changes to the evening word, and 13:07 becomes 1:07, since 13 - 12 = 1. The
    // hour has no leading zero, while the minutes keep two digits.
    void momentTexts_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("just after midnight") << QTime(0, 5) << "2026/03/07 — 12:05 صباحًا";
        QTest::newRow("before noon") << QTime(11, 59) << "2026/03/07 — 11:59 صباحًا";
        QTest::newRow("noon") << QTime(12, 0) << "2026/03/07 — 12:00 مساءً";
        QTest::newRow("afternoon") << QTime(13, 7) << "2026/03/07 — 1:07 مساءً";
        QTest::newRow("late evening") << QTime(23, 30) << "2026/03/07 — 11:30 مساءً";
    }
    void momentTexts()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        const QDateTime local(QDate(2026, 3, 7), time);
        QCOMPARE(cloudMomentText(local), text);
        QCOMPARE(lastUpdateText(local), QStringLiteral("آخر تحديث: ") + text);
        // The backend writes the moment with its zone; the card shows it in local time.
        const QString written = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
        // Only the moment is filled in, so it alone decides the text. In a UTC+3 zone 13:07 is
        // written as "2026-03-07T13:07:00.000+03:00" and has to come back as 13:07; building the
        // string from the local offset makes the check hold in whatever zone the test runs.
        QCOMPARE(cloudSummaryText(CloudSnapshotRow{{}, {}, {}, written}), QStringLiteral("آخر تحديث: ") + text);
    }

    // Three cases are kept apart: no row at all, a row whose moment can't be read, and a row with
    // a readable one. An unreadable or empty moment gets a sentence without a date, never a wrong
    // date.
    void summaryTexts()
    {
        QCOMPARE(cloudSummaryTitle(false), QStringLiteral("مساحة النسخ السحابي"));
        QCOMPARE(cloudSummaryTitle(true), QStringLiteral("نسخة واحدة محفوظة"));
        QCOMPARE(cloudSummaryText(std::nullopt),
            QStringLiteral("ستُحفظ تعديلاتك تلقائيًا في نسخة واحدة، وتُستعاد بياناتك تلقائيًا عند الدخول من هاتف آخر."));
        const QString unknown = QStringLiteral("تُحفظ تعديلاتك تلقائيًا، وتظهر بياناتك عند تسجيل الدخول من هاتف آخر.");
        QCOMPARE(cloudSummaryText(CloudSnapshotRow{{}, {}, {}, QStringLiteral("yesterday")}), unknown);
        QCOMPARE(cloudSummaryText(CloudSnapshotRow{}), unknown);
        // The written moment has six fraction digits and this one has three. The text stops at
        // minutes, so the difference can't show, but the longer fraction must still parse, or the
        // result would be the sentence for unknown moments.
        const QDateTime utc(QDate(2026, 12, 19), QTime(15, 40, 1, 123), Qt::UTC);
        QCOMPARE(cloudSummaryText(CloudSnapshotRow{{}, {}, {}, QStringLiteral("2026-12-19T15:40:01.123456+00:00")}),
            lastUpdateText(utc.toLocalTime()));
    }

    // Kilobytes are rounded up: 300 bytes give 1 KB, and 1025 bytes, one over 1024, give 2 KB.
    // Megabytes may show a decimal, 1572864 / 1048576 = 1.5, but a whole value has none, so
    // 2097152 is "2 MB" and not "2.0 MB".
    void copyTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("a few bytes") << qint64(300) << "1 KB";
        QTest::newRow("one kilobyte") << qint64(1024) << "1 KB";
        QTest::newRow("just over") << qint64(1025) << "2 KB";
        QTest::newRow("a megabyte and a half") << qint64(1572864) << "1.5 MB";
        QTest::newRow("two megabytes") << qint64(2097152) << "2 MB";
    }
    void copyTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(localCopySizeText(bytes), text);
        // The counts are customers, movements and books in that order. The noun's form follows the
        // Arabic number rules: 2 is a dual form without a digit, 11 takes the singular noun after
        // the digit, and 1 is written out as a word.
        QCOMPARE(localCopyCountsText({2, 11, 1}), QStringLiteral("عميلان، 11 حركة، دفتر واحد"));
        LocalSnapshotCopy copy;
        copy.kind = LocalSnapshotCopy::Kind::CloudCopy;
        copy.bytes = bytes;
        // The size keeps its order inside the right-to-left line ("KB 2" otherwise).
        QCOMPARE(localCopyDetailText(copy), QStringLiteral("نسخة من السحابة • ") + leftToRight(text));
    }

    // ---- the screen

    // The page waits for the cloud behind a progress indicator; a failed read shows its card with
    // the friendly text, and the button reads again.
    void loadsFailsAndReadsAgain()
    {
        // Both settings must be in place before the page opens, because it reads as soon as it is
        // opened. Holding the read keeps the page in its loading state for as long as the checks
        // need.
        m_fake->holdMetadata();
        m_fake->failing = {QStringLiteral("loadCloudSnapshotMetadata")};
        CloudSyncScreen *screen = openScreen();
        QVERIFY(screen);
        QCOMPARE(screen->title(), QStringLiteral("النسخة السحابية"));
        QVERIFY(screen->loading());
        QTRY_VERIFY(screen->findChild<BusyIndicator *>(QStringLiteral("loading"))->isVisible());
        QVERIFY(!screen->findChild<QFrame *>(QStringLiteral("summaryCard"))->isVisible());

        // The held read now goes on and meets the failure set above. That failure is the fake's
        // default kind, which the page reports with the connection text.
        m_fake->release();
        QTRY_VERIFY(!screen->loading());
        auto *failure = screen->findChild<QFrame *>(QStringLiteral("loadFailure"));
        QVERIFY(failure->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("failureText"))->text(), kConnection);
        QVERIFY(labelTexts(failure).contains(QStringLiteral("تعذر تحميل حالة النسخة")));
        // After a failed read the page knows of no copy, so it shows the title for that case and
        // doesn't offer to delete what it hasn't seen.
        auto *remove = screen->findChild<QPushButton *>(QStringLiteral("deleteCloudCopy"));
        QVERIFY(!remove->isEnabled());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), cloudSummaryTitle(false));
        // Without a profile there is no switch.
        QVERIFY(!screen->findChild<QFrame *>(QStringLiteral("syncCard"))->isVisible());
        QVERIFY(!screen->findChild<BusyIndicator *>(QStringLiteral("loading"))->isVisible());

        // The fake must work again and hold a row before the retry is clicked, since the click
        // starts the new read.
        m_fake->failing.clear();
        m_fake->row = CloudSnapshotRow{QStringLiteral("row-u1"), QStringLiteral("h"), QStringLiteral("u1/a.json.gz"),
            QStringLiteral("2026-12-19T15:40:01.123456+00:00")};
        auto *retry = screen->findChild<QPushButton *>(QStringLiteral("retry"));
        QCOMPARE(retry->text(), QStringLiteral("إعادة المحاولة"));
        retry->click();
        QTRY_VERIFY(!failure->isVisible());
        QVERIFY(!screen->busy());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), cloudSummaryTitle(true));
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryText"))->text(), cloudSummaryText(m_fake->row));
        QVERIFY(remove->isEnabled());
        // One read for opening and one for the retry. No profile is applied in this test, so no
        // pass adds reads of its own.
        QCOMPARE(m_fake->count(QStringLiteral("loadCloudSnapshotMetadata")), 2);
    }

    // Closed while it reads or while a step runs, the page touches nothing of itself afterwards.
    void closedWhileWorking()
    {
        // First case: the page is closed while its first read is held. The QPointer turns null
        // once the page is destroyed, which may be a little after pop(), hence the polling.
        m_fake->holdMetadata();
        QPointer<CloudSyncScreen> screen = openScreen();
        QVERIFY(screen && screen->loading());
        m_window->navigator().pop();
        QTRY_VERIFY(!screen);
        m_fake->release();
        // Gives the event loop time to deliver the end of the held read to a page that no longer
        // exists. Without the wait the test would move on before a late use of the page could
        // show.
        QTest::qWait(20);

        // Second case: the profile's first pass publishes a copy, so the delete button has
        // something to delete.
        applyProfile(true);
        screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        m_fake->holdMetadata(); // the read after deleting waits
        answerDialogs(screen, {QStringLiteral("حذف النسخة")});
        screen->findChild<QPushButton *>(QStringLiteral("deleteCloudCopy"))->click();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("حُذفت النسخة وأُوقفت المزامنة."));
        // The message comes as soon as the copy is deleted, while the page is still busy with the
        // held read that follows. Closing it at this point hits the middle of a running step.
        QVERIFY(screen->busy());
        m_window->navigator().pop();
        QTRY_VERIFY(!screen);
        m_fake->release();
        QTest::qWait(20);
        // The deletion had already reached the cloud, so closing the page doesn't undo it.
        QVERIFY(!m_fake->row);
    }

    // Deleting switches sync off before the copy goes (a pass in between would publish a new
    // one); with sync already off only the copy goes. The button is then disabled: no copy left.
    void deleteSwitchesSyncOffFirst_data()
    {
        QTest::addColumn<bool>("syncOn");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("sync on") << true
                                 << QStringList{QStringLiteral("setAutomaticCloudSyncEnabled(false)"),
                                        QStringLiteral("deleteCloudSnapshot")};
        QTest::newRow("sync off") << false << QStringList{QStringLiteral("deleteCloudSnapshot")};
    }
    void deleteSwitchesSyncOffFirst()
    {
        QFETCH(bool, syncOn);
        QFETCH(QStringList, calls);
        applyProfile(true); // the first pass publishes the copy
        QVERIFY(m_fake->row);
        // Sync is switched off only after the copy exists. With a profile that had it off from the
        // start, no pass would have published anything to delete.
        if (!syncOn)
            blockingWait(sync().setAutomaticCloudSyncEnabled(false));
        QCOMPARE(state().hasAutomaticCloudSync(), syncOn);
        // Forgets the calls made so far. In the "sync off" row the switch call just above would
        // otherwise be counted as part of the deletion.
        m_fake->calls.clear();

        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        auto *remove = screen->findChild<QPushButton *>(QStringLiteral("deleteCloudCopy"));
        QCOMPARE(remove->text(), QStringLiteral("حذف النسخة السحابية"));
        QVERIFY(remove->isEnabled());

        // Cancelled: nothing changes.
        answerDialogs(screen, {QStringLiteral("إلغاء")});
        remove->click();
        QTRY_VERIFY(!visibleDialog());
        QVERIFY(changingCalls(*m_fake).isEmpty());
        QVERIFY(m_fake->row);

        // The first answer was used up by the cancelled question, so the second click needs its
        // own.
        answerDialogs(screen, {QStringLiteral("حذف النسخة")});
        remove->click();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("حُذفت النسخة وأُوقفت المزامنة."));
        // The message appears before the page has read the cloud again. The title and the disabled
        // button come from that read, so the checks below must wait for it.
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(changingCalls(*m_fake), calls);
        QVERIFY(!m_fake->row);
        QVERIFY(!remove->isEnabled());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("summaryTitle"))->text(), cloudSummaryTitle(false));
        // Off in both rows: either the deletion switched it off or it was off already.
        QVERIFY(!screen->findChild<ToggleSwitch *>(QStringLiteral("automaticSync"))->isChecked());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("syncStatus"))->text(), cloudSyncOffText());
    }

    // A refused delete says so with the friendly text and leaves the button usable.
    void failedDeleteIsReported()
    {
        // With sync off no pass publishes, so the row set by hand below is the only copy. The page
        // also has no switch to turn off first, which makes the refused delete the one call that
        // changes anything.
        applyProfile(false);
        m_fake->row = CloudSnapshotRow{QStringLiteral("row-u1"), QStringLiteral("h"), QStringLiteral("u1/a.json.gz"),
            QStringLiteral("2026-12-19T15:40:01Z")};
        m_fake->failing = {QStringLiteral("deleteCloudSnapshot")};
        // Replaces the default connection failure, so the message must end with the general text
        // and not with the connection one.
        m_fake->failure = FakeCloudSnapshotBackend::FailureKind::Refusal;
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        auto *remove = screen->findChild<QPushButton *>(QStringLiteral("deleteCloudCopy"));
        answerDialogs(screen, {QStringLiteral("حذف النسخة")});
        remove->click();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("تعذر حذف النسخة السحابية: ") + kOther);
        QTRY_VERIFY(!screen->busy());
        QVERIFY(remove->isEnabled());
        // The cloud still has its copy, which is why the button stays enabled for another try.
        QVERIFY(m_fake->row);
    }

    // The switch changes sync for the account and says so; a failure says why and the switch
    // shows the state as it is.
    void switchChangesSync()
    {
        applyProfile(true);
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        auto *toggle = screen->findChild<ToggleSwitch *>(QStringLiteral("automaticSync"));
        auto *status = screen->findChild<QLabel *>(QStringLiteral("syncStatus"));
        QVERIFY(toggle->isVisible());
        QVERIFY(toggle->isChecked());
        QCOMPARE(status->text(), cloudSyncStatusText(QStringLiteral("synced")));

        // Switching off must reach three places: the state, the profile kept by the backend, and
        // the line beside the switch.
        toggle->click();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("تم إيقاف المزامنة التلقائية."));
        QTRY_VERIFY(!screen->busy());
        QVERIFY(!state().automaticSyncEnabled());
        QCOMPARE(m_fake->profile.value(QStringLiteral("auto_sync_enabled")), QVariant(false));
        QCOMPARE(status->text(), cloudSyncOffText());
        QVERIFY(!toggle->isChecked());

        toggle->click();
        // Checked without polling, right after the click: the page is busy and the switch disabled
        // at once, so a second click can't start a change while the first one runs.
        QVERIFY(screen->busy());
        QVERIFY(!toggle->isEnabled());
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("تم تشغيل المزامنة التلقائية."));
        QTRY_VERIFY(!screen->busy());
        QVERIFY(state().automaticSyncEnabled());
        QVERIFY(toggle->isChecked());
        // Switching on starts a pass, and the line reads "synced" only once that pass has ended.
        QVERIFY(blockingWait(sync().waitForRunningPass(10s)));
        QTRY_COMPARE(status->text(), cloudSyncStatusText(QStringLiteral("synced")));

        // This click asks for off, but the backend fails. The account keeps sync on, so the switch
        // has to end up checked again rather than show what was asked for.
        m_fake->failing = {QStringLiteral("setAutomaticCloudSyncEnabled")};
        toggle->click();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("تعذر تغيير إعداد المزامنة: ") + kConnection);
        QTRY_VERIFY(!screen->busy());
        QVERIFY(state().automaticSyncEnabled());
        QVERIFY(toggle->isChecked());
    }

    // The switch's line follows the status as passes run, and the cloud's copy is read again
    // once a pass has ended.
    void statusLineFollowsSync()
    {
        applyProfile(true);
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        // The hash of the copy published by the first pass, kept to prove further down that a
        // later pass replaced it.
        const QString before = screen->row()->contentHash;
        auto *status = screen->findChild<QLabel *>(QStringLiteral("syncStatus"));
        // Scheduling shows as "pending" at once. The one-hour intervals set in init() keep the
        // scheduled pass from starting by itself, so the state can be observed.
        sync().scheduleAutomaticCloudSync();
        QCOMPARE(status->text(), cloudSyncStatusText(QStringLiteral("pending")));
        // Gives the pass a change to publish; with unchanged data the hash compared below would
        // stay the same.
        blockingWait(state().createCustomer(QStringLiteral("سعاد"), QString()));
        // The pass stops at this read, which keeps it in "syncing" long enough to check. For the
        // same reason the call below isn't waited for: it could not finish before release().
        m_fake->holdMetadata();
        sync().runAutomaticCloudSync();
        QCOMPARE(sync().status(), QStringLiteral("syncing"));
        QCOMPARE(status->text(), cloudSyncStatusText(QStringLiteral("syncing")));
        m_fake->release();
        QTRY_COMPARE(status->text(), cloudSyncStatusText(QStringLiteral("synced")));
        QVERIFY(m_fake->row->contentHash != before);
        // The page first holds the row it read on opening. It can show the new hash only by
        // reading again after the pass.
        QTRY_COMPARE(screen->row()->contentHash, m_fake->row->contentHash);
    }

    // The conflict card shows only in a conflict; each choice asks first, ends it as it says and
    // keeps the losing side as a local copy.
    void conflictChoices_data()
    {
        // The last two columns tell which side won. Keeping this computer leaves the 1 customer
        // made by makeConflict() and saves the cloud's data as a copy. Taking the cloud leaves 0,
        // since the published account was empty, and saves the local data as it was before.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("keptKind");
        QTest::addColumn<int>("customers");
        QTest::newRow("keep this computer") << "keepThisComputer"
                                            << "الإبقاء على بياناتي"
                                            << "اعتُمدت بيانات هذا الكمبيوتر في السحابة."
                                            << "نسخة من السحابة" << 1;
        QTest::newRow("take the cloud") << "takeCloud"
                                        << "اعتماد السحابة"
                                        << "اعتُمدت بيانات السحابة على هذا الكمبيوتر."
                                        << "قبل اعتماد بيانات السحابة" << 0;
    }
    void conflictChoices()
    {
        QFETCH(QString, button);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, keptKind);
        QFETCH(int, customers);
        applyProfile(true); // publishes the empty account
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        auto *card = screen->findChild<QFrame *>(QStringLiteral("conflictCard"));
        QVERIFY(!card->isVisible());

        // The page is already open, so the card has to appear by following the status and not
        // merely by being built in a conflict.
        makeConflict();
        QVERIFY(card->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("syncStatus"))->text(),
            cloudSyncStatusText(QStringLiteral("conflict")));
        // The passes that follow (once a minute at least) keep the choices in place.
        sync().scheduleAutomaticCloudSync();
        // The status word has moved on to "pending", yet the card stays. Its visibility can't rest
        // on the current word alone, or the choices would vanish each time a pass is due.
        QCOMPARE(sync().status(), QStringLiteral("pending"));
        QVERIFY(card->isVisible());
        blockingWait(sync().runAutomaticCloudSync());
        QCOMPARE(sync().status(), QStringLiteral("conflict"));
        auto *choice = card->findChild<QPushButton *>(button);
        QVERIFY(choice->isVisible() && choice->isEnabled());
        // Each choice has an explaining label named after its button, such as "takeCloudText" for
        // "takeCloud".
        QVERIFY(!card->findChild<QLabel *>(button + QStringLiteral("Text"))->text().isEmpty());

        // Asked first: cancelling keeps the conflict.
        answerDialogs(screen, {QStringLiteral("إلغاء")});
        choice->click();
        QTRY_VERIFY(!visibleDialog());
        QCOMPARE(sync().status(), QStringLiteral("conflict"));
        // No download yet: the cloud's data is fetched only after the question has been confirmed.
        QCOMPARE(m_fake->count(QStringLiteral("downloadCloudSnapshot")), 0);

        answerDialogs(screen, {confirm});
        choice->click();
        QTRY_COMPARE(m_window->messages().text(), message);
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(sync().status(), QStringLiteral("synced"));
        QVERIFY(!card->isVisible());
        QCOMPARE(state().customers().size(), customers);
        // Just the losing side is saved, and its kind is looked for in the joined label texts
        // because it is only the beginning of the copy's detail line.
        QCOMPARE(screen->copies().size(), 1);
        QVERIFY(labelTexts(screen->findChild<QFrame *>(QStringLiteral("localCopies"))).join('\n').contains(keptKind));
    }

    // A failed choice says why, and the conflict stays.
    void failedChoiceIsReported()
    {
        // The conflict exists before the page opens here, so the card must also be right from the
        // start and not only after a change of status.
        applyProfile(true);
        makeConflict();
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        // Taking the cloud has to download its data first. Failing that step means nothing local
        // has been replaced, so the conflict is still there to be chosen again.
        m_fake->failing = {QStringLiteral("downloadCloudSnapshot")};
        answerDialogs(screen, {QStringLiteral("اعتماد السحابة")});
        screen->findChild<QPushButton *>(QStringLiteral("takeCloud"))->click();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("تعذر إنهاء الخلاف: ") + kConnection);
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(sync().status(), QStringLiteral("conflict"));
        QVERIFY(screen->findChild<QFrame *>(QStringLiteral("conflictCard"))->isVisible());
    }

    // The local copies are listed newest first with when, what and how much; one is put back from
    // its context menu after a question, and the data it replaced is kept as a copy in turn.
    void localCopiesListAndRestore()
    {
        // No profile is applied in this test: listing and restoring local copies must work without
        // cloud sync.
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        auto *list = screen->findChild<QFrame *>(QStringLiteral("localCopies"));
        QCOMPARE(
            list->findChild<QLabel *>(QStringLiteral("noCopies"))->text(), QStringLiteral("لا توجد نسخ محلية بعد."));
        QVERIFY(list->findChildren<QPushButton *>().isEmpty());
        // The page is closed and opened again further down, so that it lists the copies saved in
        // between. The pointers to the page and its list are therefore fetched anew.
        m_window->navigator().pop();

        // Customers and copies alternate on purpose. The older copy holds one customer, the newer
        // holds two, and the open account ends up with three, so the number of customers after a
        // restore tells which data is in place.
        blockingWait(state().createCustomer(QStringLiteral("أمين"), QString()));
        const QDateTime older(QDate(2026, 3, 7), QTime(0, 5));
        const QDateTime newer(QDate(2026, 3, 8), QTime(12, 30));
        saveCopy(LocalSnapshotCopy::Kind::CloudCopy, {2, 11, 1}, older);
        blockingWait(state().createCustomer(QStringLiteral("بكري"), QString()));
        saveCopy(LocalSnapshotCopy::Kind::BeforeRestore, {1, 0, 3}, newer);
        blockingWait(state().createCustomer(QStringLiteral("جمال"), QString()));

        screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        list = screen->findChild<QFrame *>(QStringLiteral("localCopies"));
        QVERIFY(!list->findChild<QLabel *>(QStringLiteral("noCopies")));
        QList<QFrame *> rows = list->findChildren<QFrame *>(QStringLiteral("localCopy"));
        QCOMPARE(rows.size(), 2);
        // Row 0 is the newer copy although it was saved second. Its texts come from the counts and
        // the moment handed to saveCopy(), not from the two customers it really holds.
        const QStringList first = labelTexts(rows[0]);
        QCOMPARE(first[0], QStringLiteral("2026/03/08 — 12:30 مساءً"));
        QCOMPARE(first[1], localCopyDetailText(screen->copies().first()));
        // Only the start and the unit are fixed here, since the compressed size depends on the
        // exported data.
        QVERIFY2(first[1].startsWith(QStringLiteral("قبل الاستعادة • ")) && first[1].contains(QStringLiteral(" KB")),
            qPrintable(first[1]));
        // 0 keeps the digit with the singular noun and 3 takes the plural, which completes the
        // number forms checked in copyTexts().
        QCOMPARE(first[2], QStringLiteral("عميل واحد، 0 حركة، 3 دفاتر"));
        const QStringList second = labelTexts(rows[1]);
        QCOMPARE(second[0], QStringLiteral("2026/03/07 — 12:05 صباحًا"));
        QVERIFY(second[1].startsWith(QStringLiteral("نسخة من السحابة • ")));
        QCOMPARE(second[2], QStringLiteral("عميلان، 11 حركة، دفتر واحد"));
        for (QFrame *row : rows)
            QCOMPARE(row->findChild<QPushButton *>(QStringLiteral("restoreCopy"))->text(),
                QStringLiteral("استعادة هذه النسخة"));

        // The older copy (one customer) from its row's context menu.
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(4, 4), rows[1]->mapToGlobal(QPoint(4, 4)));
        // Sent straight to the row, so the test doesn't depend on the pointer's real position.
        QCoreApplication::sendEvent(rows[1], &press);
        QMenu *menu = nullptr;
        // The menu is made in answer to the event, so each attempt looks for it again and stores
        // what it found for the lines below.
        QTRY_VERIFY((menu = rows[1]->findChild<QMenu *>()) && menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("استعادة هذه النسخة"));
        answerDialogs(screen, {QStringLiteral("استعادة")});
        // Triggering an action from code doesn't close its menu as a mouse click would, so the
        // menu is closed by hand.
        menu->actions().first()->trigger();
        menu->close();
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("استُعيدت النسخة."));
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(state().customers().size(), 1);
        QCOMPARE(state().customers().first().name, QStringLiteral("أمين"));
        // The three customers it replaced are the newest copy now.
        QTRY_COMPARE(list->findChildren<QFrame *>(QStringLiteral("localCopy")).size(), 3);
        // This copy was made by the restore itself, so its count comes from the real data: the
        // three customers present before it.
        QCOMPARE(screen->copies().first().counts.customers, 3);
        QCOMPARE(screen->copies().first().kind, LocalSnapshotCopy::Kind::BeforeRestore);
    }

    // Every control is reached with Tab; the page opens on the switch, and Enter switches it.
    // At 420 px nothing reaches past the window's sides.
    void keyboardAndNarrowWindow()
    {
        // Together these steps bring up the controls looked for below: the profile gives the
        // switch, the published row enables deleting, the conflict adds its two choices, and the
        // saved copy has a restore button.
        applyProfile(true);
        makeConflict();
        saveCopy(LocalSnapshotCopy::Kind::CloudCopy, {12, 148, 3}, QDateTime(QDate(2026, 12, 18), QTime(9, 12)));
        // Keyboard focus is given only in an active window, so focusWidget() would be of no use
        // before this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        CloudSyncScreen *screen = openScreen();
        QTRY_VERIFY(!screen->loading());
        auto *toggle = screen->findChild<ToggleSwitch *>(QStringLiteral("automaticSync"));
        QTRY_COMPARE(QApplication::focusWidget(), toggle);

        // Names are collected without regard to their order. Twenty steps are more than the six
        // controls looked for, and Tab wraps round at the end, so "back" is reached even though
        // the page opens on the switch.
        QSet<QString> reached;
        for (int i = 0; i < 20; ++i) {
            if (QWidget *focused = QApplication::focusWidget())
                reached.insert(focused->objectName());
            // The receiver is looked up at each step, since every Tab moves the focus to another
            // widget.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (const char *name :
            {"back", "automaticSync", "keepThisComputer", "takeCloud", "deleteCloudCopy", "restoreCopy"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)), name);

        m_window->resize(420, 900);
        QTest::qWait(50);
        auto *scroll = screen->findChild<QScrollArea *>();
        // The first check covers content that would need sideways scrolling, which the positions
        // of the widgets alone might not show.
        QVERIFY(scroll->widget()->minimumSizeHint().width() <= scroll->viewport()->width());
        for (QWidget *control : screen->findChildren<QWidget *>()) {
            // Hidden widgets, such as the card for a failed read, may have no settled geometry and
            // are left out.
            if (!control->isVisible())
                continue;
            const QRect placed(control->mapTo(m_window.get(), QPoint(0, 0)), control->size());
            // right() is the last column inside the rectangle, so in a window 420 px wide 419 is
            // still allowed and 420 is not.
            QVERIFY2(placed.left() >= 0 && placed.right() < m_window->width(), qPrintable(control->objectName()));
        }

        // The round of Tabs left the focus somewhere else, so it is put back before the key is
        // sent.
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Return);
        QTRY_COMPARE(m_window->messages().text(), QStringLiteral("تم إيقاف المزامنة التلقائية."));
        // While the page is busy the switch is disabled, and a disabled widget loses the focus.
        // The page must therefore give it back after the work, and the last check waits for that
        // moment.
        QTRY_VERIFY(!screen->busy());
        QVERIFY(!state().automaticSyncEnabled());
        // The focus comes back to the switch once the work is done.
        QCOMPARE(QApplication::focusWidget(), toggle);
    }

    // ---- the header

    // The home header always has the cloud button; its arrows turn while a pass runs, stand at
    // the start once it ended or when motion is reduced, and the button opens the page.
    void headerButtonFollowsPasses()
    {
        // Takes the place of the empty home from init(), because the button under test belongs to
        // the shell.
        auto *shell = new HomeShell(context());
        m_window->navigator().setHome(shell);
        m_window->resize(1280, 800);
        auto *button = shell->findChild<QToolButton *>(QStringLiteral("cloudSync"));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("النسخة السحابية"));
        QCOMPARE(button->toolTip(), QStringLiteral("النسخة السحابية"));
        for (int tab = 0; tab < 4; ++tab) {
            state().setTab(tab);
            QTRY_VERIFY(button->isVisible());
        }
        auto *icon = button->findChild<CloudSyncHeaderIcon *>();
        QCOMPARE(icon->size(), QSize(30, 30));
        QVERIFY(!icon->animate());
        // The picture at rest, used below to tell a moved icon from one that stands still.
        const QImage still = icon->grab().toImage();

        // The pass must stop halfway for the arrows to be watched. applyProfile() can't be used
        // here, since it would wait for the end of a pass that only release() lets go on.
        m_fake->holdMetadata();
        applyProfileWithoutWaiting();
        QCOMPARE(sync().status(), QStringLiteral("syncing"));
        // animate() tells that a pass is running, and turning() that the arrows really move. The
        // two differ when motion is reduced.
        QVERIFY(icon->animate());
        QVERIFY(icon->turning());
        // Waits for a clear turn before comparing pictures, as a very small angle might not change
        // a pixel.
        QTRY_VERIFY(icon->angle() > 20);
        QVERIFY(icon->grab().toImage() != still);
        m_fake->release();
        QVERIFY(blockingWait(sync().waitForRunningPass(10s)));
        QVERIFY(!icon->animate());
        // The arrows return to exactly 0 instead of stopping where they were, so the picture
        // equals the first one again.
        QCOMPARE(icon->angle(), 0.0);
        QCOMPARE(icon->grab().toImage(), still);

        // With reduced motion the arrows stay still during a pass.
        qputenv("VARNELO_REDUCED_MOTION", "1");
        m_fake->holdMetadata();
        sync().runAutomaticCloudSync();
        // The same icon obeys the variable set a moment ago, so the setting must not be read once
        // and kept from the icon's creation.
        QVERIFY(icon->animate());
        QVERIFY(!icon->turning());
        QCOMPARE(icon->grab().toImage(), still);
        m_fake->release();
        QVERIFY(blockingWait(sync().waitForRunningPass(10s)));

        button->click();
        auto *screen = qobject_cast<CloudSyncScreen *>(m_window->navigator().currentWidget());
        QVERIFY(screen);
        QTRY_VERIFY(!screen->loading());
        // Escape leaves the page and must bring back this same shell, not a new one.
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_COMPARE(m_window->navigator().currentWidget(), shell);
        // Links of announcements open it too.
        shell->openLink(QStringLiteral("app://cloud"));
        QVERIFY(qobject_cast<CloudSyncScreen *>(m_window->navigator().currentWidget()));
    }

    // The artwork keeps its proportions in the square, and the arrows turn about their own centre.
    void headerIconGeometry()
    {
        // The artwork is 1090 wide to 860 high. Fitted to a width of 30 its height is 30 * 860 /
        // 1090, about 23.67, and centring it leaves about 3.17 above and below. The pivot lies 40
        // units left of the centre and 10 above it, which gives about 13.90 and 14.72. Results of
        // divisions are compared with qFuzzyCompare because they aren't exact.
        CloudSyncHeaderIcon icon(30);
        const QRectF box = icon.artBox();
        QCOMPARE(box.width(), 30.0);
        QVERIFY(qFuzzyCompare(box.height(), 30.0 * 860 / 1090));
        QVERIFY(qFuzzyCompare(box.center().y(), 15.0));
        QVERIFY(qFuzzyCompare(icon.pivot().x(), 15.0 - 30.0 * 40 / 1090));
        QVERIFY(qFuzzyCompare(icon.pivot().y(), 15.0 - box.height() * 10 / 860));
    }

    // ---- pictures (when VARNELO_CLOUD_SHOTS names a folder)

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("VARNELO_CLOUD_SHOTS");
        // Skipped in ordinary runs: this slot makes pictures for people to look at and needs a
        // folder to put them in.
        if (folder.isEmpty())
            QSKIP("VARNELO_CLOUD_SHOTS names no folder");
        QVERIFY(QDir().mkpath(folder));
        // Registers the fonts built into the program, so the pictures don't depend on those
        // installed on the computer.
        QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")});
        while (fonts.hasNext())
            QFontDatabase::addApplicationFont(fonts.next());
        // Reads the theme through context() on each call, because the loop below replaces the
        // window and its context with it.
        const auto applyTheme = [this] { context().theme.theme().applyToApplication(); };
        // The window is the receiver, so the connection ends with it. This is why it is made again
        // after each init().
        connect(&context().theme, &ThemeController::themeChanged, m_window.get(), applyTheme);
        applyTheme();

        const QStringList states{QStringLiteral("no-copy"), QStringLiteral("synced"), QStringLiteral("pending"),
            QStringLiteral("offline"), QStringLiteral("conflict"), QStringLiteral("local-copies")};
        bool first = true;
        for (const QString &shown : states) {
            // Each state starts from a clean account, as if it were a test of its own. QtTest has
            // already called init() for the first one and will call cleanup() after the last, so
            // only the changes in between are made here.
            if (!first) {
                cleanup();
                init();
                connect(&context().theme, &ThemeController::themeChanged, m_window.get(), applyTheme);
                applyTheme();
            }
            first = false;
            // Made before the profile is applied, so the first pass has data to publish.
            blockingWait(state().createCustomer(QStringLiteral("حسن"), QStringLiteral("0912")));
            if (shown == QLatin1String("no-copy")) {
                // With sync off nothing is published, and the page shows the state without a copy.
                applyProfile(false);
            } else {
                applyProfile(true);
            }
            if (shown == QLatin1String("pending"))
                sync().scheduleAutomaticCloudSync();
            if (shown == QLatin1String("offline")) {
                // The pass needs a change to publish, or it would never reach the failing call.
                // The connection failure turns into "offline", and the failure is cleared
                // afterwards so that it affects this pass alone.
                blockingWait(state().createCustomer(QStringLiteral("سعاد"), QString()));
                m_fake->failing = {QStringLiteral("publishAutomaticCloudSnapshot")};
                blockingWait(sync().runAutomaticCloudSync());
                m_fake->failing.clear();
                QCOMPARE(sync().status(), QStringLiteral("offline"));
            }
            if (shown == QLatin1String("conflict"))
                makeConflict();
            if (shown == QLatin1String("local-copies")) {
                saveCopy(
                    LocalSnapshotCopy::Kind::CloudCopy, {12, 148, 3}, QDateTime(QDate(2026, 12, 18), QTime(9, 12)));
                saveCopy(
                    LocalSnapshotCopy::Kind::BeforeRestore, {1, 0, 1}, QDateTime(QDate(2026, 12, 19), QTime(0, 5)));
            }
            // Opened last, so the page finds the state fully prepared.
            CloudSyncScreen *screen = openScreen();
            QTRY_VERIFY(!screen->loading());
            // Two themes at two widths make four pictures for each state, named for example
            // cloud-synced-dark-420.png.
            for (const bool dark : {false, true}) {
                blockingWait(state().setDarkMode(dark));
                for (const int width : {1280, 420}) {
                    m_window->resize(width, 1200);
                    // The waits let the layout and repainting settle before grab(), and any
                    // message is dismissed so that its bar doesn't cover the page.
                    QTest::qWait(100);
                    m_window->messages().dismiss();
                    QTest::qWait(50);
                    // Nothing is wider than the page.
                    auto *scroll = screen->findChild<QScrollArea *>();
                    QVERIFY(scroll->widget()->minimumSizeHint().width() <= scroll->viewport()->width());
                    const QString file
                        = QStringLiteral("%1/cloud-%2-%3-%4.png")
                              .arg(folder, shown, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                              .arg(width);
                    QVERIFY(m_window->grab().save(file));
                }
            }
        }
        // The home header with its cloud button.
        auto *shell = new HomeShell(context());
        // Pictures of the header need only the top of the window, hence the lower height below.
        m_window->navigator().setHome(shell);
        for (const bool dark : {false, true}) {
            blockingWait(state().setDarkMode(dark));
            for (const int width : {1280, 420}) {
                m_window->resize(width, 300);
                QTest::qWait(100);
                const QString file = QStringLiteral("%1/cloud-home-%2-%3.png")
                                         .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                         .arg(width);
                QVERIFY(m_window->grab().save(file));
            }
        }
    }

private:
    // Applying the profile starts the pass and returns at once. headerButtonFollowsPasses() needs
    // this while reads are held; the caller must release them and wait for the pass itself.
    void applyProfileWithoutWaiting()
    {
        state().setCommercialProfile(
            QVariantMap{{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("auto_sync_enabled"), true}});
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the code
// moc generates for a Q_OBJECT class declared in a source file; without it the test class would
// not link.
QTEST_MAIN(TestCloudSyncScreen)
#include "test_cloud_sync_screen.moc"
