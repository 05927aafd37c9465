// Ctrl-C for the long commands: the first SIGINT, SIGTERM or SIGHUP asks them to stop cleanly.
#pragma once

#include <atomic>

namespace cli {

void CatchStopSignals();
bool StopAsked();
// Waits up to `ms`, waking early when a stop is asked; false when one was.
bool SleepUnlessStopped(long long ms);

} // namespace cli
