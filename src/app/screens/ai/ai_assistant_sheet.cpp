/*
 * Runs a bottom sheet that turns typed or spoken commands into action cards the user can confirm,
 * edit or run. start() checks the connection and the service status and may open the microphone;
 * stopAndSend() and send() pass a command through AiSheetBackend and store the reply in m_turns.
 * refreshConversation(), turnView() and refreshCards() derive the widgets from m_turns, so a
 * changed turn needs one of them afterwards. Writes go through confirm(), app actions through
 * runAppAction(). The coroutines can outlive the sheet, so after a co_await its members are
 * touched only once a QPointer test has passed.
 */
#include "screens/ai/ai_assistant_sheet.h"

#include "app_state/app_state.h"
#include "assistant/ai_action_runner.h"
#include "assistant/ai_app_actions.h"
#include "assistant/ai_assistant_service.h"
#include "async/with_timeout.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "platform/qt_voice_recorder.h"
#include "platform/reduced_motion.h"
#include "screens/ai/ai_action_views.h"
#include "screens/ai/ai_sheet_colors.h"
#include "screens/ai/ai_sheet_pieces.h"
#include "ui/await_dialog.h"
#include "ui/form_keys.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/busy_indicator.h"
#include "widgets/common.h"
#include "widgets/flow_layout.h"

#include <QApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace varnelo {

namespace {

const QString kGeneralFailure = QStringLiteral("تعذّر تنفيذ الأمر الآن. أعد المحاولة بعد لحظات.");
const QString kSaveFailure = QStringLiteral("تعذّر الحفظ. راجع البيانات وأعد المحاولة.");
const QString kMicrophoneRefused = QStringLiteral("اسمح للتطبيق باستخدام الميكروفون، أو اكتب أمرك.");
const QString kMicrophoneFailed = QStringLiteral("تعذّر تشغيل الميكروفون. يمكنك كتابة أمرك.");
// The limit is spelled out in this text, while the checks compare against kMaxTextLength; changing
// one means changing the other.
const QString kTooLong = QStringLiteral("اختصر الأمر إلى 600 حرفاً.");

using ai_sheet::css;
using ai_sheet::withAlpha;

// Each string is both the chip's label and the command: a press passes it to send() unchanged, so
// it has to read as a complete order. General mode leaves the switch and shares the last return.
QStringList suggestionsFor(AiMode mode)
{
    switch (mode) {
    case AiMode::Notebook:
        return {QStringLiteral("أضف 3 كراتين زيت سعر الكرتونة 85 ألف"), QStringLiteral("عدّل سعر السكر إلى 125 ألف"),
            QStringLiteral("املأ الصفحة ببيانات تجريبية"), QStringLiteral("كم مجموع هذه الصفحة؟")};
    case AiMode::Customer:
        return {QStringLiteral("سجّل عليه 15000 بيان سكر"), QStringLiteral("سجّل له 5000 دفعة مقدمة"),
            QStringLiteral("كم رصيده الآن؟")};
    case AiMode::General: break;
    }
    return {QStringLiteral("سجّل لإبراهيم 250 ألف دين علينا"), QStringLiteral("كم صافي حساباتنا؟"),
        QStringLiteral("أضف 5 جوالات سكر بـ 60 ألف للجوال لدفتر يعقوب"), QStringLiteral("افتح الإعدادات")};
}

// The page number is appended only when the scope has a current page; a notebook scope without one
// shows just the title.
QString scopeText(const AiScope &scope)
{
    switch (scope.mode) {
    case AiMode::Notebook:
        return QStringLiteral("📒 ") + scope.notebookTitle
            + (scope.currentPage ? QStringLiteral(" • صفحة ") + QString::number(*scope.currentPage) : QString());
    case AiMode::Customer: return QStringLiteral("👤 ") + scope.customerName;
    case AiMode::General: break;
    }
    return QStringLiteral("الوضع العام • كل الدفاتر والحسابات");
}

QString typeIcon(const QString &type)
{
    // Built once, on the first call. A type without an entry, the empty string included, gets the
    // assistant's own icon from the fallback below.
    static const QHash<QString, QString> icons{
        {QStringLiteral("add_items"), QStringLiteral(":/icons/notebook/note_add.svg")},
        {QStringLiteral("update_item"), QStringLiteral(":/icons/notebook/edit.svg")},
        {QStringLiteral("delete_item"), QStringLiteral(":/icons/notebook/delete.svg")},
        {QStringLiteral("add_movement"), QStringLiteral(":/icons/accounts/swap.svg")},
        {QStringLiteral("create_notebook"), QStringLiteral(":/icons/tabs/notebooks.svg")},
        {QStringLiteral("create_customer"), QStringLiteral(":/icons/form/person.svg")},
        {QStringLiteral("notebook_total"), QStringLiteral(":/icons/tabs/reports.svg")},
        {QStringLiteral("customer_balance"), QStringLiteral(":/icons/accounts/payments.svg")},
        {QStringLiteral("print_statement"), QStringLiteral(":/icons/documents/print.svg")},
        {QStringLiteral("open_page"), QStringLiteral(":/icons/notifications/arrow_outward.svg")},
        {QStringLiteral("change_theme"), QStringLiteral(":/icons/settings/palette.svg")},
    };
    return icons.value(type, QStringLiteral(":/icons/ai/ai_assistant.svg"));
}

// The lines under an action's preview.
QStringList detailLines(const AiAction &action)
{
    // A missing type reads as an empty string, matches no branch and gives an empty list. The same
    // happens for types whose content the card shows by other means than these lines.
    const QString type = action.value(QStringLiteral("type")).toString();
    QStringList lines;
    if (type == QLatin1String("update_item")) {
        // Each field is tested by its presence, so an action that carries just unit_price gives
        // one line and the untouched name and quantity are not mentioned.
        if (action.contains(QStringLiteral("name")))
            lines << QStringLiteral("الاسم الجديد: ") + aiText(action.value(QStringLiteral("name")));
        if (action.contains(QStringLiteral("quantity")))
            lines << QStringLiteral("العدد: ") + aiText(action.value(QStringLiteral("quantity")));
        if (action.contains(QStringLiteral("unit_price")))
            lines << QStringLiteral("السعر: ")
                    + formatMinorNumber(AiActionRunner::minor(action.value(QStringLiteral("unit_price"))));
    } else if (type == QLatin1String("create_notebook") || type == QLatin1String("create_customer")) {
        const QString phone = aiText(action.value(QStringLiteral("phone"))).trimmed();
        if (!phone.isEmpty())
            lines << QStringLiteral("الهاتف: ") + phone;
    } else if (type == QLatin1String("open_page")) {
        lines << QStringLiteral("الصفحة: ") + AiActionRunner::pageLabel(aiText(action.value(QStringLiteral("page"))));
    } else if (type == QLatin1String("change_theme")) {
        const QString color = aiText(action.value(QStringLiteral("color")));
        static const QHash<QString, QString> colors{{QStringLiteral("green"), QStringLiteral("أخضر")},
            {QStringLiteral("purple"), QStringLiteral("بنفسجي")}, {QStringLiteral("red"), QStringLiteral("أحمر")}};
        // A colour outside the table adds no line, so the card does not show a raw key to the
        // user.
        if (colors.contains(color))
            lines << QStringLiteral("اللون: ") + colors.value(color);
        const QJsonValue dark = action.value(QStringLiteral("dark_mode"));
        // The type is tested before the value because toBool() returns false for a missing key,
        // which would then be listed as a change to the light theme.
        if (dark.isBool())
            lines << (dark.toBool() ? QStringLiteral("الوضع الداكن") : QStringLiteral("الوضع الفاتح"));
    }
    return lines;
}

// The shell's side of the app actions: links through the routes, the statement through the
// customer's account page, the theme through the state.
class ScreenAppActions final : public AiAppActions {
public:
    // Keeps its own copy of the context. The sheet holds this object through a shared_ptr and
    // runAppAction() takes a second reference, so it can still be at work after the sheet is gone.
    explicit ScreenAppActions(const ScreenContext &context) : m_context(context) { }
    void openActionLink(const QString &link) override
    {
        // A route is optional; with none set the link is dropped without a message.
        if (m_context.routes.actionLink)
            m_context.routes.actionLink(link);
    }
    void openCustomerStatement(qint64 customerId) override
    {
        if (!m_context.routes.customerAccount)
            return;
        CustomerDetailArguments arguments(customerId);
        // The page is told through its arguments to print once it opens, so nothing here has to
        // wait for it to load.
        arguments.printStatementOnOpen = true;
        m_context.navigator.openPage(m_context.routes.customerAccount(arguments));
    }
    QCoro::Task<> setPrimaryColor(QColor color) override
    {
        QPointer<AppState> state(&m_context.state);
        auto setting = state->setPrimaryColor(color);
        co_await std::move(setting);
    }
    QCoro::Task<> setDarkMode(bool on) override
    {
        auto setting = m_context.state.setDarkMode(on);
        co_await std::move(setting);
    }

private:
    const ScreenContext m_context;
};

// Holds the sheet shown last. Returned by reference so that showAiAssistant() can assign it. The
// QPointer turns null when the sheet is destroyed, which comes a little after close(), since that
// ends in deleteLater().
QPointer<AiAssistantSheet> &openSheet()
{
    static QPointer<AiAssistantSheet> sheet;
    return sheet;
}

} // namespace

