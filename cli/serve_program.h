// tm60ctl serve runs the program tm60ctl-serve in its place, so that no other command
// loads prometheus-cpp and its web server at start-up.
#pragma once

#include "cli/options.h"

namespace cli {

// Replaces this process with tm60ctl-serve and the same arguments; returns only when
// that program cannot be run, with the exit status.
int RunServeProgram(const Options& o);

} // namespace cli
