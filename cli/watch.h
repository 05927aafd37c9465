// tm60ctl watch: values of one or several addresses, sampled until a count, a duration
// or Ctrl-C, to the terminal and a CSV file, through faults and unplugged adapters.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddWatch(CLI::App& app, Command& chosen);

} // namespace cli