// Builds the three calls the sheet makes to the outside. They capture the raw cloud pointer, so
// the service has to outlive the backend. Without a cloud service, reachable answers false, while
// status and send throw AiException with the code "signed_out", which the sheet turns into a
// visible message.
AiSheetBackend assistantBackendFor(const ScreenContext &context)
{
    AiSheetBackend backend;
    VarneloSaasService *cloud = context.cloud;
    // The closure belongs to the sheet's m_backend and can be destroyed while the coroutine is
    // suspended. A capture may therefore be read only before the first co_await, as here; whatever
    // is needed later has to be a local, which lives in the coroutine's own frame. The same holds
    // for the two lambdas below.
    backend.reachable = [cloud]() -> QCoro::Task<bool> {
        if (!cloud)
            co_return false;
        const QString host = cloud->saas().config().url.host();
        // A configuration without a host counts as unreachable and starts no lookup.
        if (host.isEmpty())
            co_return false;
        // Shared between this coroutine and the lookup callback. After a timeout the coroutine
        // ends first, and the callback still needs a live promise to write its late answer into.
        auto answer = std::make_shared<QPromise<bool>>();
        answer->start();
        QFuture<bool> found = answer->future();
        // The receiver is the application and not the sheet, so the answer is delivered and the
        // promise finished even if the sheet has closed meanwhile. This resolves the name only;
        // nothing is sent to the host.
        QHostInfo::lookupHost(host, qApp, [answer](const QHostInfo &info) {
            answer->addResult(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
            answer->finish();
        });
        auto waiting = finishedWithin(found, std::chrono::milliseconds(AiAssistantSheet::kLookupTimeoutMs));
        const bool inTime = co_await std::move(waiting);
        // The order of the operands matters: result() blocks on an unfinished future, and the &&
        // skips it when the wait timed out.
        co_return inTime &&found.result();
    };
    backend.status = [cloud]() -> QCoro::Task<AiStatus> {
        if (!cloud)
            throw AiException(QStringLiteral("signed_out"));
        // A local of the coroutine, so the service object stays alive until the awaited request
        // has finished.
        AiAssistantService service(cloud->saas());
        auto asking = service.status();
        co_return co_await std::move(asking);
    };
    // The parameters are taken by value and so live in the coroutine's frame; references to the
    // sheet's members could dangle if it closed during the request.
    backend.send = [cloud](std::optional<QByteArray> audio, QString mime, AiContext aiContext, AiMode mode,
                       std::optional<AiPreviousQuestion> previous, QString text) -> QCoro::Task<AiReply> {
        if (!cloud)
            throw AiException(QStringLiteral("signed_out"));
        AiAssistantService service(cloud->saas());
        auto sending = service.send(std::move(audio), mime, std::move(aiContext), mode, std::move(previous), text);
        co_return co_await std::move(sending);
    };
    return backend;
}

// Builds, shows and starts the sheet in one go, so the caller has no show() to make. The recorder
// is borrowed: the sheet stops it but does not delete it, and with a null recorder the sheet works
// by text alone.
AiAssistantSheet::AiAssistantSheet(const ScreenContext &context, AiScope scope, std::function<void()> onChanged,
    AiSheetBackend backend, VoiceRecorder *recorder, QWidget *window)
    : QWidget(window), m_context(context), m_scope(std::move(scope)), m_onChanged(std::move(onChanged)),
      m_backend(std::move(backend)), m_recorder(recorder), m_appActions(std::make_shared<ScreenAppActions>(context)),
      m_theme(context.theme.theme()), m_rise(new QVariantAnimation(this)), m_clock(new QTimer(this))
{
    setObjectName(QStringLiteral("aiAssistantSheet"));
    setGeometry(window->rect());
    m_clock->setObjectName(QStringLiteral("recordingClock"));
    // One tick a second, so m_elapsed counts seconds.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &AiAssistantSheet::tick);
    if (m_recorder) {
        connect(m_recorder, &VoiceRecorder::amplitude, this, [this](double decibels) {
            if (!m_recording)
                return;
            // Maps -55 dB to 0 and 0 dB to 1, and keeps a floor of 0.04 so that silence still
            // draws a small bar. For example -27.5 dB gives 27.5 / 55 = 0.5, while -60 dB gives
            // about -0.09 and is raised to 0.04.
            const double level = std::clamp((decibels + 55.0) / 55.0, 0.04, 1.0);
            // Moves the oldest level from the front to the back, where the next line overwrites
            // it. The list keeps its length, runs from old to new, and its last entry is the
            // current level that the voice button reads.
            std::rotate(m_levels.begin(), m_levels.begin() + 1, m_levels.end());
            m_levels.back() = level;
            refreshControls();
        });
        connect(m_recorder, &VoiceRecorder::failed, this, [this] {
            // Resets the recording state and removes the partial file before the message, so the
            // controls are back to idle when the user reads it.
            cancelRecording();
            m_context.messages.showMessage(kMicrophoneFailed);
        });
    }
    build();
    captureBackdrop();
    // Needs m_panel from build(). Until the rise animation moves m_dim, this puts the panel below
    // the lower edge.
    placePanel();
    connect(&m_context.theme, &ThemeController::themeChanged, this, &AiAssistantSheet::applyTheme);
    // Card titles, targets, choices and preview currencies are computed from the app state, so a
    // change made elsewhere has to reach the cards still waiting here.
    connect(&m_context.state, &AppState::changed, this, &AiAssistantSheet::refreshCards);
    // Lets eventFilter() follow the window's size, as no layout manages the sheet. close() removes
    // it again.
    window->installEventFilter(this);
    // The cards' buttons and the chips are not in a dialog: Enter presses the focused one here,
    // whatever window the sheet lies over.
    pressFocusedButtonOnEnter(this);
    // With reduced motion the animation still runs, for 1 ms, because its valueChanged is what
    // brings m_dim to 1 and the panel into view.
    m_rise->setDuration(prefersReducedMotion() ? 1 : kRiseMs);
    m_rise->setStartValue(0.0);
    m_rise->setEndValue(1.0);
    m_rise->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_rise, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // One value drives both the dimming and the panel's height on screen, so the two cannot
        // drift apart.
        m_dim = value.toDouble();
        placePanel();
        update();
    });
    refreshConversation();
    show();
    raise();
    m_rise->start();
    // The focus goes to the round button on purpose: start() opens the microphone only while the
    // text field has no focus, and the field's FocusIn cancels a recording.
    m_voiceButton->setFocus(Qt::OtherFocusReason);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { start(); });
}

AiAssistantSheet::~AiAssistantSheet()
{
    // Covers a sheet destroyed without close(), for instance along with its window. After a
    // close() the file path is already empty and the second call does nothing.
    stopRecorder();
    deleteRecordingFile();
}

// Made afresh for each use from the app state and this sheet's scope, so no caller keeps a runner
// from an earlier moment.
AiActionRunner AiAssistantSheet::runner() const
{
    return AiActionRunner(m_context.state, m_scope);
}

bool AiAssistantSheet::available() const
{
    // An unknown status counts as available. The field can thus be used while start() is still
    // waiting, and also after a status request that failed for a reason other than being offline.
    return !m_offline && (!m_status || m_status->enabled);
}

