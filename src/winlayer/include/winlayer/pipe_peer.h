#pragma once

namespace winlayer {

enum class PipeEnd { Server, Client };

// Whether the process at the other end of the connected named pipe `pipe` (a HANDLE held at
// `ourEnd`) runs as the same user as this process. False whenever that cannot be learnt.
bool pipePeerIsThisUser(void *pipe, PipeEnd ourEnd) noexcept;

} // namespace winlayer
