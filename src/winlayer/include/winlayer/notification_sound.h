#pragma once

#include <optional>
#include <string_view>

namespace winlayer {

inline constexpr std::wstring_view kAppUserModelId = L"Varnelo.App.Desktop";
inline constexpr std::wstring_view kNotificationSettingsKey
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings";

// What the system says about notifications for this program, each where it can be asked.
struct SoundPermissionAnswers {
    // The toast notifier's setting for kAppUserModelId is Enabled; none where this build cannot
    // ask (a build without the WinRT headers).
    std::optional<bool> toastsEnabled;
    // SHQueryUserNotificationState's answer; none when the query failed.
    std::optional<int> userNotificationState;
    // The DWORDs "NOC_GLOBAL_SETTING_ALLOW_NOTIFICATION_SOUND" of kNotificationSettingsKey and
    // "SoundEnabled" of its sub-key kAppUserModelId; none when missing or unreadable.
    std::optional<unsigned long> globalSound;
    std::optional<unsigned long> programSound;
};

// Asks the system, now.
SoundPermissionAnswers currentSoundPermissionAnswers() noexcept;

// Whether the answers allow the sound: toasts enabled (where asked), the user accepting
// notifications (no quiet hours, presentation or full-screen program), and neither sound value 0.
bool soundAllowedBy(const SoundPermissionAnswers &answers) noexcept;

// PlaySoundW's shape (path, flags → BOOL) without the module argument, for tests.
using PlaySoundFunction = int (*)(const wchar_t *path, unsigned long flags);
inline constexpr unsigned long kSoundFromFile = 0x00020000; // SND_FILENAME
inline constexpr unsigned long kSoundAsync = 0x0001; // SND_ASYNC
inline constexpr unsigned long kSoundNoDefault = 0x0002; // SND_NODEFAULT
inline constexpr unsigned long kSoundAsSystem = 0x00200000; // SND_SYSTEM
inline constexpr unsigned long kNotificationSoundFlags
    = kSoundFromFile | kSoundAsync | kSoundNoDefault | kSoundAsSystem;

// Where the sound check and the player come from; the defaults ask the system and play through
// PlaySoundW.
struct SoundSystem {
    SoundPermissionAnswers (*answers)() noexcept = nullptr;
    PlaySoundFunction play = nullptr;
};

// Plays the sound file at `utf8Path` once, asynchronously, as a system sound, never the default
// sound in its place. False, with nothing played, when the path is empty, notification sounds
// are not allowed now, the path is not valid UTF-8, or the sound does not start.
bool playNotificationSound(std::string_view utf8Path, const SoundSystem &system = {}) noexcept;

} // namespace winlayer
