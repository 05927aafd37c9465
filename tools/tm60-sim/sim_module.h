// The module's registers and what its firmware does on writes.
#pragma once

#include "tools/tm60-sim/sim_options.h"

#include <chrono>
#include <cstdint>
#include <modbus.h>
#include <string>

struct LineSetting {
    int baud = 9600;
    char parity = 'N';
    int stopBits = 1;
};

class SimModule {
public:
    explicit SimModule(const SimOptions& options);
    ~SimModule();
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    modbus_mapping_t* mapping() { return map_; }
    int address() const { return address_; }
    std::uint16_t id() const;
    // Unplugged and plugged in again: the stored line settings apply, as at a restart.
    void PowerCycle();
    const LineSetting& line() const { return line_; }

    // Refreshes the live registers before a request is served.
    void BeforeRequest(bool sentinel);
    // Why the firmware refuses a write, empty when it does not: a station address
    // outside 1..247, or a restart or communication reset with a constant other than
    // its own. Nothing is changed; it is answered with an exception.
    std::string Refusal(const std::uint8_t* req, int length) const;
    // Applies the firmware's side effects of a served write request.
    void AfterRequest(const std::uint8_t* req, int length);

private:
    void PowerUp();
    std::uint16_t& Word(std::uint16_t address) { return map_->tab_registers[address]; }

    modbus_mapping_t* map_;
    int address_;
    LineSetting line_;
    std::int16_t ch1Coarse_, ch2Coarse_, ch1Fine_, ch2Fine_, moduleTemp_;
    protocol::FirmwareCodes codes_;
    std::chrono::steady_clock::time_point poweredUp_;
};
