/*
 * Counts stop signals in a handler and lets long commands poll the count. The handler only adds to
 * an atomic; the decision is taken in StopAsked(), from the signal count and the number of live
 * holds. Nothing resets the count, so a signal held back takes effect once the last StopHold ends.
 */
#include "link/stop_signal.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace cli {

namespace {
std::atomic<int> g_signals{0};
std::atomic<int> g_holds{0};

extern "C" void OnStop(int) {
    g_signals.fetch_add(1);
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
    // A closed terminal ends a command as SIGTERM does; under nohup it stays ignored.
    struct sigaction hup {};
    if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &sa, nullptr);
#endif
}

bool StopAsked() {
    return g_signals.load() >= (g_holds.load() > 0 ? 2 : 1);
}

bool StopPending() {
    return g_signals.load() > 0;
}

StopHold::StopHold() {
    // Holds are counted, so they can nest: with two alive, ending one leaves the threshold at 2.
    g_holds.fetch_add(1);
}

StopHold::~StopHold() {
    g_holds.fetch_sub(1);
}

bool SleepUnlessStopped(long long ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!StopAsked()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0))
            return true;
        // Short slices let the loop look at the signals about every 20 ms.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

} // namespace cli
