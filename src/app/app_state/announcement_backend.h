#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace varnelo {

struct AnnouncementLink {
    QString url;
    QString title; // may be empty: the url stands for it
};

// One active announcement as this user sees it (the row with the user's own marks).
struct Announcement {
    QString id; // compared as text
    QString title;
    QString summary; // the row's summary, else its message, else empty
    QString body; // the row's body, else its message, else empty
    QList<AnnouncementLink> links;
    QString createdAt; // ISO 8601 as the backend wrote it
    bool isRead = false;
    std::optional<QString> deletedAt; // the user's hidden mark
};

// What the notifications screen, the home shell's badge and popup, and the desktop notifications
// need of the cloud account. The cloud service implements it; tests give their own.
class AnnouncementBackend {
public:
    virtual ~AnnouncementBackend() = default;

    // The signed-in user's id; none when nobody is signed in.
    virtual std::optional<QString> cloudUserId() const = 0;
    // Active announcements (not popups) newest first, without those the user hid; empty when
    // nobody is signed in. Throws when the backend is not configured.
    virtual QCoro::Task<QList<Announcement>> loadActiveAnnouncements() = 0;
    virtual QCoro::Task<int> loadUnreadAnnouncementCount() = 0;
    virtual QCoro::Task<> setAnnouncementRead(QString id) = 0;
    // One request for all ids: read (or unread) and not hidden.
    virtual QCoro::Task<> markAnnouncementsRead(QStringList ids, bool read) = 0;
    // One request for all ids: read and hidden for this user only.
    virtual QCoro::Task<> deleteAnnouncementsForUser(QStringList ids) = 0;
    // The next popup for this user, consumed on the server; none when there is none.
    virtual QCoro::Task<std::optional<QVariantMap>> consumeAppPopup() = 0;
    // Calls `onChange` for every change of the announcements while `userId` is watched. Replaces
    // an earlier subscription.
    virtual void subscribeToAnnouncementChanges(QString userId, std::function<void()> onChange) = 0;
    virtual void removeAnnouncementSubscription() = 0;
};

} // namespace varnelo
