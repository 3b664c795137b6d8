/*
 * Decides whether a notification sound may be heard now and, if so, starts it.
 * playNotificationSound gathers the system's answers, lets soundAllowedBy judge them, and only
 * then converts the path and calls the player; SoundSystem can replace both the asking and the
 * playing. An answer that is none does not forbid the sound, whereas an exception while asking is
 * turned into a refusal.
 */
#include "winlayer/notification_sound.h"

#include "registry_values.h"
#include "win32.h"

#include <mmsystem.h>
#include <shellapi.h>
#include <string>

#if __has_include(<winrt/Windows.UI.Notifications.h>)
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.UI.Notifications.h>
#define WINLAYER_HAS_TOASTS 1
#endif

namespace winlayer {

namespace {

#ifdef WINLAYER_HAS_TOASTS
std::optional<bool> askToastsEnabled()
{
    using winrt::Windows::UI::Notifications::NotificationSetting;
    using winrt::Windows::UI::Notifications::ToastNotificationManager;
    try {
        const auto notifier = ToastNotificationManager::CreateToastNotifier(winrt::hstring(kAppUserModelId));
        return notifier.Setting() == NotificationSetting::Enabled;
    } catch (...) {
        return false; // a failure counts as not allowed
    }
}
#else
// None rather than false, because soundAllowedBy refuses on false and would otherwise silence
// every build without WinRT.
std::optional<bool> askToastsEnabled()
{
    return std::nullopt;
}
#endif

int playThroughWinmm(const wchar_t *path, unsigned long flags)
{
    return PlaySoundW(path, nullptr, flags);
}

// The UTF-16 of `utf8`; none when it is not valid UTF-8.
std::optional<std::wstring> widened(std::string_view utf8)
{
    // The first call only measures. The explicit byte count keeps a terminating zero out of the
    // length, so the two bytes C3 A9 give 1. Malformed input gives 0 because of
    // MB_ERR_INVALID_CHARS.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

} // namespace

SoundPermissionAnswers currentSoundPermissionAnswers() noexcept
{
    SoundPermissionAnswers answers;
    try {
        answers.toastsEnabled = askToastsEnabled();
        QUERY_USER_NOTIFICATION_STATE state{};
        if (SUCCEEDED(SHQueryUserNotificationState(&state)))
            answers.userNotificationState = int(state);
        const std::wstring settings(kNotificationSettingsKey);
        answers.globalSound = readUserDword(settings, L"NOC_GLOBAL_SETTING_ALLOW_NOTIFICATION_SOUND");
        answers.programSound = readUserDword(settings + L"\\" + std::wstring(kAppUserModelId), L"SoundEnabled");
    } catch (...) {
        // Overrides whatever was gathered before the exception, since soundAllowedBy tests this
        // answer first.
        answers.toastsEnabled = false; // any failure inside counts as not allowed
    }
    return answers;
}

bool soundAllowedBy(const SoundPermissionAnswers &answers) noexcept
{
    // An empty optional does not equal false, so only an explicit refusal stops here.
    if (answers.toastsEnabled == false)
        return false;
    if (answers.userNotificationState && *answers.userNotificationState != QUNS_ACCEPTS_NOTIFICATIONS)
        return false;
    // A missing value counts as 1: none and 1 allow the sound, none and 0 forbid it.
    return answers.globalSound.value_or(1) != 0 && answers.programSound.value_or(1) != 0;
}

bool playNotificationSound(std::string_view utf8Path, const SoundSystem &system) noexcept
{
    if (utf8Path.empty())
        return false;
    if (!soundAllowedBy((system.answers ? system.answers : currentSoundPermissionAnswers)()))
        return false;
    try {
        const std::optional<std::wstring> path = widened(utf8Path);
        if (!path)
            return false;
        return (system.play ? system.play : playThroughWinmm)(path->c_str(), kNotificationSoundFlags) != 0;
    } catch (...) {
        return false;
    }
}

} // namespace winlayer
