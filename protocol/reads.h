// The window's read buttons and the decoding of read answers, driven by the value rows:
// a button reads one value, or the group of values it starts. The request is fixed at
// the click; its answer is decoded by what the request asked for.
#pragma once

#include "codec/frame_codec.h"
#include "protocol/register_table.h"
#include "protocol/request.h"

#include <string>
#include <vector>

namespace protocol {

// A read button: a value alone, or the group it starts.
class ReadId {
public:
    constexpr ValueId value() const { return value_; }
    constexpr bool group() const { return group_; }
    // Its request code.
    constexpr int code() const { return group_ ? Row(value_).group.code : Row(value_).readCode; }

private:
    constexpr ReadId(ValueId v, bool g) : value_(v), group_(g) {}
    friend constexpr ReadId ReadOf(std::string_view name);
    friend constexpr ReadId GroupReadOf(std::string_view name);
    friend std::optional<ReadId> ReadOfCode(int code);
    ValueId value_;
    bool group_;
};

// The read of one value, and of the group a value starts; for constant tables.
constexpr ReadId ReadOf(std::string_view name) {
    const ValueId id = Id(name);
    if (Row(id).readCode == 0)
        throw std::logic_error("the value has no read button");
    return ReadId(id, false);
}
constexpr ReadId GroupReadOf(std::string_view name) {
    const ValueId id = Id(name);
    if (Row(id).group.code == 0)
        throw std::logic_error("the value starts no group");
    return ReadId(id, true);
}
// The read of a request code; none for codes without one.
std::optional<ReadId> ReadOfCode(int code);

// What a read button sends, given the station byte, the state of temp_High and the model
// index at the moment of the click.
Request PlanRead(ReadId read, std::uint8_t station, bool tempHigh, int modelIndex);
// False for the group reads that always go to address 0, whatever the address field holds.
bool ReadUsesAddress(ReadId read);
// The values whose registers a request reads, in register order.
std::vector<ValueId> ValuesRead(const Request& request);

// One decoded register word.
struct Reading {
    enum Kind {
        Number,      // a register value over its scale
        Integer,     // an unsigned value of scale 1, or a baud rate
        Text,        // a code's meaning
        SensorError, // the sentinel: no valid reading
        Undecoded,   // a code beyond its table
    } kind = Undecoded;
    double number = 0;        // Number: the raw value over its scale
    std::int64_t integer = 0; // Integer
    std::string text;         // the number as the window shows it, or the code's meaning
    int index = -1;           // a code: its list index (the code less the model's base)
    int scale = 1;            // Number: the register's scale
    std::int32_t raw = 0;     // Number: the register value, signed or not by its type
};

// A register word of a value, read from one of its registers under a model index.
Reading DecodeWord(const ValueRow& row, const Place& place, std::uint16_t word, int modelIndex);

struct ValueReading {
    ValueId value;
    Reading reading;
};

// Why a reply with a correct CRC changed nothing.
enum class Refusal { None, NoDecoder, WrongFunction, WrongByteCount };
const char* RefusalText(Refusal r);

struct Decoded {
    int code = 0; // the request code the answer was decoded under
    std::vector<ValueReading> readings;
    Refusal refusal = Refusal::None;
};

// The readings of a reply with a correct CRC to a request. Only a well-formed read reply
// (function 03, byte count matching the block) is decoded, and only from its data bytes;
// a value whose bytes are missing is left out.
Decoded Decode(const Request& request, const ByteArray& block);

// A reading's number as the window shows it: the shortest decimal text that reads back
// as the same single-precision value. For a register value over a scale of up to 1000
// this is the quotient in single precision written so, and reads back as `number`.
std::string NumberText(double number);
// Scaled text: raw / divisor, as NumberText writes it.
std::string ScaledText(float raw, int divisor);

// The scan's probe: the probe block, at address 0.
Request ProbeRequest();

} // namespace protocol
