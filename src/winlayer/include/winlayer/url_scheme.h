#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winlayer {

inline constexpr std::wstring_view kUrlScheme = L"dar.eradurivorizor.uvoziv";
// GetModuleFileNameW's buffer: the longest path Windows gives a program file.
inline constexpr unsigned long kModulePathBuffer = 32768;

// One text value of the registry under HKEY_CURRENT_USER; an empty name is the key's default
// value.
struct RegistryText {
    std::wstring key;
    std::wstring name;
    std::wstring data;

    bool operator==(const RegistryText &) const = default;
};

// The values that make Windows start `programPath` with the callback address as its argument.
std::vector<RegistryText> urlSchemeRegistration(std::wstring_view programPath);

// Writes each value as REG_SZ with its terminating zero, creating its key when missing. A value
// whose key cannot be opened or created is skipped, silently. Returns how many were written.
int writeUserRegistryTexts(const std::vector<RegistryText> &values) noexcept;

// GetModuleFileNameW's shape, so that a path that does not fit can be tested.
using ModuleFileNameReader = unsigned long (*)(wchar_t *buffer, unsigned long size);

// The running program file's full path; none when it cannot be read in full.
std::optional<std::wstring> runningProgramPath(ModuleFileNameReader read = nullptr);

// The scheme's registration for the running program, written at every start for this user;
// nothing at all when the program's path cannot be read in full. Returns how many values were
// written.
int registerUrlScheme() noexcept;

} // namespace winlayer