AiActionCard *AiAssistantSheet::card(int turn, int action) const
{
    // m_cards grows only when turnView() runs, so a turn or action that exists in m_turns may have
    // no card yet; that and any bad index give nullptr.
    if (turn < 0 || turn >= m_cards.size() || action < 0 || action >= m_cards[turn].size())
        return nullptr;
    return m_cards[turn][action];
}

// Creates the fixed widgets once, without colours, fonts or icons. Those come from applyTheme(),
// called last because it needs every widget in place and finds several by object name; a renamed
// widget has to be renamed there and in the style sheet too.
void AiAssistantSheet::build()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("aiSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::l);
    column->setSpacing(Spacing::s);
    auto *handle = new QWidget(m_panel);
    handle->setObjectName(QStringLiteral("aiHandle"));
    handle->setFixedSize(44, 5);
    handle->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setSpacing(Spacing::m);
    auto *badge = new AiAssistantBadge(m_panel);
    header->addWidget(badge);
    auto *title = new QLabel(QStringLiteral("مساعد فارنيلو الذكي"), m_panel);
    title->setObjectName(QStringLiteral("aiTitle"));
    header->addWidget(title, 1);
    m_close = new QToolButton(m_panel);
    m_close->setObjectName(QStringLiteral("aiClose"));
    m_close->setToolTip(QStringLiteral("إغلاق"));
    // Reachable with Tab, but a click does not take the focus away from the text field.
    m_close->setFocusPolicy(Qt::TabFocus);
    connect(m_close, &QToolButton::clicked, this, &AiAssistantSheet::close);
    header->addWidget(m_close);
    column->addLayout(header);
    m_scopeChip = new QLabel(m_panel);
    m_scopeChip->setObjectName(QStringLiteral("aiScope"));
    column->addWidget(m_scopeChip, 0, Qt::AlignLeading);

    m_banner = new QWidget(m_panel);
    m_banner->setObjectName(QStringLiteral("aiOfflineBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(Spacing::m, Spacing::s, Spacing::m, Spacing::s);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setObjectName(QStringLiteral("aiOfflineIcon"));
    bannerRow->addWidget(bannerIcon);
    auto *bannerText = new QLabel(
        QStringLiteral("المساعد الذكي يحتاج اتصالاً بالإنترنت، بينما الإدخال اليدوي يعمل كالمعتاد."), m_banner);
    bannerText->setWordWrap(true);
    bannerText->setObjectName(QStringLiteral("aiOfflineText"));
    bannerRow->addWidget(bannerText, 1);
    auto *retry = new QPushButton(QStringLiteral("إعادة"), m_banner);
    retry->setObjectName(QStringLiteral("aiRetry"));
    connect(retry, &QPushButton::clicked, this, [this] {
        // Cleared before the new check so that the banner hides and the controls open while it
        // runs; start() sets the flag again if the host is still not found.
        m_offline = false;
        refreshControls();
        start();
    });
    bannerRow->addWidget(retry);
    column->addWidget(m_banner);

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setObjectName(QStringLiteral("aiConversationScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_conversation = new QWidget(m_scroll);
    m_conversation->setObjectName(QStringLiteral("aiConversation"));
    m_conversationLayout = new QVBoxLayout(m_conversation);
    m_conversationLayout->setContentsMargins(0, Spacing::s, Spacing::xs, Spacing::s);
    m_conversationLayout->setSpacing(Spacing::m);
    // This stretch stays the last item for good: it pushes the turns to the top, and
    // refreshConversation() counts on it when it takes count() - 1 as the number of widgets.
    m_conversationLayout->addStretch();
    m_scroll->setWidget(m_conversation);
    column->addWidget(m_scroll, 1);

    // The voice panel: cancel at the side, the round button in the middle, the wave and the hint.
    auto *voiceRow = new QGridLayout;
    m_cancelRecording = new QToolButton(m_panel);
    m_cancelRecording->setObjectName(QStringLiteral("aiCancelRecording"));
    m_cancelRecording->setText(QStringLiteral("إلغاء التسجيل"));
    m_cancelRecording->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cancelRecording->setFocusPolicy(Qt::TabFocus);
    connect(m_cancelRecording, &QToolButton::clicked, this, &AiAssistantSheet::cancelRecording);
    m_voiceButton = new AiVoiceButton(m_panel);
    // The same button starts and ends a recording. Ending it this way sends the recording, while
    // the cancel button throws it away.
    connect(m_voiceButton, &QAbstractButton::clicked, this, [this] {
        if (m_recording)
            stopAndSend();
        else
            startRecording();
    });
    // Three equal columns keep the round button in the middle whether the cancel shows or not.
    voiceRow->addWidget(m_cancelRecording, 0, 0, Qt::AlignLeading | Qt::AlignVCenter);
    voiceRow->addWidget(m_voiceButton, 0, 1, Qt::AlignCenter);
    for (int column = 0; column < 3; ++column)
        voiceRow->setColumnStretch(column, 1);
    column->addLayout(voiceRow);
    m_wave = new AiVoiceWave(m_panel);
    column->addWidget(m_wave, 0, Qt::AlignHCenter);
    m_voiceHint = new QLabel(m_panel);
    m_voiceHint->setObjectName(QStringLiteral("aiVoiceHint"));
    m_voiceHint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_voiceHint);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(Spacing::s);
    m_input = new QPlainTextEdit(m_panel);
    m_input->setObjectName(QStringLiteral("aiInput"));
    m_input->setPlaceholderText(QStringLiteral("اكتب أمرك هنا…"));
    // Tab moves on through the panel instead of being typed into the command.
    m_input->setTabChangesFocus(true);
    m_input->installEventFilter(this);
    // The height is set by fitInput(), so the layout may stretch the field sideways only.
    m_input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        // The field stops at 600 characters; what would pass them is taken back and said.
        if (m_input->toPlainText().size() > kMaxTextLength) {
            // undo() emits textChanged itself, so this lambda runs a second time inside the call,
            // with the restored text, before the message is shown.
            m_input->undo();
            m_context.messages.showMessage(kTooLong);
        }
        fitInput();
        refreshControls();
    });
    inputRow->addWidget(m_input, 1);
    m_sendButton = new QToolButton(m_panel);
    m_sendButton->setObjectName(QStringLiteral("aiSend"));
    m_sendButton->setToolTip(QStringLiteral("إرسال"));
    m_sendButton->setFixedSize(48, 48);
    // A click leaves the focus in the field, so the next command can be typed at once.
    m_sendButton->setFocusPolicy(Qt::TabFocus);
    m_sendBusy = new BusyIndicator(22, m_sendButton);
    // Centres the 22 px indicator in the 48 px button: (48 - 22) / 2 = 13.
    m_sendBusy->move(13, 13);
    m_sendBusy->hide();
    connect(m_sendButton, &QToolButton::clicked, this, [this] { send(); });
    inputRow->addWidget(m_sendButton, 0, Qt::AlignBottom);
    column->addLayout(inputRow);
    applyTheme(m_theme);
}

// Restyles the fixed widgets in place and rebuilds the rest. Turn heads, notes and chips take
// their colours when they are made, hence the refreshConversation() at the end.
void AiAssistantSheet::applyTheme(const Theme &theme)
{
    m_theme = theme;
    const QColor amber = QColor::fromRgba(Accent::gold);
    // The arg() calls fill the lowest free numbers in order: %1 the surface, %2 the card radius in
    // both corners, %3 to %6 the divider, text, ink and chip tint, %7 the pill radius, %8 and %9
    // the amber fill and border, %10 the control radius, %11 the hint, %12 the primary colour. A
    // placeholder added in the middle shifts the ones after it.
    m_panel->setStyleSheet(
        QStringLiteral(
            "QWidget#aiSheetPanel { background: %1; border-top-left-radius: %2px; border-top-right-radius: %2px; }"
            "QWidget#aiHandle { background: %3; border-radius: 2px; }"
            "QLabel#aiTitle { color: %4; }"
            "QLabel#aiScope { color: %5; background: %6; border-radius: %7px; padding: 4px 12px; }"
            "QWidget#aiOfflineBanner { background: %8; border: 1px solid %9; border-radius: %10px; }"
            "QLabel#aiOfflineText { color: %4; }"
            "QLabel#aiVoiceHint { color: %11; }"
            "QScrollArea, QWidget#aiConversation { background: transparent; }"
            "QToolButton#aiSend { background: %12; border-radius: 24px; }"
            "QToolButton#aiSend:disabled { background: %3; }")
            .arg(css(theme.surface))
            .arg(Radius::card)
            .arg(css(theme.divider), css(theme.onSurface), css(theme.primaryInk), css(withAlpha(theme.primary, 0.12)))
            .arg(Radius::pill)
            .arg(css(withAlpha(amber, theme.dark ? 0.18 : 0.16)), css(withAlpha(amber, 0.6)))
            .arg(Radius::control)
            .arg(css(theme.hint), css(theme.primary)));
    findChild<QLabel *>(QStringLiteral("aiTitle"))->setFont(theme.font(TypeScale::heading, true));
    findChild<AiAssistantBadge *>()->setPrimary(theme.primary);
    m_scopeChip->setFont(theme.font(TypeScale::small, true));
    QString scope = scopeText(m_scope);
    // The lock marks a sheet bound to one notebook or one customer; the general scope is shown
    // without it.
    m_scopeChip->setText(m_scope.mode == AiMode::General ? scope : QStringLiteral("🔒 ") + scope);
    m_close->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/close.svg"), theme.onSurface));
    findChild<QLabel *>(QStringLiteral("aiOfflineIcon"))
        ->setPixmap(tintedIcon(QStringLiteral(":/icons/ai/no_network.svg"), theme.dark ? theme.gold : theme.goldInk, 40)
                        .pixmap(20, 20));
    findChild<QLabel *>(QStringLiteral("aiOfflineText"))->setFont(theme.font(TypeScale::label));
    styleOutlinedButton(findChild<QPushButton *>(QStringLiteral("aiRetry")), theme);
    m_voiceHint->setFont(theme.font(TypeScale::small));
    m_cancelRecording->setFont(theme.font(TypeScale::label, true));
    m_cancelRecording->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/close.svg"), theme.error));
    m_cancelRecording->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(css(theme.error)));
    m_voiceButton->setPrimary(theme.primary, theme.onPrimary);
    m_wave->setColor(theme.primary);
    m_input->setFont(theme.font(TypeScale::body));
    // Must follow setFont(), because the field's height is computed from the font's line spacing.
    fitInput();
    m_sendButton->setIcon(tintedIcon(QStringLiteral(":/icons/ai/send.svg"), theme.onPrimary));
    m_sendBusy->setColor(theme.onPrimary);
    // False during construction, when the constructor takes the picture itself. Later a theme
    // change alters the window below, so the blurred picture is renewed.
    if (isVisible())
        captureBackdrop();
    refreshConversation();
}

