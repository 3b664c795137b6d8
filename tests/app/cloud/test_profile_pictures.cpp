// The profile against the stand-in: the sign-in picture fetched within its bounds and only from
// the hosts it may come from, the picture store on this computer, the name and the WhatsApp
// number on the backend.
#include "cloud/local_avatar_store.h"
#include "cloud/picture_download.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "platform/app_paths.h"
#include "saas/backend_client.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "tests/app/saas/standin_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace varnelo;
using namespace varnelo::test;

namespace {

const QString kGoogleClient = QStringLiteral("123456789012-abcdefghijklmnop.apps.googleusercontent.com");
// The type is qint64 on purpose: sums such as 20 * kMiB + 1 then go into the qint64 test columns
// as they are, without a cast.
constexpr qint64 kMiB = 1024 * 1024;

// One computer of the program signed in as a new user whose Google picture is `avatarUrl`.
struct Computer {
    // Initialization is waited for here because signIn() uses saas.client() without checking it.
    explicit Computer(const StandinCard &card) : saas(configOf(card), store), service(saas, launcher, nullptr, store)
    {
        blockingWait(saas.initialize());
    }
    // Static, since it runs in the initializer list before any member of the Computer exists.
    static BackendConfig configOf(const StandinCard &card)
    {
        BackendConfig config = card.config();
        config.googleClientId = kGoogleClient;
        return config;
    }
    // Plays the whole browser round: the sign-in address goes to the consent page with the
    // client's own TLS settings, and the code in the callback address is then exchanged for a
    // session. Returns the user's id, which names the account's folder in the picture store. An
    // empty `avatarUrl` serves the tests that need no picture.
    QString signIn(const QString &avatarUrl)
    {
        BackendClient &client = *saas.client();
        const QUrl callback = consentInBrowser(client.auth().beginSignIn(), client.http().sslConfiguration(),
            uniqueEmail(), QStringLiteral("تاجر التجربة"), avatarUrl);
        blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
        return service.currentUser()->id;
    }
    // Asks the service again on each call. A map taken before a change does not follow it, so
    // tests call this again after every update.
    QVariantMap profile() { return blockingWait(service.loadProfile()).value(); }

    // The order of these four members matters: saas is built from store, and service from saas,
    // launcher and store. Destruction runs the other way, so service goes first.
    MemorySecureStore store;
    RecordingUrlLauncher launcher;
    VarneloSaas saas;
    VarneloSaasService service;
};

// A file that cannot be opened reads as empty, just like an empty file, so callers compare with
// contents that are not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProfilePictures : public QObject {
    Q_OBJECT

    StandinCard m_card;
    // One folder for the whole run, removed with the test object. Accounts share it but are kept
    // apart by their ids.
    QTemporaryDir m_support;

