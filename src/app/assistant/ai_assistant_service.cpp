/*
 * Sends one user turn or one status question to the backend and turns what comes back into a
 * checked value or an AiException. Both calls take the same path: find the signed-in client, await
 * the request, convert an answer that is not ok with refusalOf, then check the body. What is
 * thrown on that path is caught, reduced by failureOf to one exception with a code and a detail,
 * logged and thrown again, so callers handle a single type.
 */
#include "assistant/ai_assistant_service.h"

#include "cloud/varnelo_saas.h"
#include "saas/backend_client.h"
#include "saas/backend_http.h"
#include "saas/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace varnelo {

Q_LOGGING_CATEGORY(aiAssistantLog, "varnelo.ai.assistant")

namespace {

// Has no entry of its own in AiException::messageFor, so the user reads the general text while the
// detail goes to the log.
const QString kUnavailable = QStringLiteral("unavailable");
const QString kOffline = QStringLiteral("offline");

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The client of a signed-in user, else "signed_out" before anything is sent.
BackendClient &signedInClient(const VarneloSaas &saas)
{
    BackendClient *client = saas.client();
    if (!client || !client->auth().signedIn())
        throw AiException(QStringLiteral("signed_out"));
    return *client;
}

[[noreturn]] void refuse(const QString &source, const QString &what)
{
    throw AiException(kUnavailable, QStringLiteral("%1: %2").arg(source, what));
}

// A text member that may be missing (or null).
std::optional<QString> optionalText(const QJsonObject &reply, const QString &key, const QString &source)
{
    const QJsonValue value = reply.value(key);
    // A missing member reads as undefined and an explicit null as null; both mean "not given",
    // while a present member of another type is refused.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        refuse(source, QStringLiteral("\"%1\" is not text").arg(key));
    return value.toString();
}

// An array member that may be missing (or null).
QJsonArray optionalArray(const QJsonObject &reply, const QString &key, const QString &source)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        refuse(source, QStringLiteral("\"%1\" is not a list").arg(key));
    return value.toArray();
}

// Whether the text of a failure says that no connection could be made.
bool readsOffline(const QString &failure)
{
    // The signs are in lower case and compared case-sensitively, so the text is lowered first:
    // "Connection refused" matches, while "Connection timed out" does not and ends as
    // "unavailable".
    const QString text = failure.toLower();
    for (const char *sign :
        {"socketexception", "failed host lookup", "connection refused", "network is unreachable", "clientexception"}) {
        if (text.contains(QLatin1String(sign)))
            return true;
    }
    return false;
}

// The AiException of a failure on the way: offline without an answer, unavailable otherwise.
AiException failureOf(std::exception_ptr failure)
{
    // Rethrowing lets the catch clauses sort the failure by type. An AiException passes through
    // unchanged, which keeps codes such as "signed_out" or the one the backend sent.
    try {
        std::rethrow_exception(failure);
    } catch (const AiException &error) {
        return error;
    } catch (const NetworkError &error) {
        return AiException(kOffline, error.message());
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        return AiException(readsOffline(text) ? kOffline : kUnavailable, text);
    } catch (...) {
        return AiException(kUnavailable, QStringLiteral("an unknown failure"));
    }
}

// The JSON value of a 2xx answer: parsed when it is JSON, its text otherwise.
QJsonValue answerValue(const BackendReply &reply)
{
    // The prefix test also accepts a type with parameters, such as "application/json;
    // charset=utf-8". A plain-text answer becomes a JSON string, which parseReply refuses because
    // it is not an object.
    if (!reply.headers.value("content-type").startsWith("application/json"))
        return QString::fromUtf8(reply.body);
    return JsonFields::parseValue(reply.body, reply.endpoint);
}

} // namespace

AiAssistantService::AiAssistantService(VarneloSaas &saas) : m_saas(saas)
{
}

QCoro::Task<AiStatus> AiAssistantService::status()
{
    std::exception_ptr failure;
    try {
        BackendClient &client = signedInClient(m_saas);
        QCoro::Task<BackendReply> calling = client.rest().rpcReply(QString::fromLatin1(kStatusProcedure), {});
        const BackendReply reply = co_await std::move(calling);
        if (!reply.ok())
            throw refusalOf(reply);
        const QJsonValue value = JsonFields::parseValue(reply.body, reply.endpoint);
        if (!value.isObject())
            refuse(reply.endpoint, QStringLiteral("the answer is not an object"));
        // Only a JSON true counts as switched on: a missing member, 1 or the text "true" gives
        // false.
        co_return AiStatus{value.toObject().value(QStringLiteral("enabled")) == QJsonValue(true)};
    } catch (...) {
        failure = std::current_exception();
    }
    const AiException error = failureOf(failure);
    qCInfo(aiAssistantLog) << "status:" << error.code() << error.detail();
    throw error;
}