void AiAssistantSheet::fitInput()
{
    // One to three lines high, as the text needs.
    const int lines = std::clamp(m_input->document()->lineCount(), 1, 3);
    // The 24 px are added once, whatever the number of lines. With a line spacing of 20, one line
    // gives 44 px, and three or more give 84 px, after which the field scrolls.
    m_input->setFixedHeight(m_input->fontMetrics().lineSpacing() * lines + 24);
}

void AiAssistantSheet::captureBackdrop()
{
    // The window as it is under the sheet, blurred once (the dimming grows over it as it rises).
    QWidget *window = parentWidget();
    // Sized in device pixels: an 800 by 600 window at a ratio of 2 needs 1600 by 1200. With the
    // ratio set on the next line, the painter still works in the window's logical coordinates.
    QPixmap shot(window->size() * window->devicePixelRatioF());
    shot.setDevicePixelRatio(window->devicePixelRatioF());
    // Filled first because the children are rendered without their window backgrounds and would
    // leave transparent gaps.
    shot.fill(window->palette().color(QPalette::Window));
    {
        // The block ends the painter before the pixmap is handed to the scene.
        QPainter painter(&shot);
        // The children are drawn one by one rather than the window as a whole, so that this sheet
        // can be left out; otherwise a renewed picture would contain the old sheet. Separate
        // top-level windows are skipped as well.
        for (QObject *child : window->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget != this && widget->isVisible() && !widget->isWindow())
                widget->render(&painter, widget->pos(), QRegion(), QWidget::DrawChildren);
        }
    }
    QGraphicsScene scene;
    auto *item = scene.addPixmap(shot);
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(9);
    // The item takes ownership of the effect and the scene owns the item, so both go when the
    // local scene does.
    item->setGraphicsEffect(blur);
    QPixmap blurred(shot.size());
    blurred.setDevicePixelRatio(shot.devicePixelRatio());
    blurred.fill(Qt::transparent);
    {
        QPainter painter(&blurred);
        // Source and target are the same logical rectangle, so the picture is neither scaled nor
        // shifted and lies exactly over the window.
        scene.render(&painter, QRectF(QPointF(), window->size()), QRectF(QPointF(), window->size()));
    }
    m_backdrop = blurred;
}

// Centres the panel and lets m_dim decide how much of it is above the lower edge. In a sheet 800
// high with a panel of 600, m_dim 0 gives top 800 (out of sight), 0.5 gives 500 and 1 gives 200.
// The height stays fixed, so the content is not laid out again during the rise.
void AiAssistantSheet::placePanel()
{
    const int width = std::min(kMaxWidth, this->width());
    const int height = static_cast<int>(this->height() * kMaxHeightShare);
    const int top = this->height() - static_cast<int>(height * std::max(m_dim, 0.0));
    m_panel->setGeometry((this->width() - width) / 2, top, width, height);
}

void AiAssistantSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Kept for the comparison below: a change of height alone needs no rebuilding. The event for
    // the constructor's setGeometry() arrives only as the sheet is shown, by when build() has made
    // m_panel.
    const int width = m_panel->width();
    placePanel();
    if (m_panel->width() != width)
        refreshConversation(); // the bubbles take the new width
}

// Watches two objects: the window, for its size, and the text field, for focus and Enter. Only a
// plain Enter is consumed; other events go on to their target.
bool AiAssistantSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        captureBackdrop();
    }
    if (watched == m_input) {
        if (event->type() == QEvent::FocusIn && m_recording)
            cancelRecording(); // typing instead of speaking
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Shift+Enter passes through and gives a new line in the field. Returning true for the
            // plain key keeps the field from adding one as well.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & Qt::ShiftModifier)) {
                send();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Paints from back to front: the blurred picture, the dimming, the glow. The panel is a child
// widget and covers all but the rim of the glow.
void AiAssistantSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The blurred picture fades in over the live window, so the blur appears to grow although it
    // was computed once.
    painter.setOpacity(std::clamp(m_dim, 0.0, 1.0));
    painter.drawPixmap(0, 0, m_backdrop);
    painter.setOpacity(1);
    // At full rise the alpha is 255 * 0.28 = 71.4, cut to 71; halfway it is 35.
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * 0.28 * std::clamp(m_dim, 0.0, 1.0))));
    // The panel's soft glow of green and amber.
    const QRectF panel = m_panel->geometry();
    QLinearGradient glow(panel.topLeft(), panel.topRight());
    glow.setColorAt(0, withAlpha(QColor::fromRgba(Accent::linked), 0.35));
    glow.setColorAt(1, withAlpha(QColor::fromRgba(Accent::gold), 0.35));
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath edge;
    // The shape stands out 4 px at the left, top and right. At the bottom it reaches past the
    // sheet's edge by the card radius, so its lower rounded corners are cut off from view.
    edge.addRoundedRect(panel.adjusted(-4, -4, 4, Radius::card), Radius::card + 4, Radius::card + 4);
    painter.fillPath(edge, glow);
}

