// Runs tm60-sim as a child process on a fresh link in its own temporary folder and
// points TM60_PORTS at it; stops it (and so removes the link) on destruction.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class SimProcess {
public:
    // `comNumber`: the COM number the link gets in TM60_PORTS (0 leaves TM60_PORTS alone).
    explicit SimProcess(std::vector<std::string> args = {}, int comNumber = 1);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& link() const { return link_; }
    const std::string& dir() const { return dir_; }
    // A control file the simulator re-reads for its fault flags.
    const std::string& controlFile() const { return control_; }
    // Switches the faults and waits until the simulator says it has taken them; false
    // when it has not within `deadlineMs`.
    bool SetFaults(const std::string& flags, int deadlineMs = 10000);
    // Ends the simulator and removes its link, as a pulled adapter would end the line.
    void Kill();
    // Starts it again on the same link with the same arguments.
    bool Restart();
    // What the simulator printed on stderr so far.
    std::string Log() const;

    static std::string Binary();

private:
    bool Spawn();
    void Stop(int signal);

    std::vector<std::string> args_;
    std::string dir_;
    std::string link_;
    std::string control_;
    std::string logFile_;
    pid_t pid_ = -1;
};