QCoro::Task<AiReply> AiAssistantService::send(std::optional<QByteArray> audio, QString audioMime, AiContext context,
    AiMode mode, std::optional<AiPreviousQuestion> previous, QString text)
{
    std::exception_ptr failure;
    try {
        BackendClient &client = signedInClient(m_saas);
        const QByteArray body = requestBody(audio, audioMime, context, mode, previous, text);
        // The turn waits for the assistant as long as it works (transcription and language model
        // may stay silent longer than the client's time-out of a transfer).
        QCoro::Task<BackendReply> posting
            = client.functions().post(QString::fromLatin1(kFunctionName), body, std::chrono::milliseconds(0));
        const BackendReply reply = co_await std::move(posting);
        if (!reply.ok())
            throw refusalOf(reply);
        co_return parseReply(answerValue(reply), reply.endpoint);
    } catch (...) {
        failure = std::current_exception();
    }
    const AiException error = failureOf(failure);
    qCInfo(aiAssistantLog) << "send:" << error.code() << error.detail();
    throw error;
}

QByteArray AiAssistantService::requestBody(const std::optional<QByteArray> &audio, const QString &audioMime,
    const AiContext &context, AiMode mode, const std::optional<AiPreviousQuestion> &previous, const QString &text)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // ordered_json writes members in the order they are inserted, so the order of these statements
    // is the wire order.
    body["mode"] = utf8(aiModeWireName(mode));
    body["text"] = utf8(text.trimmed());
    // A context that is not an object, such as a default-constructed null, is sent as {}, so the
    // backend gets an object either way.
    body["context"] = context.is_object() ? context : AiContext::object();
    if (previous) {
        nlohmann::ordered_json asked = nlohmann::ordered_json::object();
        asked["command"] = utf8(previous->command);
        asked["question"] = utf8(previous->question);
        body["previous"] = std::move(asked);
    }
    if (audio) {
        body["audio_base64"] = audio->toBase64().toStdString();
        body["audio_mime"] = utf8(audioMime);
    }
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

AiReply AiAssistantService::parseReply(const QJsonValue &value, const QString &source)
{
    const QString where = QStringLiteral("the reply of %1").arg(source);
    if (!value.isObject())
        refuse(where, QStringLiteral("the answer is not an object"));
    const QJsonObject object = value.toObject();
    AiReply reply;
    reply.reply = optionalText(object, QStringLiteral("reply"), where).value_or(QString());
    // A member that is not a list refuses the whole reply, but a single element that is not an
    // object is just skipped.
    for (const QJsonValue action : optionalArray(object, QStringLiteral("actions"), where)) {
        if (action.isObject())
            reply.actions.append(action.toObject());
    }
    reply.transcript = optionalText(object, QStringLiteral("transcript"), where);
    const QString question = optionalText(object, QStringLiteral("question"), where).value_or(QString()).trimmed();
    if (!question.isEmpty())
        reply.question = question;
    for (const QJsonValue option : optionalArray(object, QStringLiteral("options"), where)) {
        // aiText lets options be other than text: [" yes ", 5, null] gives "yes" and "5", since
        // null turns into empty text and is dropped.
        const QString text = aiText(option).trimmed();
        if (!text.isEmpty())
            reply.options.append(text);
    }
    return reply;
}

AiException AiAssistantService::refusalOf(const BackendReply &reply)
{
    // A body that is not JSON gives a null document, so `code` below is null and the status alone
    // decides.
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    const QJsonValue code = document.isObject() ? document.object().value(QStringLiteral("error")) : QJsonValue();
    const QString detail = QStringLiteral("%1 answered HTTP %2").arg(reply.endpoint).arg(reply.status);
    // A gateway that could not reach the service at all (503, 504) without the function's own
    // code counts as no connection, as it does for the cloud copy: the trader reads the offline
    // message and the banner's retry, not a failure of the command.
    if ((code.isUndefined() || code.isNull()) && (reply.status == 503 || reply.status == 504))
        return AiException(kOffline, detail);
    if (code.isUndefined() || code.isNull())
        return AiException(kUnavailable, detail);
    // The backend's code wins over the status: 503 with {"error":"ai_busy"} gives "ai_busy", 503
    // without a code "offline", 500 without one "unavailable".
    return AiException(aiText(code), detail);
}

} // namespace varnelo
