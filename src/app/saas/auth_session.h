#pragma once

#include "saas/json_fields.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace varnelo {

// The signed-in user as the auth service describes them.
struct AuthUser {
    QString id;
    QString email;
    // Google's claims: name, full_name, picture, avatar_url, email…
    QJsonObject userMetadata;
    QJsonObject appMetadata;
    // When the account was made and last signed in, as the auth service stamped them; none when
    // the reply had none that reads.
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastSignInAt;
};

// The session of a signed-in user. The tokens are secrets: never logged, kept only in memory and
// in the secure store.
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    AuthUser user;
};

// The user object of /auth/v1/user and of a session.
AuthUser readAuthUser(const JsonFields &fields);
// A token reply (code exchange or refresh); `now` stands in when the reply has no expires_at.
AuthSession readAuthSession(const JsonFields &fields, const QDateTime &now);

// The session as kept in the secure store: the same shape as a token reply, read back the same way.
QString storedSessionText(const AuthSession &session);
AuthSession sessionFromStoredText(const QString &text);

} // namespace varnelo
