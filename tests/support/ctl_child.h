// tm60ctl as a child process, its output in files, so a test can signal it; and a wait
// for a condition with a generous deadline.
#pragma once

#include "tests/support/child_spawn.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ctl_child {

using namespace std::chrono_literals;

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// tm60ctl as a child process, its output in files, so a test can signal it.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        char dir[] = "/tmp/tm60ctl-child-XXXXXX";
        dir_ = ::mkdtemp(dir);
        std::vector<std::string> argv{TM60CTL_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = SpawnChild(argv, {{1, dir_ + "/out", O_WRONLY | O_CREAT | O_TRUNC},
                                 {2, dir_ + "/err", O_WRONLY | O_CREAT | O_TRUNC}});
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::remove((dir_ + "/out").c_str());
        std::remove((dir_ + "/err").c_str());
        ::rmdir(dir_.c_str());
    }
    // The exit status, or -1 when it does not end within `deadline`.
    int Wait(std::chrono::milliseconds deadline = 60s) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void Interrupt() { ::kill(pid_, SIGINT); }
    void Signal(int signal) { ::kill(pid_, signal); }
    pid_t pid() const { return pid_; }
    std::string out() const { return ReadWhole(dir_ + "/out"); }
    std::string err() const { return ReadWhole(dir_ + "/err"); }

private:
    std::string dir_;
    pid_t pid_ = -1;
};

template <typename Pred> bool WaitFor(Pred pred, std::chrono::milliseconds deadline = 30s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (pred())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

} // namespace ctl_child
