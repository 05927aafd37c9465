// Ctrl-C for the long commands: the first SIGINT, SIGTERM or SIGHUP asks them to stop
// cleanly.
#pragma once

#include <atomic>

namespace cli {

void CatchStopSignals();
bool StopAsked();
// Whether a stop signal has come, held back or not.
bool StopPending();

// While one lives, a first stop signal is held back: StopAsked() stays false until it
// ends, so a sequence of writes is not cut in two. A second signal stops at once.
class StopHold {
public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;
};
// Waits up to `ms`, waking early when a stop is asked; false when one was.
bool SleepUnlessStopped(long long ms);

} // namespace cli
