#include "platform/desktop_notifications.h"

namespace varnelo {

quint32 notificationKey(const QString &payload)
{
    quint32 hash = 2166136261u;
    for (const char byte : payload.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

} // namespace varnelo