void AiAssistantSheet::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the panel closes the sheet.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void AiAssistantSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Letters typed while the field does not have the focus go to it.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !m_input->hasFocus() && m_input->isEnabled()) {
        m_input->setFocus(Qt::OtherFocusReason);
        // The key event has already gone to another widget, so its text is inserted by hand or the
        // first letter would be lost. Moving the focus also cancels a running recording through
        // eventFilter(). Keys a focused button handles itself, such as Space, do not arrive here.
        m_input->insertPlainText(event->text());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Keeps Tab and Shift+Tab inside the panel. A child's request climbs through its parents to this
// override, which walks the window's focus chain to the next visible, enabled Tab stop under
// m_panel.
bool AiAssistantSheet::focusNextPrevChild(bool next)
{
    QWidget *current = QApplication::focusWidget();
    QWidget *candidate = current ? current : m_panel;
    // With no focused widget, current is null and the walk cannot recognise a full round; the step
    // limit then ends it.
    for (int step = 0; step < 10000; ++step) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == current)
            break;
        if (m_panel->isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Also true when no stop was found: false would let the focus leave for the widgets behind the
    // sheet.
    return true;
}

void AiAssistantSheet::close()
{
    if (m_closing)
        return;
    // Set first: a second close() returns at once, and start(), send() and startRecording() refuse
    // to begin anything new.
    m_closing = true;
    m_clock->stop();
    stopRecorder();
    deleteRecordingFile();
    m_recording = false;
    // The sheet lives on until the event loop deletes it; without this it would still react to the
    // window's resizing.
    parentWidget()->removeEventFilter(this);
    Q_EMIT closed();
    hide();
    // Deferred because close() is often called from one of the sheet's own children or coroutines,
    // which still need the object when the call returns.
    deleteLater();
}

// ---- The start ------------------------------------------------------------------------------

QCoro::Task<> AiAssistantSheet::start()
{
    // Checks in a fixed order: name lookup, service status, then the microphone. A failed step
    // ends the start and leaves its reason on screen. The retry button runs it all again, so the
    // earlier error is cleared first.
    QPointer<AiAssistantSheet> self(this);
    m_startError.reset();
    bool online = false;
    try {
        auto looking = m_backend.reachable();
        online = co_await std::move(looking);
    } catch (const std::exception &) {
        // A failure of the lookup itself counts as being offline. No member is touched here,
        // because the test for a destroyed sheet comes only after the try block.
        online = false;
    }
    if (!self || m_closing)
        co_return;
    m_offline = !online;
    refreshConversation();
    if (!online) {
        m_started = true;
        refreshControls();
        co_return;
    }
    try {
        auto asking = m_backend.status();
        const AiStatus status = co_await std::move(asking);
        // Tested again after each wait: the sheet may have been closed or destroyed while the
        // request ran.
        if (!self || m_closing)
            co_return;
        m_status = status;
        m_started = true;
        refreshConversation();
        // Someone already typing is not interrupted by the microphone.
        if (status.enabled && !m_input->hasFocus() && m_input->toPlainText().isEmpty())
            startRecording();
    } catch (const AiException &error) {
        if (!self)
            co_return;
        m_startError = error.message();
        // The name was found but the request could not get through. Setting the flag shows the
        // banner, and refreshConversation() then leaves out the separate error note.
        if (error.code() == QLatin1String("offline"))
            m_offline = true;
        m_started = true;
        refreshConversation();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_startError = kGeneralFailure;
        m_started = true;
        refreshConversation();
    }
}

// ---- Sending --------------------------------------------------------------------------------

QCoro::Task<> AiAssistantSheet::send(
    std::optional<QString> preset, std::optional<QString> label, std::optional<QByteArray> voice)
{
    // The one way a command goes out. Typed text comes without arguments; chips, options and
    // follow-ups come as a preset; a recording comes as voice, together with whatever text is in
    // the field. Nothing happens while another send runs, after close(), or with neither text nor
    // voice.
    QPointer<AiAssistantSheet> self(this);
    const QString text = (preset ? *preset : m_input->toPlainText()).trimmed();
    if (m_sending || (text.isEmpty() && !voice) || m_closing)
        co_return;
    // The field enforces the limit on typed text; this test also covers a preset, such as a
    // follow-up made of several joined commands.
    if (text.size() > kMaxTextLength) {
        m_context.messages.showMessage(kTooLong);
        co_return;
    }
    if (m_recording)
        cancelRecording();
    AiTurn turn;
    // An explicit label wins, then the text, then a placeholder for voice, which the transcript
    // replaces once the reply brings one.
    turn.label = label ? *label : !text.isEmpty() ? text : QStringLiteral("🎙️ أمر صوتي");
    turn.text = text;
    // Taken out before the request, so one send uses up the question and a new one from the reply
    // can be stored without mixing with the old.
    const std::optional<AiPreviousQuestion> taken = m_pendingQuestion;
    m_pendingQuestion.reset();
    m_turns.append(turn);
    // The turn is kept by its index. Turns are appended and not removed, so the index holds across
    // the waits, whereas a reference could dangle once the list reallocates.
    const int index = static_cast<int>(m_turns.size()) - 1;
    m_sending = true;
    // A chip or follow-up leaves a half-typed draft in the field untouched.
    if (!preset)
        m_input->clear();
    refreshConversation();
    scrollToEnd(false);
    try {
        // Named so that it stays alive until the task it started has finished; a temporary would
        // be gone while buildContext() is suspended.
        const AiActionRunner actions = runner();
        auto building = actions.buildContext();
        AiContext aiContext = co_await std::move(building);
        if (!self)
            co_return;
        auto sending = m_backend.send(voice, m_audioType, std::move(aiContext), m_scope.mode, taken, text);
        const AiReply reply = co_await std::move(sending);
        if (!self)
            co_return;
        AiTurn &answered = m_turns[index];
        if (!reply.reply.isEmpty())
            answered.reply = reply.reply;
        // The cards are made from the folded list, so a card's index counts in answered.actions
        // and not in reply.actions.
        for (const AiAction &action : foldCreateIntoWrites(reply.actions)) {
            AiActionState card;
            card.action = action;
            answered.actions.append(card);
        }
        // Handles an answer that leads only to creating something. If the original command was to
        // add items to an unknown notebook and the reply holds just create_notebook, that command
        // is kept on the card and confirm() sends it once the notebook exists. If the reply
        // already has an add_items or add_movement, nothing is kept, as the work would be done
        // twice.
        if (taken) {
            bool writes = false;
            for (const AiActionState &state : std::as_const(answered.actions)) {
                const QString type = state.action.value(QStringLiteral("type")).toString();
                writes = writes || type == QLatin1String("add_items") || type == QLatin1String("add_movement");
            }
            if (!writes) {
                for (AiActionState &state : answered.actions) {
                    const QString type = state.action.value(QStringLiteral("type")).toString();
                    if (type == QLatin1String("create_notebook") || type == QLatin1String("create_customer")) {
                        state.followUp = taken->command;
                        // Only the first create card carries the command, so confirming several
                        // does not repeat it.
                        break;
                    }
                }
            }
        }
        // Has to come before the question below, which builds its command from answered.text; for
        // a voice command that would otherwise still be empty.
        if (reply.transcript && !reply.transcript->isEmpty()) {
            answered.label = QStringLiteral("🎙️ ") + *reply.transcript;
            answered.text = *reply.transcript;
        }
        if (reply.question) {
            answered.question = reply.question;
            answered.options = reply.options;
            // The command grows with each answer: "A" answered by "B" becomes "A • B", and after a
            // further question "A • B • C". The service thus gets the whole request each time and
            // not just the last answer.
            const QString command = taken ? taken->command + QStringLiteral(" • ") + answered.text : answered.text;
            m_pendingQuestion = AiPreviousQuestion{command, *reply.question};
        }
        // Creates the cards before the queries are answered, so that each answer has a card to
        // appear on. The reference answered is not used beyond the next wait.
        refreshConversation();
        auto answering = answerQuestions(index);
        co_await std::move(answering);
        if (!self)
            co_return;
    } catch (const AiException &error) {
        if (!self)
            co_return;
        m_turns[index].error = error.message();
        if (error.code() == QLatin1String("offline"))
            m_offline = true;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_turns[index].error = kGeneralFailure;
    }
    // Reached after success and failure alike; only a destroyed sheet skips it. Were m_sending
    // left true, every later send would return at its first test.
    m_turns[index].pending = false;
    m_sending = false;
    refreshConversation();
    scrollToEnd(true);
    // A follow-up that came while this turn ran goes now.
    if (!m_queuedFollowUps.isEmpty()) {
        // One command is taken per finished turn, and the nested send() takes the next when it
        // ends, so the queue empties in order. m_sending has to be false by now or that call would
        // return at once.
        const QString next = m_queuedFollowUps.takeFirst();
        auto again = send(next, QStringLiteral("متابعة: ") + next);
        co_await std::move(again);
    }
}

// Answers the query actions of a turn one after another, without a press by the user. A failure is
// stored on its own card and the loop goes on to the next.
QCoro::Task<> AiAssistantSheet::answerQuestions(int turn)
{
    QPointer<AiAssistantSheet> self(this);
    for (int i = 0; i < m_turns[turn].actions.size(); ++i) {
        // Copied, because the list in m_turns may change while the answer is awaited; after the
        // wait the entry is looked up again by index.
        const AiAction action = m_turns[turn].actions[i].action;
        if (!AiActionRunner::isQuery(action.value(QStringLiteral("type")).toString()))
            continue;
        try {
            const AiActionRunner actions = runner();
            auto answering = actions.answer(action);
            const QString answer = co_await std::move(answering);
            if (!self)
                co_return;
            m_turns[turn].actions[i].answer = answer;
        } catch (const AiActionException &error) {
            if (!self)
                co_return;
            m_turns[turn].actions[i].error = error.message();
        } catch (const std::exception &) {
            if (!self)
                co_return;
            m_turns[turn].actions[i].error = kGeneralFailure;
        }
        // Refreshed inside the loop so that each answer appears as soon as it is there.
        refreshCards();
    }
}

// ---- The cards ------------------------------------------------------------------------------

QCoro::Task<> AiAssistantSheet::confirm(int turn, int index)
{
    // Carries out one write action after the user's consent. Indexes past the end are ignored.
    QPointer<AiAssistantSheet> self(this);
    if (turn >= m_turns.size() || index >= m_turns[turn].actions.size())
        co_return;
    AiActionState &state = m_turns[turn].actions[index];
    // Stops a second press while the write runs and any repeat after it succeeded. A failed write
    // leaves result empty, so the user can press again.
    if (state.busy || state.result)
        co_return;
    state.busy = true;
    state.error.reset();
    const AiActionRunner actions = runner();
    // Label and action are copied before the write: the write can change the data the label is
    // built from, and state must not be used after the wait.
    const QString target = actions.targetLabel(state.action);
    const AiAction action = state.action;
    refreshCards();
    // The page that opened the sheet reloads after a write even if the sheet closed meanwhile; its
    // callback guards the page itself.
    const std::function<void()> onChanged = m_onChanged;
    std::optional<QString> followUp;
    try {
        auto executing = actions.execute(action);
        const QString result = co_await std::move(executing);
        // Comes before the test for a destroyed sheet, because the write has happened either way
        // and the opening page needs to know.
        if (onChanged)
            onChanged();
        if (!self)
            co_return;
        AiActionState &done = m_turns[turn].actions[index];
        done.result = result;
        done.target = target;
        // Taken off the card as it is read, so the follow-up goes out once.
        followUp = done.followUp;
        done.followUp.reset();
    } catch (const AiActionException &error) {
        if (!self)
            co_return;
        m_turns[turn].actions[index].error = error.message();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_turns[turn].actions[index].error = kSaveFailure;
    }
    m_turns[turn].actions[index].busy = false;
    refreshCards();
    Q_EMIT conversationChanged();
    // send() would drop the command without a word while another turn runs, so it is queued and
    // picked up at the end of that turn.
    if (followUp && m_sending) {
        m_queuedFollowUps.append(*followUp);
    } else if (followUp) {
        auto again = send(*followUp, QStringLiteral("متابعة: ") + *followUp);
        co_await std::move(again);
    }
}

// Runs an action that changes the app and not the books, such as opening a page or changing the
// theme. Results and errors are first gathered in outcome, so one test for a destroyed sheet
// covers both paths.
QCoro::Task<> AiAssistantSheet::runAppAction(int turn, int index)
{
    QPointer<AiAssistantSheet> self(this);
    if (turn >= m_turns.size() || index >= m_turns[turn].actions.size() || m_turns[turn].actions[index].busy)
        co_return;
    const AiAction action = m_turns[turn].actions[index].action;
    std::shared_ptr<AiAppActions> app = m_appActions; // outlives the sheet if a link closes it
    m_turns[turn].actions[index].busy = true;
    refreshCards();
    AiAppActionOutcome outcome;
    try {
        const AiActionRunner actions = runner();
        auto running = actions.run(action, *app);
        outcome = co_await std::move(running);
    } catch (const AiActionException &error) {
        outcome.error = error.message();
    } catch (const std::exception &) {
        outcome.error = kGeneralFailure;
    }
    if (!self)
        co_return;
    AiActionState &state = m_turns[turn].actions[index];
    state.busy = false;
    // An empty result leaves the state open, so the run button stays and the action can be tried
    // again. An empty error clears the one from an earlier try.
    if (!outcome.result.isEmpty())
        state.result = outcome.result;
    state.error = outcome.error.isEmpty() ? std::nullopt : std::optional<QString>(outcome.error);
    // The outcome is stored before closing; the cards are not redrawn, as the sheet is hidden from
    // here on.
    if (outcome.closesAssistant) {
        close();
        co_return;
    }
    refreshCards();
    Q_EMIT conversationChanged();
}

// Puts the name the user picked into the action, so that the refreshed card resolves its target
// from it. The notebook key is replaced only when the action names a notebook and no customer;
// with both keys, or neither, the name goes to the customer.
void AiAssistantSheet::choose(int turn, int index, const QString &name)
{
    AiActionState &state = m_turns[turn].actions[index];
    const bool notebook
        = state.action.contains(QStringLiteral("notebook")) && !state.action.contains(QStringLiteral("customer"));
    state.action.insert(notebook ? QStringLiteral("notebook") : QStringLiteral("customer"), name);
    state.error.reset();
    refreshCards();
}

// Opens the editor that suits the type and replaces the action with the edited one. It saves
// nothing: the write still needs confirm(). Leaving the editor without a result keeps the card as
// it was, and other types open no editor.
QCoro::Task<> AiAssistantSheet::edit(int turn, int index)
{
    QPointer<AiAssistantSheet> self(this);
    const AiAction action = m_turns[turn].actions[index].action;
    const QString type = action.value(QStringLiteral("type")).toString();
    const QString subject = runner().targetLabel(action);
    std::optional<AiAction> edited;
    if (type == QLatin1String("add_items") || type == QLatin1String("update_item")) {
        const bool row = type == QLatin1String("update_item");
        QVariantList items;
        // An update_item holds its fields directly in the action, while the editor works on a
        // list, so they are wrapped into a list of one row and unwrapped below.
        if (row) {
            QVariantMap one;
            for (const char *key : {"name", "quantity", "unit_price"}) {
                if (action.contains(QLatin1String(key)))
                    one.insert(QLatin1String(key), action.value(QLatin1String(key)).toVariant());
            }
            items.append(one);
        } else {
            items = action.value(QStringLiteral("items")).toArray().toVariantList();
        }
        auto *editor = new AiLedgerEditor(row ? QStringLiteral("تعديل الصنف") : QStringLiteral("تعديل قبل الحفظ"),
            subject, items, row, m_theme, this);
        auto editing = awaitDialogValue<QVariantList>(editor, &AiLedgerEditor::items);
        const std::optional<QVariantList> result = co_await std::move(editing);
        if (!self || !result)
            co_return;
        AiAction changed = action;
        if (row) {
            // The old fields go first so that one missing from the editor's result disappears from
            // the action. If the action had name and unit_price and the result has only name,
            // inserting alone would leave the old price in place.
            for (const char *key : {"name", "quantity", "unit_price"})
                changed.remove(QLatin1String(key));
            const QJsonObject values = QJsonObject::fromVariantMap(result->value(0).toMap());
            for (auto it = values.begin(); it != values.end(); ++it)
                changed.insert(it.key(), it.value());
        } else {
            changed.insert(QStringLiteral("items"), QJsonArray::fromVariantList(*result));
        }
        edited = changed;
    } else if (type == QLatin1String("add_movement")) {
        const QList<CurrencyOption> currencies = CurrencyOption::all();
        auto *editor = new AiMovementEditor(action.toVariantMap(), m_scope.mode != AiMode::Customer, currencies,
            previewCurrency(action.toVariantMap(), currencies, m_context.state.defaultCurrency()), m_theme, this);
        auto editing = awaitDialogValue<QVariantMap>(editor, &AiMovementEditor::action);
        const std::optional<QVariantMap> result = co_await std::move(editing);
        if (!self || !result)
            co_return;
        edited = QJsonObject::fromVariantMap(*result);
    }
    // The indexes are tested again because the dialog stayed open for an unknown time.
    if (!edited || turn >= m_turns.size() || index >= m_turns[turn].actions.size())
        co_return;
    m_turns[turn].actions[index].action = *edited;
    // The error belonged to the action before the edit.
    m_turns[turn].actions[index].error.reset();
    refreshCards();
}

// ---- Voice ----------------------------------------------------------------------------------

void AiAssistantSheet::startRecording()
{
    // Quietly does nothing when a recording or a send is running, when the sheet is closing, or
    // when there is no recorder.
    if (m_recording || m_sending || m_closing || !m_recorder)
        return;
    if (!m_recorder->hasPermission()) {
        m_context.messages.showMessage(kMicrophoneRefused);
        return;
    }
    // FLAC is used where the recorder supports it, otherwise WAV. Media type, file extension and
    // encoder setting all follow from this one flag; they have to agree, since the service is told
    // the type from m_audioType.
    const bool flac = m_recorder->supports(VoiceRecordingConfig::Encoding::flac);
    m_audioType = flac ? QStringLiteral("audio/flac") : QStringLiteral("audio/wav");
    // The millisecond time in the name keeps a new recording from landing on an earlier file.
    const QString name = QStringLiteral("varnelo-voice-") + QString::number(QDateTime::currentMSecsSinceEpoch())
        + (flac ? QStringLiteral(".flac") : QStringLiteral(".wav"));
    // The system's temporary folder, joined by the platform's own rules.
    const QString path = QDir(m_context.documents.temporaryFolder).filePath(name);
    VoiceRecordingConfig config;
    config.encoding = flac ? VoiceRecordingConfig::Encoding::flac : VoiceRecordingConfig::Encoding::wav;
    try {
        m_recorder->start(config, path);
    } catch (const std::exception &) {
        m_context.messages.showMessage(kMicrophoneFailed);
        return;
    }
    // The recording state is set only after start() has returned without throwing, so a failure
    // leaves the sheet idle, with no clock running and no file to remove.
    m_recordingFile = path;
    m_recording = true;
    m_elapsed = 0;
    m_levels.fill(0);
    m_clock->start();
    refreshControls();
}

// Counts the seconds and, at the limit, ends and sends the recording just as a press on the round
// button would. The limit is also written as 0:25 in the hint text, so the two have to be changed
// together.
void AiAssistantSheet::tick()
{
    if (!m_recording)
        return;
    ++m_elapsed;
    refreshControls();
    if (m_elapsed >= kMaxRecordingSeconds)
        stopAndSend();
}

// May be called at any time: without a recorder, or when it is idle, nothing happens.
void AiAssistantSheet::stopRecorder()
{
    if (m_recorder && m_recorder->isRecording())
        m_recorder->cancel();
}

// Forgets the path after removing the file, so a repeated call does nothing. A file that is
// already gone is no error.
void AiAssistantSheet::deleteRecordingFile()
{
    if (m_recordingFile)
        QFile::remove(*m_recordingFile);
    m_recordingFile.reset();
}

// Ends the recording, reads it into memory, removes it from disk and sends the bytes. The file is
// gone before the request starts, so a failed send leaves nothing behind.
QCoro::Task<> AiAssistantSheet::stopAndSend()
{
    if (!m_recording)
        co_return;
    m_clock->stop();
    // Read before stop(), while the recording is still the current one.
    const qint64 recordedMs = m_recorder ? m_recorder->recordedMs() : 0;
    std::optional<QString> file;
    if (m_recorder)
        file = m_recorder->stop();
    // Must be false before send(), which would otherwise call cancelRecording().
    m_recording = false;
    refreshControls();
    QByteArray bytes;
    // A recording of 999 ms is dropped and one of 1000 ms is sent. A file that cannot be opened
    // also leaves bytes empty and ends below.
    if (file && recordedMs >= 1000) {
        QFile recording(*file);
        if (recording.open(QIODevice::ReadOnly))
            bytes = recording.readAll();
    }
    if (file)
        QFile::remove(*file);
    deleteRecordingFile();
    if (bytes.isEmpty())
        co_return; // nothing, or less than a second: nothing is sent
    auto sending = send(std::nullopt, std::nullopt, bytes);
    co_await std::move(sending);
}

// Throws the recording away and returns the controls to idle. It does not test m_recording,
// because it also cleans up after a recorder failure. The recorder is stopped before the file is
// deleted, as some systems refuse to remove an open file.
void AiAssistantSheet::cancelRecording()
{
    m_clock->stop();
    stopRecorder();
    deleteRecordingFile();
    m_recording = false;
    m_levels.fill(0);
    refreshControls();
}

// ---- What is shown --------------------------------------------------------------------------

void AiAssistantSheet::refreshControls()
{
    // Sets every control from the current flags and keeps no state of its own, so it can be called
    // after any change, in any order.
    const bool usable = available();
    m_banner->setVisible(m_offline);
    m_input->setEnabled(usable);
    m_voiceButton->setEnabled(usable && !m_sending);
    // The last level is the newest one; see the rotation in the constructor.
    m_voiceButton->setRecording(m_recording, m_recording ? m_levels.back() : 0);
    m_cancelRecording->setVisible(m_recording);
    m_wave->setVisible(m_recording);
    m_wave->setLevels(QList<double>(m_levels.begin(), m_levels.end()));
    if (m_recording)
        m_voiceHint->setText(QStringLiteral("أستمع… 0:") + QStringLiteral("%1").arg(m_elapsed, 2, 10, QLatin1Char('0'))
            + QStringLiteral(" / 0:25 • اضغط الدائرة للإرسال"));
    else
        m_voiceHint->setText(
            usable ? QStringLiteral("اضغط الدائرة وتحدّث بأمرك") : QStringLiteral("المساعد غير متاح الآن"));
    m_sendButton->setEnabled(usable && !m_sending && !m_input->toPlainText().trimmed().isEmpty());
    m_sendBusy->setVisible(m_sending);
    // The icon is taken away while sending because the busy indicator is drawn over the same spot.
    m_sendButton->setIcon(m_sending ? QIcon() : tintedIcon(QStringLiteral(":/icons/ai/send.svg"), m_theme.onPrimary));
}

void AiAssistantSheet::refreshConversation()
{
    // The views are rebuilt; the cards of the turns stay (with the focus on their buttons).
    const int keep = static_cast<int>(m_conversationLayout->count()) - 1; // the stretch last
    // Runs backwards so that a removal does not shift the items still to be visited. Only notes
    // and suggestion chips are deleted.
    for (int i = keep - 1; i >= 0; --i) {
        QLayoutItem *item = m_conversationLayout->itemAt(i);
        if (item && item->widget() && !m_turnViews.contains(item->widget())) {
            QWidget *widget = item->widget();
            m_conversationLayout->removeWidget(widget);
            delete widget;
        }
    }
    int at = 0;
    const auto insert = [&](QWidget *widget) { m_conversationLayout->insertWidget(at++, widget); };
    const QFont body = m_theme.font(TypeScale::body);
    if (m_startError && !m_offline)
        insert(sheetNote(*m_startError, m_theme, m_theme.error, m_conversation));
    if (m_status && !m_status->enabled)
        insert(
            sheetNote(QStringLiteral("المساعد الذكي متوقف مؤقتاً من الإدارة."), m_theme, m_theme.hint, m_conversation));
    // The greeting and the suggestions belong to an empty conversation; the first turn makes them
    // disappear at the next refresh.
    if (m_turns.isEmpty()) {
        insert(sheetNote(QStringLiteral("قل أو اكتب ما تريد، وسأجهّز لك التعديل لتؤكده قبل الحفظ."), m_theme,
            m_theme.onSurface, m_conversation));
        auto *chips = new QWidget(m_conversation);
        auto *flow = new FlowLayout(chips, Spacing::s);
        for (const QString &suggestion : suggestionsFor(m_scope.mode)) {
            QPushButton *chip = sheetChip(suggestion, m_theme, chips);
            chip->setObjectName(QStringLiteral("aiSuggestion"));
            chip->setEnabled(!m_sending && !m_offline);
            connect(chip, &QPushButton::clicked, this, [this, suggestion] { send(suggestion); });
            flow->addWidget(chip);
        }
        insert(chips);
    }
    for (int i = 0; i < m_turns.size(); ++i) {
        QWidget *view = turnView(i);
        // Taken out and inserted again so that the turns stay in order below the notes, whose
        // number varies. A view just created is not in the layout yet, and removing it does
        // nothing.
        m_conversationLayout->removeWidget(view);
        insert(view);
    }
    Q_UNUSED(body);
    // Must follow the loop, since turnView() creates the card widgets that this fills.
    refreshCards();
    refreshControls();
    Q_EMIT conversationChanged();
}

// Returns the widget of one turn, creating it on the first call. The head is built anew each time,
// while the cards are kept.
QWidget *AiAssistantSheet::turnView(int index)
{
    // Adds a view and a card list together, so m_turnViews and m_cards keep the same length and
    // share the index of m_turns.
    while (m_turnViews.size() <= index) {
        auto *view = new QWidget(m_conversation);
        view->setObjectName(QStringLiteral("aiTurn"));
        auto *layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(Spacing::s);
        auto *head = new QWidget(view);
        head->setObjectName(QStringLiteral("aiTurnHead"));
        layout->addWidget(head);
        auto *cards = new QWidget(view);
        cards->setObjectName(QStringLiteral("aiTurnCards"));
        auto *cardsLayout = new QVBoxLayout(cards);
        cardsLayout->setContentsMargins(0, 0, 0, 0);
        cardsLayout->setSpacing(Spacing::s);
        layout->addWidget(cards);
        m_turnViews.append(view);
        m_cards.append(QList<AiActionCard *>());
    }
    QWidget *view = m_turnViews[index];
    const AiTurn &turn = m_turns[index];
    // The head: the bubble, the dots, the error, the reply and the question with its options.
    auto *old = view->findChild<QWidget *>(QStringLiteral("aiTurnHead"));
    auto *head = new QWidget(view);
    head->setObjectName(QStringLiteral("aiTurnHead"));
    auto *layout = new QVBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::s);
    // At most 500 wide, and never wider than the conversation's column.
    const int column = m_panel->width() - 2 * Spacing::l - 2 * Spacing::s;
    layout->addWidget(userBubble(turn.label, m_theme, std::min(500, column), head), 0, Qt::AlignTrailing);
    if (turn.pending)
        layout->addWidget(new AiThinkingDots(m_theme, head), 0, Qt::AlignLeading);
    if (turn.error)
        layout->addWidget(sheetErrorCard(*turn.error, m_theme, head));
    if (turn.reply)
        layout->addWidget(replyBox(*turn.reply, m_theme, head));
    if (turn.question) {
        // Options can be pressed only in the last turn and while nothing is being sent; an older
        // question stays readable but greyed out.
        const bool active = index == m_turns.size() - 1 && !m_sending;
        QWidget *box = questionBox(*turn.question, m_theme, head);
        auto *boxLayout = qobject_cast<QVBoxLayout *>(box->layout());
        auto *chips = new QWidget(box);
        auto *flow = new FlowLayout(chips, Spacing::xs);
        for (const QString &option : turn.options) {
            QPushButton *chip = sheetChip(option, m_theme, chips);
            chip->setObjectName(QStringLiteral("aiOption"));
            chip->setEnabled(active);
            connect(chip, &QPushButton::clicked, this, [this, option] { send(option); });
            flow->addWidget(chip);
        }
        boxLayout->addWidget(chips);
        boxLayout->addWidget(sheetHint(QStringLiteral("اختر إجابة أو اكتبها بالأسفل."), m_theme, box));
        layout->addWidget(box);
    }
    qobject_cast<QVBoxLayout *>(view->layout())->replaceWidget(old, head);
    delete old;
    // The cards: made once per action, shown again from its state.
    auto *cards = view->findChild<QWidget *>(QStringLiteral("aiTurnCards"));
    // Adds only the missing cards, so existing ones keep their widgets and connections. This
    // relies on a turn's action list growing at the end and not being reordered.
    while (m_cards[index].size() < turn.actions.size()) {
        const int action = static_cast<int>(m_cards[index].size());
        auto *card = new AiActionCard(cards);
        cards->layout()->addWidget(card);
        connect(card, &AiActionCard::chosen, this,
            [this, index, action](const QString &name) { choose(index, action, name); });
        connect(card, &AiActionCard::editPressed, this, [this, index, action] { edit(index, action); });
        // The handlers hold indexes and not references, and read the type when pressed, so they
        // act on the action as it stands after any edit.
        connect(card, &AiActionCard::mainPressed, this, [this, index, action] {
            const QString type = m_turns[index].actions[action].action.value(QStringLiteral("type")).toString();
            if (AiActionRunner::isWrite(type))
                confirm(index, action);
            else
                runAppAction(index, action);
        });
        m_cards[index].append(card);
    }
    return view;
}

