#pragma once

#include "models/app_error.h"
#include "platform/desktop_notifications.h"
#include "platform/notification_sound.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>

namespace varnelo::test {

// A notification service that keeps what it was asked to show. `hold()` makes the next shows
// wait until `release()`, so a test can act while a watch pass is in the middle of its step.
class RecordingDesktopNotifications final : public DesktopNotifications {
public:
    QList<DesktopNotification> shown;
    int withdrawals = 0;
    bool reachable = true;
    bool sounds = true;
    bool failing = false;
    std::optional<QString> launchPayload;

    QCoro::Task<bool> initialize() override { co_return reachable; }
    QCoro::Task<> show(DesktopNotification notification) override
    {
        if (m_gate) {
            ++m_waiting;
            QFuture<void> opened = m_gate->future();
            co_await opened;
            --m_waiting;
        }
        if (failing)
            throw StateError(QStringLiteral("the notification service is gone"));
        shown.append(notification);
    }
    QCoro::Task<bool> soundAllowed() override { co_return sounds; }
    QCoro::Task<> withdrawAll() override
    {
        ++withdrawals;
        co_return;
    }
    std::optional<QString> takeLaunchPayload() override { return std::exchange(launchPayload, std::nullopt); }

    void hold()
    {
        m_gate = std::make_shared<QPromise<void>>();
        m_gate->start();
    }
    void release()
    {
        if (m_gate)
            std::exchange(m_gate, nullptr)->finish();
    }
    // Shows waiting at the gate.
    int waiting() const { return m_waiting; }
    QStringList payloads() const
    {
        QStringList ids;
        for (const DesktopNotification &n : shown)
            ids.append(n.payload);
        return ids;
    }
    void click(const QString &payload) { Q_EMIT activated(payload); }

private:
    std::shared_ptr<QPromise<void>> m_gate;
    int m_waiting = 0;
};

// Remembers every sound asked for and hands it on to a real player, when one is given.
struct RecordingSoundPlayer final : NotificationSoundPlayer {
    explicit RecordingSoundPlayer(NotificationSoundPlayer *player = nullptr) : inner(player) { }
    void play(const QString &path) override
    {
        played.append(path);
        if (inner)
            inner->play(path);
    }
    NotificationSoundPlayer *inner;
    QStringList played;
};

} // namespace varnelo::test
