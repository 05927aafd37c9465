/*
 * Works out the helper program's path from the running executable and replaces this process with
 * that program. AddServe registers serve's options and a callback that makes RunServeProgram the
 * chosen command. RunServeProgram then hands over the raw command-line arguments, not the parsed
 * values, so the other program parses them again.
 */
#include "cli/serve_program.h"

#include "cli/exit_status.h"
#include "cli/option_checks.h"
#include "cli/output.h"
#include "cli/value_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace cli {

namespace {

namespace fs = std::filesystem;

// Installed: PREFIX/lib/tm60ctl/tm60ctl-serve beside PREFIX/bin/tm60ctl. In the build
// tree: beside tm60ctl.
fs::path ServeProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::path("/usr") / TM60_SERVE_PROGRAM;
    // Goes up one directory for each component of TM60_BIN_DIR. Were that "bin",
    // /usr/local/bin/tm60ctl would give /usr/local/bin and then the prefix /usr/local.
    fs::path prefix = self.parent_path();
    for ([[maybe_unused]] const auto& part : fs::path(TM60_BIN_DIR))
        prefix = prefix.parent_path();
    const fs::path installed = prefix / TM60_SERVE_PROGRAM;
    const fs::path beside = self.parent_path() / "tm60ctl-serve";
    // The installed path wins when both exist, and also when neither does, so the error of a
    // failed start names that path.
    return !fs::exists(installed, ec) && fs::exists(beside, ec) ? beside : installed;
}

} // namespace

int RunServeProgram(const Options& o) {
    const std::string program = ServeProgram().string();
    // The pointers borrow from `program` and o.arguments, which must stay unchanged until execv.
    // Argument 0 is left out of the loop because the program's path takes its place.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t i = 1; i < o.arguments.size(); ++i)
        argv.push_back(const_cast<char*>(o.arguments[i].c_str()));
    argv.push_back(nullptr);
    // A successful execv discards this process's memory, and output still buffered in it would go
    // too.
    FlushOut();
    ::execv(program.c_str(), argv.data());
    return Report(Failure{kNoAnswer, "serve: cannot run " + program + ": " + std::strerror(errno)});
}

CLI::App* AddServe(CLI::App& app, Options& o, Command& chosen) {
    auto* serve = app.add_subcommand(
        "serve", "poll modules on several lines and serve their metrics to Prometheus (read-only)");
    serve->add_option("--listen", o.listen,
                      "HOST:PORT of the metrics endpoint http://HOST:PORT/metrics, such as "
                      "127.0.0.1:9860 or [::1]:9860");
    serve
        ->add_option("--line", o.serveLines,
                     "PORT[@BAUD[/8N1]]=ADDRESSES, such as /dev/ttyUSB0=1-8 or "
                     "/dev/ttyUSB1@19200/8E1=1,2; repeat it for every line (each is polled by "
                     "a thread of its own)")
        ->take_all();
    serve->add_option("--config", o.serveConfig,
                      "a YAML file of lines with named and labelled modules "
                      "(/etc/tm60ctl/serve.yaml); --line adds lines to it");
    serve->add_option("--web-config", o.webConfig,
                      "TLS and basic auth in Prometheus's web configuration format "
                      "(tls_server_config, basic_auth_users)");
    serve->add_option("--values", o.serveValues,
                      "what is polled: any values of tm60ctl names (ch1,ch2,module-temp)");
    serve->add_option("--interval", o.serveInterval, "seconds between polls of a module")
        ->check(Seconds(0.1, 86400.0, true));
    serve->callback([&chosen] {
        chosen.run = RunServeProgram;
        chosen.needsPort = false;
        chosen.catchStop = false;
    });
    return serve;
}

} // namespace cli
