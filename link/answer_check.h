// The one check of an answer against its request: station, function, count or echo, CRC.
#pragma once

#include "protocol/request.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

using protocol::Request;

struct AnswerCheck {
    enum Verdict {
        Ok,
        Exception,     // the module refused the request
        BadCrc,        // RTU: the checksum does not match
        OtherStation,  // the answer names another station
        OtherFunction, // neither the function asked nor its exception
        WrongCount,    // a read answer with another byte count than asked
        WrongEcho,     // a write echo that differs from the write
        Garbled,       // too short, or no frame at all
    } verdict = BadCrc;
    int station = 0;                  // the station that answered
    int function = 0;                 // the function of the answer
    int exceptionCode = 0;            // Exception
    std::size_t length = 0;           // the frame's bytes, as far as the request tells them
    std::vector<std::uint16_t> words; // Ok: the registers read, or the word echoed
};

// `adu` holds `available` bytes of an answer: an RTU frame (CRC last) or, over TCP, the
// 7-byte MBAP header and the PDU. Station 0 takes an answer from any station, as the
// module behind it answers with its own address.
AnswerCheck CheckAnswer(const Request& request, const std::uint8_t* adu, std::size_t available,
                        bool tcp);

// "only answers with a bad CRC", "only answers from station 7", ...: what came instead.
std::string FaultText(const Request& request, const AnswerCheck& check);

} // namespace cli
