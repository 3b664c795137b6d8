// The assistant's sheet in the program's window on an X display of its own (Xvfb), with a real
// sound server as its microphone (with_desktop_session.sh), against the stand-in whose assistant
// answers with its rules. Requests are typed with key events on the window and the cards pressed
// with the mouse; what was written is read back from the account's file with the sqlite3 shell.
#include "app_state/app_state.h"
#include "assistant/ai_assistant_service.h"
#include "async/blocking_wait.h"
#include "cloud/varnelo_entry_controller.h"
#include "main/main_window.h"
#include "platform/qt_voice_recorder.h"
#include "screens/ai/ai_action_views.h"
#include "screens/ai/ai_assistant_sheet.h"
#include "screens/home_shell.h"
#include "screens/notebook_editor_page.h"
#include "support/eventually.h"
#include "support/test_platform.h"
#include "support/voice_session.h"
#include "support/window_fixture.h"
#include "tests/app/cloud/announcement_fixture.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "widgets/ai_assistant_button.h"

#include <QApplication>
#include <QCoroTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// What the sheet sent, turn by turn.
struct SentTurn {
    std::optional<QByteArray> audio;
    QString mime;
    std::optional<AiPreviousQuestion> previous;
    QString text;
};

QString sqlite(const QString &file, const QString &query)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file, query});
    if (!shell.waitForFinished(10000) || shell.exitCode() != 0)
        qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

QStringList voiceFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("varnelo-voice-*")}, QDir::Files);
}

} // namespace

class TestAiAssistantSheet : public QObject {
    Q_OBJECT

    StandinCard m_card = StandinCard::read();
    std::unique_ptr<Operator> m_operator;
    RecordingDesktopNotifications m_desk;
    RecordingSoundPlayer m_sound;
    std::unique_ptr<Computer> m_pc;
    WindowFixture m_fixture;
    MemorySecureStore m_store;
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<VarneloEntryController> m_entry;
    std::unique_ptr<MainWindow> m_window;
    HomeShell *m_shell = nullptr;
    QList<SentTurn> m_sent;
    QtVoiceRecorder m_recorder; // one microphone for the whole run, as the program has

    void setFault(const char *mode, int seconds)
    {
        const QJsonObject body{
            {QStringLiteral("mode"), QString::fromLatin1(mode)}, {QStringLiteral("seconds"), seconds}};
        m_operator->send("POST", "/standin/v1/faults", {}, body);
    }
    void setAssistantEnabled(bool on)
    {
        m_operator->send(
            "PATCH", "/rest/v1/app_public_settings", "id=eq.true", QJsonObject{{QStringLiteral("ai_enabled"), on}});
    }

    // The backend of the program, each turn written down on its way.
    AiSheetBackend recordingBackend()
    {
        AiSheetBackend real = assistantBackendFor(*m_window->screenContext());
        AiSheetBackend backend = real;
        backend.send = [this, real](std::optional<QByteArray> audio, QString mime, AiContext context, AiMode mode,
                           std::optional<AiPreviousQuestion> previous, QString text) -> QCoro::Task<AiReply> {
            m_sent.append({audio, mime, previous, text});
            auto sending = real.send(audio, mime, std::move(context), mode, previous, text);
            co_return co_await std::move(sending);
        };
        return backend;
    }

    AiAssistantSheet *openedSheet()
    {
        AiAssistantSheet *sheet = nullptr;
        if (!eventually([&] { return (sheet = openAiAssistant(*m_window->screenContext())) && sheet->started(); }))
            return nullptr;
        return sheet;
    }

