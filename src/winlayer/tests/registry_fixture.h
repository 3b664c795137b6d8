/*
 * Reads, creates, writes and deletes keys below HKEY_CURRENT_USER and puts files in a temporary
 * folder, so that a test can set up its state and then look at what the tested code left there.
 * Each registry helper opens and closes its own handle, so no handle passes from one call to the
 * next. Failure comes back as an empty optional or false, except from removeTree and
 * temporaryFolder, which report nothing.
 */
#pragma once

#include "win32.h"

#include <optional>
#include <string>

// Helpers over HKEY_CURRENT_USER of the test's own wine prefix.
namespace fixture {

struct RawValue {
    DWORD type = 0;
    std::wstring bytesAsText; // the stored bytes, terminating zeros included
};

inline std::optional<RawValue> readRaw(const std::wstring &key, const wchar_t *name)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<RawValue> value;
    if (RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // The size counts bytes, so an odd one is rounded up to a whole character: 5 bytes get
        // room for 3 characters, and the second query cannot write past the end.
        std::wstring bytes(size / sizeof(wchar_t) + (size % sizeof(wchar_t) ? 1 : 0), L'\0');
        if (RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE *>(bytes.data()), &size)
            == ERROR_SUCCESS) {
            // Drops the half character of an odd size, so 5 bytes leave 2 characters.
            bytes.resize(size / sizeof(wchar_t));
            value = RawValue{type, bytes};
        }
    }
    RegCloseKey(handle);
    return value;
}

inline bool keyExists(const std::wstring &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

inline void removeTree(const std::wstring &key)
{
    // A key that is not there makes both calls fail without effect, so a test may call this before
    // its first write as well as after its last.
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

inline bool createKey(const std::wstring &key, DWORD options = REG_OPTION_NON_VOLATILE)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &handle, nullptr)
        != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

inline bool setValue(const std::wstring &key, const wchar_t *name, DWORD type, const void *data, DWORD size)
{
    HKEY handle = nullptr;
    // Opens the key or makes it with its missing parents, so callers need no createKey first.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool set = RegSetValueExW(handle, name, 0, type, static_cast<const BYTE *>(data), size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return set;
}

// The test's own folder for files, below the prefix's temporary folder.
inline std::wstring temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, length);
    folder += L"winlayer-tests\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

inline bool writeFile(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

} // namespace fixture
