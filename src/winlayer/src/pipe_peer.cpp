/*
 * Answers questions about the process at the other end of a named pipe, starting from the process
 * id the system reports for that end. pipePeerIsThisUser opens that process, reads the user from
 * its token and from this process's token, and compares the two SIDs. allowPipeServerToForeground
 * needs only the id. Each failed step ends in false.
 */
#include "winlayer/pipe_peer.h"

#include "win32.h"

#include <memory>
#include <vector>

namespace winlayer {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The user of `process`'s token, as TOKEN_USER in `buffer`; null when it cannot be read.
const TOKEN_USER *tokenUser(HANDLE process, std::vector<unsigned char> &buffer)
{
    // TOKEN_QUERY is the access GetTokenInformation needs to read the user.
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return nullptr;
    const OwnedHandle owned(token);
    DWORD size = 0;
    // This call is expected to fail; it only reports the size, which varies because the SID is
    // stored behind the structure.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return nullptr;
    buffer.resize(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return nullptr;
    // The result and its SID pointer lie inside `buffer`, so the caller must keep the buffer alive
    // and unchanged while using them.
    return reinterpret_cast<const TOKEN_USER *>(buffer.data());
}

} // namespace

bool pipePeerIsThisUser(void *pipe, PipeEnd ourEnd) noexcept
{
    if (!pipe || pipe == INVALID_HANDLE_VALUE)
        return false;
    try {
        ULONG peerId = 0;
        // The id asked for is that of the opposite end: holding the server end means asking for
        // the client.
        const BOOL known = ourEnd == PipeEnd::Server ? GetNamedPipeClientProcessId(static_cast<HANDLE>(pipe), &peerId)
                                                     : GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &peerId);
        if (!known || peerId == 0)
            return false;
        const OwnedHandle peer(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, peerId));
        if (!peer)
            return false;
        // One buffer per user, as both results must stay valid until EqualSid has run.
        std::vector<unsigned char> ours;
        std::vector<unsigned char> theirs;
        const TOKEN_USER *self = tokenUser(GetCurrentProcess(), ours);
        const TOKEN_USER *other = tokenUser(peer.get(), theirs);
        return self && other && EqualSid(self->User.Sid, other->User.Sid);
    } catch (...) {
        return false;
    }
}

bool allowPipeServerToForeground(void *pipe) noexcept
{
    if (!pipe || pipe == INVALID_HANDLE_VALUE)
        return false;
    ULONG serverId = 0;
    if (!GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &serverId) || serverId == 0)
        return false;
    return AllowSetForegroundWindow(serverId) != FALSE;
}

} // namespace winlayer
