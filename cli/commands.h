// tm60ctl's commands: each runs against an open line and returns the exit status.
#pragma once

#include "cli/options.h"

namespace cli {

// Runs o.command; messages go to stderr, results to stdout.
int RunCommand(const Options& o);

} // namespace cli
