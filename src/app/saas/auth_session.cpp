#include "saas/auth_session.h"

#include "models/app_error.h"

#include <QJsonDocument>

namespace varnelo {

namespace {

std::optional<QDateTime> optionalTime(const JsonFields &fields, const QString &name)
{
    const std::optional<QString> text = fields.optionalString(name);
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString timeText(const std::optional<QDateTime> &time)
{
    return time ? time->toUTC().toString(Qt::ISODateWithMs) : QString();
}

} // namespace

AuthUser readAuthUser(const JsonFields &fields)
{
    AuthUser user;
    user.id = fields.nonEmptyString(QStringLiteral("id"));
    user.email = fields.optionalString(QStringLiteral("email")).value_or(QString());
    user.userMetadata = fields.optionalObject(QStringLiteral("user_metadata"));
    user.appMetadata = fields.optionalObject(QStringLiteral("app_metadata"));
    user.createdAt = optionalTime(fields, QStringLiteral("created_at"));
    user.lastSignInAt = optionalTime(fields, QStringLiteral("last_sign_in_at"));
    return user;
}

AuthSession readAuthSession(const JsonFields &fields, const QDateTime &now)
{
    AuthSession session;
    session.accessToken = fields.nonEmptyString(QStringLiteral("access_token"));
    session.refreshToken = fields.nonEmptyString(QStringLiteral("refresh_token"));
    if (const auto expiresAt = fields.optionalInteger(QStringLiteral("expires_at")))
        session.expiresAt = QDateTime::fromSecsSinceEpoch(*expiresAt, Qt::UTC);
    else
        session.expiresAt = now.addSecs(fields.integer(QStringLiteral("expires_in")));
    session.user = readAuthUser(fields.nested(QStringLiteral("user")));
    return session;
}

QString storedSessionText(const AuthSession &session)
{
    QJsonObject user{{QStringLiteral("id"), session.user.id}, {QStringLiteral("email"), session.user.email},
        {QStringLiteral("user_metadata"), session.user.userMetadata},
        {QStringLiteral("app_metadata"), session.user.appMetadata}};
    if (session.user.createdAt)
        user.insert(QStringLiteral("created_at"), timeText(session.user.createdAt));
    if (session.user.lastSignInAt)
        user.insert(QStringLiteral("last_sign_in_at"), timeText(session.user.lastSignInAt));
    const QJsonObject stored{{QStringLiteral("access_token"), session.accessToken},
        {QStringLiteral("refresh_token"), session.refreshToken},
        {QStringLiteral("expires_at"), session.expiresAt.toSecsSinceEpoch()}, {QStringLiteral("user"), user}};
    return QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

AuthSession sessionFromStoredText(const QString &text)
{
    const JsonFields fields = JsonFields::parseObject(text.toUtf8(), QStringLiteral("the stored session"));
    // A stored session always has its expiry; without it the text is not one of ours.
    fields.integer(QStringLiteral("expires_at"));
    return readAuthSession(fields, QDateTime::currentDateTimeUtc());
}

} // namespace varnelo
