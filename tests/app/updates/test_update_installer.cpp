// Downloading and installing an update against a local HTTPS server: what the link is, the
// download's failures, the checks before an installer runs (digest, release key, the system's own
// signature), cancelling, and the dialog's phases and buttons.
#include "platform/process_launcher.h"
#include "saas/backend_client.h"
#include "support/manual_clock.h"
#include "support/state_fixture.h"
#include "support/update_server.h"
#include "ui/theme_controller.h"
#include "updates/app_release_service.h"
#include "updates/release_signature.h"
#include "updates/update_installer.h"
#include "widgets/update_dialog.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// VARNELO_SOURCE_DIR must expand to a string literal at compile time. It anchors the signing
// script and the key files in the source tree, so the tests find them whatever directory they are
// run from.
const QString kSourceDir = QStringLiteral(VARNELO_SOURCE_DIR);

// Records what would have been started instead of starting it.
struct RecordingProcesses final : ProcessLauncher {
    // Program and arguments in call order. A call is recorded before its result is decided, so an
    // attempt that fails because starts is false counts too: one failed and one successful launch
    // leave two entries.
    QList<std::pair<QString, QStringList>> started;
    QStringList opened;
    // The answer startDetached gives. Set to false, it sends the installer down its second route,
    // openWithSystem.
    bool starts = true;
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started.append({program, arguments});
        return starts;
    }
    bool openWithSystem(const QString &path) override
    {
        // The refusal is fixed, so once startDetached has failed as well, no route is left and the
        // dialog has to end in its failed phase.
        opened.append(path);
        return false;
    }
};

// A Windows program's first bytes, then some more.
QByteArray installerBytes(int size = 256 * 1024)
{
    // The content depends on the size alone, so two separate calls with the same size give
    // identical bytes and one digest. Tests rely on this when the server's body and the signed
    // bytes come from different calls, and they pass another size, such as 1000, to get another
    // digest.
    QByteArray bytes("MZ");
    bytes.reserve(size);
    // Starts at 2 because "MZ" already fills bytes 0 and 1, which makes the result exactly size
    // bytes long. Byte 2 is 14, and byte 37 is 259 & 0xff = 3.
    for (int i = 2; i < size; ++i)
        bytes.append(static_cast<char>((i * 7) & 0xff));
    return bytes;
}

// The digest and signature the release tool prints for `bytes`, signed with the test key.
InstallerIntegrity signedBy(const QByteArray &bytes, const QString &key = QStringLiteral("test_release_key.pem"))
{
    // Deleted with its content when the function returns, by which time the tool has finished
    // reading the file.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("installer.exe"));
    QFile out(file);
    // A short write counts as a failure too, since the tool would then sign other bytes than the
    // caller's. qFatal is used because QVERIFY returns without a value and cannot stand in a
    // function that has a result.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("the installer could not be written");
    // Closing flushes the buffered bytes, so the separate process started below reads the whole
    // file.
    out.close();
    QProcess tool;
    tool.start(kSourceDir + QStringLiteral("/tools/release/sign_installer.sh"),
        {file, kSourceDir + QStringLiteral("/tests/fixtures/release_key/") + key});
    // A script that could not be started also ends up here, because waitForFinished then returns
    // false. Aborting with the tool's own error text is clearer than carrying an empty signature
    // into later comparisons.
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        qFatal("the release tool failed: %s", tool.readAllStandardError().constData());
    InstallerIntegrity integrity;
    // The tool prints name=value lines in any order, and other lines are skipped. If one of the
    // two names is absent, its field stays empty.
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        // 25 is the length of "windows_installer_sha256=", so mid(25) is the hexadecimal digest
        // after the equals sign.
        if (line.startsWith("windows_installer_sha256="))
            integrity.sha256 = QByteArray::fromHex(line.mid(25));
        // 28 is the length of "windows_installer_signature=". The value is Base64 here, not
        // hexadecimal as the digest is.
        if (line.startsWith("windows_installer_signature="))
            integrity.signature = QByteArray::fromBase64(line.mid(28));
    }
    return integrity;
}

// The public half that matches test_release_key.pem, signedBy's default key. init() reads it again
// before each test, so a test may clear m_releaseKey without affecting the next one.
QByteArray testPublicKey()
{
    QFile file(kSourceDir + QStringLiteral("/tests/fixtures/release_key/test_release_public_key.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the test release key is missing");
    return releasePublicKeyFrom(QString::fromLatin1(file.readAll()));
}

// A plain answer with the given body. Callers change status, announced, hold or silent on the
// returned value before they register it with the server, and file({}) gives an empty body that
// still carries the octet-stream type.
UpdateServer::Answer file(const QByteArray &body, QByteArray type = "application/octet-stream")
{
    UpdateServer::Answer answer;
    answer.headers = {{"Content-Type", type}};
    answer.body = body;
    return answer;
}

} // namespace

// Most tests follow one path: register answers on m_server, open a dialog over a new
// UpdateInstaller with dialogFor(), click its main button, then wait for a phase and look at the
// files left, the processes recorded and the exits counted. Settings are taken when the dialog is
// built, so the key has to be chosen before that. The folder, server, recorders and trust answer
// are new for each test, while m_state and m_theme live for the whole run, so a test that changes
// them must put them back.
class TestUpdateInstaller : public QObject {
    Q_OBJECT

