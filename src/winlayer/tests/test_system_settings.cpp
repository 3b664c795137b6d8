/*
 * Switches the system's client area animations off and on, expects clientAreaAnimations to report
 * each state, and puts back the setting found at the start.
 */
#include "check.h"
#include "win32.h"
#include "winlayer/system_settings.h"

TEST(client_area_animations_as_the_system_says)
{
    BOOL before = TRUE;
    SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &before, 0);
    for (const BOOL animations : {FALSE, TRUE}) {
        check::setRow(animations ? "animations on" : "animations off");
        CHECK(SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<void *>(INT_PTR(animations)), 0));
        CHECK(winlayer::clientAreaAnimations() == std::optional<bool>(animations != FALSE));
    }
    SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<void *>(INT_PTR(before)), 0);
}
