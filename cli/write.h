// tm60ctl write: NAME=VALUE ..., every value checked before the first is written, each
// read back.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddWrite(CLI::App& app, Command& chosen);

} // namespace cli
