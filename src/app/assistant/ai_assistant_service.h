#pragma once

#include "assistant/ai_types.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>

#include <optional>

namespace varnelo {

class VarneloSaas;
struct BackendReply;

// The backend's assistant: one request per user turn to the function "ai-assistant", and the
// switch `ai_status`. It keeps no state between calls and never changes local data. Every
// failure is an AiException with one of the codes of AiException::messageFor. It holds nothing
// but the backend, so whoever needs it makes one over the process's VarneloSaas (the screens:
// `ScreenContext::cloud->saas()`); there is no process-wide instance.
class AiAssistantService {
public:
    static constexpr const char *kFunctionName = "ai-assistant";
    static constexpr const char *kStatusProcedure = "ai_status";

    // `saas` (the process's backend) must outlive the service.
    explicit AiAssistantService(VarneloSaas &saas);

    // Whether the assistant is switched on; "signed_out" without a signed-in user.
    QCoro::Task<AiStatus> status();

    // One turn: `text` is the user's raw words (sent trimmed, empty with a voice turn), `audio`
    // the recording of a voice turn with its type ("audio/flac" or "audio/wav"). No time-out of
    // its own.
    QCoro::Task<AiReply> send(std::optional<QByteArray> audio, QString audioMime, AiContext context, AiMode mode,
        std::optional<AiPreviousQuestion> previous, QString text);

    // ---- the wire format, for tests and the service itself
    // The request body in its order: mode, text (trimmed), context, then previous, audio_base64
    // and audio_mime when present.
    static QByteArray requestBody(const std::optional<QByteArray> &audio, const QString &audioMime,
        const AiContext &context, AiMode mode, const std::optional<AiPreviousQuestion> &previous, const QString &text);
    // The reply of a 2xx answer, checked field by field; any refusal is AiException "unavailable"
    // whose detail names the field and `source`.
    static AiReply parseReply(const QJsonValue &reply, const QString &source);
    // The AiException of an answer outside 200–299: its body's "error", else "unavailable".
    static AiException refusalOf(const BackendReply &reply);

private:
    VarneloSaas &m_saas;
};

} // namespace varnelo
