#pragma once

#include "assistant/ai_types.h"
#include "screens/screen_context.h"
#include "ui/theme.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace varnelo {

class AiActionCard;
class AiActionRunner;
class AiAppActions;
class AiVoiceButton;
class AiVoiceWave;
class BusyIndicator;
class VoiceRecorder;

// What the sheet asks of the backend: whether its host answers, the assistant's switch and one
// turn. The program's own is the assistant service over the cloud account (assistantBackendFor).
struct AiSheetBackend {
    std::function<QCoro::Task<bool>()> reachable;
    std::function<QCoro::Task<AiStatus>()> status;
    std::function<QCoro::Task<AiReply>(std::optional<QByteArray> audio, QString audioMime, AiContext context,
        AiMode mode, std::optional<AiPreviousQuestion> previous, QString text)>
        send;
};

// The backend of the program's cloud account (none signed in: every call fails "signed_out").
AiSheetBackend assistantBackendFor(const ScreenContext &context);

// One proposed action and its card's state.
struct AiActionState {
    AiAction action;
    bool busy = false;
    std::optional<QString> result, error, answer;
    QString target; // the subject line fixed when it was confirmed
    std::optional<QString> followUp; // a command sent again once this action succeeded
};

// One request and its outcome.
struct AiTurn {
    QString label; // the user's bubble
    QString text; // the words sent, or the transcript of a voice turn
    bool pending = true;
    std::optional<QString> reply, error, question;
    QStringList options;
    QList<AiActionState> actions;
};

// The assistant's conversation panel, risen from the bottom of the window over a dimmed and
// blurred copy of it. It lives while it is open: closing forgets the conversation.
class AiAssistantSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 720;
    static constexpr double kMaxHeightShare = 0.86;
    static constexpr int kRiseMs = 300;
    static constexpr int kScrollMs = 280;
    static constexpr int kMaxTextLength = 600;
    static constexpr int kLevelCount = 32;
    static constexpr int kMaxRecordingSeconds = 25;
    static constexpr int kLookupTimeoutMs = 4000;

    // `recorder` (none: no voice) is the caller's and outlives the sheet.
    AiAssistantSheet(const ScreenContext &context, AiScope scope, std::function<void()> onChanged,
        AiSheetBackend backend, VoiceRecorder *recorder, QWidget *window);
    ~AiAssistantSheet() override;

    const AiScope &scope() const { return m_scope; }
    const QList<AiTurn> &turns() const { return m_turns; }
    const std::optional<AiPreviousQuestion> &pendingQuestion() const { return m_pendingQuestion; }
    bool sending() const { return m_sending; }
    bool recording() const { return m_recording; }
    bool offline() const { return m_offline; }
    bool started() const { return m_started; }
    bool available() const;
    int elapsedSeconds() const { return m_elapsed; }
    const std::array<double, kLevelCount> &levels() const { return m_levels; }
    std::optional<QString> recordingFile() const { return m_recordingFile; }
    QString audioType() const { return m_audioType; }
    QPlainTextEdit *inputField() const { return m_input; }
    QWidget *panel() const { return m_panel; }
    // The card of action `action` of turn `turn`, once shown.
    AiActionCard *card(int turn, int action) const;

    // After the first frame: is the backend there, is the assistant on; then it listens.
    QCoro::Task<> start();
    // One turn: the preset text (a chip, a follow-up) or the field's, a label for the bubble, the
    // recording of a voice turn.
    QCoro::Task<> send(std::optional<QString> preset = std::nullopt, std::optional<QString> label = std::nullopt,
        std::optional<QByteArray> voice = std::nullopt);
    void startRecording();
    QCoro::Task<> stopAndSend();
    void cancelRecording();
    // A second of recording has passed (the recording clock's tick).
    void tick();
    QCoro::Task<> confirm(int turn, int action);
    QCoro::Task<> runAppAction(int turn, int action);
    QCoro::Task<> edit(int turn, int action);
    void choose(int turn, int action, const QString &name);
    // Closes the sheet: the recording stops and its file goes, the conversation is forgotten.
    void close();

Q_SIGNALS:
    void closed();
    // The conversation changed (a turn was added or finished, a card changed).
    void conversationChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Tab goes round the sheet's own controls, never to the screen under it.
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    void applyTheme(const Theme &theme);
    void placePanel();
    void fitInput();
    void captureBackdrop();
    void refreshConversation();
    void refreshControls();
    void refreshCards();
    void scrollToEnd(bool animated);
    void deleteRecordingFile();
    void stopRecorder();
    QCoro::Task<> answerQuestions(int turn);
    QWidget *turnView(int index);
    AiActionRunner runner() const;

    const ScreenContext m_context;
    const AiScope m_scope;
    std::function<void()> m_onChanged;
    AiSheetBackend m_backend;
    QPointer<VoiceRecorder> m_recorder;
    std::shared_ptr<AiAppActions> m_appActions;
    Theme m_theme;

    QList<AiTurn> m_turns;
    std::optional<AiPreviousQuestion> m_pendingQuestion;
    bool m_sending = false;
    QStringList m_queuedFollowUps; // confirmed creations' commands waiting for the turn in flight
    bool m_recording = false;
    bool m_offline = false;
    bool m_started = false;
    bool m_closing = false;
    int m_elapsed = 0;
    std::array<double, kLevelCount> m_levels{};
    QString m_audioType = QStringLiteral("audio/flac");
    std::optional<QString> m_recordingFile;
    std::optional<AiStatus> m_status;
    std::optional<QString> m_startError;

    QPixmap m_backdrop;
    double m_dim = 0; // 0 … 1 of the dimming and the blur
    QVariantAnimation *m_rise;
    QTimer *m_clock; // the recording's seconds
    QWidget *m_panel;
    QLabel *m_scopeChip;
    QWidget *m_banner;
    QWidget *m_conversation;
    QVBoxLayout *m_conversationLayout;
    QScrollArea *m_scroll;
    QList<QWidget *> m_turnViews;
    QList<QList<AiActionCard *>> m_cards;
    QToolButton *m_cancelRecording;
    AiVoiceButton *m_voiceButton;
    AiVoiceWave *m_wave;
    QLabel *m_voiceHint;
    QPlainTextEdit *m_input;
    QToolButton *m_sendButton;
    BusyIndicator *m_sendBusy;
    QToolButton *m_close;
};

// Opens the sheet over the window of `context` (general scope unless told); `onChanged` runs after
// every write the user confirmed with success, so the opening screen can read its data again.
AiAssistantSheet *showAiAssistant(
    const ScreenContext &context, AiScope scope = {}, std::function<void()> onChanged = {}, QWidget *window = nullptr);

// The sheet opened over the window of `context`, if one is open.
AiAssistantSheet *openAiAssistant(const ScreenContext &context);

} // namespace varnelo
