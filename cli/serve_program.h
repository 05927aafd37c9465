// tm60ctl serve runs the program tm60ctl-serve in its place, so that no other command
// loads prometheus-cpp and its web server at start-up.
#pragma once

#include "cli/command.h"
#include "cli/options.h"

#include <CLI/CLI.hpp>

namespace cli {

// Replaces this process with tm60ctl-serve and the same arguments; returns only when
// that program cannot be run, with the exit status.
int RunServeProgram(const Options& o);

// serve's options are the shared struct's, which serve/ reads (tm60ctl-serve parses the
// same command line); returns the subcommand, for which of them were given.
CLI::App* AddServe(CLI::App& app, Options& o, Command& chosen);

} // namespace cli
