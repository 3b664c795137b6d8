/*
 * Checks that each end of a named pipe can tell whether the other end runs as the same user. The
 * test creates the pipe and starts this same program with --child-pipe-client, which brings main
 * to runChildMode. The child connects, judges the server and writes back one character, while the
 * test judges the child from its own end. A second test passes handles that have no peer and
 * expects a refusal.
 */
#include "check.h"
#include "child_modes.h"
#include "win32.h"
#include "winlayer/pipe_peer.h"

#include <cstring>
#include <string>

using winlayer::PipeEnd;

namespace {

std::wstring widened(const char *text)
{
    return std::wstring(text, text + std::strlen(text));
}

} // namespace

int runChildMode(int argc, char **argv)
{
    // The exit status tells the parent how far the child came: 2 for wrong arguments, 3 for a pipe
    // that could not be opened, 0 once the answer was sent, even if that answer is '0'.
    if (argc != 3 || std::strcmp(argv[1], "--child-pipe-client") != 0)
        return 2;
    const std::wstring name = L"\\\\.\\pipe\\" + widened(argv[2]);
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return 3;
    const bool sameUser = winlayer::pipePeerIsThisUser(pipe, PipeEnd::Client);
    // The foreground right is given only after the user check has passed, and '1' needs both to
    // succeed.
    const char answer = sameUser && winlayer::allowPipeServerToForeground(pipe) ? '1' : '0';
    DWORD written = 0;
    WriteFile(pipe, &answer, 1, &written, nullptr);
    // Waits until the server has read the byte, which closing the pipe at once could lose.
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
    return 0;
}

TEST(pipe_peer_of_this_user_in_another_process)
{
    // The process id keeps runs at the same time from sharing a pipe name.
    const std::string name = "winlayer-tests-" + std::to_string(GetCurrentProcessId());
    const std::wstring path = L"\\\\.\\pipe\\" + widened(name.c_str());
    HANDLE server
        = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr);
    CHECK(server != INVALID_HANDLE_VALUE);
    if (server == INVALID_HANDLE_VALUE)
        return;
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    // The quotes keep a program path with spaces in one piece. The string is not const because
    // CreateProcessW may write into its command line.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --child-pipe-client " + widened(name.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    CHECK(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    // The child may connect before this call is made; it then fails with ERROR_PIPE_CONNECTED,
    // which counts as connected.
    const BOOL connected = ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    CHECK(connected);
    CHECK(winlayer::pipePeerIsThisUser(server, PipeEnd::Server));
    char answer = 0;
    DWORD read = 0;
    CHECK(ReadFile(server, &answer, 1, &read, nullptr) && read == 1);
    // The client saw this process as its own user's too, and let it come to the foreground.
    CHECK_EQUAL(answer, '1');
    // The exit status is final only after the process has ended.
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CHECK_EQUAL(status, DWORD(0));
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    DisconnectNamedPipe(server);
    CloseHandle(server);
}

TEST(pipe_peer_unknown_is_refused)
{
    CHECK(!winlayer::pipePeerIsThisUser(nullptr, PipeEnd::Server));
    CHECK(!winlayer::pipePeerIsThisUser(INVALID_HANDLE_VALUE, PipeEnd::Client));
    CHECK(!winlayer::allowPipeServerToForeground(nullptr));
    // A handle that is not a pipe.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CHECK(!winlayer::pipePeerIsThisUser(event, PipeEnd::Server));
    CHECK(!winlayer::allowPipeServerToForeground(event));
    CloseHandle(event);
    // A pipe nobody has opened yet.
    HANDLE waiting = CreateNamedPipeW(
        L"\\\\.\\pipe\\winlayer-tests-unopened", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    CHECK(waiting != INVALID_HANDLE_VALUE);
    CHECK(!winlayer::pipePeerIsThisUser(waiting, PipeEnd::Server));
    CloseHandle(waiting);
}
