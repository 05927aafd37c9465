// tm60-sim: one TM60 module on a pseudo-terminal, served by libmodbus's RTU slave.
#include "tools/tm60-sim/sim_options.h"
#include "tools/tm60-sim/simulator.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int g_wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stop = 0;

// Uses just a sig_atomic_t store and write(), which a signal handler may do. The byte makes the
// pipe's read end, which Run receives, readable.
void OnSignal(int) {
    g_stop = 1;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv) {
    // Recognized only as the sole argument; ParseOptions has no such option.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("tm60-sim %s\n", TM60_VERSION);
        return 0;
    }
    SimOptions options;
    std::string error;
    bool help = false;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error, help)) {
        std::fprintf(stderr, "tm60-sim: %s\n\n%s", error.c_str(), Usage().c_str());
        return 2;
    }
    if (help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    // The pipe must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and its wake-up byte would be lost.
    if (::pipe(g_wakePipe) != 0)
        return 1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Simulator sim(options);
    // Start's failure text arrives in the same error string that ParseOptions used.
    if (!sim.Start(error)) {
        std::fprintf(stderr, "tm60-sim: %s\n", error.c_str());
        return 1;
    }
    return sim.Run(g_stop, g_wakePipe[0]);
}
