/*
 * Asks SystemParametersInfoW for the animation setting, keeping a failed query apart from a plain
 * "off".
 */
#include "winlayer/system_settings.h"

#include "win32.h"

namespace winlayer {

std::optional<bool> clientAreaAnimations() noexcept
{
    BOOL animations = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return std::nullopt;
    return animations != FALSE;
}

} // namespace winlayer
