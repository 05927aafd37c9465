// tm60ctl names: every value with its register, unit, range, models and access, and the
// firmware codes in use.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddNames(CLI::App& app, Command& chosen);

} // namespace cli
