#include "ctl_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Folders {
    std::vector<std::string> made;
    ~Folders() {
        for (const std::string& f : made) {
            std::error_code ec;
            std::filesystem::remove_all(f, ec);
        }
    }
};

} // namespace

std::string TemporaryFolder() {
    static Folders folders;
    char name[] = "/tmp/tm60ctl-test-XXXXXX";
    if (!::mkdtemp(name))
        return {};
    folders.made.push_back(name);
    return name;
}

CtlRun RunCtl(const std::vector<std::string>& args, const std::string& input,
              const std::vector<std::string>& env) {
    static const std::string emptyConfig = TemporaryFolder();
    char errTemplate[] = "/tmp/tm60ctl-err-XXXXXX";
    const int fd = ::mkstemp(errTemplate);
    ::close(fd);
    std::string command = "env";
    for (const std::string& e :
         env.empty() ? std::vector<std::string>{"XDG_CONFIG_HOME=" + emptyConfig} : env)
        command += " " + Quote(e);
    command += " " + Quote(TM60CTL_PATH);
    for (const std::string& a : args)
        command += " " + Quote(a);
    command += " 2>" + Quote(errTemplate);
    if (!input.empty())
        command = "printf %s " + Quote(input) + " | " + command;
    CtlRun r;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errTemplate);
    std::ostringstream s;
    s << in.rdbuf();
    r.err = s.str();
    ::unlink(errTemplate);
    return r;
}
