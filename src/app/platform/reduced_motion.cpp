#include "platform/reduced_motion.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace varnelo {

bool prefersReducedMotion()
{
    const QByteArray overridden = qgetenv("VARNELO_REDUCED_MOTION").toLower();
    if (!overridden.isEmpty())
        return overridden == "1" || overridden == "true";
#ifdef Q_OS_WIN
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return !animations;
#endif
    return false;
}

} // namespace varnelo