// Translates each action's state into what its card shows. It changes no turn and may run at any
// time.
void AiAssistantSheet::refreshCards()
{
    const AiActionRunner actions = runner();
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    // Both lengths are tested because send() adds turns and actions before turnView() has made
    // their cards, and a change of the app state can call this in between.
    for (int t = 0; t < m_cards.size() && t < m_turns.size(); ++t) {
        for (int a = 0; a < m_cards[t].size() && a < m_turns[t].actions.size(); ++a) {
            const AiActionState &state = m_turns[t].actions[a];
            const QString type = state.action.value(QStringLiteral("type")).toString();
            const bool done = state.result.has_value();
            const bool query = AiActionRunner::isQuery(type);
            const bool write = AiActionRunner::isWrite(type);
            AiCardView view;
            view.icon = typeIcon(type);
            view.title = actions.summary(state.action);
            view.awaitingBadge = write && !done;
            // After a write the label saved by confirm() is shown, since the current data may no
            // longer give the same one. The fallback below serves app actions, for which no label
            // is saved.
            view.subject = done ? state.target : actions.targetLabel(state.action);
            if (done && view.subject.isEmpty())
                view.subject = actions.targetLabel(state.action);
            if (!done)
                view.choices = actions.choicesFor(state.action);
            view.action = state.action.toVariantMap();
            view.previewCurrency = previewCurrency(view.action, currencies, m_context.state.defaultCurrency());
            view.details = detailLines(state.action);
            view.answer = state.answer;
            view.error = state.error;
            view.result = state.result;
            // A finished action and a query have no button, a write asks for confirmation, and
            // what remains can be run directly. mainPressed relies on the same division.
            view.button = done || query ? AiCardView::Button::none
                : write                 ? AiCardView::Button::confirm
                                        : AiCardView::Button::run;
            view.editable = AiActionRunner::isEditable(type);
            view.busy = state.busy;
            view.border = done ? AiCardView::Border::done
                : write        ? AiCardView::Border::awaiting
                               : AiCardView::Border::plain;
            m_cards[t][a]->show(view, m_theme);
        }
    }
}

