/*
 * Turns JSON values, assistant modes and failure codes into text: aiText for values from the
 * backend, aiModeWireName for the request, messageFor for the user. An AiException gets its user
 * message from its code when it is made, so the two match.
 */
#include "assistant/ai_types.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace varnelo {

QString aiText(const QJsonValue &value)
{
    // Lists and objects are written out here because QVariant::toString() gives empty text for
    // them.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

QString aiModeWireName(AiMode mode)
{
    switch (mode) {
    case AiMode::Notebook: return QStringLiteral("notebook");
    case AiMode::Customer: return QStringLiteral("customer");
    // Leaves the switch for the return below, so every path returns a name.
    case AiMode::General: break;
    }
    return QStringLiteral("general");
}

// The base is initialised before the members, so messageFor reads `code` before it is moved from.
AiException::AiException(QString code, QString detail)
    : AppError(messageFor(code)), m_code(std::move(code)), m_detail(std::move(detail))
{
}

QString AiException::messageFor(const QString &code)
{
    static const QHash<QString, QString> messages = {
        {QStringLiteral("offline"),
            QStringLiteral("المساعد الذكي يحتاج اتصالاً بالإنترنت. الإدخال اليدوي يعمل كالمعتاد.")},
        {QStringLiteral("ai_disabled"), QStringLiteral("المساعد الذكي غير متاح حالياً. جرّب لاحقاً.")},
        {QStringLiteral("ai_not_configured"), QStringLiteral("المساعد الذكي غير متاح حالياً. جرّب لاحقاً.")},
        {QStringLiteral("ai_key_invalid"), QStringLiteral("المساعد الذكي في صيانة قصيرة. جرّب بعد قليل.")},
        {QStringLiteral("ai_busy"),
            QStringLiteral("المساعد مشغول الآن بسبب ضغط كبير على الخدمة. أعد المحاولة بعد لحظات.")},
        {QStringLiteral("voice_not_understood"),
            QStringLiteral("لم يصل الصوت بوضوح. تحدّث أقرب للميكروفون أو اكتب أمرك.")},
        {QStringLiteral("text_too_long"), QStringLiteral("الأمر طويل. اختصره في جملة واحدة.")},
        {QStringLiteral("audio_too_long"), QStringLiteral("التسجيل أطول من 25 ثانية.")},
        {QStringLiteral("signed_out"), QStringLiteral("سجّل الدخول لاستخدام المساعد الذكي.")},
    };
    // Codes without an entry, "unavailable" among them, get this general text.
    return messages.value(code, QStringLiteral("تعذّر تنفيذ الأمر الآن. أعد المحاولة بعد لحظات."));
}

} // namespace varnelo
