// The profile of the signed-in user: the display name and the WhatsApp number on the backend, the
// picture on this computer only.
#include "cloud/local_avatar_store.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "saas/backend_client.h"

#include <QDebug>
#include <QJsonObject>

namespace varnelo {

namespace {

const QString kSignInFirst = QStringLiteral("سجّل الدخول أولاً.");
constexpr int kSignedUrlSeconds = 60;

// The old cloud picture of `userId` that the profile names, when it lies in the user's own folder.
std::optional<QString> legacyAvatarPath(const QVariantMap &profile, const QString &userId)
{
    const QString path = profile.value(QStringLiteral("avatar_path")).toString();
    // The slash makes the whole id match: for user "u1", "u1/a.png" is accepted and "u12/a.png" is
    // not.
    if (path.startsWith(userId + QLatin1Char('/')))
        return path;
    return std::nullopt;
}

} // namespace

// Filled from the session's user without a request to the backend; fullName is empty when the
// metadata holds no such text.
std::optional<ProfileUser> VarneloSaasService::profileUser() const
{
    const std::optional<AuthUser> user = currentUser();
    if (!user)
        return std::nullopt;
    ProfileUser profile;
    profile.id = user->id;
    profile.email = user->email;
    profile.fullName = user->userMetadata.value(QLatin1String("full_name")).toString();
    profile.createdAt = user->createdAt;
    profile.lastSignInAt = user->lastSignInAt;
    return profile;
}

std::optional<QString> VarneloSaasService::pictureUserId() const
{
    const std::optional<AuthUser> user = currentUser();
    // An account waiting for its deletion counts as having no picture user. The picture methods
    // below all ask here, so they neither read nor store a picture for it.
    if (!user || user->id == pendingDeletedAccount)
        return std::nullopt;
    return user->id;
}

QCoro::Task<> VarneloSaasService::updateDisplayProfile(QString name)
{
    QPointer<VarneloSaasService> self(this);
    QJsonObject arguments{{QStringLiteral("p_name"), name.trimmed()}, {QStringLiteral("p_avatar_path"), QJsonValue()}};
    QCoro::Task<QJsonValue> updating = client().rest().rpc(QStringLiteral("update_my_profile"), arguments);
    // A failure here reaches the caller, since the name was not confirmed as saved; only the
    // re-read below swallows its errors.
    co_await std::move(updating);
    if (!self)
        co_return;
    // The name is saved on the server now; a failed re-read only leaves the cached copy older.
    try {
        QCoro::Task<std::optional<QVariantMap>> loading = self->loadProfile();
        const std::optional<QVariantMap> profile = co_await std::move(loading);
        // Without a profile the cache keeps what it had, rather than being overwritten with
        // nothing.
        if (!self || !profile)
            co_return;
        QCoro::Task<> caching = self->cacheProfile(*profile);
        co_await std::move(caching);
    } catch (const std::exception &error) {
        qWarning() << "the saved profile could not be read back:" << error.what();
    }
}

QCoro::Task<> VarneloSaasService::saveMyContact(std::optional<QString> phone, bool skip)
{
    // A missing phone is sent as JSON null, and p_marketing is true exactly when a phone is given.
    const QJsonObject arguments{{QStringLiteral("p_phone"), phone ? QJsonValue(*phone) : QJsonValue()},
        {QStringLiteral("p_skip"), skip}, {QStringLiteral("p_marketing"), phone.has_value()}};
    QCoro::Task<QJsonValue> saving = client().rest().rpc(QStringLiteral("save_my_contact"), arguments);
    // An answer that is no object, or that lacks "saved", also reads as false below and is thrown
    // as a refusal.
    const QJsonValue answer = co_await std::move(saving);
    // The procedure answers {"saved": false} when the caller has no profile row to write to.
    if (!answer.toObject().value(QLatin1String("saved")).toBool())
        throw BackendRefusal(QStringLiteral("save_my_contact saved nothing"), 404, QStringLiteral("not_saved"));
}

QCoro::Task<std::optional<QString>> VarneloSaasService::localProfileAvatar()
{
    const std::optional<QString> user = pictureUserId();
    if (!user)
        co_return std::nullopt;
    try {
        co_return LocalAvatarStore(*user).read();
    } catch (const AppError &) {
        co_return std::nullopt; // an id that names no folder has no picture
    }
}

// Replaces any picture already stored, as onlyIfMissing keeps its default of false;
// cacheSignInAvatar() passes true instead.
QCoro::Task<QString> VarneloSaasService::saveLocalProfileAvatar(QByteArray bytes)
{
    const std::optional<QString> user = pictureUserId();
    if (!user)
        throw VarneloSetupException(kSignInFirst);
    LocalAvatarStore store(*user);
    QCoro::Task<QString> saving = store.save(std::move(bytes));
    co_return co_await std::move(saving);
}

// Makes sure the user has a local picture, then tries to drop the old cloud one. The source is the
// local file if there is one, else the cloud picture the profile names, else the avatar_url of the
// sign-in. Failures to obtain a picture are logged or passed over and end in no picture, so a
// caller need not handle them.
QCoro::Task<std::optional<QString>> VarneloSaasService::cacheSignInAvatar(QVariantMap profile)
{
    QPointer<VarneloSaasService> self(this);
    const std::optional<QString> user = pictureUserId();
    if (!user)
        co_return std::nullopt;
    std::optional<QString> file;
    try {
        LocalAvatarStore store(*user);
        file = store.read();
        // With a local picture the download is skipped but the removal below still runs, so a
        // removal that failed earlier is tried again.
        if (!file) {
            QUrl source;
            if (const std::optional<QString> legacy = legacyAvatarPath(profile, *user)) {
                QCoro::Task<QUrl> signing
                    = client().storage().signedUrl(QLatin1String(kAvatarBucket), *legacy, kSignedUrlSeconds);
                source = co_await std::move(signing);
                if (!self)
                    co_return std::nullopt;
            } else if (const std::optional<AuthUser> auth = currentUser()) {
                // A malformed or absent address becomes an invalid QUrl, which
                // acceptedPictureUrl() turns down.
                source = QUrl(auth->userMetadata.value(QLatin1String("avatar_url")).toString(), QUrl::StrictMode);
            }
            const QUrl backend = client().config().url;
            // Signed addresses of the old cloud picture pass the same check, so they must be https
            // and on an accepted host.
            if (!acceptedPictureUrl(source, backend))
                co_return std::nullopt;
            // Made on the first download and reused afterwards; as a child of the service it is
            // destroyed with it.
            if (!m_pictures)
                m_pictures = new QNetworkAccessManager(this);
            QCoro::Task<std::optional<QByteArray>> fetching
                = downloadPicture(*m_pictures, source, backend, client().http().sslConfiguration(), m_pictureLimits);
            const std::optional<QByteArray> bytes = co_await std::move(fetching);
            // During the download the user may have signed out, changed, or begun deleting the
            // account; the bytes belong to the earlier user and are dropped then.
            if (!self || !bytes || bytes->isEmpty() || self->pictureUserId() != user)
                co_return std::nullopt;
            // A picture the user chose meanwhile is kept.
            QCoro::Task<QString> saving = store.save(*bytes, true);
            file = co_await std::move(saving);
            // The picture is on disk by now, so its path is returned even though the service
            // needed for the removal is gone.
            if (!self)
                co_return file;
        }
    } catch (const std::exception &error) {
        qInfo() << "the sign-in picture was not kept:" << error.what();
        co_return std::nullopt;
    }
    try {
        // Reached only with a local file at hand, so the cloud copy is not removed before this
        // computer has a picture.
        QCoro::Task<> removing = self->removeLegacyCloudAvatar(profile);
        co_await std::move(removing);
    } catch (const std::exception &) {
        // The old picture stays in the cloud until the next time.
    }
    co_return file;
}

QCoro::Task<> VarneloSaasService::removeLegacyCloudAvatar(QVariantMap profile)
{
    const std::optional<QString> user = pictureUserId();
    if (!user)
        co_return;
    const std::optional<QString> path = legacyAvatarPath(profile, *user);
    if (!path)
        co_return;
    QPointer<VarneloSaasService> self(this);
    // The stored object goes first and the profile's reference second. If either step throws, the
    // reference has not been confirmed as cleared, and a later call with a profile that still
    // names the path repeats both.
    QCoro::Task<QStringList> removing = client().storage().remove(QLatin1String(kAvatarBucket), {*path});
    co_await std::move(removing);
    if (!self)
        co_return;
    QCoro::Task<QJsonValue> clearing = self->client().rest().rpc(
        QStringLiteral("clear_my_cloud_avatar"), {{QStringLiteral("p_expected_path"), *path}});
    co_await std::move(clearing);
}

} // namespace varnelo
