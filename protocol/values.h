// The module's values by name, as scripts use them: the value rows tm60ctl reads and
// writes, the register of each for a model and resolution, and the decoding and encoding
// of one register word through the window's own decoder and encoder, so the command line
// and the window cannot disagree.
#pragma once

#include "protocol/reads.h"
#include "protocol/register_table.h"
#include "protocol/writes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

using ValueInfo = ValueRow;

// The rows of values, in output order (the commands and the probe block are not values).
struct ValueRange {
    const ValueRow* first;
    const ValueRow* last;
    const ValueRow* begin() const { return first; }
    const ValueRow* end() const { return last; }
};
ValueRange Values();
const ValueInfo* ValueNamed(std::string_view name);

// The register of a value for a model index (kNoModel: as the window without a model)
// and resolution (`fine`: the 0.01 degree temperatures).
const Place& RegisterOf(const ValueInfo& v, int modelIndex, bool fine);
// Whether the value exists on the model; without a model, whether every model has it.
bool OfferedBy(const ValueInfo& v, int modelIndex, bool fine);

// What a value takes, for `names` and refusals: the code table's entries, the bounds, or
// the row's own text; the sensors of the model where one is given.
std::string RangeText(const ValueInfo& v, int modelIndex = kNoModel);

// The sensor list of a model, by sensor code minus the model's code base.
CodeTable SensorList(int modelIndex);

// Decodes a register word as the window's decoder does.
Reading DecodeWord(const ValueInfo& v, std::uint16_t raw, int modelIndex, bool fine);

// A single-register write of a value, from its text: the window's encoder, after the
// value's own range and step (a whole number, or an offset in its register's steps).
// None, with `error` saying why, for a text that is refused.
struct EncodedWrite {
    std::uint16_t address = 0; // register
    std::uint16_t word = 0;
    Request request;
};
std::optional<EncodedWrite> EncodeValue(const ValueInfo& v, std::string_view text,
                                        int stationAddress, int modelIndex, std::string& error);
// The write of a word as it is, for a word read from the module before.
EncodedWrite EncodeWord(const ValueInfo& v, std::uint16_t word, int stationAddress, int modelIndex);

} // namespace protocol
