// tm60ctl: the TM60 module from the command line, for scripts and production lines.
#include "commands.h"
#include "options.h"

int main(int argc, char** argv) {
    cli::Options options;
    const int parsed = cli::ParseOptions(argc, argv, options);
    if (parsed >= 0)
        return parsed;
    return cli::RunCommand(options);
}
