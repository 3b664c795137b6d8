#include "platform/voice_recorder.h"
#include "screens/ai/ai_assistant_sheet.h"
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"

#include <QCoreApplication>
#include <QDialog>
#include <QJsonArray>
#include <QWidget>

namespace varnelo {

namespace {

// A microphone that hears a voice of the given levels, for the pictures only.
class SampleMicrophone final : public VoiceRecorder {
public:
    // Permission and every encoding are granted, so neither check can keep the sheet from
    // recording.
    bool hasPermission() const override { return true; }
    bool supports(VoiceRecordingConfig::Encoding) const override { return true; }
    void start(const VoiceRecordingConfig &, const QString &) override { m_recording = true; }
    std::optional<QString> stop() override
    {
        // No file is ever written, so there is no path to hand back.
        m_recording = false;
        return std::nullopt;
    }
    void cancel() override { m_recording = false; }
    bool isRecording() const override { return m_recording; }
    qint64 recordedMs() const override { return 0; }
    void speak()
    {
        // One level for each of the sheet's kLevelCount (32) values. The sine gives the swell and
        // the second factor, 0.4 to 1.0, makes neighbours uneven, so levels stay between -50 and
        // -5. For i = 0 the sine is 0 and the level is -50; for i = 2 the factor is 1.0 and the
        // level is about -9.9.
        for (int i = 0; i < 32; ++i)
            Q_EMIT amplitude(-50.0 + 45.0 * std::abs(std::sin(i * 0.55)) * (0.4 + 0.6 * ((i * 7) % 5) / 4.0));
    }

private:
    bool m_recording = false;
};

AiAction action(std::initializer_list<std::pair<QString, QJsonValue>> fields)
{
    AiAction made;
    for (const auto &[key, value] : fields)
        made.insert(key, value);
    return made;
}

// A reply as the assistant might give it: a movement for a new customer, items for a notebook,
// the net of all accounts and a change of look.
AiReply sampleReply()
{
    AiReply reply;
    reply.reply = QStringLiteral("جهّزت لك العمليات التالية، راجعها ثم أكّد ما تريد حفظه.");
    // The last item has no unit price, so the card and the editor are also pictured with an
    // incomplete row.
    const QJsonArray items{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("جوال سكر")}, {QStringLiteral("quantity"), 5},
            {QStringLiteral("unit_price"), 60000}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("كرتونة زيت")}, {QStringLiteral("quantity"), 3},
            {QStringLiteral("unit_price"), 85000}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("شاي")}, {QStringLiteral("quantity"), 2}},
    };
    // The order matters: aiAssistantShots opens the editors by index, 0 for the movement and 1 for
    // the items.
    reply.actions = {
        action({{QStringLiteral("type"), QStringLiteral("add_movement")},
            {QStringLiteral("customer"), QStringLiteral("إبراهيم")}, {QStringLiteral("amount"), 250000},
            {QStringLiteral("currency"), QStringLiteral("SDG")},
            {QStringLiteral("direction"), QStringLiteral("we_owe")},
            {QStringLiteral("description"), QStringLiteral("بضاعة")}}),
        action({{QStringLiteral("type"), QStringLiteral("add_items")},
            {QStringLiteral("notebook"), QStringLiteral("يعقوب")}, {QStringLiteral("items"), items}}),
        action({{QStringLiteral("type"), QStringLiteral("customer_balance")}}),
        action({{QStringLiteral("type"), QStringLiteral("change_theme")},
            {QStringLiteral("color"), QStringLiteral("purple")}, {QStringLiteral("dark_mode"), true}}),
    };
    return reply;
}

AiSheetBackend sampleBackend(bool online, AiReply reply)
{
    AiSheetBackend backend;
    backend.reachable = [online]() -> QCoro::Task<bool> { co_return online; };
    backend.status = []() -> QCoro::Task<AiStatus> { co_return AiStatus{true}; };
    // Whatever is sent, the same reply comes back. The captured copy stays with the backend, and
    // the body never suspends.
    backend.send = [reply](std::optional<QByteArray>, QString, AiContext, AiMode, std::optional<AiPreviousQuestion>,
                       QString) -> QCoro::Task<AiReply> { co_return reply; };
    return backend;
}

} // namespace

// The assistant's sheet: empty with its suggestions, a reply with its cards, the items and movement
// editors, listening, and offline; wide and narrow.
void aiAssistantShots(ShotSession &shots)
{
    // The two widths fall on either side of the sheet's kMaxWidth of 720.
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        shots.resizeWindow(size);
        const QString suffix = QLatin1Char('_') + ShotSession::sizeName(size);
        const auto open = [&](bool online, VoiceRecorder *microphone) {
            auto *sheet = new AiAssistantSheet(
                shots.context(), {}, {}, sampleBackend(online, sampleReply()), microphone, &shots.window());
            settle([sheet] { return sheet->started(); });
            return sheet;
        };
        AiAssistantSheet *sheet = open(true, nullptr);
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("ai_sheet_empty") + suffix));

        // The empty picture has to come first, since this adds a turn. The task is not awaited;
        // the settle below watches sending() instead.
        sheet->send(QStringLiteral("سجّل لإبراهيم 250 ألف دين علينا وأضف الأصناف لدفتر يعقوب"));
        settle([sheet] { return !sheet->sending(); });
        // The cards' new pieces are shown and laid out from the event queue.
        QCoreApplication::sendPostedEvents();
        settle();
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("ai_sheet_reply") + suffix));

        // Turn 0, action 1: the items card.
        sheet->edit(0, 1);
        shots.saveDialog(shots.themed(QStringLiteral("ai_sheet_edit_items") + suffix));
        sheet->edit(0, 0);
        shots.saveDialog(shots.themed(QStringLiteral("ai_sheet_edit_movement") + suffix));
        sheet->close();
        settle();

        // Declared inside the loop body so that it outlives the sheet using it, which is closed
        // below before the body ends.
        SampleMicrophone microphone;
        sheet = open(true, &microphone);
        sheet->startRecording();
        // Ticking by hand shows seven seconds without waiting for them, well under the limit of
        // 25.
        for (int second = 0; second < 7; ++second)
            sheet->tick();
        microphone.speak();
        settle();
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("ai_sheet_recording") + suffix));
        sheet->close();
        settle();

        sheet = open(false, nullptr);
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("ai_sheet_offline") + suffix));
        sheet->close();
        settle();
    }
}

} // namespace varnelo
