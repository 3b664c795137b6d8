/*
 * Themes a window's title bar by passing the entries of kTitleBarTheme to DWM, and recognises the
 * window messages after which that has to be repeated. A caller can supply its own setter in place
 * of DwmSetWindowAttribute.
 */
#include "winlayer/title_bar.h"

#include "win32.h"

#include <dwmapi.h>

namespace winlayer {

namespace {

long setThroughDwm(void *window, unsigned long attribute, const void *value, unsigned long size)
{
    return DwmSetWindowAttribute(static_cast<HWND>(window), attribute, value, size);
}

} // namespace

int applyTitleBarTheme(void *window, SetFrameAttribute set) noexcept
{
    if (!window)
        return 0;
    if (!set)
        set = setThroughDwm;
    int taken = 0;
    for (const FrameAttribute &frame : kTitleBarTheme) {
        // BOOL and COLORREF are both 32-bit values.
        const DWORD value = frame.value;
        // A refused attribute does not end the loop; with the caption colour alone refused, the
        // other three are still set and the result is 3.
        if (SUCCEEDED(set(window, frame.attribute, &value, sizeof value)))
            ++taken;
    }
    return taken;
}

bool changesTitleBarTheme(unsigned message) noexcept
{
    return message == WM_SETTINGCHANGE || message == WM_THEMECHANGED || message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

} // namespace winlayer
