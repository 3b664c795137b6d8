#include "saas/auth_session.h"

#include "models/app_error.h"

#include <QJsonDocument>

namespace varnelo {

AuthUser readAuthUser(const JsonFields &fields)
{
    AuthUser user;
    user.id = fields.nonEmptyString(QStringLiteral("id"));
    user.email = fields.optionalString(QStringLiteral("email")).value_or(QString());
    user.userMetadata = fields.optionalObject(QStringLiteral("user_metadata"));
    user.appMetadata = fields.optionalObject(QStringLiteral("app_metadata"));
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
