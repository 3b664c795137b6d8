/*
 * Checks whether a notification sound may play and how it is then asked for. The first test judges
 * made-up answers with soundAllowedBy, and the second lets currentSoundPermissionAnswers read them
 * from registry values that store leaves in place. The third replaces both the answers and the
 * player with functions that work on globals, so each row sets those globals before its call. The
 * last test plays a real, silent file through the system. The tests that write settings delete the
 * whole settings key when they finish.
 */
#include "check.h"
#include "registry_fixture.h"
#include "winlayer/notification_sound.h"

#include <mmsystem.h>
#include <shellapi.h>

namespace {

using winlayer::SoundPermissionAnswers;

const std::wstring kSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings";
// A sub-key of kSettings, so removing that tree clears the global and the program's value
// together.
const std::wstring kProgramSettings = kSettings + L"\\Varnelo.App.Desktop";
const wchar_t kGlobalName[] = L"NOC_GLOBAL_SETTING_ALLOW_NOTIFICATION_SOUND";
const wchar_t kProgramName[] = L"SoundEnabled";

// Keeps its own copy of the path, so the record stays valid after the call that supplied the
// pointer has returned.
struct Played {
    std::wstring path;
    unsigned long flags;
};
std::vector<Played> g_played;
int g_playAnswer = TRUE;
SoundPermissionAnswers g_answers;

// Stands in for the system's player: it notes each request and returns g_playAnswer, so a row can
// make the start fail without any sound.
int recordingPlay(const wchar_t *path, unsigned long flags)
{
    g_played.push_back({path, flags});
    return g_playAnswer;
}

// Stands in for the query of the system and returns what the current row left in g_answers.
SoundPermissionAnswers givenAnswers() noexcept
{
    return g_answers;
}

// How a registry value is left for a case.
enum class Stored { Missing, Zero, One, Two, Text };

void store(const std::wstring &key, const wchar_t *name, Stored stored)
{
    HKEY handle = nullptr;
    // The old value goes first, so that Missing holds even after a row that stored something. If
    // the key does not exist there is nothing to delete.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &handle) == ERROR_SUCCESS) {
        RegDeleteValueW(handle, name);
        RegCloseKey(handle);
    }
    // Missing and Text also end up with 2 here, but neither of them uses the number.
    DWORD number = stored == Stored::Zero ? 0 : stored == Stored::One ? 1 : 2;
    // L"0" with its terminating zero takes 4 bytes, the same as a DWORD. Only the type tells them
    // apart; read by size alone it would come out as 48, the code of the character 0.
    if (stored == Stored::Text)
        CHECK(fixture::setValue(key, name, REG_SZ, L"0", sizeof L"0"));
    else if (stored != Stored::Missing)
        CHECK(fixture::setValue(key, name, REG_DWORD, &number, sizeof number));
}

// A short WAV file of PCM silence: 8 kHz, 8 bits, mono, a tenth of a second.
std::string silentWav()
{
    // Appends the lowest byte first, as WAV headers need: 8000 is 0x1F40, so four bytes come out
    // as 40 1F 00 00.
    const auto little = [](std::string &out, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
    };
    const unsigned samples = 800;
    std::string wav = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for
    // the data header and 800 samples make 836.
    little(wav, 36 + samples, 4);
    wav += "WAVEfmt ";
    little(wav, 16, 4);
    little(wav, 1, 2); // PCM
    little(wav, 1, 2); // mono
    little(wav, 8000, 4);
    little(wav, 8000, 4); // bytes per second
    little(wav, 1, 2); // block size
    little(wav, 8, 2); // bits per sample
    wav += "data";
    little(wav, samples, 4);
    // Samples of 8 bits are unsigned, so silence is the middle value 0x80 and not 0.
    wav += std::string(samples, char(0x80));
    return wav;
}

