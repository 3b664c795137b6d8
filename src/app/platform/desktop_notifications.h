#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace varnelo {

// One notification as the desktop shows it. Title and body are plain text.
struct DesktopNotification {
    quint32 key = 0; // stable per payload (notificationKey): the tag a toast is replaced by
    QString title;
    QString body;
    QString payload; // handed back by `activated` when the notification is clicked
};

// The desktop's notification service: the freedesktop service over D-Bus on Linux, the tray
// icon's messages on Windows. Every call is made on the GUI thread.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Reaches the service; false when there is none (then nothing is ever shown).
    virtual QCoro::Task<bool> initialize() = 0;
    // Shows one notification; an AppError when the service did not take it.
    virtual QCoro::Task<> show(DesktopNotification notification) = 0;
    // Whether the program's own sound may go with a notification now: false while the desktop
    // holds notifications back (do not disturb), or where the service sounds by itself.
    virtual QCoro::Task<bool> soundAllowed() = 0;
    // Withdraws every notification of this program that is still shown.
    virtual QCoro::Task<> withdrawAll() = 0;
    // The payload of the notification whose click started the program, once; none elsewhere.
    virtual std::optional<QString> takeLaunchPayload() { return std::nullopt; }

Q_SIGNALS:
    // The user clicked a notification (its body or its default action).
    void activated(const QString &payload);
};

// A stable non-negative 31-bit number for `payload` (FNV-1a over its UTF-8).
quint32 notificationKey(const QString &payload);

} // namespace varnelo
