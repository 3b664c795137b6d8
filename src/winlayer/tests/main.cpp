#include "check.h"
#include "child_modes.h"

#include <cstdio>
#include <cstring>

namespace check {

namespace {

int g_failures = 0;
std::string g_row;

} // namespace

std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

void setRow(std::string row)
{
    g_row = std::move(row);
}

void fail(const char *file, int line, const std::string &what)
{
    ++g_failures;
    const char *base = std::strrchr(file, '/');
    std::printf("    %s:%d: %s%s%s\n", base ? base + 1 : file, line, what.c_str(),
        g_row.empty() ? "" : " [row: ", g_row.empty() ? "" : (g_row + "]").c_str());
}

} // namespace check

// winlayer_tests [CASE…] [--except=CASE…]: runs every case, or the named ones, less the excepted; exits 1 when any
// check failed. The program also serves as the child process some cases start (child_modes.h).
int main(int argc, char **argv)
{
    if (argc >= 2 && std::strncmp(argv[1], "--child-", 8) == 0)
        return runChildMode(argc, argv);
    int failedCases = 0;
    int ran = 0;
    // Cases named as --except=CASE are left out; with only those, every other case runs.
    bool named = false;
    for (int i = 1; i < argc; ++i)
        named = named || std::strncmp(argv[i], "--except=", 9) != 0;
    for (const check::Case &test : check::cases()) {
        bool chosen = !named;
        bool excepted = false;
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--except=", 9) == 0)
                excepted = excepted || std::strcmp(argv[i] + 9, test.name) == 0;
            else
                chosen = chosen || std::strcmp(argv[i], test.name) == 0;
        }
        chosen = chosen && !excepted;
        if (!chosen)
            continue;
        ++ran;
        const int before = check::g_failures;
        std::printf("%s\n", test.name);
        std::fflush(stdout);
        test.run();
        check::setRow({});
        const bool passed = check::g_failures == before;
        failedCases += passed ? 0 : 1;
        std::printf("  %s\n", passed ? "ok" : "FAILED");
        std::fflush(stdout);
    }
    std::printf("%d of %d cases passed\n", ran - failedCases, ran);
    return failedCases == 0 && ran > 0 ? 0 : 1;
}
