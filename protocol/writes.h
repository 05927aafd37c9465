// The window's set buttons, restart and communication reset, driven by the value rows:
// a button writes one value, or a value and the next row in one frame. Field text in,
// a request or a typed error out.
#pragma once

#include "codec/frame_codec.h"
#include "protocol/firmware_codes.h"
#include "protocol/register_table.h"
#include "protocol/request.h"

#include <optional>
#include <string>

namespace protocol {

// A set button: a value alone, or the pair it starts.
class WriteId {
public:
    constexpr ValueId value() const { return value_; }
    constexpr bool pair() const { return pair_; }

private:
    constexpr WriteId(ValueId v, bool p) : value_(v), pair_(p) {}
    friend constexpr WriteId WriteOf(std::string_view name);
    friend constexpr WriteId PairWriteOf(std::string_view name);
    ValueId value_;
    bool pair_;
};

// The write of one value, and of the pair a value starts; for constant tables.
constexpr WriteId WriteOf(std::string_view name) {
    const ValueId id = Id(name);
    if (Row(id).encoding == Encoding::None)
        throw std::logic_error("the value is not written");
    return WriteId(id, false);
}
constexpr WriteId PairWriteOf(std::string_view name) {
    const ValueId id = Id(name);
    if (!Row(id).pairWrite || id.index() + 1 >= RowCount())
        throw std::logic_error("the value starts no pair");
    return WriteId(id, true);
}

struct WriteInput {
    std::optional<std::uint8_t> station; // the station byte; none when the field is bad
    int listIndex = -1;                  // selection of the button's list
    std::string field1;                  // the value field (channel 1 for the pairs)
    std::string field2;                  // channel 2 of the pairs
    int modelIndex = -1;
};

enum class WriteError {
    None,
    NeedsSelection, // "请先选择"
    InvalidInput,   // "输入值无效!"
};

struct WritePlan {
    WriteError error = WriteError::None;
    Request request;
};

// The restart and the communication reset write `codes`.
WritePlan PlanWrite(WriteId write, const WriteInput& in, const FirmwareCodes& codes = {});

// The word a number is written as, by the row's encoding at its register; none when it
// does not fit. A list code is the list index.
std::optional<std::uint16_t> EncodeNumber(const ValueRow& row, const Place& place, double value);

// True when an answer is the echo of a write: a write echo (06) whose value bytes 4 and
// 5 are the word written.
bool EchoMatches(const Request& request, const ByteArray& block);

// The quotient-and-remainder word of a 32-bit value: 0x012C for 300, 0x00FF for -1.
std::uint16_t QuotientRemainderWord(std::int32_t v);

} // namespace protocol
