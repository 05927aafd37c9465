#include "cli/serve_program.h"

#include "cli/exit_status.h"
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
    fs::path prefix = self.parent_path();
    for ([[maybe_unused]] const auto& part : fs::path(TM60_BIN_DIR))
        prefix = prefix.parent_path();
    const fs::path installed = prefix / TM60_SERVE_PROGRAM;
    const fs::path beside = self.parent_path() / "tm60ctl-serve";
    return !fs::exists(installed, ec) && fs::exists(beside, ec) ? beside : installed;
}

} // namespace

int RunServeProgram(const Options& o) {
    const std::string program = ServeProgram().string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::size_t i = 1; i < o.arguments.size(); ++i)
        argv.push_back(const_cast<char*>(o.arguments[i].c_str()));
    argv.push_back(nullptr);
    FlushOut();
    ::execv(program.c_str(), argv.data());
    Error("serve: cannot run " + program + ": " + std::strerror(errno));
    return kNoAnswer;
}

} // namespace cli
