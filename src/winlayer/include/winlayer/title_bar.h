#pragma once

namespace winlayer {

// The frame attributes the window's title bar is themed with: DWMWINDOWATTRIBUTE numbers and their
// values (colours as COLORREF, 0x00BBGGRR).
struct FrameAttribute {
    unsigned long attribute;
    unsigned long value;
};
inline constexpr unsigned long kImmersiveDarkMode = 20;
inline constexpr unsigned long kBorderColour = 34;
inline constexpr unsigned long kCaptionColour = 35;
inline constexpr unsigned long kCaptionTextColour = 36;
inline constexpr FrameAttribute kTitleBarTheme[] = {
    {kImmersiveDarkMode, 0}, // off: the light caption below
    {kCaptionColour, 0x00F2F7FA}, // #FAF7F2
    {kCaptionTextColour, 0x001F2327}, // #27231F
    {kBorderColour, 0x00D8E1E9}, // #E9E1D8
};

// DwmSetWindowAttribute's shape (HWND, DWORD, LPCVOID, DWORD → HRESULT), for tests.
using SetFrameAttribute = long (*)(void *window, unsigned long attribute, const void *value, unsigned long size);

// Sets each attribute of kTitleBarTheme on the top-level `window` (an HWND), one by one, as 32-bit
// values. A system that refuses one (Windows 10 knows no caption colour, a session without
// composition knows none) leaves that one as it was and says nothing. Returns how many it took.
int applyTitleBarTheme(void *window, SetFrameAttribute set = nullptr) noexcept;

// Whether the window message `message` reports a change of the system's settings, theme or
// colours, after which the title bar is themed again.
bool changesTitleBarTheme(unsigned message) noexcept;

} // namespace winlayer
