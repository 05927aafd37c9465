/*
 * Judges whether received bytes answer a given Modbus request, over RTU or TCP. Each transport has
 * its own function for the framing, which settles length, checksum or header, and station; both
 * then hand the data after the function code to CheckBody, which compares it with the request and
 * collects register words. The first test that fails sets the verdict, and FaultText puts it into
 * words.
 */
#include "link/answer_check.h"

#include "protocol/register_table.h"

#include <modbus.h>

namespace cli {

namespace {

using protocol::kFnReadHolding;
using protocol::kFnWriteSingle;

// The module's codes are Modbus's own.
static_assert(kFnReadHolding == MODBUS_FC_READ_HOLDING_REGISTERS &&
                  kFnWriteSingle == MODBUS_FC_WRITE_SINGLE_REGISTER &&
                  protocol::kFnWriteMultiple == MODBUS_FC_WRITE_MULTIPLE_REGISTERS,
              "function codes");

constexpr std::uint8_t kExceptionBit = 0x80; // an exception answer: the function with this bit
constexpr std::size_t kMbapLength = 7;       // transaction, protocol, length, unit

// High byte first: 01 2C gives 300. The caller must make sure that two bytes are there.
std::uint16_t WordAt(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Four bytes are the least a frame can have: station, function and two CRC bytes.
bool CrcHolds(const std::uint8_t* adu, std::size_t n) {
    return n >= 4 && CheckCRC(ByteArray(adu, adu + n), static_cast<int>(n));
}

// The function-level checks, on the data after the function code.
void CheckBody(const Request& q, const std::uint8_t* body, std::size_t n, AnswerCheck& c) {
    if (c.function == (q.function | kExceptionBit)) {
        // An RTU exception always brings one byte here, but a TCP answer may end right after the
        // function code, which leaves n at 0.
        c.verdict = n >= 1 ? AnswerCheck::Exception : AnswerCheck::Garbled;
        c.exceptionCode = n >= 1 ? body[0] : 0;
        return;
    }
    if (c.function != q.function) {
        c.verdict = AnswerCheck::OtherFunction;
        return;
    }
    if (q.function == kFnReadHolding) {
        // The order matters: body[0] may be read only once n is at least 1. For two registers the
        // count byte must be 4 and n at least 5.
        if (n < 1 || body[0] != 2 * q.count || n < 1u + 2 * q.count) {
            c.verdict = AnswerCheck::WrongCount;
            return;
        }
        for (std::uint16_t k = 0; k < q.count; ++k)
            c.words.push_back(WordAt(body + 1 + 2 * k));
    } else {
        // A single write echoes the register and its word, a multiple one the first register
        // and the count.
        const std::uint16_t second =
            q.function == kFnWriteSingle ? (q.words.empty() ? 0 : q.words.front()) : q.count;
        if (n < 4 || WordAt(body) != q.first || WordAt(body + 2) != second) {
            c.verdict = AnswerCheck::WrongEcho;
            return;
        }
        // Only a single write yields a word; after a multiple write the list stays empty.
        if (q.function == kFnWriteSingle)
            c.words.push_back(second);
    }
    c.verdict = AnswerCheck::Ok;
}

AnswerCheck CheckRtu(const Request& q, const std::uint8_t* adu, std::size_t available) {
    AnswerCheck c;
    c.length = available;
    // This also makes adu[2] readable for the length calculation below.
    if (available < 4) {
        c.verdict = AnswerCheck::Garbled;
        return c;
    }
    c.station = adu[0];
    c.function = adu[1];
    // The frame's length follows from the request; a read answer with another count, or
    // another function, is measured by its own header to tell it from line noise.
    std::size_t length = available;
    // An exception has five bytes: station, function, code and CRC. A read answer with byte count
    // 4 has 5 + 4 = 9. Under an unrelated function the whole block is taken as the frame.
    if (c.function == (q.function | kExceptionBit))
        length = 5;
    else if (c.function == q.function && q.function == kFnReadHolding)
        length = 5u + adu[2];
    else if (c.function == q.function)
        length = 8; // the echo of a write
    if (available < length) {
        c.verdict = AnswerCheck::Garbled;
        return c;
    }
    // From here on only the frame itself counts; bytes behind it enter neither the CRC nor the
    // body.
    c.length = length;
    if (!CrcHolds(adu, length)) {
        // A failed CRC is reported as such only if the function byte fits the request; otherwise
        // the bytes pass for noise.
        c.verdict = c.function == q.function || c.function == (q.function | kExceptionBit)
                        ? AnswerCheck::BadCrc
                        : AnswerCheck::Garbled;
        return c;
    }
    // A request to station 0 accepts an answer from any station.
    if (q.station != 0 && c.station != q.station) {
        c.verdict = AnswerCheck::OtherStation;
        return c;
    }
    CheckBody(q, adu + 2, length - 4, c);
    return c;
}

AnswerCheck CheckTcp(const Request& q, const std::uint8_t* adu, std::size_t available) {
    AnswerCheck c;
    c.length = available;
    // The header's length field counts the unit byte and what follows, so it must be the total
    // less 6: an answer with one register has 11 bytes and the field holds 5. The protocol field
    // must be 0.
    if (available < kMbapLength + 1 || WordAt(adu + 2) != 0 ||
        WordAt(adu + 4) != available - (kMbapLength - 1)) {
        c.verdict = AnswerCheck::Garbled;
        return c;
    }
    c.station = adu[6];
    c.function = adu[7];
    if (q.station != 0 && c.station != q.station) {
        c.verdict = AnswerCheck::OtherStation;
        return c;
    }
    CheckBody(q, adu + kMbapLength + 1, available - kMbapLength - 1, c);
    return c;
}

std::string Hex2(int v) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[(v >> 4) & 0xF] + kDigits[v & 0xF];
}

} // namespace

AnswerCheck CheckAnswer(const Request& request, const std::uint8_t* adu, std::size_t available,
                        bool tcp) {
    return tcp ? CheckTcp(request, adu, available) : CheckRtu(request, adu, available);
}

std::string FaultText(const Request& request, const AnswerCheck& c) {
    switch (c.verdict) {
    // Neither verdict is a fault of the transfer, so both end in the empty text.
    case AnswerCheck::Ok:
    case AnswerCheck::Exception:
        break;
    case AnswerCheck::BadCrc:
        return "only answers with a bad CRC";
    case AnswerCheck::OtherStation:
        return "only answers from station " + std::to_string(c.station);
    case AnswerCheck::OtherFunction:
        return "only answers of function " + Hex2(c.function) + " to a request of function " +
               Hex2(request.function);
    case AnswerCheck::WrongCount:
        return "only read answers of another length than the " + std::to_string(request.count) +
               " registers asked";
    case AnswerCheck::WrongEcho:
        return "only write echoes that differ from the write";
    case AnswerCheck::Garbled:
        return "only garbled bytes (noise on the line?)";
    }
    return {};
}

} // namespace cli
