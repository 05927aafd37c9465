// tm60ctl raw: any holding register, read (03) or written (06) and read back, through
// the same line, lock and error paths as every other command.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

// raw read REGISTER [COUNT] and raw write REGISTER=WORD ...
void AddRaw(CLI::App& app, Command& chosen);

} // namespace cli
