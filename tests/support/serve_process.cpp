/*
 * Runs the tool's serve command as a child, polls its /metrics page until it answers, and ends it
 * with a signal. The constructor only starts the child, so WaitUntilServing comes before the first
 * Scrape. pid_ is the shared state: above 0 it names a child still to be reaped, and whichever of
 * WaitUntilServing and Stop reaps it sets -1, so no later signal can hit a reused process number.
 */
#include "tests/support/serve_process.h"

#include "tests/support/child_spawn.h"
#include "tests/support/http_get.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string ServeProcess::Binary() {
    return TM60CTL_PATH;
}

ServeProcess::ServeProcess(const std::vector<std::string>& args, const std::string& host)
    : host_(host) {
    char tmpl[] = "/tmp/tm60-serve-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0)
        return;
    ::close(fd);
    logFile_ = tmpl;
    port_ = FreeTcpPort();
    // A colon marks an IPv6 address: ::1 with port 9000 becomes [::1]:9000, which keeps the port
    // apart from the address.
    const bool v6 = host.find(':') != std::string::npos;
    std::vector<std::string> argv{Binary(), "serve", "--listen",
                                  (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    // Descriptor 2 goes to the log that mkstemp has already created, hence no O_CREAT.
    pid_ = SpawnChild(argv, {{2, logFile_, O_WRONLY | O_APPEND}});
}

ServeProcess::~ServeProcess() {
    int status = 0;
    Stop(SIGTERM, status);
    if (!logFile_.empty())
        ::unlink(logFile_.c_str());
}

bool ServeProcess::WaitUntilServing(std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Looking for an exit on each pass ends the wait early when the server quits during
        // startup.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (HttpGetAt(host_, port_, "/metrics", std::chrono::seconds(2)).status == 200)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ServeProcess::Scrape() const {
    const HttpReply r = HttpGetAt(host_, port_, "/metrics");
    return r.status == 200 ? r.body : std::string();
}

std::chrono::milliseconds ServeProcess::Stop(int signal, int& status) {
    // Stays -1 when there is no child to stop or a signal ended it.
    status = -1;
    if (pid_ <= 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid_, signal);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    if (WIFEXITED(raw))
        status = WEXITSTATUS(raw);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

std::string ServeProcess::Log() const {
    std::ifstream in(logFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
