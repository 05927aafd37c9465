// tm60ctl restart, and reset-comm: the module back to 9600 8N1, address 1, which it takes
// only within 2 s of power-up; then what is true is found out rather than claimed.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddRestart(CLI::App& app, Command& chosen);
void AddResetComm(CLI::App& app, Command& chosen);

} // namespace cli