    QString picture(qint64 bytes, bool streamed = false) const
    {
        return m_card.url + QStringLiteral("/standin/v1/pictures/%1.png").arg(bytes)
            + (streamed ? QStringLiteral("?stream") : QString());
    }
    // The stand-in's address under another name of the same machine.
    QString otherHost(const QString &address) const
    {
        QUrl url(address);
        // Only the host is swapped; port and path stay. A refusal of the result is therefore about
        // the host name, although the same server would answer.
        url.setHost(
            url.host() == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"));
        return url.toString();
    }
    // The target is percent-encoded so that its own query stays part of `to`: a trailing ?stream
    // becomes %3Fstream and is not read as part of the redirect's query.
    QString redirectTo(const QString &address) const
    {
        return m_card.url + QStringLiteral("/standin/v1/redirect?to=")
            + QString::fromLatin1(QUrl::toPercentEncoding(address));
    }

private Q_SLOTS:
    // The folder is set for the whole process before any test runs, so the service and a
    // LocalAvatarStore made without a folder both resolve to the same temporary place.
    void initTestCase()
    {
        m_card = StandinCard::read();
        AppPaths paths = AppPaths::defaults();
        paths.supportFolder = m_support.path();
        AppPaths::setCurrent(paths);
    }

    void picturesComeOnlyFromGoogleOrTheBackend_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("google") << "https://lh3.googleusercontent.com/a/photo=s96-c" << true;
        QTest::newRow("google itself") << "https://googleusercontent.com/photo.png" << true;
        // Host names do not depend on case, so this must pass like the first row.
        QTest::newRow("google, upper case") << "https://LH3.GoogleUserContent.com/a/photo" << true;
        QTest::newRow("the backend") << "https://project.example/storage/v1/object/sign/a.png" << true;
        QTest::newRow("plain http") << "http://lh3.googleusercontent.com/a/photo" << false;
        // The ending has to begin at a dot. This host ends in the same letters but is a different
        // domain.
        QTest::newRow("a look-alike") << "https://evilgoogleusercontent.com/a.png" << false;
        QTest::newRow("google as a sub-domain") << "https://googleusercontent.com.evil.example/a.png" << false;
        // The host is the one accepted in the first row; the name before the @ alone makes the
        // difference.
        QTest::newRow("user information") << "https://me@lh3.googleusercontent.com/a.png" << false;
        QTest::newRow("another host") << "https://example.com/a.png" << false;
        // Without a scheme QUrl takes the whole text as a relative path, which leaves the host
        // empty.
        QTest::newRow("not an address") << "lh3.googleusercontent.com/a.png" << false;
    }
    void picturesComeOnlyFromGoogleOrTheBackend()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(acceptedPictureUrl(QUrl(address), QUrl(QStringLiteral("https://project.example"))), accepted);
    }

    // An empty `refusal` means that the picture must be stored; otherwise it is the exact error
    // text expected.
    void theStoreRefusesOtherIdsAndSizes_data()
    {
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("refusal");
        // The id becomes a folder name, and this one would lead out of profile_avatars. The count
        // is wrapped in qint64 because QTest requires the type of the column, and a bare 10 is an
        // int.
        QTest::newRow("a path in the id") << "../other" << qint64(10) << "Invalid account identifier";
        QTest::newRow("a dot") << "a.b" << qint64(10) << "Invalid account identifier";
        QTest::newRow("empty id") << "" << qint64(10) << "Invalid account identifier";
        QTest::newRow("no bytes") << "user-1_A" << qint64(0) << "Avatar must be 1 byte to 20 MiB";
        // The upper bound is inclusive: 20971520 bytes are stored in the last row, 20971521 are
        // refused here.
        QTest::newRow("one byte over") << "user-1_A" << 20 * kMiB + 1 << "Avatar must be 1 byte to 20 MiB";
        QTest::newRow("one byte") << "user-1_A" << qint64(1) << "";
        QTest::newRow("20 MiB") << "user-1_A" << 20 * kMiB << "";
    }
    // Both the constructor and save() stand inside the try, so a refusal may come from either, for
    // the id or for the size.
    void theStoreRefusesOtherIdsAndSizes()
    {
        QFETCH(QString, accountId);
        QFETCH(qint64, bytes);
        QFETCH(QString, refusal);
        QTemporaryDir support;
        try {
            LocalAvatarStore store(accountId, support.path());
            const QString file = blockingWait(store.save(QByteArray(bytes, 'x')));
            QVERIFY2(refusal.isEmpty(), "stored");
            QCOMPARE(file, support.filePath(QStringLiteral("profile_avatars/%1/avatar").arg(accountId)));
            QCOMPARE(QFileInfo(file).size(), bytes);
            QVERIFY(!QFileInfo::exists(file + QStringLiteral(".pending")));
        } catch (const AppError &error) {
            QCOMPARE(error.message(), refusal);
            // A refusal comes before anything is written: not even the parent folder may have been
            // created.
            QVERIFY(!QDir(support.filePath(QStringLiteral("profile_avatars"))).exists());
        }
    }

    void writesToOnePictureRunOneAfterAnother()
    {
        QTemporaryDir support;
        LocalAvatarStore store(QStringLiteral("user-2"), support.path());
        // Three writes asked for at once: each ends before the next begins, the last one stays.
        auto first = store.save(QByteArray(4 * kMiB, 'a'));
        // With `true` a picture already present is kept. The call still succeeds and gives the
        // path of the existing file, here the one with the letters 'a'.
        auto second = store.save(QByteArray(3 * kMiB, 'b'), true);
        auto third = store.save(QByteArray(2 * kMiB, 'c'));
        blockingWait(std::move(first));
        QCOMPARE(fileBytes(blockingWait(std::move(second))), QByteArray(4 * kMiB, 'a')); // already there: kept
        // The last write is shorter than the first, 2 MiB against 4 MiB, so the exact comparison
        // also shows that no tail of the older picture remains.
        QCOMPARE(fileBytes(blockingWait(std::move(third))), QByteArray(2 * kMiB, 'c'));
        QVERIFY(!QFileInfo::exists(store.file() + QStringLiteral(".pending")));
        // Removal takes the account's folder too, and reading afterwards gives no picture instead
        // of an error.
        blockingWait(store.remove());
        QVERIFY(!QDir(store.folder()).exists());
        QVERIFY(!store.read());
    }

    void theGooglePictureIsKeptOnce()
    {
        Computer pc(m_card);
        const QString user = pc.signIn(picture(5000));
        const std::optional<QString> file = blockingWait(pc.service.cacheSignInAvatar(pc.profile()));
        QVERIFY(file);
        QCOMPARE(*file, LocalAvatarStore(user).file());
        const QByteArray bytes = fileBytes(*file);
        QCOMPARE(bytes.size(), 5000);
        // The hex escape ends at the P, which is no hex digit, so this is the byte 0x89 followed
        // by the letters PNG.
        QVERIFY(bytes.startsWith("\x89PNG"));
        QCOMPARE(blockingWait(pc.service.localProfileAvatar()), file);
    }

    void aPictureStoredHereIsNeverReplacedByGoogles()
    {
        Computer pc(m_card);
        pc.signIn(picture(5000));
        // Saved before the sign-in picture is asked for. cacheSignInAvatar() must then answer with
        // this path and leave its bytes alone.
        const QString mine = blockingWait(pc.service.saveLocalProfileAvatar("my own picture"));
        QCOMPARE(blockingWait(pc.service.cacheSignInAvatar(pc.profile())), std::optional<QString>(mine));
        QCOMPARE(fileBytes(mine), QByteArray("my own picture"));
    }

    void refusedPicturesAreNotKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("21 MiB, its length declared") << 0;
        QTest::newRow("21 MiB, no length declared") << 1;
        // The target has only 100 bytes and exists, so neither size nor absence can be the reason
        // for the refusal.
        QTest::newRow("a redirect to another host") << 2;
        QTest::newRow("a missing picture") << 3;
        QTest::newRow("an empty picture") << 4;
    }
    void refusedPicturesAreNotKept()
    {
        QFETCH(int, kind);
        const QString address = kind == 0 ? picture(21 * kMiB)
            : kind == 1                   ? picture(21 * kMiB, true)
            : kind == 2                   ? redirectTo(otherHost(picture(100)))
            : kind == 3                   ? m_card.url + QStringLiteral("/standin/v1/pictures/none.png")
                                          : picture(0);
        Computer pc(m_card);
        pc.signIn(address);
        // A picture that cannot be had is reported as no value, not as an exception, and the next
        // line checks that no file was left behind.
        QCOMPARE(blockingWait(pc.service.cacheSignInAvatar(pc.profile())), std::nullopt);
        QCOMPARE(blockingWait(pc.service.localProfileAvatar()), std::nullopt);
    }

    // The bound holds on the body itself, below what the store would take anyway.
    void theBoundStopsTheBody_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("declared, over") << false << qint64(300 * 1024) << false;
        QTest::newRow("streamed, over") << true << qint64(300 * 1024) << false;
        // Exactly 262144 bytes are still accepted, so the bound is inclusive. The other rows send
        // 307200, well below the store's 20 MiB, so only the download bound can refuse them.
        QTest::newRow("streamed, at the bound") << true << qint64(256 * 1024) << true;
    }
    void theBoundStopsTheBody()
    {
        QFETCH(bool, streamed);
        QFETCH(qint64, bytes);
        QFETCH(bool, kept);
        Computer pc(m_card);
        PictureDownload limits;
        limits.maxBytes = 256 * 1024;
        // Has to come before cacheSignInAvatar(), which does the download; the fields not set here
        // keep their defaults.
        pc.service.setPictureDownload(limits);
        pc.signIn(picture(bytes, streamed));
        const std::optional<QString> file = blockingWait(pc.service.cacheSignInAvatar(pc.profile()));
        QCOMPARE(file.has_value(), kept);
        if (kept)
            QCOMPARE(QFileInfo(*file).size(), bytes);
    }

    void redirectsOnTheBackendsHostAreFollowed()
    {
        Computer pc(m_card);
        // The largest picture the store takes, with no declared length and behind a redirect: the
        // hop must not cost any of the allowance.
        pc.signIn(redirectTo(picture(20 * kMiB, true)));
        const std::optional<QString> file = blockingWait(pc.service.cacheSignInAvatar(pc.profile()));
        QVERIFY(file);
        QCOMPARE(QFileInfo(*file).size(), 20 * kMiB);
    }

    // A picture an older program kept in the cloud comes down once through a signed address of
    // the backend's own host; the cloud copy and the profile's path to it then go.
    void theOldCloudPictureComesHomeAndLeavesTheCloud()
    {
        Computer pc(m_card);
        const QString user = pc.signIn(picture(100));
        const QString path = user + QStringLiteral("/avatar.png");
        BackendClient &client = *pc.saas.client();
        blockingWait(client.storage().upload(
            QStringLiteral("profile-avatars"), path, "old cloud picture", QStringLiteral("image/png")));
        blockingWait(client.rest().rpc(QStringLiteral("update_my_profile"),
            {{QStringLiteral("p_name"), QStringLiteral("تاجر")}, {QStringLiteral("p_avatar_path"), path}}));
        // Makes sure the profile really names the cloud copy; without that the checks below on its
        // removal would prove nothing.
        QCOMPARE(pc.profile().value(QStringLiteral("avatar_path")).toString(), path);

        const std::optional<QString> file = blockingWait(pc.service.cacheSignInAvatar(pc.profile()));
        QVERIFY(file);
        // The account also has a sign-in picture of 100 bytes, so these contents show that the
        // cloud copy comes first.
        QCOMPARE(fileBytes(*file), QByteArray("old cloud picture"));
        QVERIFY(pc.profile().value(QStringLiteral("avatar_path")).isNull());
        QVERIFY(blockingWait(client.storage().list(QStringLiteral("profile-avatars"), user)).isEmpty());
    }

    void noPictureForTheAccountBeingDeleted()
    {
        Computer pc(m_card);
        const QString user = pc.signIn(picture(100));
        // From here the signed-in user counts as being deleted. Fetching the sign-in picture then
        // quietly gives nothing, while saving a picture of one's own throws.
        pc.service.pendingDeletedAccount = user;
        QCOMPARE(blockingWait(pc.service.cacheSignInAvatar(pc.profile())), std::nullopt);
        QVERIFY(!QFileInfo::exists(LocalAvatarStore(user).file()));
        try {
            blockingWait(pc.service.saveLocalProfileAvatar("x"));
            QFAIL("stored for an account being deleted");
        } catch (const VarneloSetupException &error) {
            QCOMPARE(error.message(), QStringLiteral("سجّل الدخول أولاً."));
        }
    }

    void theNameIsSentTrimmedAndCached()
    {
        Computer pc(m_card);
        const QString user = pc.signIn(QString());
        blockingWait(pc.service.updateDisplayProfile(QStringLiteral("  متجر النور  ")));
        QCOMPARE(pc.profile().value(QStringLiteral("display_name")).toString(), QStringLiteral("متجر النور"));
        // The cache is read by user id, apart from the profile, because both copies must hold the
        // trimmed name.
        const std::optional<QVariantMap> cached = blockingWait(pc.service.readCachedProfile(user));
        QVERIFY(cached);
        QCOMPARE(cached->value(QStringLiteral("display_name")).toString(), QStringLiteral("متجر النور"));
    }

    // Once the server has the name, a copy that cannot be kept on this computer is no failure.
    void aNameSavedIsNotFailedByTheCache()
    {
        Computer pc(m_card);
        pc.signIn(QString());
        // Switched on only after the sign-in and off again before the profile is read, so the name
        // update alone meets the failing store. An exception from it would end the test as a
        // failure.
        pc.store.failing = true;
        blockingWait(pc.service.updateDisplayProfile(QStringLiteral("بقالة السلام")));
        pc.store.failing = false;
        QCOMPARE(pc.profile().value(QStringLiteral("display_name")).toString(), QStringLiteral("بقالة السلام"));
    }

    void theNumberIsSavedSkippedAndRemoved()
    {
        Computer pc(m_card);
        pc.signIn(QString());
        // Saving a number also turns `marketing_opt_in` on; skipping below clears the number and
        // turns it off.
        blockingWait(pc.service.saveMyContact(QStringLiteral("+249912345678"), false));
        QVariantMap profile = pc.profile();
        QCOMPARE(profile.value(QStringLiteral("whatsapp")).toString(), QStringLiteral("+249912345678"));
        QCOMPARE(profile.value(QStringLiteral("marketing_opt_in")).toBool(), true);
        blockingWait(pc.service.saveMyContact(std::nullopt, true));
        profile = pc.profile();
        // A missing key would also read as null, so its presence is checked first: the number must
        // be there and be empty.
        QVERIFY(profile.contains(QStringLiteral("whatsapp")));
        QVERIFY(profile.value(QStringLiteral("whatsapp")).isNull());
        QCOMPARE(profile.value(QStringLiteral("whatsapp_skip")).toBool(), true);
        QCOMPARE(profile.value(QStringLiteral("marketing_opt_in")).toBool(), false);
    }

    void theAccountsTimesComeWithTheUser()
    {
        Computer pc(m_card);
        pc.signIn(QString());
        const std::optional<ProfileUser> user = pc.service.profileUser();
        QVERIFY(user && user->createdAt && user->lastSignInAt);
        // For a new account both times come from the same sign-in. The absolute value allows
        // either to be the earlier, within a minute.
        QVERIFY(std::abs(user->createdAt->secsTo(*user->lastSignInAt)) < 60);
    }
};

// A core application is enough, as no window is shown. The .moc include below is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProfilePictures)
#include "test_profile_pictures.moc"
