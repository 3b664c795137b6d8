#include "platform/windows/windows_notification_sound.h"

#include <string_view>
#include <winlayer/notification_sound.h>

namespace varnelo {

void WindowsNotificationSound::play(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    // Refused or failed, the notification simply comes without its sound.
    winlayer::playNotificationSound(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

} // namespace varnelo
