#include "check.h"
#include "win32.h"
#include "winlayer/title_bar.h"

#include <vector>

namespace {

struct Asked {
    void *window;
    unsigned long attribute;
    unsigned long size;
    unsigned long value;

    bool operator==(const Asked &) const = default;
};

std::vector<Asked> g_asked;
long g_answer = S_OK;

long recordingSet(void *window, unsigned long attribute, const void *value, unsigned long size)
{
    unsigned long number = 0;
    if (size == sizeof(DWORD))
        number = *static_cast<const DWORD *>(value);
    g_asked.push_back({window, attribute, size, number});
    return g_answer;
}

// A window of this thread that takes messages only: enough for the frame calls where no display
// is there to show one.
HWND messageWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"winlayer-tests-title-bar";
    RegisterClassW(&windowClass);
    return CreateWindowExW(
        0, windowClass.lpszClassName, L"Varnelo", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

} // namespace

TEST(title_bar_theme_asks_each_attribute_with_its_value)
{
    void *const window = reinterpret_cast<void *>(0x1234);
    g_asked.clear();
    g_answer = S_OK;
    CHECK_EQUAL(winlayer::applyTitleBarTheme(window, recordingSet), 4);
    const std::vector<Asked> expected{
        {window, 20, 4, 0}, // DWMWA_USE_IMMERSIVE_DARK_MODE: off
        {window, 35, 4, 0x00F2F7FA}, // DWMWA_CAPTION_COLOR: #FAF7F2
        {window, 36, 4, 0x001F2327}, // DWMWA_TEXT_COLOR: #27231F
        {window, 34, 4, 0x00D8E1E9}, // DWMWA_BORDER_COLOR: #E9E1D8
    };
    CHECK(g_asked == expected);
}

TEST(title_bar_theme_refused_is_silent)
{
    void *const window = reinterpret_cast<void *>(0x1234);
    g_asked.clear();
    g_answer = E_INVALIDARG; // an older Windows that knows none of them
    CHECK_EQUAL(winlayer::applyTitleBarTheme(window, recordingSet), 0);
    // Each one is still asked: one refused does not keep the others back.
    CHECK_EQUAL(g_asked.size(), std::size_t(4));
    g_asked.clear();
    CHECK_EQUAL(winlayer::applyTitleBarTheme(nullptr, recordingSet), 0);
    CHECK(g_asked.empty());
    g_answer = S_OK;
}

TEST(title_bar_theme_through_the_system)
{
    HWND window = messageWindow();
    CHECK(window != nullptr);
    // Whatever the system makes of a window without a frame, it answers and nothing breaks.
    const int taken = winlayer::applyTitleBarTheme(window);
    CHECK(taken >= 0 && taken <= 4);
    DestroyWindow(window);
}

TEST(title_bar_theme_again_after_system_changes)
{
    struct Row {
        const char *name;
        unsigned message;
        bool again;
    };
    const Row rows[] = {
        {"a setting changed", WM_SETTINGCHANGE, true},
        {"the theme changed", WM_THEMECHANGED, true},
        {"the accent colour changed", WM_DWMCOLORIZATIONCOLORCHANGED, true},
        {"a size change", WM_SIZE, false},
        {"a repaint", WM_PAINT, false},
        {"activation", WM_ACTIVATE, false},
        {"a DPI change", WM_DPICHANGED, false},
    };
    for (const Row &row : rows) {
        check::setRow(row.name);
        CHECK_EQUAL(winlayer::changesTitleBarTheme(row.message), row.again);
    }
}
