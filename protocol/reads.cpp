/*
 * Builds read requests from the value rows and turns the replies back into readings. PlanRead
 * fixes the address, count and model index in the request, and Decode later takes them from the
 * request it is given. Decode checks the reply's shape first, then finds the row of each register
 * by address and hands the word to DecodeWord, which sends code values on to DecodeCode. A Reading
 * starts as Undecoded and stays so unless a step sets its kind.
 */
#include "protocol/reads.h"

#include "protocol/models.h"

#include <charconv>

namespace protocol {

namespace {

// The data bytes of a well-formed read reply: address, 03, byte count, data, CRC.
Refusal CheckShape(const ByteArray& b) {
    // Five bytes are the frame without data: address, function, count and a two-byte CRC. A reply
    // with two registers has 9 bytes and a count of 4.
    if (b.size() < 5 || b[1] != kFnReadHolding)
        return Refusal::WrongFunction;
    if (static_cast<std::size_t>(b[2]) != b.size() - 5)
        return Refusal::WrongByteCount;
    return Refusal::None;
}

// "1.0" is printed "1": stop bits as a script writes them.
std::string StopBitsText(const char* code) {
    std::string s(code);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

void DecodeCode(const ValueRow& row, std::uint16_t word, int modelIndex, Reading& r) {
    // The code is the low byte; the high byte is not used.
    const int base = row.codes == Codes::Sensor ? SensorCodeBase(modelIndex) : 0;
    // The index is set before the range checks, so an Undecoded reading of a code still carries
    // it.
    r.index = (word & 0xFF) - base;
    const CodeTable table = CodeTableOf(row.codes, modelIndex);
    // Just below the list: the list shows no selection, and the code is named.
    if (r.index == -1) {
        r.kind = Reading::Text;
        r.text = "code " + std::to_string(word & 0xFF);
        return;
    }
    if (r.index < -1)
        return;
    if (r.index >= static_cast<int>(table.size))
        return;
    const auto i = static_cast<std::size_t>(r.index);
    r.kind = Reading::Text;
    switch (row.codes) {
    case Codes::Baud:
        // Code 0 lies inside the table but has no rate, so it gets a text instead of a number.
        if (const auto rate = RateOfBaudCode(r.index)) {
            r.kind = Reading::Integer;
            r.integer = *rate;
            r.text = std::to_string(*rate);
        } else {
            r.text = "unsupported";
        }
        return;
    case Codes::Parity:
        r.text = ParityNameOf(r.index);
        return;
    case Codes::StopBits:
        r.text = StopBitsText(table[i]);
        return;
    case Codes::Sensor:
    case Codes::None:
        r.text = table[i];
        return;
    }
}

} // namespace

std::optional<ReadId> ReadOfCode(int code) {
    for (std::size_t i = 0; i < RowCount(); ++i) {
        const ValueRow& r = Row(IdAt(i));
        // A code of 0 marks a row without that button, so 0 must not match. The first fitting row
        // wins, its single read before its group.
        if (r.readCode != 0 && r.readCode == code)
            return ReadId(IdAt(i), false);
        if (r.group.code != 0 && r.group.code == code)
            return ReadId(IdAt(i), true);
    }
    return std::nullopt;
}

bool ReadUsesAddress(ReadId read) {
    return !(read.group() && Row(read.value()).group.toAddressZero);
}

Request PlanRead(ReadId read, std::uint8_t station, bool tempHigh, int modelIndex) {
    const ValueRow& row = Row(read.value());
    const Place& first = PlaceOf(row, modelIndex, tempHigh);
    const std::uint16_t count = read.group() ? static_cast<std::uint16_t>(row.group.count) : 1;
    Request r = ReadRequest(ReadUsesAddress(read) ? station : 0, first.address, count);
    // The model index travels with the request because the sensor table and the code base depend
    // on it when the reply is decoded.
    r.recipe = Recipe{read.code(), Recipe::Values, modelIndex};
    return r;
}

std::vector<ValueId> ValuesRead(const Request& request) {
    std::vector<ValueId> out;
    for (std::uint16_t i = 0; i < request.count; ++i)
        if (const auto at = RowAt(static_cast<std::uint16_t>(request.first + i)))
            out.push_back(at->id);
    return out;
}

Reading DecodeWord(const ValueRow& row, const Place& place, std::uint16_t word, int modelIndex) {
    Reading r;
    double value = word;
    switch (row.type) {
    case Type::Signed: {
        float v = 0;
        byte_to_Integer(v, static_cast<std::uint8_t>(word >> 8),
                        static_cast<std::uint8_t>(word & 0xFF));
        // The sentinel is compared with the unscaled value, before the division below.
        if (row.sentinel && v == kTempSentinel) {
            r.kind = Reading::SensorError;
            return r;
        }
        value = v;
        break;
    }
    case Type::Unsigned:
        // A whole word stays a whole number; a scaled one is a number like a signed one.
        if (place.scale == 1) {
            r.kind = Reading::Integer;
            r.integer = word;
            r.text = std::to_string(word);
            return r;
        }
        break;
    case Type::Code:
        DecodeCode(row, word, modelIndex, r);
        return r;
    case Type::Command:
    case Type::Block:
        return r;
    }
    r.kind = Reading::Number;
    // 32 bits hold the signed words as well as the unsigned ones up to 65535. With a raw value of
    // 2534 and a scale of 100, number is 25.34.
    r.raw = static_cast<std::int32_t>(value);
    r.scale = place.scale;
    r.number = value / place.scale;
    r.text = NumberText(r.number);
    return r;
}

std::string NumberText(double number) {
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, static_cast<float>(number), std::chars_format::fixed);
    // to_chars writes no terminating zero, so the end of the text comes from r.ptr.
    return std::string(buf, r.ptr);
}

std::string ScaledText(float raw, int divisor) {
    return NumberText(static_cast<double>(raw) / divisor);
}

Request ProbeRequest() {
    return ReadRequest(0, Row(Id("probe-block")).plain.address, kProbeBlockCount);
}

const char* RefusalText(Refusal r) {
    switch (r) {
    case Refusal::None:
        return "decoded";
    case Refusal::NoDecoder:
        return "no read request is waiting";
    case Refusal::WrongFunction:
        return "not a read reply (function code)";
    case Refusal::WrongByteCount:
        return "the byte count does not match the block";
    }
    return "?";
}

Decoded Decode(const Request& request, const ByteArray& block) {
    Decoded out;
    out.code = request.recipe.code;
    if (request.recipe.reply != Recipe::Values) {
        out.refusal = Refusal::NoDecoder;
        return out;
    }
    out.refusal = CheckShape(block);
    if (out.refusal != Refusal::None)
        return out;
    // The byte count was checked against the block, not against the request, so a reply may hold
    // fewer registers than asked for. With a count of 4, dataEnd is 7; the register at i = 2 would
    // start at byte 7 and is skipped.
    const std::size_t dataEnd = 3 + block[2];
    for (std::uint16_t i = 0; i < request.count; ++i) {
        const std::size_t p = 3 + 2u * i;
        const auto at = RowAt(static_cast<std::uint16_t>(request.first + i));
        // A value whose bytes are missing is left as it is.
        if (!at || p + 1 >= dataEnd)
            continue;
        // The high byte comes first: 0x09 and 0xE6 make 0x09E6, which is 2534.
        const auto word = static_cast<std::uint16_t>(block[p] << 8 | block[p + 1]);
        const ValueRow& row = Row(at->id);
        if (row.readable())
            out.readings.push_back(
                {at->id, DecodeWord(row, *at->place, word, request.recipe.modelIndex)});
    }
    return out;
}

} // namespace protocol