    StateFixture m_state;
    // Built on the state held by m_state, which is declared first and therefore destroyed after
    // it.
    std::unique_ptr<ThemeController> m_theme;
    // Replacing it in init() removes the previous test's folder with whatever was left inside, so
    // filesLeft() begins empty in each test.
    std::unique_ptr<QTemporaryDir> m_temporary;
    // Replaced for each test, which also empties its list of requests. The tests that expect no
    // request at all depend on that.
    std::unique_ptr<UpdateServer> m_server;
    // Installers get a pointer to this member. init() assigns a new value to the same object
    // instead of replacing it, so the address stays valid.
    RecordingProcesses m_processes;
    RecordingUrlLauncher m_browser;
    // What the system is said to think of the installer. notApplicable does not stop an
    // installation, so tests that are not about this check can leave it alone.
    InstallerTrust m_trust = InstallerTrust::notApplicable;
    // Counts the dialog's requests to end the program, because really ending it would stop the
    // test run.
    int m_exits = 0;
    // Copied into the settings when they are made. Changing it after dialogFor() has no effect on
    // the dialog already open.
    QByteArray m_releaseKey;
    // While held, the system's judgement of an installer waits (on its worker thread).
    std::atomic<bool> m_trustHeld = false;
    // Raised before the wait on m_trustHeld begins, so a test can tell that the installer has
    // reached this check and is standing still there. Both flags are atomic because the worker and
    // the test's thread share them.
    std::atomic<bool> m_trustAsked = false;

    // The settings point back into this object, through m_processes and the captured this, so an
    // installer made from them must not outlive the test object.
    UpdateInstallerSettings settings(bool trustTestAuthority = true)
    {
        UpdateInstallerSettings settings;
        settings.temporaryFolder = m_temporary->path();
        // Without this the default TLS configuration remains, which does not know the authority
        // behind the local server's certificate. That is how the untrusted certificate case is
        // made.
        if (trustTestAuthority)
            settings.ssl = UpdateServer::trustingClient();
        settings.releasePublicKey = m_releaseKey;
        settings.processes = &m_processes;
        // The path is ignored: the answer is m_trust, read only after the hold ends. The loop
        // blocks its thread, so a test that holds it must later clear m_trustHeld from another
        // thread.
        settings.trust = [this](const QString &) {
            m_trustAsked = true;
            while (m_trustHeld)
                QThread::msleep(5);
            return m_trust;
        };
        return settings;
    }

    // The version decides the file name that later tests expect, Varnelo-1.4.0-Setup.exe, whatever
    // the link's own name is. Passing std::nullopt as integrity makes a release the dialog will
    // not download.
    AppReleaseInfo release(const QString &link, std::optional<InstallerIntegrity> integrity, bool mandatory = false)
    {
        AppReleaseInfo info;
        info.latestVersion = QStringLiteral("1.4.0");
        info.latestBuild = 80;
        info.downloadLink = link;
        info.integrity = std::move(integrity);
        info.mandatory = mandatory;
        info.notes = QStringLiteral("تحسينات في الطباعة.");
        return info;
    }

    // The dialog over a fresh installer, on screen.
    UpdateDialog *dialogFor(AppReleaseInfo info, bool trustTestAuthority = true)
    {
        UpdateDialogActions actions;
        actions.openLink = [this](const QUrl &url) { return m_browser.open(url); };
        // A failed QCOMPARE returns from the lambda before the increment, so an exit with another
        // code than 0 is not counted either.
        actions.exitApplication = [this](int code) {
            QCOMPARE(code, 0);
            ++m_exits;
        };
        auto *dialog = new UpdateDialog(
            std::move(info), new UpdateInstaller(settings(trustTestAuthority)), std::move(actions), *m_theme);
        // Closing then deletes the dialog, but through the event loop and not at once. Tests that
        // expect it to go therefore watch a QPointer with QTRY_VERIFY, and may still read the
        // dialog directly after closing it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return dialog;
    }

    // A folder that does not exist lists as empty, so a removed folder and an emptied one look the
    // same to the tests. Partial files with the .part ending are listed as well.
    QStringList filesLeft() const
    {
        QDir folder(updateDownloadFolder(m_temporary->path()));
        return folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Found by object name because the text changes with the dialog's state: it opens the browser
    // when there is no usable signature, and offers a retry after a failure.
    static QPushButton *main(UpdateDialog *dialog)
    {
        return dialog->findChild<QPushButton *>(QStringLiteral("filled"));
    }

    // A dialog whose download has begun and waits for the rest (8 MiB announced, 64 KiB sent).
    UpdateDialog *downloadingDialog()
    {
        // Only 65536 of the announced 8388608 bytes are sent and the connection is then held open,
        // so the download can neither finish nor fail by itself until the test acts.
        UpdateServer::Answer slow = file(installerBytes(64 * 1024));
        slow.announced = 8 * 1024 * 1024;
        slow.hold = true;
        m_server->answer("GET", "/Varnelo.exe", slow);
        // The signature covers a different, 256 KiB file. It only has to be one the release key
        // accepts, so that the main button downloads; the digest is never compared because the
        // file never completes.
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), signedBy(installerBytes())));
        main(dialog)->click();
        // Waiting for the first bytes means the partial file is already being written when the
        // test goes on. On a timeout the result is null, so callers check it before use.
        return QTest::qWaitFor([dialog] { return dialog->receivedBytes() > 0; }) ? dialog : nullptr;
    }

