// tm60ctl serve as a child process on a free port of 127.0.0.1 (or another host), its stderr kept;
// ended by SIGTERM on destruction.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class ServeProcess {
public:
    // `args` after "serve --listen HOST:PORT" (an IPv6 host goes in brackets there).
    explicit ServeProcess(const std::vector<std::string>& args,
                          const std::string& host = "127.0.0.1");
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    int port() const { return port_; }
    const std::string& host() const { return host_; }
    pid_t pid() const { return pid_; }
    // Waits until /metrics answers; false when the process ended or time ran out.
    bool WaitUntilServing(std::chrono::seconds deadline = std::chrono::seconds(30));
    // The body of a scrape; empty when none came.
    std::string Scrape() const;
    // Sends `signal` and waits for the end: the time it took, the exit status (-1 for a
    // signal's end).
    std::chrono::milliseconds Stop(int signal, int& status);
    std::string Log() const;

    static std::string Binary();

private:
    std::string host_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string logFile_;
};
