// tm60ctl's command line: the shared options, then one command with options of its own.
#pragma once

#include "cli/command.h"
#include "cli/options.h"

namespace cli {

struct CommandLine {
    Options options;
    Command command; // set by the command given
};

// Parses argv. Returns -1 when the command should run, else the exit status (help
// printed: 0; bad usage, with the message on stderr: 2).
int ParseCommandLine(int argc, char** argv, CommandLine& out);

// Runs the command; messages go to stderr, results to stdout. Returns the exit status.
int RunCommand(const CommandLine& line);

} // namespace cli
