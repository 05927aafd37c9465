// The simulator's line: a pseudo-terminal pair whose slave side is reached through a
// symbolic link, and the master side the simulator serves.
#pragma once

#include "tools/tm60-sim/sim_module.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class PtyLink {
public:
    PtyLink() = default;
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // Opens the pair in raw mode at `baud` and points `link` at its slave side. The slave
    // stays open for the simulator's life, so clients can come and go.
    bool Open(const std::string& link, int baud, std::string& error);

    int master() const { return master_; }
    const std::string& slaveName() const { return slaveName_; }

    // Whether the client set the module's line on its side: rate, parity and stop bits,
    // as far as a pseudo-terminal keeps them.
    bool LineMatches(const LineSetting& line) const;

    // Writes all bytes to the non-blocking master side, waiting at most a second.
    void WriteAll(const std::uint8_t* data, std::size_t n) const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::string link_;
};
