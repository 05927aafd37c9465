// tm60ctl backup, restore and verify: the module's settings to a backup file, a backup's
// settings written back, a module compared with a backup.
#pragma once

#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace cli {

void AddBackup(CLI::App& app, Command& chosen);
void AddRestore(CLI::App& app, Command& chosen);
void AddVerify(CLI::App& app, Command& chosen);

} // namespace cli