    // Types `text` into the sheet's field with the keyboard and presses Enter.
    static void typeAndSend(AiAssistantSheet &sheet, const QString &text)
    {
        QTest::mouseClick(sheet.inputField()->viewport(), Qt::LeftButton);
        // One key event per character, as an Arabic keyboard sends them.
        for (const QChar character : text)
            QTest::sendKeyEvent(QTest::Click, sheet.inputField(), Qt::Key_unknown, QString(character), Qt::NoModifier);
        QTest::keyClick(sheet.inputField(), Qt::Key_Return);
    }
    static bool answered(AiAssistantSheet &sheet, int turns)
    {
        return eventually([&] { return sheet.turns().size() == turns && !sheet.turns().last().pending; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(useSinkMonitorAsMicrophone());
        m_operator = std::make_unique<Operator>(m_card);
        setAssistantEnabled(true);
        m_pc = std::make_unique<Computer>(m_card, m_desk, m_sound);
        m_pc->signIn(uniqueEmail());
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_entry.reset();
        m_fixture.cleanup();
    }
    void init()
    {
        m_sent.clear();
        m_window.reset();
        m_entry.reset();
        m_fixture.reset();
        m_fixture.keepAccountFilesApart();
        m_platform = std::make_unique<TestPlatform>(m_store);
        m_entry = std::make_unique<VarneloEntryController>(m_fixture.state(), &m_pc->service);
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1280, 800);
        m_shell = m_window->showHome(m_fixture.state(), m_platform->platform(), m_entry.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The keys go to the window once the display has given it the input focus.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(eventually([&] { return m_shell->isVisible(); }));
    }
    void cleanup()
    {
        if (AiAssistantSheet *sheet = openAiAssistant(*m_window->screenContext()))
            sheet->close();
        setFault("unavailable", 0);
    }

    void aDebtAgainstUsForANewCustomerFromTheRail()
    {
        AiAssistantButton *button = m_shell->assistantButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->diameter(), HomeShell::kRailAssistantSize);
        QTest::mouseClick(button, Qt::LeftButton);
        AiAssistantSheet *sheet = openedSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->scope().mode, AiMode::General);
        // Open and on: it listens at once; the field's focus stops that without a word sent.
        QVERIFY(sheet->recording());
        const QString recording = *sheet->recordingFile();
        QVERIFY(recording.startsWith(QDir::tempPath()));
        QTest::mouseClick(sheet->inputField()->viewport(), Qt::LeftButton);
        QVERIFY(eventually([&] { return sheet->inputField()->hasFocus(); }));
        QVERIFY(!sheet->recording());
        QVERIFY(!QFile::exists(recording));
        QVERIFY(voiceFiles(QDir::tempPath()).isEmpty());
        typeAndSend(*sheet, QStringLiteral("سجّل لإبراهيم 250 ألف دين علينا"));
        QVERIFY(answered(*sheet, 1));
        const AiTurn &turn = sheet->turns().first();
        QCOMPARE(turn.label, QStringLiteral("سجّل لإبراهيم 250 ألف دين علينا"));
        QVERIFY2(!turn.error, qPrintable(turn.error.value_or(QString())));
        QCOMPARE(turn.actions.size(), 1);
        AiActionCard *card = sheet->card(0, 0);
        QVERIFY(card);
        QCOMPARE(card->view().title, QStringLiteral("دين علينا"));
        QCOMPARE(card->view().subject, QStringLiteral("عميل جديد: إبراهيم"));
        QVERIFY(card->view().awaitingBadge);
        QCOMPARE(card->mainButton()->text(), QStringLiteral("تأكيد وحفظ"));
        QVERIFY(card->editButton());
        QTest::mouseClick(card->mainButton(), Qt::LeftButton);
        QVERIFY(eventually([&] { return sheet->turns().first().actions.first().result.has_value(); }));
        QCOMPARE(*sheet->turns().first().actions.first().result, QStringLiteral("سُجّلت الحركة في حساب العميل."));
        QVERIFY(!sheet->card(0, 0)->mainButton()); // done: no buttons
        QVERIFY(eventually([&] { return !m_fixture.state().customers().isEmpty(); }));

        const QString file = m_fixture.state().database().path();
        QCOMPARE(sqlite(file, QStringLiteral("select name from customers")), QStringLiteral("إبراهيم"));
        QCOMPARE(sqlite(file,
                     QStringLiteral(
                         "select kind || ' ' || amount_minor || ' ' || currency_code from financial_transactions")),
            QStringLiteral("2 25000000 SDG"));
    }

