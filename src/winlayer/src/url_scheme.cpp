/*
 * Registers the running program for its URL scheme under the current user's registry classes.
 * registerUrlScheme reads the program's path, urlSchemeRegistration turns it into three values,
 * and writeUserRegistryTexts writes them one by one. Without a complete path nothing is written,
 * so no cut-off command is stored.
 */
#include "winlayer/url_scheme.h"

#include "win32.h"

namespace winlayer {

namespace {

unsigned long readRunningModule(wchar_t *buffer, unsigned long size)
{
    return GetModuleFileNameW(nullptr, buffer, size);
}

// Creates the key or opens an existing one, then replaces the value. For a three-character text
// the size is (3 + 1) * 2 = 8 bytes.
bool writeText(const RegistryText &value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, value.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
            nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The size counts the terminating zero, which is written with the text.
    const auto bytes = DWORD((value.data.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key, value.name.empty() ? nullptr : value.name.c_str(), 0, REG_SZ,
        reinterpret_cast<const BYTE *>(value.data.c_str()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

std::vector<RegistryText> urlSchemeRegistration(std::wstring_view programPath)
{
    const std::wstring classKey = L"Software\\Classes\\" + std::wstring(kUrlScheme);
    // The empty "URL Protocol" value marks the class as a URL scheme. Both the path and %1 are
    // quoted, so a path with spaces stays one piece and the address arrives as a single argument.
    return {
        {classKey, L"", L"URL:Varnelo Login"},
        {classKey, L"URL Protocol", L""},
        {classKey + L"\\shell\\open\\command", L"", L"\"" + std::wstring(programPath) + L"\" \"%1\""},
    };
}

int writeUserRegistryTexts(const std::vector<RegistryText> &values) noexcept
{
    int written = 0;
    for (const RegistryText &value : values)
        written += writeText(value) ? 1 : 0;
    // Less than the number of values when some failed; those already written stay.
    return written;
}

std::optional<std::wstring> runningProgramPath(ModuleFileNameReader read)
{
    std::wstring buffer(kModulePathBuffer, L'\0');
    const unsigned long length = (read ? read : readRunningModule)(buffer.data(), kModulePathBuffer);
    // A path that filled the whole buffer was cut short.
    if (length == 0 || length >= kModulePathBuffer)
        return std::nullopt;
    // Drops the unused rest of the buffer, as the returned length leaves out the terminating zero.
    buffer.resize(length);
    return buffer;
}

int registerUrlScheme() noexcept
{
    try {
        const std::optional<std::wstring> program = runningProgramPath();
        return program ? writeUserRegistryTexts(urlSchemeRegistration(*program)) : 0;
    } catch (...) {
        return 0; // out of memory for a few short texts: nothing is registered this time
    }
}

} // namespace winlayer
