/*
 * A signal handler sets one process-wide flag, which StopAsked reads and SleepUnlessStopped polls
 * while it waits. Nothing clears the flag, so a stop stays asked.
 */
#include "stop_signal.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace cli {

namespace {
std::atomic<bool> g_stop{false};

extern "C" void OnStop(int) {
    g_stop.store(true);
}
} // namespace

void CatchStopSignals() {
#ifdef _WIN32
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
#else
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal or a service manager's reload: a stop like the others.
    sigaction(SIGHUP, &sa, nullptr);
#endif
}

bool StopAsked() {
    return g_stop.load();
}

bool SleepUnlessStopped(long long ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!g_stop.load()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0))
            return true;
        // Slices of at most 20 ms keep the wait responsive whichever thread took the signal; 50 ms
        // is slept as about 20, 20 and 10.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

} // namespace cli