private Q_SLOTS:
    // Runs once for the whole class. The state has to be set up first, because the theme
    // controller takes a reference to it.
    void initTestCase()
    {
        m_state.reset();
        m_theme = std::make_unique<ThemeController>(*m_state.state);
    }
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see one another's files, requests or recorded launches.
    void init()
    {
        m_temporary = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<UpdateServer>();
        m_processes = RecordingProcesses();
        m_browser.opened.clear();
        m_trust = InstallerTrust::notApplicable;
        m_exits = 0;
        m_releaseKey = testPublicKey();
        m_trustHeld = false;
        m_trustAsked = false;
    }
    void cleanup()
    {
        // A failed check returns from its test early and can leave a dialog open. Such dialogs are
        // deleted before the server goes, so a download still running is dropped while the server
        // exists.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<UpdateDialog *>(top))
                delete top;
        m_server.reset();
    }

    void linkKindByAddress_data()
    {
        // An installer needs https, a host and a path that ends in .exe in upper or lower case.
        // Plain http, a missing host, an empty or folder path and endings such as .html or .apk
        // are pages. The rest stays undecided and is left to a HEAD request.
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("kind"); // -1: undecided
        const int page = int(UpdateLinkKind::page), installer = int(UpdateLinkKind::installer);
        QTest::newRow("https exe") << "https://dl.example.com/Varnelo-Setup.EXE" << installer;
        QTest::newRow("http exe") << "http://dl.example.com/Varnelo-Setup.exe" << page;
        QTest::newRow("no host") << "https:///Varnelo.exe" << page;
        QTest::newRow("empty path") << "https://dl.example.com" << page;
        QTest::newRow("folder") << "https://dl.example.com/releases/" << page;
        QTest::newRow("html") << "https://dl.example.com/download.html" << page;
        QTest::newRow("htm") << "https://dl.example.com/download.HTM" << page;
        QTest::newRow("apk") << "https://dl.example.com/varnelo.apk" << page;
        // The path here is just /get. The .exe in the query is not taken as an answer, since a
        // query value does not say what the server will send.
        QTest::newRow("exe in the query only") << "https://dl.example.com/get?file=a.exe" << -1;
        QTest::newRow("no ending") << "https://dl.example.com/latest" << -1;
    }
    void linkKindByAddress()
    {
        QFETCH(QString, link);
        QFETCH(int, kind);
        const std::optional<UpdateLinkKind> decided = updateLinkKindFromUrl(QUrl(link));
        // The optional becomes an int with -1 for no decision, a value the data table can hold and
        // a failure can print.
        QCOMPARE(decided ? int(*decided) : -1, kind);
    }

    void linkKindByHeaders_data()
    {
        // A dash stands for an absent header, because an empty QByteArray would be a header that
        // is present but empty.
        QTest::addColumn<QByteArray>("disposition"); // "-": absent
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("installer");
        QTest::newRow("quoted exe") << QByteArray("attachment; filename=\"Varnelo-1.4.0-Setup.exe\"") << QByteArray("-")
                                    << true;
        QTest::newRow("upper case") << QByteArray("attachment; FILENAME=SETUP.EXE") << QByteArray("-") << true;
        // The extended form filename* carries a character set and percent-encoding. The name ends
        // in .exe, and that outweighs the text/html type next to it.
        QTest::newRow("encoded name") << QByteArray("attachment; filename*=UTF-8''Varnelo%20Setup.exe")
                                      << QByteArray("text/html") << true;
        // The reverse of the row before: the name ends in .pdf, so octet-stream, which would count
        // as an installer without a name, does not help.
        QTest::newRow("a name decides over the type")
            << QByteArray("attachment; filename=\"notes.pdf\"") << QByteArray("application/octet-stream") << false;
        QTest::newRow("no name: octet-stream")
            << QByteArray("attachment") << QByteArray("application/octet-stream") << true;
        // The type must be compared without surrounding spaces, without regard to case and without
        // what follows the semicolon.
        QTest::newRow("type with parameters")
            << QByteArray("-") << QByteArray(" Application/X-MSDownload ; charset=binary") << true;
        QTest::newRow("portable executable")
            << QByteArray("-") << QByteArray("application/vnd.microsoft.portable-executable") << true;
        QTest::newRow("html") << QByteArray("-") << QByteArray("text/html; charset=utf-8") << false;
        QTest::newRow("nothing") << QByteArray("-") << QByteArray("-") << false;
    }
    void linkKindByHeaders()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QByteArray, type);
        QFETCH(bool, installer);
        const auto given
            = [](const QByteArray &value) { return value == "-" ? std::nullopt : std::optional<QByteArray>(value); };
        QCOMPARE(updateLinkKindFromHeaders(given(disposition), given(type)) == UpdateLinkKind::installer, installer);
    }

    void programMark_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("program");
        QTest::newRow("MZ") << QByteArray("MZ") << true;
        // The length is given because the text holds a zero byte. Without it the array would stop
        // after three bytes.
        QTest::newRow("MZ and more") << QByteArray("MZ\x90\x00", 4) << true;
        // Shorter than the two-byte mark, as when only the first byte of a file has arrived: it
        // must be refused without reading beyond the end.
        QTest::newRow("one byte") << QByteArray("M") << false;
        QTest::newRow("zm") << QByteArray("ZM..") << false;
        QTest::newRow("html") << QByteArray("<!do") << false;
    }
    void programMark()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, program);
        QCOMPARE(looksLikeInstaller(bytes), program);
    }

    // A link the address does not decide is asked with HEAD, without compression; the answer's
    // headers decide, and a failed HEAD is a page.
    void classifyAsksTheServer_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("installer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("exe: not asked") << QByteArray("/Varnelo.exe") << 200 << QByteArray() << QByteArray() << true
                                        << false;
        QTest::newRow("by disposition") << QByteArray("/get?id=7") << 200
                                        << QByteArray("attachment; filename=\"Varnelo-Setup.exe\"")
                                        << QByteArray("text/plain") << true << true;
        QTest::newRow("by type") << QByteArray("/latest") << 200 << QByteArray()
                                 << QByteArray("application/x-msdownload") << true << true;
        QTest::newRow("an html page") << QByteArray("/latest") << 200 << QByteArray()
                                      << QByteArray("text/html; charset=utf-8") << false << true;
        // The type alone would make this an installer, so the row shows that the status is
        // considered before the headers.
        QTest::newRow("refused") << QByteArray("/latest") << 403 << QByteArray()
                                 << QByteArray("application/octet-stream") << false << true;
    }
    void classifyAsksTheServer()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, disposition);
        QFETCH(QByteArray, type);
        QFETCH(bool, installer);
        QFETCH(bool, asked);
        UpdateServer::Answer answer;
        answer.status = status;
        if (!disposition.isEmpty())
            answer.headers.append({"Content-Disposition", disposition});
        if (!type.isEmpty())
            answer.headers.append({"Content-Type", type});
        // Registered even for the row that should not ask, so that an empty request list there
        // means the address decided and not that the server had no answer.
        m_server->answer("HEAD", path, answer);
        UpdateInstaller updates(settings());
        const UpdateLinkKind kind = blockingWait(updates.classify(QUrl(m_server->url(path))));
        QCOMPARE(kind == UpdateLinkKind::installer, installer);
        // The list holds method and path for each request in order, so this also proves that HEAD
        // was sent once and that nothing was fetched with GET.
        QCOMPARE(m_server->methodsAsked(), asked ? QList<QByteArray>{"HEAD " + path} : QList<QByteArray>{});
        if (asked)
            QCOMPARE(m_server->requests().first().headers.value("accept-encoding"), QByteArray("identity"));
    }

    // Every way a download ends short of an installer: the dialog fails with the message, the
    // partial file is gone and nothing is started.
    void downloadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        // -2 leaves the announced length as the body's own, while -1 is passed on and means that
        // no length is announced.
        QTest::addColumn<qint64>("announced"); // -2: the body's length
        QTest::addColumn<bool>("trustAuthority");
        QTest::addColumn<QString>("message"); // empty: it runs
        const QByteArray program = installerBytes();
        // The body starts with MZ on purpose: the first bytes would pass, so only the text/html
        // type can cause the refusal.
        QTest::newRow("an html page") << 200 << QByteArray("text/html; charset=utf-8")
                                      << QByteArray("MZ<html>sign in first</html>") << qint64(-2) << true
                                      << update_texts::kNoInstaller;
        // The body has 262144 bytes but 266240 are announced. What arrived is a proper beginning
        // of a program, so only comparing the two lengths shows that it is incomplete.
        QTest::newRow("fewer bytes than announced")
            << 200 << QByteArray("application/octet-stream") << program << qint64(program.size() + 4096) << true
            << QStringLiteral("لم يكتمل تحميل التحديث. أعد المحاولة.");
        QTest::newRow("not a program") << 200 << QByteArray("application/octet-stream") << QByteArray("PK\x03\x04zip")
                                       << qint64(-2) << true << update_texts::kNoInstaller;
        QTest::newRow("size unknown, not a program")
            << 200 << QByteArray("application/octet-stream") << QByteArray("<?xml") << qint64(-1) << true
            << update_texts::kNoInstaller;
        QTest::newRow("error status") << 404 << QByteArray("text/plain") << QByteArray("gone") << qint64(-2) << true
                                      << QStringLiteral("تعذّر الوصول إلى ملف التحديث (رمز 404). أعد المحاولة لاحقاً.");
        // The connection fails during the TLS handshake, before an HTTP request is sent. That is
        // why the request list below is compared only when the authority is trusted.
        QTest::newRow("a certificate the program does not trust")
            << 200 << QByteArray("application/octet-stream") << program << qint64(-2) << false
            << QStringLiteral("شهادة أمان موقع التحديث غير صالحة، لذلك أوقفنا التحميل.");
    }
    void downloadFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(bool, trustAuthority);
        QFETCH(QString, message);
        UpdateServer::Answer answer = file(body, type);
        answer.status = status;
        if (announced != -2)
            answer.announced = announced;
        m_server->answer("GET", "/Varnelo-1.4.0.exe", answer);
        // The signature is valid in each row, as the dialog would otherwise open the browser and
        // no download would begin.
        UpdateDialog *dialog
            = dialogFor(release(m_server->url("/Varnelo-1.4.0.exe"), signedBy(installerBytes())), trustAuthority);
        main(dialog)->click();
        QTRY_COMPARE(dialog->phase(), UpdateDialog::Phase::failed);
        QCOMPARE(dialog->message(), message);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateError"))->text(), message);
        // Neither a finished installer nor a .part file may remain, since a retry has to start
        // from nothing.
        QCOMPARE(filesLeft(), QStringList());
        QVERIFY(m_processes.started.isEmpty());
        // Downloaded at once, without asking the server what it is first.
        if (trustAuthority)
            QCOMPARE(m_server->methodsAsked(), QList<QByteArray>{"GET /Varnelo-1.4.0.exe"});
        // Not mandatory: it can be put off or opened in the browser from here.
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("updateLater"))->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("updateBrowser"))->isVisible());
        QCOMPARE(main(dialog)->text(), QStringLiteral("إعادة المحاولة"));
    }

    // A downloaded file runs only when its digest is the published one, the release key signed
    // that digest and the system does not refuse its own signature; otherwise it is deleted.
    void checksBeforeTheInstallerRuns_data()
    {
        QTest::addColumn<QString>("refusal"); // what is wrong; empty: nothing
        QTest::addColumn<QString>("message"); // empty: it runs
        // Read only by the rows that fail. The rows that run return earlier, after checking that
        // the file is still there.
        QTest::addColumn<bool>("deleted");
        QTest::newRow("good") << QString() << QString() << false;
        QTest::newRow("another file's digest") << QStringLiteral("digest") << update_texts::kDigestMismatch << true;
        QTest::newRow("refused by the system")
            << QStringLiteral("system") << update_texts::kNotTrustedByWindows << true;
        // The digest and the release key's signature held: it runs.
        QTest::newRow("system could not tell") << QStringLiteral("system-failed") << QString() << false;
    }
    void checksBeforeTheInstallerRuns()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        const QByteArray program = installerBytes();
        InstallerIntegrity integrity = signedBy(program);
        // Digest and signature both belong to the 1000-byte file, so they agree with each other
        // and the dialog accepts the release. The mismatch shows only when the downloaded 262144
        // bytes are hashed.
        if (refusal == QLatin1String("digest"))
            integrity = signedBy(installerBytes(1000));
        if (refusal == QLatin1String("system"))
            m_trust = InstallerTrust::notTrusted;
        // An unanswered question differs from a refusal: checkFailed lets the installer run, where
        // notTrusted deletes it.
        if (refusal == QLatin1String("system-failed"))
            m_trust = InstallerTrust::checkFailed;
        m_server->answer("GET", "/Varnelo.exe", file(program));
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), integrity));
        main(dialog)->click();
        if (message.isEmpty()) {
            QTRY_COMPARE(dialog->phase(), UpdateDialog::Phase::installing);
            QTRY_COMPARE(m_processes.started.size(), 1);
            // The path launched has to be the very file that was downloaded and checked.
            QCOMPARE(m_processes.started.first().first, dialog->downloadedFile());
            QCOMPARE(m_processes.started.first().second, QStringList{QStringLiteral("/SP-")});
            QCOMPARE(QFileInfo(dialog->downloadedFile()).fileName(), QStringLiteral("Varnelo-1.4.0-Setup.exe"));
            // The .part name is gone: the finished file has taken its final name, built from the
            // release's version and not from the link.
            QCOMPARE(filesLeft(), QStringList{QStringLiteral("Varnelo-1.4.0-Setup.exe")});
            // The program is asked to end 900 ms later, so the installer can replace it.
            auto *exit = dialog->findChild<QTimer *>(QStringLiteral("installerExit"));
            // The timer is running while the exit count is still 0, so the launch comes first and
            // the exit is only scheduled. The wait at the end outlasts the 900 ms, as QTRY_COMPARE
            // tries for five seconds by default.
            QVERIFY(exit->isActive());
            QCOMPARE(exit->interval(), 900);
            QCOMPARE(m_exits, 0);
            QTRY_COMPARE(m_exits, 1);
            return;
        }
        QTRY_COMPARE(dialog->phase(), UpdateDialog::Phase::failed);
        QCOMPARE(dialog->message(), message);
        QVERIFY(m_processes.started.isEmpty());
        QVERIFY(m_processes.opened.isEmpty());
        // isEmpty() is compared with the expected deletion, so the same line could also check a
        // refusal that keeps its file.
        QCOMPARE(filesLeft().isEmpty(), deleted);
        QCOMPARE(m_exits, 0);
    }

    // A dialog that goes while its installer is checked: the installer starts, and the program is
    // still asked to end 900 ms later.
    void aDialogGoneWhileInstallingStillEnds()
    {
        const QByteArray program = installerBytes();
        m_server->answer("GET", "/Varnelo.exe", file(program));
        // Set before the click, so the worker cannot get past the check before the dialog is
        // deleted.
        m_trustHeld = true;
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), signedBy(program), true));
        main(dialog)->click();
        // Only once the check has been asked is the installation certainly under way. Deleting the
        // dialog earlier would test a cancelled download instead.
        QTRY_VERIFY(m_trustAsked);
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::installing);
        // The worker is still waiting at this point. The hold is lifted only afterwards, so the
        // launch is sure to happen without a dialog.
        delete dialog;
        m_trustHeld = false;
        QTRY_COMPARE(m_processes.started.size(), 1);
        QCOMPARE(m_exits, 0);
        // The exit cannot come from a timer owned by the dialog, which no longer exists. The work
        // that goes on after it has to carry the exit action itself.
        QTRY_COMPARE(m_exits, 1);
    }

    // A checked installer that cannot be started is handed to the system's handler; when that fails
    // too, the dialog says so and keeps the file for another try.
    void theSystemsHandlerWhenItCannotStart()
    {
        m_processes.starts = false;
        const QByteArray program = installerBytes();
        m_server->answer("GET", "/Varnelo.exe", file(program));
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), signedBy(program)));
        main(dialog)->click();
        QTRY_COMPARE(dialog->phase(), UpdateDialog::Phase::failed);
        QCOMPARE(dialog->message(), QStringLiteral("تعذّر تشغيل مثبّت التحديث. أعد المحاولة أو حمّله من المتصفح."));
        // The system's handler is given the same path that could not be started, once.
        QCOMPARE(m_processes.opened, QStringList{dialog->downloadedFile()});
        QCOMPARE(filesLeft(), QStringList{QStringLiteral("Varnelo-1.4.0-Setup.exe")});
        // "إعادة المحاولة" installs the same file again, without downloading it a second time.
        m_processes.starts = true;
        main(dialog)->click();
        // Two entries because the recorder keeps the failed first attempt as well. The single GET
        // below shows that the second attempt used the file already on disk.
        QTRY_COMPARE(m_processes.started.size(), 2);
        QCOMPARE(m_server->methodsAsked(), QList<QByteArray>{"GET /Varnelo.exe"});
        QTRY_COMPARE(m_exits, 1);
    }

    // A release without a digest and signature is never downloaded: the browser gets its link.
    void withoutSignatureTheBrowserOpens()
    {
        // A complete download is on offer, so the empty request list at the end shows that the
        // dialog did not try and not that it tried in vain.
        m_server->answer("GET", "/Varnelo.exe", file(installerBytes()));
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), std::nullopt));
        QPointer<UpdateDialog> guard(dialog);
        QCOMPARE(main(dialog)->text(), QStringLiteral("فتح في المتصفح"));
        QTest::keyClick(dialog, Qt::Key_Return); // Enter is the main action
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(m_server->url("/Varnelo.exe"))});
        // The deletion is queued by the close, so the pointer becomes null only after the event
        // loop has run.
        QTRY_VERIFY(!guard); // closed, not put off
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(m_processes.started.isEmpty());
    }

    // A signature this build cannot check against its release key (none built in, another key's,
    // or one of another digest) is no better than none: the browser gets the link, nothing is
    // downloaded.
    void aSignatureWithoutTheKeyOpensTheBrowser_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no release key") << QStringLiteral("no-key");
        QTest::newRow("signed by another key") << QStringLiteral("key");
        QTest::newRow("signature of another digest") << QStringLiteral("signature");
    }
    void aSignatureWithoutTheKeyOpensTheBrowser()
    {
        QFETCH(QString, fault);
        const QByteArray program = installerBytes();
        InstallerIntegrity integrity = signedBy(program);
        // Cleared before dialogFor() copies it into the settings. The release itself keeps a
        // correct digest and signature.
        if (fault == QLatin1String("no-key"))
            m_releaseKey.clear();
        // Only the signature is replaced. The digest still fits the program, so the key alone is
        // what fails.
        if (fault == QLatin1String("key"))
            integrity.signature = signedBy(program, QStringLiteral("other_release_key.pem")).signature;
        // Made with the right key, but over the digest of the 1000-byte file, while the release
        // names the digest of the full one.
        if (fault == QLatin1String("signature"))
            integrity.signature = signedBy(installerBytes(1000)).signature;
        m_server->answer("GET", "/Varnelo.exe", file(program));
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), integrity));
        QPointer<UpdateDialog> guard(dialog);
        QCOMPARE(main(dialog)->text(), QStringLiteral("فتح في المتصفح"));
        main(dialog)->click();
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(m_server->url("/Varnelo.exe"))});
        QTRY_VERIFY(!guard);
        // The signature covers the published digest, not the file, so it can be judged before
        // anything is fetched. That is why no request is expected.
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(filesLeft(), QStringList());
        QVERIFY(m_processes.started.isEmpty());
    }

    // The installer itself refuses a signature of another key, whoever asks it, and deletes the file.
    void theInstallerRefusesAnotherKeysSignature()
    {
        // Calls install() directly, because the dialog turns such a release away before its
        // installer is used. The check has to hold at this level too, for callers that skip the
        // dialog.
        const QByteArray program = installerBytes();
        const QString path = m_temporary->filePath(QStringLiteral("Varnelo-1.4.0-Setup.exe"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(program);
        out.close();
        InstallerIntegrity integrity = signedBy(program);
        // The digest matches the file on disk, so the installer gets past that comparison and must
        // stop at the signature.
        integrity.signature = signedBy(program, QStringLiteral("other_release_key.pem")).signature;
        UpdateInstaller installer(settings());
        auto installing = installer.install(path, integrity);
        const UpdateInstallResult result = QCoro::waitFor(std::move(installing));
        QVERIFY(!result.success);
        QCOMPARE(result.message, update_texts::kBadSignature);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(m_processes.started.isEmpty());
    }

    // The same link over plain http is opened in the browser, never downloaded.
    void plainHttpOpensThePage()
    {
        // The signature is valid and the path ends in .exe, which leaves the scheme as the only
        // reason not to download.
        const QString link = QStringLiteral("http://127.0.0.1:%1/Varnelo.exe").arg(m_server->serverPort());
        UpdateDialog *dialog = dialogFor(release(link, signedBy(installerBytes()), true));
        main(dialog)->click();
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(link)});
        // Mandatory: the dialog stays, idle.
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::idle);
        QVERIFY(dialog->isVisible());
        QVERIFY(m_server->requests().isEmpty());
    }

    // Cancelled while the server is asked what the link is: idle at once, nothing left, and the
    // answer that comes later starts nothing.
    void cancelWhileChecking()
    {
        // The server receives the request but keeps its answer back until release(), which holds
        // the dialog in its checking phase.
        UpdateServer::Answer slow = file({});
        slow.silent = true;
        m_server->answer("HEAD", "/latest", slow);
        m_server->answer("GET", "/latest", file(installerBytes()));
        // /latest has no ending, so the address does not decide and the HEAD request is needed.
        UpdateDialog *dialog = dialogFor(release(m_server->url("/latest"), signedBy(installerBytes())));
        main(dialog)->click();
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::checking);
        QTRY_COMPARE(m_server->methodsAsked(), QList<QByteArray>{"HEAD /latest"});
        QTest::keyClick(dialog, Qt::Key_Escape); // not while checking
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton *>(QStringLiteral("updateCancel"))->click();
        // Compared without waiting: cancelling must not depend on the server's answer, which is
        // still being held.
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::idle);
        QCOMPARE(filesLeft(), QStringList());
        // The held answer arrives while a second attempt is under way: only that attempt downloads
        // and starts the installer, once.
        m_server->answer("HEAD", "/latest", file({}));
        m_server->release();
        main(dialog)->click();
        QTRY_COMPARE(m_processes.started.size(), 1);
        // One HEAD for each attempt but a single GET. If the late answer still counted, the
        // cancelled attempt would add a download of its own.
        QCOMPARE(m_server->methodsAsked(), (QList<QByteArray>{"HEAD /latest", "HEAD /latest", "GET /latest"}));
    }

    // A download announced beyond 1 GiB, or growing beyond the bound without an announced size,
    // is stopped as no installer, leaving no file.
    void aDownloadTooLargeStops_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("announced") << true;
        QTest::newRow("received") << false;
    }
    void aDownloadTooLargeStops()
    {
        QFETCH(bool, announced);
        UpdateServer::Answer answer = file(installerBytes());
        UpdateInstallerSettings limited = settings();
        if (announced) {
            // One byte over the limit, 1073741825. Only 256 KiB are really sent and the connection
            // is held, so the stop has to come from the announced size.
            answer.announced = (qint64(1) << 30) + 1;
            answer.hold = true;
        } else {
            // Without an announced size only the received bytes can be counted. The bound is
            // lowered to 102400, which the 262144-byte body crosses, so the test need not send a
            // gigabyte.
            answer.announced = -1;
            limited.maxBytes = 100 * 1024;
        }
        m_server->answer("GET", "/Varnelo.exe", answer);
        UpdateInstaller installer(limited);
        // Turns the exception into a value that can be compared after the wait. The lambda is a
        // named local because a coroutine reads its captures from the lambda object, which must
        // live until the task has ended.
        const auto failureOf = [&]() -> QCoro::Task<QString> {
            try {
                auto downloading = installer.download(QUrl(m_server->url("/Varnelo.exe")),
                    std::make_shared<UpdateCancelToken>(), {}, QStringLiteral("1.4.0"));
                co_await std::move(downloading);
            } catch (const UpdateDownloadException &error) {
                co_return error.message();
            }
            // Reached when nothing was thrown. The empty text then fails the comparison below, so
            // a download that succeeds is not overlooked.
            co_return QString();
        };
        auto trying = failureOf();
        const QString failure = QCoro::waitFor(std::move(trying));
        QCOMPARE(failure, update_texts::kNoInstaller);
        QCOMPARE(filesLeft(), QStringList());
        m_server->release();
    }

    // Cancelled while the file arrives: idle, the partial file gone, nothing started.
    void cancelWhileDownloading()
    {
        UpdateDialog *dialog = downloadingDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::downloading);
        // The announced size, 8388608, and not the 65536 bytes the server has sent.
        QCOMPARE(dialog->totalBytes(), 8 * 1024 * 1024);
        // Until the download is complete the file carries the .part ending, so an unfinished file
        // cannot be taken for an installer.
        QCOMPARE(filesLeft(), QStringList{QStringLiteral("Varnelo-1.4.0-Setup.exe.part")});
        dialog->findChild<QPushButton *>(QStringLiteral("updateCancel"))->click();
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::idle);
        // The phase changes at once, but the file may be removed a little later, when the download
        // notices the cancel. Hence the waiting comparison here and not above.
        QTRY_COMPARE(filesLeft(), QStringList());
        m_server->release();
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::idle);
        QVERIFY(m_processes.started.isEmpty());
    }

    // A dialog that goes during a download (the program ends) stops it and leaves no file.
    void aDialogGoneStopsItsDownload()
    {
        UpdateDialog *dialog = downloadingDialog();
        QVERIFY(dialog);
        // Deleted directly, without close or cancel, so the stop has to follow from the dialog's
        // destruction.
        delete dialog;
        QTRY_COMPARE(filesLeft(), QStringList());
        m_server->release();
        QVERIFY(m_processes.started.isEmpty());
    }

    void downloadLines_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("size");
        // One byte over a quarter is still 25%. The sizes count 1048576 bytes to the megabyte and
        // show one decimal.
        QTest::newRow("known") << qint64(5 * 1048576 + 1) << qint64(20 * 1048576)
                               << QStringLiteral("جاري تحميل التحديث... 25%") << QStringLiteral("5.0 من 20.0 ميجابايت");
        // 999 of 1000 is 99.9%, shown as 99%, so 100% does not appear before the last byte.
        QTest::newRow("rounded down") << qint64(999) << qint64(1000) << QStringLiteral("جاري تحميل التحديث... 99%")
                                      << QStringLiteral("0.0 من 0.0 ميجابايت");
        // Without a total there is no percentage and no second size: 1572864 bytes are shown as
        // 1.5 alone.
        QTest::newRow("unknown") << qint64(3 * 1048576 / 2) << qint64(-1) << QStringLiteral("جاري تحميل التحديث...")
                                 << QStringLiteral("1.5 ميجابايت");
    }
    void downloadLines()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, line);
        QFETCH(QString, size);
        QCOMPARE(UpdateDialog::downloadLine(received, total), line);
        QCOMPARE(UpdateDialog::sizeLine(received, total), size);
    }

    // A mandatory release has no "later" and no way out: Escape and closing do nothing.
    void mandatoryCannotBeClosed()
    {
        UpdateDialog *dialog = dialogFor(release(QStringLiteral("https://example.invalid/x.exe"), std::nullopt, true));
        QPointer<UpdateDialog> guard(dialog);
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("updateLater"))->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateLead"))->text(),
            QStringLiteral("هذا التحديث مطلوب لمتابعة استخدام فارنيلو."));
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        // One pass of the event loop. Had close() queued a deletion, it would happen here, before
        // the guard is read.
        QTest::qWait(0);
        QVERIFY(guard && dialog->isVisible());
    }

    // Enter presses the focused "لاحقاً" or "فتح في المتصفح", not the main action.
    void enterPressesTheFocusedButton()
    {
        UpdateDialog *dialog = dialogFor(release(QStringLiteral("https://example.invalid/x.exe"), std::nullopt));
        QPointer<UpdateDialog> guard(dialog);
        auto *later = dialog->findChild<QPushButton *>(QStringLiteral("updateLater"));
        // The key goes to the button that has the focus. Its effect has to be that button's own,
        // not the dialog's default action, which would open the browser here.
        later->setFocus(Qt::TabFocusReason);
        QTest::keyClick(later, Qt::Key_Return);
        QVERIFY(m_browser.opened.isEmpty());
        // Still readable after closing, because the deletion waits for the event loop that the
        // next line runs.
        QVERIFY(dialog->postponed());
        QTRY_VERIFY(!guard);

        m_server->answer("GET", "/Varnelo.exe", file(installerBytes()));
        // The digest of the 1000-byte file makes the downloaded one fail, which brings up the
        // browser button. Being mandatory, the dialog stays after the browser opens, so its phase
        // can still be examined.
        dialog = dialogFor(release(m_server->url("/Varnelo.exe"), signedBy(installerBytes(1000)), true));
        main(dialog)->click();
        QTRY_COMPARE(dialog->phase(), UpdateDialog::Phase::failed);
        // Taken before the key press. The refused file has been deleted, so a retry would have to
        // ask the server again and raise this number.
        const int asked = m_server->requests().size();
        auto *browser = dialog->findChild<QPushButton *>(QStringLiteral("updateBrowser"));
        browser->setFocus(Qt::TabFocusReason);
        QTest::keyClick(browser, Qt::Key_Return);
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(m_server->url("/Varnelo.exe"))});
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::idle);
        QCOMPARE(m_server->requests().size(), asked); // no retry
    }

    // A mandatory release refused by a check still offers the browser its messages send to, and
    // opening it leaves the dialog where it was.
    void mandatoryFailureOffersTheBrowser()
    {
        const QByteArray program = installerBytes();
        m_server->answer("GET", "/Varnelo.exe", file(program));
        UpdateDialog *dialog = dialogFor(release(m_server->url("/Varnelo.exe"), signedBy(installerBytes(1000)), true));
        main(dialog)->click();
        QTRY_COMPARE(dialog->phase(), UpdateDialog::Phase::failed);
        QCOMPARE(dialog->message(), update_texts::kDigestMismatch);
        // A mandatory release may not be put off even after a failure, so the browser button is
        // the only way on besides trying again.
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("updateLater"))->isVisible());
        auto *browser = dialog->findChild<QPushButton *>(QStringLiteral("updateBrowser"));
        QVERIFY(browser->isVisible());
        QCOMPARE(browser->text(), QStringLiteral("فتح في المتصفح"));
        browser->click();
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(m_server->url("/Varnelo.exe"))});
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::idle);
        QVERIFY(dialog->isVisible());
    }

    // The dialog follows the theme while it is open.
    void followsTheTheme()
    {
        UpdateDialog *dialog = dialogFor(release(QStringLiteral("https://example.invalid/x.exe"), std::nullopt));
        // QColor::name() gives the colour as #rrggbb, the form searched for in the dialog's style
        // sheet.
        const QString light = m_theme->theme().card.name();
        QVERIFY(dialog->styleSheet().contains(light));
        blockingWait(m_state.state->setDarkMode(true));
        const QString dark = m_theme->theme().card.name();
        // If both themes had the same card colour, the last check would hold even for a dialog
        // that never changed.
        QVERIFY(dark != light);
        QVERIFY(dialog->styleSheet().contains(dark));
        // The state is shared by the whole run and not renewed in init(), so later tests would
        // otherwise start with the dark theme.
        blockingWait(m_state.state->setDarkMode(false));
    }

    // A backend that does not answer the release row in time, or answers with a refusal or with
    // something else than the row, gives no release: no dialog, nothing stored.
    void theReleaseRowNotInTime_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The status and body would make a valid, empty reply, but they are held back beyond the
        // 200 ms the service is given.
        QTest::newRow("no answer") << true << 200 << QByteArray("[]");
        QTest::newRow("refused") << false << 503 << QByteArray("{\"message\":\"down\"}");
        QTest::newRow("not json") << false << 200 << QByteArray("<html>");
        // The build is a text and not a number. The row is then refused as a whole instead of
        // being read as build 80.
        QTest::newRow("a field of the wrong type") << false << 200 << QByteArray("[{\"latest_windows_build\":\"80\"}]");
        QTest::newRow("no row") << false << 200 << QByteArray("[]");
    }
    void theReleaseRowNotInTime()
    {
        QFETCH(bool, silent);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        UpdateServer::Answer answer = file(body, "application/json");
        answer.status = status;
        answer.silent = silent;
        m_server->answer("GET", "/rest/v1/app_public_settings", answer);
        BackendClient client(
            BackendConfig{QUrl(m_server->url("")), QStringLiteral("publishable"), UpdateServer::tlsFile("ca.pem"), {}},
            nullptr);
        ManualClock clock;
        // The service reaches the client through a pointer to the local above, which is declared
        // first and so outlives it. The last value is the time limit that ends the silent case.
        AppReleaseService service(AppReleaseService::Settings{[&client] { return &client; }, m_state.secureStore, clock,
            m_temporary->path(), {}, std::chrono::milliseconds(200)});
        // Each kind of failure must come back as an empty optional. An exception would leave
        // blockingWait and fail the test.
        QVERIFY(!blockingWait(service.fetch()));
        // One request for each fetch: neither a refusal nor a timeout leads to another try.
        QCOMPARE(m_server->requests().size(), 1);
        const QUrlQuery asked(QUrl(QString::fromLatin1(m_server->requests().first().path)));
        // Compared after full decoding, since the commas between the columns may be
        // percent-encoded in the address.
        QCOMPARE(asked.queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded), releaseColumns());
        QCOMPARE(asked.queryItemValue(QStringLiteral("id")), QStringLiteral("eq.true"));
        m_server->release();
    }

    // "لاحقاً" closes with "later"; a link that is no http(s) address fails with its message.
    void laterAndABadLink()
    {
        // Signed properly, so the main button takes the download route and the bad scheme is met
        // there, not handed to the browser.
        UpdateDialog *dialog = dialogFor(release(QStringLiteral("ftp://example.com/x.exe"), signedBy("MZ")));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("تحديث جديد • 1.4.0"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateCurrent"))->text(),
            QStringLiteral("نسختك الحالية: 1.3.44"));
        main(dialog)->click();
        // Compared without waiting, as the link is rejected during the click and nothing is sent.
        QCOMPARE(dialog->phase(), UpdateDialog::Phase::failed);
        QCOMPARE(dialog->message(), QStringLiteral("رابط التحديث غير صالح. تواصل معنا لنرسل لك الرابط الصحيح."));
        // Placed before the click so that the signal is not missed. A count of exactly 1 also
        // rules out a dialog that finishes twice.
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->findChild<QPushButton *>(QStringLiteral("updateLater"))->click();
        QCOMPARE(finished.count(), 1);
        QVERIFY(dialog->postponed());
    }
};

// Creates the application object the widgets need and runs the slots. The class with Q_OBJECT is
// declared in this source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestUpdateInstaller)
#include "test_update_installer.moc"
