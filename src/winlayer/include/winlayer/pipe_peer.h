#pragma once

namespace winlayer {

enum class PipeEnd { Server, Client };

// Whether the process at the other end of the connected named pipe `pipe` (a HANDLE held at
// `ourEnd`) runs as the same user as this process. False whenever that cannot be learnt.
bool pipePeerIsThisUser(void *pipe, PipeEnd ourEnd) noexcept;

// Lets the program serving the named pipe `pipe` (a HANDLE held at the client end) bring its
// window to the foreground, which Windows allows only the program the user is working with (this
// one, just started). False when the server is unknown or the system refuses.
bool allowPipeServerToForeground(void *pipe) noexcept;

} // namespace winlayer
