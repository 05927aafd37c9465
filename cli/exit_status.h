// tm60ctl's exit statuses.
#pragma once

namespace cli {
constexpr int kDone = 0;
constexpr int kNoAnswer = 1;     // no answer, or the line failed
constexpr int kUsage = 2;        // bad usage or a value out of range; nothing was sent
constexpr int kException = 3;    // the module answered with an exception
constexpr int kMismatch = 4;     // a read-back after a write differs
constexpr int kOutputFailed = 5; // the output could not be written
constexpr int kStopped = 130;    // stopped by SIGINT, SIGTERM or SIGHUP
} // namespace cli
