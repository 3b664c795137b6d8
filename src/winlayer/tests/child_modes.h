#pragma once

// The test program started again as a helper process: "--child-pipe-client NAME" connects to the
// named pipe NAME and writes back whether its peer runs as the same user.
int runChildMode(int argc, char **argv);