    // Esc right after the confirm: the sheet goes, the write still lands whole.
    void aWriteConfirmedAsTheSheetClosesStillLands()
    {
        QTest::mouseClick(m_shell->assistantButton(), Qt::LeftButton);
        AiAssistantSheet *sheet = openedSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->inputField()->viewport(), Qt::LeftButton);
        QVERIFY(eventually([&] { return sheet->inputField()->hasFocus(); }));
        typeAndSend(*sheet, QStringLiteral("سجّل لإبراهيم 250 ألف دين علينا"));
        QVERIFY(answered(*sheet, 1));
        QPointer<AiAssistantSheet> guard(sheet);
        QTest::mouseClick(sheet->card(0, 0)->mainButton(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        QVERIFY(eventually([&] { return !guard; }));
        QVERIFY(eventually([&] { return !m_fixture.state().customers().isEmpty(); }));
        QVERIFY(eventually([&] {
            return sqlite(m_fixture.state().database().path(),
                       QStringLiteral("select kind || ' ' || amount_minor from financial_transactions"))
                == QStringLiteral("2 25000000");
        }));
    }

    void theNetIsAnsweredAtOnceWithoutAButton()
    {
        const qint64 customer = blockingWait(m_fixture.state().createCustomer(QStringLiteral("سعاد"), {}));
        blockingWait(m_fixture.state().database().createTransaction(
            customer, QDateTime::currentDateTime(), {}, 1'500'000, QStringLiteral("SDG"), 1));
        QTest::mouseClick(m_shell->assistantButton(), Qt::LeftButton);
        AiAssistantSheet *sheet = openedSheet();
        QVERIFY(sheet);
        typeAndSend(*sheet, QStringLiteral("كم صافي حساباتنا؟"));
        QVERIFY(answered(*sheet, 1));
        QCOMPARE(sheet->turns().first().actions.size(), 1);
        const AiActionState &question = sheet->turns().first().actions.first();
        QCOMPARE(question.answer, QStringLiteral("صافي كل الحسابات:\n15,000 ج.س (لنا)"));
        QVERIFY(!sheet->card(0, 0)->mainButton());
        QVERIFY(!sheet->card(0, 0)->editButton());
        QCOMPARE(sheet->card(0, 0)->findChild<QLabel *>(QStringLiteral("aiCardAnswer"))->text(), *question.answer);
    }

    void oneRowFromTheNotebooksButton()
    {
        const qint64 notebook = blockingWait(m_fixture.state().createNotebook(QStringLiteral("دفتر المحل"), {}));
        blockingWait(m_fixture.state().refresh());
        QFuture<void> closed
            = m_window->screenContext()->navigator.openPage(m_window->screenContext()->routes.notebookEditor(notebook));
        NotebookEditorPage *editor = nullptr;
        QVERIFY(eventually([&] {
            editor = qobject_cast<NotebookEditorPage *>(m_window->screenContext()->navigator.currentWidget());
            return editor && !editor->loading();
        }));
        auto *button = editor->findChild<AiAppBarButton *>();
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->toolTip(), QStringLiteral("المساعد الذكي"));
        QTest::mouseClick(button, Qt::LeftButton);
        AiAssistantSheet *sheet = openedSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->scope().mode, AiMode::Notebook);
        QCOMPARE(sheet->scope().notebookId, notebook);
        QCOMPARE(sheet->scope().notebookTitle, QStringLiteral("دفتر المحل"));
        typeAndSend(*sheet, QStringLiteral("أضف 3 كراتين زيت سعر الكرتونة 85 ألف"));
        QVERIFY(answered(*sheet, 1));
        QCOMPARE(sheet->turns().first().actions.size(), 1);
        QTest::mouseClick(sheet->card(0, 0)->mainButton(), Qt::LeftButton);
        QVERIFY(eventually([&] { return sheet->turns().first().actions.first().result.has_value(); }));
        const QString file = m_fixture.state().database().path();
        QCOMPARE(
            sqlite(file, QStringLiteral("select count(*) from ledger_entries where notebook_id = %1").arg(notebook)),
            QStringLiteral("1"));
        QCOMPARE(sqlite(file,
                     QStringLiteral("select page_number || ' ' || row_index || ' ' || quantity || ' ' || "
                                    "unit_price_minor from ledger_entries")),
            QStringLiteral("1 0 3.0 8500000"));
        // The editor read its rows again.
        QVERIFY(eventually([&] { return editor->pages().pages().size() == 1 && !editor->loading(); }));
    }

    void aQuestionAnsweredByAChipSendsItBack()
    {
        auto *sheet
            = new AiAssistantSheet(*m_window->screenContext(), {}, {}, recordingBackend(), nullptr, m_window.get());
        QVERIFY(eventually([&] { return sheet->started(); }));
        typeAndSend(*sheet, QStringLiteral("سجّل لإبراهيم 250 ألف"));
        QVERIFY(answered(*sheet, 1));
        const AiTurn &asked = sheet->turns().first();
        QCOMPARE(asked.question, QStringLiteral("هل المبلغ دين لنا أم دين علينا؟"));
        QCOMPARE(asked.options, (QStringList{QStringLiteral("دين لنا"), QStringLiteral("دين علينا")}));
        QVERIFY(sheet->pendingQuestion());
        QPushButton *chip = nullptr;
        for (QPushButton *option : sheet->findChildren<QPushButton *>(QStringLiteral("aiOption"))) {
            if (option->text() == QStringLiteral("دين علينا"))
                chip = option;
        }
        QVERIFY(chip && chip->isEnabled());
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(answered(*sheet, 2));
        QCOMPARE(m_sent.size(), 2);
        QVERIFY(!m_sent.first().previous);
        QVERIFY(m_sent.last().previous);
        QCOMPARE(m_sent.last().previous->command, QStringLiteral("سجّل لإبراهيم 250 ألف"));
        QCOMPARE(m_sent.last().previous->question, QStringLiteral("هل المبلغ دين لنا أم دين علينا؟"));
        QCOMPARE(m_sent.last().text, QStringLiteral("دين علينا"));
        QVERIFY(!sheet->pendingQuestion());
        const AiTurn &answer = sheet->turns().last();
        QCOMPARE(answer.actions.size(), 1);
        QCOMPARE(answer.actions.first().action.value(QStringLiteral("direction")).toString(), QStringLiteral("we_owe"));
        // The old turn's chips are spent.
        for (QPushButton *option : sheet->findChildren<QPushButton *>(QStringLiteral("aiOption")))
            QVERIFY(!option->isEnabled());
        sheet->close();
    }

    void offlineShowsTheBannerAndRetryRecovers()
    {
        auto *sheet
            = new AiAssistantSheet(*m_window->screenContext(), {}, {}, recordingBackend(), nullptr, m_window.get());
        QVERIFY(eventually([&] { return sheet->started(); }));
        auto *banner = sheet->findChild<QWidget *>(QStringLiteral("aiOfflineBanner"));
        QVERIFY(!banner->isVisible());
        // Tab and Shift+Tab go round the sheet's controls, never to the screen under it.
        sheet->inputField()->setFocus(Qt::OtherFocusReason);
        QVERIFY(eventually([&] { return sheet->inputField()->hasFocus(); }));
        for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
            for (int press = 0; press < 16; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifier);
                QVERIFY(sheet->panel()->isAncestorOf(QApplication::focusWidget()));
            }
        }
        setFault("unavailable", 60);
        typeAndSend(*sheet, QStringLiteral("كم صافي حساباتنا؟"));
        QVERIFY(answered(*sheet, 1));
        QCOMPARE(sheet->turns().first().error,
            QStringLiteral("المساعد الذكي يحتاج اتصالاً بالإنترنت. الإدخال اليدوي يعمل كالمعتاد."));
        QVERIFY(sheet->offline());
        QVERIFY(banner->isVisible());
        QVERIFY(!sheet->inputField()->isEnabled());
        for (QPushButton *chip : sheet->findChildren<QPushButton *>(QStringLiteral("aiSuggestion")))
            QVERIFY(!chip->isEnabled());
        setFault("unavailable", 0);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("aiRetry")), Qt::LeftButton);
        QVERIFY(eventually([&] { return !sheet->offline() && sheet->started() && !banner->isVisible(); }));
        QVERIFY(sheet->inputField()->isEnabled());
        typeAndSend(*sheet, QStringLiteral("كم صافي حساباتنا؟"));
        QVERIFY(answered(*sheet, 2));
        QVERIFY(!sheet->turns().last().error);
        sheet->close();
    }

    // ---- the microphone

    void aVoiceTurnSendsTheRecordingAndRemovesIt()
    {
        QTemporaryDir folder;
        const QString speech = speakArabic(folder.filePath(QStringLiteral("speech.wav")));
        const qint64 spokenMs = soundDurationMs(speech);
        QtVoiceRecorder *recorder = &m_recorder;
        auto *sheet
            = new AiAssistantSheet(*m_window->screenContext(), {}, {}, recordingBackend(), recorder, m_window.get());
        QVERIFY(eventually([&] { return sheet->started() && sheet->recording(); }));
        QCOMPARE(sheet->audioType(), QStringLiteral("audio/flac"));
        const QString file = *sheet->recordingFile();
        QVERIFY(playIntoMicrophone(speech));
        QVERIFY(eventually([&] { return *std::max_element(sheet->levels().begin(), sheet->levels().end()) > 0.5; }));
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("aiMicrophone")), Qt::LeftButton);
        QVERIFY(answered(*sheet, 1));
        QCOMPARE(m_sent.size(), 1);
        QVERIFY(m_sent.first().audio);
        QCOMPARE(m_sent.first().mime, QStringLiteral("audio/flac"));
        QCOMPARE(m_sent.first().text, QString());
        QVERIFY(m_sent.first().audio->startsWith("fLaC"));
        QVERIFY(!QFile::exists(file));
        QVERIFY(voiceFiles(QDir::tempPath()).isEmpty());
        // What was sent is the speech, at 16 kHz in one channel.
        const QString sent = folder.filePath(QStringLiteral("sent.flac"));
        QFile out(sent);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(*m_sent.first().audio);
        out.close();
        const SoundFile decoded = decodeFlac(sent);
        QCOMPARE(decoded.sampleRate, 16000);
        QCOMPARE(decoded.channels, 1);
        QVERIFY(decoded.samples.size() / 2 * 1000 / 16000 >= spokenMs / 2);
        QVERIFY(peak(decoded.samples) > 3000);
        QCOMPARE(sheet->turns().first().label.left(3), QStringLiteral("🎙️"));
        sheet->close();
    }

    void typingBeforeTheStatusArrivesIsNotInterrupted()
    {
        // The status is held until something has been typed.
        auto held = std::make_shared<bool>(true);
        AiSheetBackend backend = recordingBackend();
        const std::function<QCoro::Task<AiStatus>()> status = backend.status;
        backend.status = [status, held]() -> QCoro::Task<AiStatus> {
            while (*held)
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            auto asking = status();
            co_return co_await std::move(asking);
        };
        QtVoiceRecorder *recorder = &m_recorder;
        auto *sheet = new AiAssistantSheet(*m_window->screenContext(), {}, {}, backend, recorder, m_window.get());
        QPointer<AiAssistantSheet> open(sheet);
        QVERIFY(eventually([&] { return open && open->isVisible(); }));
        QTest::mouseClick(sheet->inputField()->viewport(), Qt::LeftButton);
        QVERIFY(eventually([&] { return sheet->inputField()->hasFocus(); }));
        QTest::sendKeyEvent(QTest::Click, sheet->inputField(), Qt::Key_unknown, QStringLiteral("س"), Qt::NoModifier);
        *held = false;
        QVERIFY(eventually([&] { return sheet->started(); }));
        QVERIFY(!sheet->recording());
        QCOMPARE(sheet->inputField()->toPlainText(), QStringLiteral("س"));
        sheet->close();
    }

    void lessThanASecondSendsNothingAndLeavesNoFile()
    {
        QtVoiceRecorder *recorder = &m_recorder;
        auto *sheet
            = new AiAssistantSheet(*m_window->screenContext(), {}, {}, recordingBackend(), recorder, m_window.get());
        QVERIFY(eventually([&] { return sheet->started() && sheet->recording(); }));
        const QString file = *sheet->recordingFile();
        QTest::mouseClick(sheet->findChild<QAbstractButton *>(QStringLiteral("aiMicrophone")), Qt::LeftButton);
        QVERIFY(!sheet->recording());
        QVERIFY(sheet->turns().isEmpty());
        QVERIFY(m_sent.isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(voiceFiles(QDir::tempPath()).isEmpty());
        sheet->close();
    }

    void twentyFiveSecondsStopAndSend()
    {
        QtVoiceRecorder *recorder = &m_recorder;
        auto *sheet
            = new AiAssistantSheet(*m_window->screenContext(), {}, {}, recordingBackend(), recorder, m_window.get());
        QVERIFY(eventually([&] { return sheet->started() && sheet->recording(); }));
        auto *clock = sheet->findChild<QTimer *>(QStringLiteral("recordingClock"));
        QVERIFY(clock && clock->isActive());
        QCOMPARE(clock->interval(), 1000);
        // The test counts the seconds itself: more than one of sound, then its ticks up to the limit.
        clock->stop();
        // What is in the field goes with the recording.
        sheet->inputField()->setPlainText(QStringLiteral("لدفتر يعقوب"));
        QVERIFY(eventually([&] { return recorder->recordedMs() >= 1500; }));
        while (sheet->elapsedSeconds() < AiAssistantSheet::kMaxRecordingSeconds - 1)
            sheet->tick();
        QVERIFY(sheet->recording());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("aiVoiceHint"))->text(),
            QStringLiteral("أستمع… 0:24 / 0:25 • اضغط الدائرة للإرسال"));
        sheet->tick();
        QVERIFY(!sheet->recording());
        QVERIFY(eventually([&] { return m_sent.size() == 1; }));
        QVERIFY(m_sent.first().audio);
        QCOMPARE(m_sent.first().text, QStringLiteral("لدفتر يعقوب"));
        QVERIFY(voiceFiles(QDir::tempPath()).isEmpty());
        sheet->close();
    }

    void closingWhileRecordingLeavesNoFile()
    {
        QtVoiceRecorder *recorder = &m_recorder;
        auto *sheet
            = new AiAssistantSheet(*m_window->screenContext(), {}, {}, recordingBackend(), recorder, m_window.get());
        QVERIFY(eventually([&] { return sheet->started() && sheet->recording(); }));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(voiceFiles(QDir::tempPath()).isEmpty());
        QVERIFY(m_sent.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // A real window on the session's X display, and a temporary folder of the test's own.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir temporary;
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestAiAssistantSheet test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_ai_assistant_sheet.moc"
