// tm60ctl-serve: what `tm60ctl serve` runs, with tm60ctl's own command line.
#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/value_io.h"
#include "serve/serve.h"

int main(int argc, char** argv) {
    cli::PrepareOutput();
    cli::Options options;
    const int parsed = cli::ParseOptions(argc, argv, options);
    // A negative result means there is a command to run; zero or more is already the exit status,
    // which goes through FinishOutput as the other returns do.
    if (parsed >= 0)
        return cli::FinishOutput(parsed);
    if (options.command != "serve") {
        cli::Error("this program runs tm60ctl serve only; run tm60ctl " + options.command);
        return cli::FinishOutput(cli::kUsage);
    }
    return cli::FinishOutput(serve::Serve(options));
}