void AiAssistantSheet::scrollToEnd(bool animated)
{
    QPointer<QScrollBar> bar = m_scroll->verticalScrollBar();
    // Once the new widgets are laid out.
    QTimer::singleShot(0, this, [this, bar, animated] {
        if (!bar)
            return;
        if (!animated || prefersReducedMotion()) {
            bar->setValue(bar->maximum());
            return;
        }
        // No start value is set, so the slide begins wherever the bar stands at that moment.
        auto *slide = new QPropertyAnimation(bar, "value", this);
        slide->setDuration(kScrollMs);
        slide->setEndValue(bar->maximum());
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// ---- Opening --------------------------------------------------------------------------------

AiAssistantSheet *showAiAssistant(
    const ScreenContext &context, AiScope scope, std::function<void()> onChanged, QWidget *window)
{
    // Without a window of its own the caller gets the sheet over the navigator's window. The
    // returned sheet is already visible and deletes itself after close(), so the caller must not
    // delete it or keep a plain pointer for long.
    QWidget *over = window ? window : context.navigator.window();
    // Closing the earlier sheet first keeps to one sheet at a time and stops its recording before
    // the new sheet takes the shared microphone.
    if (AiAssistantSheet *open = openSheet())
        open->close();
    // One microphone for the program's whole run (its input is kept from one recording to the next).
    static QPointer<QtVoiceRecorder> microphone;
    // Created on first use and owned by the application, so it outlasts the individual sheets that
    // borrow it.
    if (!microphone)
        microphone = new QtVoiceRecorder(qApp);
    auto *sheet = new AiAssistantSheet(
        context, std::move(scope), std::move(onChanged), assistantBackendFor(context), microphone, over);
    openSheet() = sheet;
    return sheet;
}

AiAssistantSheet *openAiAssistant(const ScreenContext &)
{
    // Null when no sheet was opened or the last one has been destroyed. One that has just been
    // closed can still be returned until the event loop deletes it.
    return openSheet();
}

} // namespace varnelo