std::string utf8(const std::wstring &text)
{
    // The first call only measures. As the length is passed without a terminating zero, none is
    // counted or written, and the string has exactly the size of the text.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

TEST(sound_allowed_by_the_answers)
{
    struct Row {
        const char *name;
        SoundPermissionAnswers answers;
        bool allowed;
    };
    const std::optional<bool> unasked;
    const std::optional<int> accepts = QUNS_ACCEPTS_NOTIFICATIONS;
    const std::optional<unsigned long> missing;
    // An answer that is missing never forbids the sound. It takes a definite no: toasts false, a
    // state other than accepting notifications, or a stored 0; a stored 2 still allows it.
    const Row rows[] = {
        {"everything allows it", {true, accepts, 1, 1}, true},
        {"nothing could be asked", {unasked, std::nullopt, missing, missing}, true},
        {"toasts turned off", {false, accepts, missing, missing}, false},
        {"toasts not asked in this build", {unasked, accepts, missing, missing}, true},
        {"quiet hours", {true, QUNS_QUIET_TIME, missing, missing}, false},
        {"presentation", {true, QUNS_PRESENTATION_MODE, missing, missing}, false},
        {"full screen", {true, QUNS_RUNNING_D3D_FULL_SCREEN, missing, missing}, false},
        {"busy", {true, QUNS_BUSY, missing, missing}, false},
        {"a full-screen app", {true, QUNS_APP, missing, missing}, false},
        {"no user present", {true, QUNS_NOT_PRESENT, missing, missing}, false},
        {"state query failed", {true, std::nullopt, missing, missing}, true},
        {"all sounds off", {true, accepts, 0, missing}, false},
        {"this program's sound off", {true, accepts, missing, 0}, false},
        {"this program's sound 2", {true, accepts, missing, 2}, true},
    };
    for (const Row &row : rows) {
        check::setRow(row.name);
        CHECK_EQUAL(winlayer::soundAllowedBy(row.answers), row.allowed);
    }
}

TEST(sound_settings_read_from_the_registry)
{
    struct Row {
        const char *name;
        Stored global;
        Stored program;
        std::optional<unsigned long> globalRead;
        std::optional<unsigned long> programRead;
        bool allowed;
    };
    const Row rows[] = {
        {"both missing", Stored::Missing, Stored::Missing, std::nullopt, std::nullopt, true},
        {"both on", Stored::One, Stored::One, 1ul, 1ul, true},
        {"global off", Stored::Zero, Stored::One, 0ul, 1ul, false},
        {"program off", Stored::One, Stored::Zero, 1ul, 0ul, false},
        {"program off, global missing", Stored::Missing, Stored::Zero, std::nullopt, 0ul, false},
        {"global off, program missing", Stored::Zero, Stored::Missing, 0ul, std::nullopt, false},
        {"other than 0 is on", Stored::Two, Stored::Two, 2ul, 2ul, true},
        {"not a DWORD reads as missing", Stored::Text, Stored::Text, std::nullopt, std::nullopt, true},
    };
    // Starts from an empty tree, so that settings already in the prefix cannot decide a row.
    fixture::removeTree(kSettings);
    CHECK(fixture::createKey(kProgramSettings));
    for (const Row &row : rows) {
        check::setRow(row.name);
        store(kSettings, kGlobalName, row.global);
        store(kProgramSettings, kProgramName, row.program);
        const SoundPermissionAnswers answers = winlayer::currentSoundPermissionAnswers();
        // Compares the optionals themselves, so a missing value and a stored 0 count as different.
        CHECK(answers.globalSound == row.globalRead);
        CHECK(answers.programSound == row.programRead);
        // This build cannot ask the toast notifier; the shell answers for this session.
        CHECK(!answers.toastsEnabled.has_value());
        CHECK(answers.userNotificationState == std::optional<int>(QUNS_ACCEPTS_NOTIFICATIONS));
        CHECK_EQUAL(winlayer::soundAllowedBy(answers), row.allowed);
    }
    fixture::removeTree(kSettings);
}

TEST(sound_played_from_the_file_or_refused)
{
    struct Row {
        const char *name;
        std::string path;
        bool allowed;
        int playAnswer;
        bool played;
    };
    // Letters outside ASCII show that the UTF-8 path is decoded properly: each of them takes two
    // bytes in the row's path and one wide character in what the player receives.
    const std::wstring arabic = L"C:\\\x0641\x0627\x0631\x0646\x064A\x0644\x0648\\chime.wav";
    const Row rows[] = {
        {"allowed", "C:\\sounds\\varnelo_notification_v1.wav", true, TRUE, true},
        {"an Arabic folder", utf8(arabic), true, TRUE, true},
        {"empty path", "", true, TRUE, false},
        {"not allowed", "C:\\sounds\\varnelo_notification_v1.wav", false, TRUE, false},
        {"not UTF-8", "C:\\sounds\\\xff\xfe.wav", true, TRUE, false},
        {"the sound does not start", "C:\\sounds\\varnelo_notification_v1.wav", true, FALSE, false},
    };
    for (const Row &row : rows) {
        check::setRow(row.name);
        // The globals outlive a row, so each one is set anew; otherwise an earlier request would
        // be counted again.
        g_played.clear();
        g_playAnswer = row.playAnswer;
        // With every answer empty the sound is allowed, so one quiet-hours state is enough to
        // refuse it.
        g_answers = SoundPermissionAnswers{};
        if (!row.allowed)
            g_answers.userNotificationState = QUNS_QUIET_TIME;
        const bool started = winlayer::playNotificationSound(row.path, {givenAnswers, recordingPlay});
        CHECK_EQUAL(started, row.played);
        // Asked of the player only once allowed and readable; asked from the file, at once, as a
        // system sound and never the default one.
        const bool asked = !row.path.empty() && row.allowed && row.path.find('\xff') == std::string::npos;
        // Being asked differs from having played: in the row whose sound does not start, the
        // player gets one request and the result is still false.
        CHECK_EQUAL(g_played.size(), std::size_t(asked ? 1 : 0));
        if (!g_played.empty()) {
            CHECK_EQUAL(g_played[0].flags, 0x00220003ul); // SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_SYSTEM
            CHECK_EQUAL(g_played[0].path,
                row.path == utf8(arabic) ? arabic : std::wstring(L"C:\\sounds\\varnelo_notification_v1.wav"));
        }
    }
    g_playAnswer = TRUE;
}

TEST(sound_played_through_the_system)
{
    const std::wstring file = fixture::temporaryFolder() + L"varnelo_notification_v1.wav";
    CHECK(fixture::writeFile(file, silentWav()));
    // Without stored settings nothing in the registry mutes the sound, so the first call must
    // succeed and the second can fail only through the value stored between them.
    fixture::removeTree(kSettings);
    CHECK(winlayer::playNotificationSound(utf8(file)));
    // This program's sound turned off in the system's settings.
    store(kProgramSettings, kProgramName, Stored::Zero);
    CHECK(!winlayer::playNotificationSound(utf8(file)));
    fixture::removeTree(kSettings);
    PlaySoundW(nullptr, nullptr, 0); // stops what still plays
}
