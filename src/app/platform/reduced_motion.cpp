/*
 * Lets a non-empty VARNELO_REDUCED_MOTION override the Windows setting, whatever its value; when
 * neither gives an answer, motion is not reduced.
 */
#include "platform/reduced_motion.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <winlayer/system_settings.h>
#endif

namespace varnelo {

bool prefersReducedMotion()
{
    const QByteArray overridden = qgetenv("VARNELO_REDUCED_MOTION").toLower();
    if (!overridden.isEmpty())
        return overridden == "1" || overridden == "true";
#ifdef Q_OS_WIN
    if (const std::optional<bool> animations = winlayer::clientAreaAnimations())
        return !*animations;
#endif
    return false;
}

} // namespace varnelo
