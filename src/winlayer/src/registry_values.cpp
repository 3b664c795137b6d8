/*
 * Reads a DWORD of the current user's registry, with RRF_RT_REG_DWORD making RegGetValueW fail for
 * a value of another type.
 */
#include "registry_values.h"

#include "win32.h"

namespace winlayer {

std::optional<unsigned long> readUserDword(const std::wstring &key, const std::wstring &name) noexcept
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace winlayer
