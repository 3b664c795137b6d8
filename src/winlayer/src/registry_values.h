#pragma once

#include <optional>
#include <string>

namespace winlayer {

// The DWORD `name` of the key `key` under HKEY_CURRENT_USER; none when the key or the value is
// missing or the value is not a DWORD.
std::optional<unsigned long> readUserDword(const std::wstring &key, const std::wstring &name) noexcept;

} // namespace winlayer
