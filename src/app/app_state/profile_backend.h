#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace varnelo {

// The signed-in user as the profile screens show them: the auth service's account and Google's
// name and picture.
struct ProfileUser {
    QString id;
    QString email;
    QString fullName; // the auth metadata's full_name, may be empty
    std::optional<QDateTime> createdAt; // when the account was made
    std::optional<QDateTime> lastSignInAt;
};

// What the profile header, the profile screen, the contact editor and the home shell's prompts
// need of the cloud account. The cloud service implements it; tests give their own.
class ProfileBackend {
public:
    virtual ~ProfileBackend() = default;

    // The signed-in user; none when nobody is signed in or the backend is not ready.
    virtual std::optional<ProfileUser> profileUser() const = 0;
    // The user's row of `profiles`, or none (no user, no row).
    virtual QCoro::Task<std::optional<QVariantMap>> loadProfile() = 0;
    // The last profile the backend gave for `userId`, when the cache holds one.
    virtual QCoro::Task<std::optional<QVariantMap>> readCachedProfile(QString userId) = 0;
    // Sends the trimmed name as the display name, then keeps the profile read back in the cache.
    virtual QCoro::Task<> updateDisplayProfile(QString name) = 0;
    // The user's own WhatsApp number (none removes it); `skip`: not to be asked again.
    virtual QCoro::Task<> saveMyContact(std::optional<QString> phone, bool skip) = 0;

    // The signed-in user's picture file on this computer, or none.
    virtual QCoro::Task<std::optional<QString>> localProfileAvatar() = 0;
    // Stores the picture of the signed-in user on this computer; returns its file.
    virtual QCoro::Task<QString> saveLocalProfileAvatar(QByteArray bytes) = 0;
    // The stored picture, else Google's (or the old cloud one's) fetched and stored when it is not
    // there yet; none when there is none. Never fails.
    virtual QCoro::Task<std::optional<QString>> cacheSignInAvatar(QVariantMap profile) = 0;
};

} // namespace varnelo
