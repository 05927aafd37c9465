/*
 * Builds read and write requests as plain data and lays them out as bytes.
 */
#include "request.h"

namespace cli {

Request Request::Read(int station, std::uint16_t first, std::uint16_t count) {
    Request r;
    r.station = static_cast<std::uint8_t>(station);
    r.function = 0x03;
    r.first = first;
    r.count = count;
    return r;
}

Request Request::Write(int station, std::uint16_t reg, std::uint16_t word) {
    Request r;
    r.station = static_cast<std::uint8_t>(station);
    r.function = 0x06;
    r.first = reg;
    r.word = word;
    return r;
}

ByteArray Request::Pdu() const {
    // Both functions share one six-byte layout, high byte first; only the last field differs.
    // Reading 2 registers from 0x0028 at station 1 gives 01 03 00 28 00 02.
    const std::uint16_t last = function == 0x06 ? word : count;
    return {station,
            function,
            static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(first & 0xFF),
            static_cast<std::uint8_t>(last >> 8),
            static_cast<std::uint8_t>(last & 0xFF)};
}

} // namespace cli
