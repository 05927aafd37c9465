// A serial line at its real rate, as a relay between a tool and the simulator: a pty for
// the tool (reached through a link), and the simulator's own link on the other side.
// Each byte takes (start + data + parity + stop bits) / baud to cross, each direction on
// its own clock; the tool side's line setting (rate, parity, stop bits) is copied to the
// simulator side, whose check then sees what the tool set.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LineEmulator {
public:
    using Clock = std::chrono::steady_clock;

    // `simDevice`: the simulator's link; `toolLink`: where the tool's side appears.
    LineEmulator(const std::string& simDevice, const std::string& toolLink);
    ~LineEmulator();
    LineEmulator(const LineEmulator&) = delete;
    LineEmulator& operator=(const LineEmulator&) = delete;

    bool ok() const { return toolMaster_ >= 0 && sim_ >= 0; }
    const std::string& link() const { return link_; }

    // One byte on the wire: when it left the tool (toSim) or reached it (!toSim).
    struct Byte {
        Clock::time_point at;
        std::uint8_t value;
        bool toSim;
    };
    std::vector<Byte> Traffic() const;
    void ClearTraffic();

    // The line setting the tool has set on its side.
    struct Setting {
        int baud = 0;
        int dataBits = 8;
        char parity = 'N'; // 'N', 'O', 'E', as far as a pty shows it (see ReadLineSetting)
        int stopBits = 1;
        unsigned speedCode = 0; // the rate's constant (B9600 ...), or BOTHER for any other
        double charSeconds() const {
            return (1.0 + dataBits + (parity != 'N' ? 1 : 0) + stopBits) / (baud > 0 ? baud : 9600);
        }
    };
    Setting setting() const;

private:
    struct Direction {
        int from;
        int to;
        bool toSim;
        std::vector<std::pair<Clock::time_point, std::uint8_t>> queue; // due time, byte
        Clock::time_point free{};                                      // when the wire is idle
    };
    void Run();
    void Pump(Direction& d, Clock::time_point now);
    void CopySetting();

    int toolMaster_ = -1;
    int toolSlave_ = -1;
    int sim_ = -1;
    std::string link_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Byte> traffic_;
    Setting setting_;
    std::thread thread_;
};

// The rate, parity and stop bits of a serial descriptor (termios2, so any rate), and
// setting them on another. A pty clears PARENB but keeps PARODD and the parity check
// (INPCK) that libmodbus sets with either parity; Qt SerialPort's even parity leaves
// neither, and reads as 'N'.
LineEmulator::Setting ReadLineSetting(int fd);
void WriteLineSetting(int fd, const LineEmulator::Setting& s);
