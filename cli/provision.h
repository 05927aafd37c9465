// tm60ctl provision: a production station that sets up module after module with a golden
// module's settings and an address of its own from a pool, and logs which module (its ID)
// got which address.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

// Runs until --count modules are done, the pool is used up, Ctrl-C or a failed line;
// 0 when every module was ok, 4 when any failed, 1 when the line failed.
void AddProvision(CLI::App& app, Command& chosen);

} // namespace cli
