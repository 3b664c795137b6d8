// The profile screen, the greeting header and the home shell's own prompts over a profile in
// memory: what is sent and what is not, what works offline, when the prompts show.
#include "async/blocking_wait.h"
#include "models/profile_greetings.h"
#include "platform/secure_store.h"
#include "screens/home_prompts.h"
#include "screens/home_shell.h"
#include "screens/information_screen.h"
#include "screens/profile_screen.h"
#include "support/dialogs.h"
#include "support/fake_profile_backend.h"
#include "support/typing.h"
#include "support/window_fixture.h"
#include "widgets/contact_editor.h"
#include "widgets/profile_header.h"
#include "widgets/whatsapp_contact.h"

#include <QCheckBox>
#include <QCoroTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Compared with the screen's message letter for letter, so a change of this wording in the profile
// screen has to be made here too. It is the answer to a save that kept the picture but could not
// send the name.
const QString kPictureOnly
    = QStringLiteral("صورتك اتحفظت على الجهاز. تغيير الاسم يحتاج اتصال بالإنترنت؛ جرّب تاني لما تكون متصل.");

} // namespace

// The slots share one window fixture, one profile backend in memory and one picture folder. init()
// renews the first two before each slot, so a slot may change the user, the profile or the delays
// freely without putting them back.
class TestProfileScreen : public QObject {
    Q_OBJECT

    WindowFixture m_fixture;
    // Screens and headers get its address, not a copy, so a test can change the profile, the user
    // or the connection under an open screen and then read what was sent.
    FakeProfileBackend m_backend;
    // Lives as long as the test object and holds both the files the picker answers with and the
    // backend's own stored picture. It is not emptied between slots; init() deletes only the
    // stored picture.
    QTemporaryDir m_pictures;

    // Opens the screen over the backend and returns once it has loaded. QVERIFY contains a bare
    // return, which a function returning a reference cannot have, hence the lambda around it; a
    // timeout is recorded as a failure but the caller still goes on. profileLoads adds up within a
    // slot, so on a second call loading() alone decides the wait.
    ProfileScreen &openScreen()
    {
        m_fixture.profiles = &m_backend;
        ProfileScreen &screen = m_fixture.open<ProfileScreen>({});
        // Loaded once the backend's profile has filled the screen.
        [&] { QVERIFY(QTest::qWaitFor([&] { return !screen.loading() && m_backend.profileLoads > 0; }, 3000)); }();
        // Lets events already queued run before the caller touches the fields.
        QTest::qWait(0);
        return screen;
    }
    // A picture file of the kind the picker chooses.
    QString pictureFile(const QString &name = QStringLiteral("photo.jpg"))
    {
        // The 3:2 shape matters: aPictureChangeAloneWorksOffline() works out the size of the kept
        // picture from it.
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x88, 0xcc));
        const QString path = m_pictures.filePath(name);
        image.save(path, "JPG");
        return path;
    }
    SecureStore &store() { return m_fixture.context().security.secureStore; }
    // Gives nullopt for a key that was never written, which is how the prompt tests tell "not
    // marked" from a stored value.
    std::optional<QString> stored(const QString &key) { return blockingWait(store().read(key)); }

