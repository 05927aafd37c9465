// tm60ctl scan: every port in parallel, each through its rates, parities and addresses.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddScan(CLI::App& app, Command& chosen);

} // namespace cli
