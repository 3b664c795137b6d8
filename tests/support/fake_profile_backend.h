/*
 * Answers profile calls from plain fields and writes accepted changes back into `profile`, so the
 * next load returns them. `cached` stands apart: no write here updates it, so a test sets it by
 * itself. The picture is a real file in `folder`, and reading or storing it works even while
 * `offline` is set, because only the calls that go through fail() heed that flag.
 */
#pragma once

#include "app_state/profile_backend.h"
#include "models/app_error.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>

#include <chrono>
#include <functional>

namespace varnelo::test {

// The profile of one signed-in user in memory, with its picture in `folder`. It records what it
// was asked to send; `offline` makes every call that needs the backend fail as without a network.
struct FakeProfileBackend final : ProfileBackend {
    std::optional<ProfileUser> user = ProfileUser{QStringLiteral("user-1"), QStringLiteral("trader@example.com"),
        QStringLiteral("تاجر جوجل"), std::nullopt, std::nullopt};
    QVariantMap profile{{QStringLiteral("id"), QStringLiteral("user-1")},
        {QStringLiteral("display_name"), QStringLiteral("متجر الأمل")}, {QStringLiteral("whatsapp"), QVariant()},
        {QStringLiteral("whatsapp_skip"), false}};
    std::optional<QVariantMap> cached;
    QString folder; // where the picture is kept
    bool offline = false;
    std::chrono::milliseconds storeDelay{0}; // how long storing a picture takes
    std::chrono::milliseconds contactDelay{0}; // how long saving the number takes
    std::function<void()> whileReadingCache; // e.g. another user signing in meanwhile
    int profileLoads = 0;
    QStringList sentNames;
    QList<std::pair<std::optional<QString>, bool>> savedContacts;
    QList<QByteArray> storedPictures;

    void fail() const
    {
        if (offline)
            throw NetworkError(QStringLiteral("the backend could not be reached"));
    }
    QString pictureFile() const { return QDir(folder).filePath(QStringLiteral("avatar")); }

    std::optional<ProfileUser> profileUser() const override { return user; }
    QCoro::Task<std::optional<QVariantMap>> loadProfile() override
    {
        // Counted before fail(), so attempts made offline are included.
        ++profileLoads;
        fail();
        std::optional<QVariantMap> loaded = profile;
        co_return loaded;
    }
    QCoro::Task<std::optional<QVariantMap>> readCachedProfile(QString) override
    {
        // Runs before `cached` is copied, so whatever the hook changes there is what this call
        // returns.
        if (whileReadingCache)
            whileReadingCache();
        std::optional<QVariantMap> kept = cached;
        co_return kept;
    }
    QCoro::Task<> updateDisplayProfile(QString name) override
    {
        fail();
        // Reached only when fail() did not throw, so the list holds accepted names, already
        // trimmed: " Ali " is kept as "Ali".
        sentNames.append(name.trimmed());
        profile.insert(QStringLiteral("display_name"), name.trimmed());
        co_return;
    }
    QCoro::Task<> saveMyContact(std::optional<QString> phone, bool skip) override
    {
        // The wait leaves the event loop running, and `offline` is looked at only afterwards, so a
        // test can cut the network while a save is under way.
        if (contactDelay.count() > 0)
            co_await QCoro::sleepFor(contactDelay);
        fail();
        savedContacts.append({phone, skip});
        // A missing number keeps its key with an invalid QVariant, as in the initial profile.
        profile.insert(QStringLiteral("whatsapp"), phone ? QVariant(*phone) : QVariant());
        profile.insert(QStringLiteral("whatsapp_skip"), skip);
        co_return;
    }
    QCoro::Task<std::optional<QString>> localProfileAvatar() override
    {
        std::optional<QString> file;
        // With an empty folder the path would be relative to the working directory, so that case
        // counts as having no picture.
        if (!folder.isEmpty() && QFile::exists(pictureFile()))
            file = pictureFile();
        co_return file;
    }
    QCoro::Task<QString> saveLocalProfileAvatar(QByteArray bytes) override
    {
        if (storeDelay.count() > 0)
            co_await QCoro::sleepFor(storeDelay);
        // Recorded before the file is opened, so a picture that could not be stored is listed as
        // well. The folder must exist, as opening does not create it; a new picture overwrites the
        // previous one.
        storedPictures.append(bytes);
        QFile file(pictureFile());
        if (!file.open(QIODevice::WriteOnly))
            throw FileError(QStringLiteral("لا مكان للصورة."));
        file.write(bytes);
        co_return pictureFile();
    }
    QCoro::Task<std::optional<QString>> cacheSignInAvatar(QVariantMap) override
    {
        auto reading = localProfileAvatar();
        co_return co_await std::move(reading);
    }
};

} // namespace varnelo::test
