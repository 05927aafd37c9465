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
#include <vector>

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

// The numbers a value takes on a model: what every register the model reads it from
// holds (both resolutions of a temperature). Without a model, those of the first model
// that has the value. None for a code value, or a model without the value.
std::optional<Range> RangeOn(const ValueInfo& v, int modelIndex);

// The entries a code value takes, as `read` names them: the module's baud rates, the
// decoder's stop bits and parities, the model's sensors (none without a model).
std::vector<std::string> CodeNames(const ValueInfo& v, int modelIndex);

// What a value takes, for `names` and refusals: its entries, or its range as "a..b".
// Without a model, each model's range: the first bare, others after their letters
// ("-327.68..327.67; P, K: -3276.8..3276.7").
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
