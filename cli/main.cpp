// tm60ctl: the TM60 module from the command line, for scripts and production lines.
#include "cli/command_line.h"
#include "cli/output.h"

int main(int argc, char** argv) {
    cli::PrepareOutput();
    cli::CommandLine line;
    const int parsed = cli::ParseCommandLine(argc, argv, line);
    if (parsed >= 0)
        return cli::FinishOutput(parsed);
    return cli::FinishOutput(cli::RunCommand(line));
}
