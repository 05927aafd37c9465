#include "tests/support/sim_process.h"
#include "tests/support/child_spawn.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string SimProcess::Binary() {
    return TM60_SIM_PATH;
}

SimProcess::SimProcess(std::vector<std::string> args, int comNumber) : args_(std::move(args)) {
    char tmpl[] = "/tmp/tm60-sim-XXXXXX";
    if (!::mkdtemp(tmpl))
        return;
    dir_ = tmpl;
    link_ = dir_ + "/ttyTM60";
    control_ = dir_ + "/faults";
    logFile_ = dir_ + "/sim.log";
    std::ofstream(control_).flush();
    if (comNumber > 0) {
        std::string ports;
        for (int i = 1; i < comNumber; ++i)
            ports += ",";
        ::setenv("TM60_PORTS", (ports + link_).c_str(), 1);
    }
    Spawn();
}

SimProcess::~SimProcess() {
    Stop(SIGTERM);
    ::unlink(control_.c_str());
    ::unlink(logFile_.c_str());
    ::unlink(link_.c_str());
    if (!dir_.empty())
        ::rmdir(dir_.c_str());
}

bool SimProcess::Spawn() {
    // A killed simulator leaves its link behind, pointing at a pty that is gone.
    ::unlink(link_.c_str());
    std::vector<std::string> argv{Binary(), "--link", link_, "--control", control_, "--verbose"};
    argv.insert(argv.end(), args_.begin(), args_.end());
    pid_ = SpawnChild(argv, {{2, logFile_, O_WRONLY | O_CREAT | O_APPEND}});
    if (pid_ < 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat st {};
    while (::stat(link_.c_str(), &st) != 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > until) {
            Stop(SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SimProcess::Stop(int signal) {
    if (pid_ <= 0)
        return;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void SimProcess::Kill() {
    Stop(SIGKILL);
    // A pulled adapter takes its device name along. A link left behind would point at a
    // pty number that the next simulator of any test on the machine may get.
    ::unlink(link_.c_str());
}

bool SimProcess::Restart() {
    Stop(SIGTERM);
    return Spawn();
}

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

} // namespace

bool SimProcess::SetFaults(const std::string& flags, int deadlineMs) {
    // The simulator runs with --verbose and prints the flags as the file holds them.
    const std::string taken = "faults now \"" + flags + "\n\"";
    const std::size_t before = Count(Log(), taken);
    // Written beside and renamed, so the simulator never reads half a file.
    const std::string tmp = control_ + ".new";
    std::ofstream(tmp) << flags << "\n";
    ::rename(tmp.c_str(), control_.c_str());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (Count(Log(), taken) == before) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string SimProcess::Log() const {
    std::ifstream in(logFile_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
