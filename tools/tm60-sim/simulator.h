// The serve loop: takes requests off the line with libmodbus, answers them from the
// module's registers, and shapes the answers by the faults asked for.
#pragma once

#include "tools/tm60-sim/control_file.h"
#include "tools/tm60-sim/pty_link.h"
#include "tools/tm60-sim/sim_module.h"
#include "tools/tm60-sim/sim_options.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <modbus.h>
#include <random>
#include <string>
#include <vector>

class Simulator {
public:
    explicit Simulator(SimOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Start(std::string& error);
    // Serves until `stop` is set; a byte on `wakeFd` ends the wait at once.
    int Run(const volatile std::sig_atomic_t& stop, int wakeFd);

private:
    using Clock = std::chrono::steady_clock;

    modbus_t* NewContext();
    void RenewContext();
    // The answer libmodbus gives to a request, shaped by the faults; the module's side
    // effects applied.
    std::vector<std::uint8_t> Answer(modbus_t* ctx, std::uint8_t* req, int length,
                                     SimModule& module);
    void Serve(std::uint8_t* req, int length, SimModule& module);
    // The module a station address reaches: 0 is the first module's.
    SimModule* ModuleAt(int address);
    // The module that answers a request for `asked`: itself, or with --other-answers the
    // next module on the line.
    SimModule& Answering(SimModule& asked);
    // The first module on the line, whose line setting the line runs at; none when the
    // line is empty.
    SimModule* Primary() const { return plugged_.empty() ? nullptr : plugged_.front(); }
    // Puts the modules of these IDs on the line, new ones at the factory settings.
    void Plug(const std::vector<int>& ids);
    // A fresh context when the first module's address or line setting changed.
    void FollowPrimary();
    bool ListenTcp(std::string& error);
    void ServeTcp(int client);
    void Log(const char* what, const std::uint8_t* data, std::size_t n) const;
    // Holds a reply back by --late; fd -1 is the serial line.
    void Delay(int fd, const std::vector<std::uint8_t>& reply);
    // Sends the late replies that are due.
    void SendDue(Clock::time_point now);
    void SendTcp(int client, const std::vector<std::uint8_t>& reply) const;

    SimOptions o_;
    std::vector<std::unique_ptr<SimModule>> modules_; // every module ever on the line
    std::vector<SimModule*> plugged_;                 // those on it now
    LineSetting newLine_; // of a module plugged in new: the command line's
    PtyLink line_;
    ControlFile control_;
    // libmodbus writes its answer here, so faults can reshape it before it goes out.
    int capture_[2] = {-1, -1};
    modbus_t* ctx_ = nullptr;
    // Modbus TCP, with --tcp.
    int listen_ = -1;
    std::vector<int> clients_;
    modbus_t* tcpCtx_ = nullptr;
    std::mt19937 rng_{std::random_device{}()};
    Clock::time_point noiseAt_ = Clock::time_point::max();
    Clock::time_point nextBabble_ = Clock::now();
    // With --late: replies waiting for their time, in order; fd -1 is the serial line.
    struct LateReply {
        Clock::time_point due;
        int fd;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<LateReply> late_;
};
