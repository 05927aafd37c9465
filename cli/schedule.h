// watch's fixed schedule: samples at whole multiples of the interval from the start.
#pragma once

namespace cli {

// The first tick after `elapsedMs`: ticks that a slow answer has passed are skipped,
// not fired at once.
constexpr long long NextTickMs(long long elapsedMs, long long intervalMs) {
    return (elapsedMs / intervalMs + 1) * intervalMs;
}

} // namespace cli
