/*
 * Checks the registry values that make the running program the handler of its URL scheme. The
 * first two tests need no registry: one compares the planned values, the other reads the program
 * path through a fake that reports chosen lengths. The last two call registerUrlScheme and read
 * the stored bytes back, removing the class key before and after so that neither sees the other's
 * values.
 */
#include "check.h"
#include "registry_fixture.h"
#include "winlayer/url_scheme.h"

namespace {

const std::wstring kClassKey = L"Software\\Classes\\dar.eradurivorizor.uvoziv";
const std::wstring kCommandKey = kClassKey + L"\\shell\\open\\command";

// What a fake GetModuleFileNameW reports: this many characters (capped by the buffer, as
// Windows caps them).
unsigned long g_moduleLength = 0;

// Copies how GetModuleFileNameW cuts a long path: with room for 100 characters and a length of 110
// it fills all 100, writes no zero and returns 100. A result equal to the size therefore means a
// path cut short.
unsigned long fakeModuleName(wchar_t *buffer, unsigned long size)
{
    const unsigned long length = g_moduleLength < size ? g_moduleLength : size;
    for (unsigned long i = 0; i < length; ++i)
        buffer[i] = L'a';
    if (length < size)
        buffer[length] = L'\0';
    return length;
}

// A text as the registry keeps a REG_SZ written with its terminating zero.
void checkStoredText(const std::wstring &key, const wchar_t *name, const std::wstring &text)
{
    const std::optional<fixture::RawValue> value = fixture::readRaw(key, name);
    CHECK(value.has_value());
    if (!value)
        return;
    CHECK_EQUAL(value->type, DWORD(REG_SZ));
    // Compares the terminating zero too, so an empty text must be stored as one zero character and
    // not as no data.
    CHECK_EQUAL(value->bytesAsText, text + L'\0');
}

} // namespace

TEST(url_scheme_registration_values)
{
    const std::vector<winlayer::RegistryText> expected{
        {kClassKey, L"", L"URL:Varnelo Login"},
        {kClassKey, L"URL Protocol", L""},
        {kCommandKey, L"", L"\"C:\\Program Files\\Varnelo\\Varnelo.exe\" \"%1\""},
    };
    CHECK(winlayer::urlSchemeRegistration(L"C:\\Program Files\\Varnelo\\Varnelo.exe") == expected);
}

TEST(program_path_read_in_full_or_not_at_all)
{
    struct Row {
        const char *name;
        unsigned long length;
        bool read;
    };
    // The limit lies between two neighbours: one less than the buffer leaves room for the zero and
    // is read, the full buffer is refused.
    const Row rows[] = {
        {"nothing read", 0, false},
        {"a short path", 12, true},
        {"the longest that fits with its zero", winlayer::kModulePathBuffer - 1, true},
        {"filled the whole buffer: cut short", winlayer::kModulePathBuffer, false},
        {"longer than the buffer", winlayer::kModulePathBuffer + 10, false},
    };
    for (const Row &row : rows) {
        check::setRow(row.name);
        g_moduleLength = row.length;
        const std::optional<std::wstring> path = winlayer::runningProgramPath(fakeModuleName);
        CHECK_EQUAL(path.has_value(), row.read);
        if (path && row.read)
            CHECK_EQUAL(path->size(), std::size_t(row.length));
    }
}

TEST(url_scheme_written_for_the_running_program)
{
    fixture::removeTree(kClassKey);
    // The result counts the values written: two on the class key and one on the command key.
    CHECK_EQUAL(winlayer::registerUrlScheme(), 3);
    const std::optional<std::wstring> program = winlayer::runningProgramPath();
    CHECK(program.has_value());
    CHECK(program && program->ends_with(L"winlayer_tests.exe"));
    checkStoredText(kClassKey, nullptr, L"URL:Varnelo Login");
    checkStoredText(kClassKey, L"URL Protocol", L"");
    // The path is quoted because it may hold spaces, and "%1" is where the shell puts the opened
    // URL.
    checkStoredText(kCommandKey, nullptr, L"\"" + program.value_or(L"") + L"\" \"%1\"");
    // Every start writes it again over what is there.
    CHECK_EQUAL(winlayer::registerUrlScheme(), 3);
    checkStoredText(kCommandKey, nullptr, L"\"" + program.value_or(L"") + L"\" \"%1\"");
    fixture::removeTree(kClassKey);
}

TEST(url_scheme_key_that_cannot_be_made_is_skipped)
{
    fixture::removeTree(kClassKey);
    // A volatile "shell" key refuses the lasting sub-key the command needs.
    CHECK(fixture::createKey(kClassKey + L"\\shell", REG_OPTION_VOLATILE));
    // Only the command value is lost; the two on the class key are still written, so one failure
    // does not stop the rest.
    CHECK_EQUAL(winlayer::registerUrlScheme(), 2);
    checkStoredText(kClassKey, nullptr, L"URL:Varnelo Login");
    checkStoredText(kClassKey, L"URL Protocol", L"");
    CHECK(!fixture::keyExists(kCommandKey));
    fixture::removeTree(kClassKey);
}
