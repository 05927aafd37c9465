// tm60ctl: the TM60 module from the command line, for scripts and production lines.
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"

int main(int argc, char** argv) {
    cli::PrepareOutput();
    cli::Options options;
    const int parsed = cli::ParseOptions(argc, argv, options);
    if (parsed >= 0)
        return cli::FinishOutput(parsed);
    return cli::FinishOutput(cli::RunCommand(options));
}
