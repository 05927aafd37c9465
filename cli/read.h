// tm60ctl read: values, named or every one the model offers.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddRead(CLI::App& app, Command& chosen);

} // namespace cli