private Q_SLOTS:
    void init()
    {
        m_fixture.reset();
        m_backend = FakeProfileBackend{};
        m_backend.folder = m_pictures.path();
        // A new backend object does not clear the disk, and the folder is the same for the whole
        // run. Without this a picture stored by an earlier slot would still be there, and tests
        // that expect the avatar to show only an initial could fail.
        QFile::remove(m_backend.pictureFile());
    }
    void cleanup() { m_fixture.cleanup(); }

    void anUnchangedNameIsNotSent()
    {
        ProfileScreen &screen = openScreen();
        QCOMPARE(screen.nameField()->text(), QStringLiteral("متجر الأمل"));
        // Made before save() so that the signal is counted even if it comes while the save runs.
        // One signal and no sent name together mean the save ended well without the server.
        QSignalSpy closed(&screen, &ProfileScreen::closeRequested);
        // Spaces around it do not make it another name.
        screen.nameField()->setText(QStringLiteral("  متجر الأمل "));
        blockingWait(screen.save());
        QCOMPARE(closed.count(), 1);
        QVERIFY(m_backend.sentNames.isEmpty());
    }

    void aChangedNameIsSentTrimmed()
    {
        ProfileScreen &screen = openScreen();
        QSignalSpy closed(&screen, &ProfileScreen::closeRequested);
        // Selected first so that the typed text replaces the loaded name instead of being added to
        // it.
        screen.nameField()->selectAll();
        typeText(screen.nameField(), QStringLiteral(" متجر النور "));
        blockingWait(screen.save());
        QCOMPARE(m_backend.sentNames, QStringList{QStringLiteral("متجر النور")});
        QCOMPARE(closed.count(), 1);
    }

    void aPictureChangeAloneWorksOffline()
    {
        ProfileScreen &screen = openScreen();
        // Switched off only after the screen has loaded, so the test is about saving offline and
        // not about opening offline.
        m_backend.offline = true;
        m_fixture.files().answers = {pictureFile()};
        blockingWait(screen.pickPicture());
        QVERIFY(screen.hasPickedPicture());
        QVERIFY(screen.avatar()->showsImage());
        QSignalSpy closed(&screen, &ProfileScreen::closeRequested);
        blockingWait(screen.save());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(screen.message(), QString());
        QCOMPARE(m_backend.storedPictures.size(), 1);
        // Kept as a PNG no larger than the screens need.
        const QImage kept = QImage::fromData(m_backend.storedPictures.first(), "PNG");
        // The picture is scaled to fit, not cropped: 900 by 600 keeps its 3:2 shape, so the width
        // becomes kPictureSide and the height two thirds of it.
        QCOMPARE(kept.size(), QSize(ProfileScreen::kPictureSide, ProfileScreen::kPictureSide * 2 / 3));
    }

    void offlineTheNameWaitsButThePictureIsKept()
    {
        ProfileScreen &screen = openScreen();
        m_backend.offline = true;
        m_fixture.files().answers = {pictureFile()};
        blockingWait(screen.pickPicture());
        screen.nameField()->setText(QStringLiteral("اسم جديد"));
        QSignalSpy closed(&screen, &ProfileScreen::closeRequested);
        blockingWait(screen.save());
        // The page stays open because the name is still unsaved, although the picture has already
        // been stored. saving() must be false again below, or the user could not try once more
        // when back online.
        QCOMPARE(closed.count(), 0);
        QCOMPARE(screen.message(), kPictureOnly);
        QCOMPARE(m_backend.storedPictures.size(), 1);
        QVERIFY(!screen.saving());
    }

    // Nothing at all was kept here, so the message must be the plain failure and not kPictureOnly.
    void offlineANameAloneIsNotSaved()
    {
        ProfileScreen &screen = openScreen();
        m_backend.offline = true;
        screen.nameField()->setText(QStringLiteral("اسم جديد"));
        blockingWait(screen.save());
        QCOMPARE(screen.message(), QStringLiteral("تعذر حفظ التعديل. جرّب مرة ثانية."));
    }

    // Back while the picture is being stored closes the page; the save stops there, sending nothing.
    void aPageClosedWhileSavingStopsTheSave()
    {
        // The test deletes the page itself, so it holds it through a QPointer, which turns null
        // when the page is gone.
        QPointer<ProfileScreen> screen = &openScreen();
        m_fixture.files().answers = {pictureFile()};
        blockingWait(screen->pickPicture());
        screen->nameField()->setText(QStringLiteral("اسم جديد"));
        // Holds the store step open for 100 ms so that the page can be deleted between storing the
        // picture and sending the name.
        m_backend.storeDelay = std::chrono::milliseconds(100);
        // Not awaited on purpose: blockingWait() would return only after the save had ended. A
        // QCoro task starts at once and runs to its first suspension, so saving() is already true
        // on the next line.
        screen->save();
        QVERIFY(screen->saving());
        delete screen.data();
        // The backend finishes storing even though the page is gone. Waiting for that first makes
        // sure the save has reached the point where the name would be sent next.
        QTRY_COMPARE(m_backend.storedPictures.size(), 1);
        // Gives a save that wrongly went on the time to reach the backend; checked at once, the
        // empty list would prove little.
        QTest::qWait(50);
        QVERIFY(m_backend.sentNames.isEmpty());
    }

    // The page closed while the file chooser is open: the chosen file is not read for it.
    void aPageClosedWhileChoosingAPictureIsLeftAlone()
    {
        QPointer<ProfileScreen> screen = &openScreen();
        m_fixture.files().answers = {pictureFile()};
        // Runs while the chooser is open, so the page is destroyed under its own suspended
        // pickPicture(). When the chooser answers, the coroutine resumes without a page and must
        // not touch it.
        m_fixture.files().whileOpen = [&screen] { delete screen.data(); };
        blockingWait(screen->pickPicture());
        QVERIFY(!screen);
        // Keeps the event loop turning a little longer, so that late work on the destroyed page
        // would show up within this slot.
        QTest::qWait(50);
    }

    // Another user signed in while the screen read its first things: its controls work all the same.
    void aSwitchOfUserWhileLoadingLeavesTheControlsUsable()
    {
        // Changes the user's id in the middle of the load, so what the screen started reading for
        // one user comes back under another.
        m_backend.whileReadingCache = [this] { m_backend.user->id = QStringLiteral("user-2"); };
        m_fixture.profiles = &m_backend;
        // Opened directly because openScreen() also waits for a profile load; here only the end of
        // loading() is required. A load dropped because of the switch must still end it and enable
        // the fields.
        ProfileScreen &screen = m_fixture.open<ProfileScreen>({});
        QTRY_VERIFY(!screen.loading());
        QVERIFY(screen.nameField()->isEnabled());
    }

    void anEmptyNameIsAskedFor()
    {
        ProfileScreen &screen = openScreen();
        // Only spaces: the name is trimmed before it is judged, so this counts as empty and the
        // save stops before the backend is asked.
        screen.nameField()->setText(QStringLiteral("   "));
        blockingWait(screen.save());
        QCOMPARE(screen.message(), QStringLiteral("اكتب الاسم اللي تحب يظهر في التطبيق."));
        QVERIFY(m_backend.sentNames.isEmpty());
    }

    void aFileThatIsNoPictureIsSaid()
    {
        ProfileScreen &screen = openScreen();
        const QString path = m_pictures.filePath(QStringLiteral("notes.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists, can be read and has a picture's suffix, so only decoding its content
        // can refuse it.
        file.write("not a picture");
        file.close();
        m_fixture.files().answers = {path};
        blockingWait(screen.pickPicture());
        QCOMPARE(screen.message(), QStringLiteral("ما قدرنا نفتح الصورة. جرّب صورة ثانية."));
        QVERIFY(!screen.hasPickedPicture());
    }

    void theNumberCardShowsWithTheProfilesKey()
    {
        ProfileScreen &shown = openScreen();
        QVERIFY(shown.contactEditor());
        // The key is removed, not set to null. A profile without the key has no contact editor, so
        // the screen looks at whether the key is there and not just at its value.
        m_backend.profile.remove(QStringLiteral("whatsapp"));
        ProfileScreen &hidden = openScreen();
        QVERIFY(!hidden.contactEditor());
    }

    // The rows stand on both sides of each change: morning from 5, day from 12, evening from 18,
    // night from 23. Night runs over midnight, so 23, 0 and 4 share one greeting.
    void greetingsFollowTheHour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("first");
        QTest::newRow("4") << 4 << "ليلة سعيدة 🌙";
        QTest::newRow("5") << 5 << "صباح الخير ☀️";
        QTest::newRow("11") << 11 << "صباح الخير ☀️";
        QTest::newRow("12") << 12 << "نهارك سعيد";
        QTest::newRow("17") << 17 << "نهارك سعيد";
        QTest::newRow("18") << 18 << "مساء الخير 🌙";
        QTest::newRow("22") << 22 << "مساء الخير 🌙";
        QTest::newRow("23") << 23 << "ليلة سعيدة 🌙";
        QTest::newRow("0") << 0 << "ليلة سعيدة 🌙";
    }
    void greetingsFollowTheHour()
    {
        QFETCH(int, hour);
        QFETCH(QString, first);
        const QStringList lines = greetingsForHour(hour);
        // The hour picks the first line, while the lines at index 5 and at the end are the same in
        // every row. The count of 15 is also the divisor used for the rotation below.
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines.first(), first);
        QCOMPARE(lines.at(5), QStringLiteral("أهلاً بيك في فارنيلو"));
        QCOMPARE(lines.last(), QStringLiteral("ربنا يفتح عليك"));

        ProfileHeader header(nullptr, Theme{});
        // Fixes the clock, so the header and greetingsForHour() speak of the same hour whenever
        // the test runs.
        header.setHourSource([hour] { return hour; });
        // Each turn shows the hour's line at the counter, round the fifteen.
        for (int turn = 0; turn < 16; ++turn) {
            // Sixteen turns are one more than there are lines, so the rotation has to wrap: a
            // counter of 15 gives 15 % 15 = 0, the hour's own greeting again.
            header.rotate();
            QCOMPARE(header.greeting(), lines.at(header.counter() % 15));
        }
    }

    // The order of choice is the display name, then the account's full name, then a general
    // greeting. The last row uses spaces instead of empty strings, so a blank name must count as
    // missing at both steps.
    void theHeaderNamesTheUser_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("display name") << "متجر الأمل"
                                      << "تاجر جوجل"
                                      << "متجر الأمل";
        QTest::newRow("Google's name") << ""
                                       << "تاجر جوجل"
                                       << "تاجر جوجل";
        QTest::newRow("blank names") << "  "
                                     << " "
                                     << "أهلاً بيك";
    }
    void theHeaderNamesTheUser()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, fullName);
        QFETCH(QString, shown);
        m_backend.profile.insert(QStringLiteral("display_name"), displayName);
        m_backend.user->fullName = fullName;
        ProfileHeader header(&m_backend, Theme{});
        blockingWait(header.reload());
        QCOMPARE(header.name(), shown);
        QCOMPARE(header.accessibleName(), QStringLiteral("تعديل الملف الشخصي، ") + shown);
        // The initial comes from whatever name is shown, the general greeting included, so the
        // avatar has a letter even for a user without names.
        QCOMPARE(header.avatar()->initial(), shown.left(1));
        QVERIFY(!header.avatar()->showsImage());
    }

    void theHeaderFollowsASwitchOfAccount()
    {
        ProfileHeader header(&m_backend, Theme{});
        blockingWait(header.reload());
        QCOMPARE(header.name(), QStringLiteral("متجر الأمل"));
        const int loads = m_backend.profileLoads;
        header.followUser(); // the same user: nothing is read again
        // The count is compared, not the name: reading the same profile again would show the same
        // name and go unnoticed.
        QCOMPARE(m_backend.profileLoads, loads);
        m_backend.user->id = QStringLiteral("user-2");
        m_backend.profile.insert(QStringLiteral("display_name"), QStringLiteral("بقالة السلام"));
        header.followUser();
        // followUser() returns before the new profile has been read, so the name is polled for.
        // Checked at once, it could still be the former user's.
        QTRY_COMPARE(header.name(), QStringLiteral("بقالة السلام"));
        m_backend.user.reset();
        header.followUser();
        QTRY_COMPARE(header.name(), QStringLiteral("أهلاً بيك"));
    }

    // Enter on the focused header opens the profile, as a click does; with nobody signed in it is
    // no button at all.
    void theHeaderOpensOnEnterOnlyForAUser()
    {
        ProfileHeader header(&m_backend, Theme{});
        blockingWait(header.reload());
        QVERIFY(header.opensProfile());
        QCOMPARE(header.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(header.cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy clicked(&header, &ProfileHeader::clicked);
        QTest::keyClick(&header, Qt::Key_Return);
        // The Enter key of the number pad has its own key code in Qt, apart from Return, so both
        // have to be handled.
        QTest::keyClick(&header, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.count(), 2);

        m_backend.user.reset();
        blockingWait(header.reload());
        QCOMPARE(header.focusPolicy(), Qt::NoFocus);
        QCOMPARE(header.cursor().shape(), Qt::ArrowCursor);
        QTest::keyClick(&header, Qt::Key_Return);
        QTest::mouseClick(&header, Qt::LeftButton);
        // Still the two clicks from before signing out: neither the key nor the mouse added one.
        QCOMPARE(clicked.count(), 2);

        // A header without any backend must behave like one whose user has signed out.
        ProfileHeader local(nullptr, Theme{});
        blockingWait(local.reload());
        QCOMPARE(local.focusPolicy(), Qt::NoFocus);
        QCOMPARE(local.cursor().shape(), Qt::ArrowCursor);
    }

    // The header is as wide as its picture and name, not the whole row.
    void theHeaderTakesItsNaturalWidth()
    {
        m_fixture.profiles = &m_backend;
        HomeShell &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home});
        ProfileHeader *header = shell.profileHeader();
        // The width depends on the name, so the name has to be in place before anything is
        // measured; the empty wait below lets the layout catch up with it.
        QTRY_COMPARE(header->name(), QStringLiteral("متجر الأمل"));
        QTRY_VERIFY(header->isVisible());
        QTest::qWait(0);
        QVERIFY(header->width() <= header->sizeHint().width());
        QVERIFY(header->width() < shell.width() / 2);
        // The name is shown whole.
        auto *name = header->findChild<QLabel *>(QStringLiteral("profileName"));
        // A narrow header alone could also come from cutting the text. The label has to be at
        // least as wide as the whole name drawn in its font.
        QVERIFY(name->width() >= name->fontMetrics().horizontalAdvance(header->name()));
    }

    void theContactPageWritesToSupport()
    {
        qputenv("VARNELO_SUPPORT_WHATSAPP", "+249900000001");
        auto &page = m_fixture.open<InformationScreen>({}, InformationPage::contact);
        // Removed right after the page is built. The form goes on working below, so the number is
        // taken while the page opens; the second page, opened without the variable, gets no form.
        qunsetenv("VARNELO_SUPPORT_WHATSAPP");
        WhatsAppMessageForm *form = page.messageForm();
        QVERIFY(form);
        typeText(form->nameField(), QStringLiteral("  سارة  "));
        typeText(form->messageField(), QStringLiteral("متى يصل التحديث؟"));
        blockingWait(form->send());
        QCOMPARE(m_fixture.launcher.opened.size(), 1);
        const QUrl link = m_fixture.launcher.opened.first();
        // The link's path carries the digits without the leading plus.
        QCOMPARE(link.path(), QStringLiteral("/249900000001"));
        // Fully decoded so that line breaks and spaces compare as typed. The name was entered with
        // spaces around it and appears in the text without them.
        QCOMPARE(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            QStringLiteral("مرحباً إدارة فارنيلو،\nأنا سارة.\n\nمتى يصل التحديث؟"));
        // Without a support number in the build there is nothing to write to.
        auto &plain = m_fixture.open<InformationScreen>({}, InformationPage::contact);
        QVERIFY(!plain.messageForm());
    }

    // While the link opens the button shows the spinner alone; its icon is back after.
    void theSendButtonShowsOnlyTheSpinnerWhileBusy()
    {
        // Stands in for opening the link and stays suspended for 100 ms, long enough to look at
        // the busy form. It captures nothing, which suits a coroutine lambda: captures live in the
        // lambda object and not in the coroutine's frame.
        auto opening = [](QUrl) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(100)); };
        WhatsAppMessageForm form(
            QStringLiteral("الدعم"), QStringLiteral("راسلنا"), QStringLiteral("+249900000001"), opening, Theme{});
        QVERIFY(!form.sendButton()->icon().isNull());
        typeText(form.nameField(), QStringLiteral("سارة"));
        typeText(form.messageField(), QStringLiteral("سؤال"));
        // The task is kept, not awaited yet: send() has run up to its first suspension, so the
        // busy state can be checked before blockingWait() lets it finish.
        auto sending = form.send();
        QVERIFY(form.busy());
        QVERIFY(form.sendButton()->icon().isNull());
        blockingWait(std::move(sending));
        QVERIFY(!form.busy());
        QVERIFY(!form.sendButton()->icon().isNull());
    }

    // ---- the home shell's prompts

    void theContactPromptShowsOnceADayPerUser()
    {
        m_fixture.profiles = &m_backend;
        HomeShell &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        QVERIFY(QTest::qWaitForWindowActive(&m_fixture.window()));
        HomePrompts &prompts = *shell.prompts();
        // A fixed day makes the stored mark predictable and lets the test move on to the next day
        // without waiting.
        prompts.setToday([] { return QDate(2026, 12, 19); });
        prompts.runContactCheck();
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("contactDialog"));
        // The mark is already written while the dialog is still open, so ending the program
        // without answering does not bring the question back the same day. The key holds the
        // user's id, which keeps users of one computer apart.
        QCOMPARE(stored(QStringLiteral("contact-day-user-1")), QStringLiteral("2026-12-19"));
        // The hint follows the fields' columns without a gap.
        QLabel *sudan = nullptr, *hint = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("السودان"))
                sudan = label;
            else if (label->text().startsWith(QStringLiteral("اكتب رقمك مباشرة")))
                hint = label;
        }
        QVERIFY(sudan && hint);
        // Both points are mapped into the dialog, since the labels may have different parents. The
        // gap runs from the bottom edge of one label to the top of the other.
        const int gap = hint->mapTo(dialog, QPoint()).y() - sudan->mapTo(dialog, QPoint(0, sudan->height())).y();
        QVERIFY2(gap <= 2 * Spacing::m, qPrintable(QString::number(gap)));
        dialog->reject();
        QTRY_VERIFY(!visibleDialog());

        // Again the same day, in this run and in the next: nothing (not awaited: a dialog that
        // showed would hold the check open).
        prompts.runContactCheck();
        QTest::qWait(50);
        QVERIFY(!visibleDialog());
        // A second object over the same context starts with empty memory but the same secure
        // store, just as the next start of the program would. What keeps it silent must therefore
        // be the stored day.
        HomePrompts nextRun(m_fixture.context(), &shell, [] { return true; });
        nextRun.setToday([] { return QDate(2026, 12, 19); });
        const int loads = m_backend.profileLoads;
        nextRun.runContactCheck();
        QTest::qWait(50);
        QVERIFY(!visibleDialog());
        QCOMPARE(m_backend.profileLoads, loads); // the day's mark alone decided

        // Another user the same day is asked.
        m_backend.user->id = QStringLiteral("user-2");
        // The mark read now is the one for user-2, which does not exist yet, so the mark of user-1
        // does not count.
        nextRun.runContactCheck();
        QVERIFY(openDialog());
        visibleDialog()->reject();
        QTRY_VERIFY(!visibleDialog());

        // The next day, the first user again.
        m_backend.user->id = QStringLiteral("user-1");
        nextRun.setToday([] { return QDate(2026, 12, 20); });
        // The stored day for user-1 is the 19th and today is the 20th. The mark holds for the day
        // it names and not for good.
        nextRun.runContactCheck();
        QVERIFY(openDialog());
        visibleDialog()->reject();
        QTRY_VERIFY(!visibleDialog());
    }

    // Each row has one reason not to ask. The "skipped" row keeps the whatsapp key with a null
    // value, so the flag alone decides; the last row has no flag and lacks the key altogether.
    void noContactPromptOnceSavedOrSkipped_data()
    {
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<bool>("keyMissing");
        QTest::newRow("a number saved") << QVariant(QStringLiteral("+249912345678")) << false << false;
        QTest::newRow("skipped") << QVariant() << true << false;
        QTest::newRow("no whatsapp key") << QVariant() << false << true;
    }
    void noContactPromptOnceSavedOrSkipped()
    {
        QFETCH(QVariant, number);
        QFETCH(bool, skipped);
        QFETCH(bool, keyMissing);
        m_backend.profile.insert(QStringLiteral("whatsapp"), number);
        m_backend.profile.insert(QStringLiteral("whatsapp_skip"), skipped);
        if (keyMissing)
            m_backend.profile.remove(QStringLiteral("whatsapp"));
        m_fixture.profiles = &m_backend;
        HomeShell &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        HomePrompts prompts(m_fixture.context(), &shell, [] { return true; });
        prompts.runContactCheck();
        QTest::qWait(50);
        QVERIFY(!visibleDialog());
        // The day is marked only when the dialog is really shown. A profile that needs no question
        // leaves no mark behind.
        QCOMPARE(stored(QStringLiteral("contact-day-user-1")), std::nullopt);
    }

    void laterWithTheBoxTickedIsSentFromTheDialog_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the button") << false;
        QTest::newRow("Esc") << true;
    }
    // Esc is the dialog's "لاحقاً" too; while the skip is being sent, Esc does nothing.
    void laterWithTheBoxTickedIsSentFromTheDialog()
    {
        QFETCH(bool, escape);
        m_fixture.profiles = &m_backend;
        HomeShell &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        HomePrompts prompts(m_fixture.context(), &shell, [] { return true; });
        prompts.runContactCheck();
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *editor = dialog->findChild<ContactEditor *>();
        editor->doNotAskAgain()->setChecked(true);
        // Keeps the skip on its way for 300 ms, so the busy state and the second Esc can be tested
        // before the dialog closes.
        m_backend.contactDelay = std::chrono::milliseconds(300);
        // Both ways out must lead to the same single request. Esc is sent to the number field,
        // where a user's focus may well be, and has to reach the dialog from there.
        if (escape)
            QTest::keyClick(editor->numberField(), Qt::Key_Escape);
        else
            QTest::mouseClick(editor->laterButton(), Qt::LeftButton);
        QVERIFY(editor->busy());
        // A dialog normally closes on Esc. Here it has to stay until the skip has been sent, and
        // the single saved contact below shows that the second Esc sent nothing more.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(!visibleDialog());
        QCOMPARE(m_backend.savedContacts.size(), 1);
        // A saved contact is a pair of number and skip flag: no number with the flag true means
        // "do not ask again" and not an emptied number.
        QCOMPARE(m_backend.savedContacts.first().first, std::nullopt);
        QCOMPARE(m_backend.savedContacts.first().second, true);
    }

    // The limit of 15 minutes is inclusive: 900 seconds between creation and last sign-in still
    // count as a new account, 901 do not.
    void theStorePromptShowsOnceForANewAccount_data()
    {
        QTest::addColumn<int>("secondsApart");
        QTest::addColumn<bool>("shown");
        QTest::newRow("just made") << 40 << true;
        QTest::newRow("15 minutes") << 900 << true;
        QTest::newRow("older") << 901 << false;
    }
    void theStorePromptShowsOnceForANewAccount()
    {
        QFETCH(int, secondsApart);
        QFETCH(bool, shown);
        // The account was made a day ago in every row, so its age by today's clock cannot be what
        // decides; only the time between creation and last sign-in differs.
        const QDateTime made = QDateTime::currentDateTimeUtc().addDays(-1);
        m_backend.user->createdAt = made;
        m_backend.user->lastSignInAt = made.addSecs(secondsApart);
        m_fixture.profiles = &m_backend;
        HomeShell &shell = m_fixture.open<HomeShell>({.place = ScreenPlace::Home, .activate = true});
        // Nothing calls the prompt directly: the arrival of the commercial profile in the state
        // makes the shell consider it.
        m_fixture.state().setCommercialProfile(QVariantMap{{QStringLiteral("id"), QStringLiteral("user-1")}});
        const QString key = QStringLiteral("varnelo_store_setup_prompt_shown_user-1");
        if (!shown) {
            QTest::qWait(50);
            QVERIFY(!visibleDialog());
            QVERIFY(!shell.prompts()->firstAccountPromptActive());
            // An account that is too old is not marked as asked, just passed over.
            QCOMPARE(stored(key), std::nullopt);
            return;
        }
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("storeSetUpPrompt"));
        QVERIFY(shell.prompts()->firstAccountPromptActive());
        // While this prompt is up the shell must not be checking for messages, or a popup could
        // open over it.
        QVERIFY(!shell.messageCheckRunning());
        // Written as soon as the prompt shows and not when it is answered, so a program closed at
        // this point does not ask again.
        QCOMPARE(stored(key), QStringLiteral("1"));
        QPushButton *later = button(dialog, QStringLiteral("لاحقاً"));
        QVERIFY(later);
        QTest::mouseClick(later, Qt::LeftButton);
        QTRY_VERIFY(!visibleDialog());
        QTRY_VERIFY(!shell.prompts()->firstAccountPromptActive());
        // Handled for this run, and on this computer for good.
        m_fixture.state().setCommercialProfile(QVariantMap{{QStringLiteral("id"), QStringLiteral("user-1")}});
        // Setting the same profile again gives the shell a second occasion; the wait gives a
        // wrongly repeated prompt time to appear.
        QTest::qWait(50);
        QVERIFY(!visibleDialog());
        HomePrompts nextRun(m_fixture.context(), &shell, [] { return true; });
        nextRun.considerFirstAccountPrompt();
        // The new object has to read the store first, so its check ends a little later. It then
        // counts the prompt as handled though it showed no dialog itself, because of the mark left
        // by the first run.
        QTRY_VERIFY(!nextRun.firstAccountPromptActive());
        QVERIFY(nextRun.storePromptHandled());
        QVERIFY(!visibleDialog());
    }
};

QTEST_MAIN(TestProfileScreen)
#include "test_profile_screen.moc"
