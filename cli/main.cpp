// tm60ctl: the TM60 module from the command line, for scripts and production lines.
#include "commands.h"
#include "options.h"
#include "output.h"

int main(int argc, char** argv) {
    cli::PrepareOutput();
    cli::Options options;
    const int parsed = cli::ParseOptions(argc, argv, options);
    if (parsed >= 0)
        return cli::FinishOutput(parsed);
    return cli::FinishOutput(cli::RunCommand(options));
}
