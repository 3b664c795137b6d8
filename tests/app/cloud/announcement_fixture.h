#pragma once

// What the announcement tests share: the operator who publishes through the stand-in's service
// key, and one computer of the program (its secure store, session, notifications and watcher).
#include "cloud/customer_push_notifications.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "platform/notification_sound.h"
#include "saas/backend_client.h"
#include "support/eventually.h"
#include "support/memory_secure_store.h"
#include "support/recording_desktop_notifications.h"
#include "support/state_fixture.h"
#include "tests/app/saas/standin_access.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace varnelo::test {

inline const QString kGoogleClient = QStringLiteral("123456789012-abcdefghijklmnop.apps.googleusercontent.com");
inline const QString kSoundResource = QStringLiteral(":/sounds/varnelo_notification.wav");

// The service's operator: writes announcements with the service key, past every policy.
struct Operator {
    explicit Operator(const StandinCard &card) : http(card.serviceConfig()) { }

    BackendReply send(QByteArray method, QByteArray path, QByteArray query, const QJsonValue &body = QJsonValue())
    {
        QByteArray json;
        if (body.isArray())
            json = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        else if (body.isObject())
            json = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        BackendRequest request = BackendRequest::withJson(method, path, json);
        request.query = std::move(query);
        request.headers.emplaceBack("Prefer", "return=representation");
        const BackendReply reply = blockingWait(http.send(request));
        if (!reply.ok())
            qFatal(
                "the operator's %s %s was refused: %s", method.constData(), path.constData(), reply.body.constData());
        return reply;
    }
    // Publishes one announcement (an active one that is no popup unless `fields` say otherwise);
    // its id.
    QString publish(const QString &title, QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("title"), title);
        const BackendReply reply = send("POST", "/rest/v1/app_announcements", {}, QJsonArray{fields});
        return QJsonDocument::fromJson(reply.body).array().first()[QLatin1String("id")].toString();
    }
    void change(const QString &id, const QJsonObject &fields)
    {
        send("PATCH", "/rest/v1/app_announcements", "id=eq." + id.toLatin1(), fields);
    }
    // Other tests of the run leave theirs behind.
    void removeAll() { send("DELETE", "/rest/v1/app_announcements", "created_at=gte.1970-01-01"); }

    BackendHttp http;
};

// One computer of the program: a secure store of its own, the cloud service signed in through
// the stand-in's browser pages, and the desktop notifications over `desktop`.
struct Computer {
    // `supportFolder`: where the sound goes; a folder of its own by default.
    Computer(const StandinCard &card, DesktopNotifications &desktop, NotificationSoundPlayer &player,
        QString supportFolder = {})
        : saas(configOf(card), store), service(saas, launcher, nullptr, store)
    {
        blockingWait(saas.initialize());
        if (supportFolder.isEmpty())
            supportFolder = support.filePath(QStringLiteral("support"));
        push = std::make_unique<CustomerPushNotifications>(
            service, store, desktop, player, kSoundResource, supportFolder);
        push->setOpener([this](const QString &id) {
            opened.append(id);
            return true;
        });
        push->setWindowRaiser([this] { ++raised; });
    }

    static BackendConfig configOf(const StandinCard &card)
    {
        BackendConfig config = card.config();
        config.googleClientId = kGoogleClient;
        return config;
    }

    QString signIn(const QString &email)
    {
        BackendClient &client = *saas.client();
        const QUrl callback = consentInBrowser(client.auth().beginSignIn(), client.http().sslConfiguration(), email);
        blockingWait(client.auth().finishSignIn(BackendAuth::codeFromCallback(callback)));
        return service.currentUser()->id;
    }
    void signOut() { blockingWait(service.signOut()); }

    WindowsAnnouncementNotifications &watcher() { return push->watcher(); }
    // What the secure store holds as delivered for `userId`; none without an entry.
    std::optional<QStringList> storedDelivered(const QString &userId) const
    {
        const auto it = store.values.constFind(WindowsAnnouncementNotifications::_storageKey(userId));
        if (it == store.values.cend())
            return std::nullopt;
        QStringList ids;
        for (const QJsonValue &id : QJsonDocument::fromJson(it->toUtf8()).array())
            ids.append(id.toString());
        return ids;
    }
    void storeDelivered(const QString &userId, const QStringList &ids)
    {
        store.values.insert(WindowsAnnouncementNotifications::_storageKey(userId),
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
    }
    bool delivered(const QString &userId, const QString &id) const
    {
        return storedDelivered(userId).value_or(QStringList()).contains(id);
    }
    bool channelJoined(const QString &userId) const
    {
        return saas.client()->realtime().isJoined(QStringLiteral("desktop-announcements-") + userId);
    }
    // The watcher has settled on `userId`: a pass for it ended and the realtime channel is joined.
    bool watching(const QString &userId) const
    {
        return !push->watcher().busy() && push->watcher().watchedUser() == userId && channelJoined(userId);
    }

    MemorySecureStore store;
    RecordingUrlLauncher launcher;
    QTemporaryDir support;
    VarneloSaas saas;
    VarneloSaasService service;
    std::unique_ptr<CustomerPushNotifications> push;
    QStringList opened;
    int raised = 0;
};

} // namespace varnelo::test
