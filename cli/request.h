// One request to a module as data: the station, function 03 or 06, the first register and
// the register count (03) or the word (06).
#pragma once

#include "frame_codec.h"

#include <cstdint>

namespace cli {

struct Request {
    std::uint8_t station = 1;
    std::uint8_t function = 0x03;
    std::uint16_t first = 0;
    std::uint16_t count = 1; // 03: registers to read
    std::uint16_t word = 0;  // 06: the word to write

    static Request Read(int station, std::uint16_t first, std::uint16_t count);
    static Request Write(int station, std::uint16_t reg, std::uint16_t word);

    // Station, function and data, without a checksum: the RTU frame before its CRC, the
    // Modbus TCP frame after its header.
    ByteArray Pdu() const;
};

} // namespace cli
