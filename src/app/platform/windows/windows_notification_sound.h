#pragma once

#include "platform/notification_sound.h"

namespace varnelo {

// The notification sound on Windows: played from its file by the system as a system sound, and
// only while Windows lets this program's notifications sound (winlayer::playNotificationSound).
class WindowsNotificationSound final : public NotificationSoundPlayer {
public:
    void play(const QString &path) override;
};

} // namespace varnelo
