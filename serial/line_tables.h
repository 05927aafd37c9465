// Line-setting tables: the rates the serial library knows, by baud code (the index).
#pragma once

#include "serial/serial_library.h"

#include <array>
#include <cstdint>

namespace line {

constexpr std::array<std::int32_t, 20> kBaudRates{
    50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
    4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// The parity bits of the mode word for the panel's list order None, Odd, Even.
constexpr std::array<int, 3> kParityBits{sio::P_NONE, sio::P_ODD, sio::P_EVEN};
// The stop-bit bits for one and two stop bits.
constexpr std::array<int, 2> kStopBits{0, sio::STOP_2};
// Eight data bits.
constexpr int kDataBits8 = 3;

// The parities the mode word can name: none, odd, even, mark, space.
constexpr std::array<int, 5> kModeParities{sio::P_NONE, sio::P_ODD, sio::P_EVEN, sio::P_MRK,
                                           sio::P_SPC};

// Index into kModeParities of the mode word's parity; -1 when its parity bits name none.
constexpr int ParityIndex(int mode) {
    for (std::size_t i = 0; i < kModeParities.size(); ++i)
        if (kModeParities[i] == (mode & sio::PARITY_MASK))
            return static_cast<int>(i);
    return -1;
}

// Baud code of a rate in bits per second; -1 when the rate has none.
constexpr std::int32_t BaudToCode(std::int32_t rate) {
    for (std::size_t i = 0; i < kBaudRates.size(); ++i)
        if (kBaudRates[i] == rate)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Rate in bits per second of a baud code; -1 for an unknown code.
constexpr std::int32_t CodeToBaud(std::int32_t code) {
    return code >= 0 && code < static_cast<std::int32_t>(kBaudRates.size())
               ? kBaudRates[static_cast<std::size_t>(code)]
               : -1;
}

} // namespace line
