// A command of tm60ctl as the command line chose it: what it runs with the shared options,
// and how it treats the line and a stop.
#pragma once

#include "cli/options.h"

#include <functional>

namespace cli {

struct Command {
    std::function<int(const Options&)> run;
    bool needsPort = true; // names, scan and serve need no --port
    bool catchStop = true; // SIGINT, SIGTERM and SIGHUP end it with exit status 130
    bool stopIsItsEnd =
        false; // watch and provision: a stop is their normal end, with their own status
};

} // namespace cli
