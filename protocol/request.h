// A Modbus request as data: station, function, first register, and the count read or the
// words written. The line takes its frame (RequestFrame), and the monitor shows that
// frame's bytes.
#pragma once

#include "codec/frame_codec.h"
#include "protocol/register_table.h"

#include <cstdint>
#include <vector>

namespace protocol {

// How the answer to a request is taken, fixed when the request is made: its request
// code, what the answer is checked or decoded as, and the model it was asked under.
struct Recipe {
    enum Reply {
        Logged, // only logged
        Values, // a read answer, decoded into the values of the registers asked for
        Echo,   // the echo of the write, checked against the word written
    };
    int code = kWriteCode;
    Reply reply = Logged;
    int modelIndex = kNoModel;

    bool operator==(const Recipe& o) const {
        return code == o.code && reply == o.reply && modelIndex == o.modelIndex;
    }
};

struct Request {
    std::uint8_t station = 0; // the address byte: 0 reaches any single module
    std::uint8_t function = 0;
    std::uint16_t first = 0;          // first register
    std::uint16_t count = 0;          // registers read (03) or written (10)
    std::vector<std::uint16_t> words; // the words written: one (06) or count (10)
    Recipe recipe;

    bool operator==(const Request& o) const {
        return station == o.station && function == o.function && first == o.first &&
               count == o.count && words == o.words && recipe == o.recipe;
    }
};

// A read of `count` registers from `first` (03).
Request ReadRequest(std::uint8_t station, std::uint16_t first, std::uint16_t count);
// A write of one register (06).
Request WriteRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t word);
// A write of consecutive registers (10).
Request WriteRequest(std::uint8_t station, std::uint16_t first, std::vector<std::uint16_t> words);

// The request's bytes, station first, without CRC.
ByteArray RequestBytes(const Request& r);
// The frame on the wire: the bytes and their CRC, low byte first.
ByteArray RequestFrame(const Request& r);

} // namespace protocol
