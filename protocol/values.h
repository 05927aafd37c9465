// The module's values by name, as scripts use them: which register holds each for a
// model and resolution, its unit and range, and the decoding and encoding of one
// register word. Decoding and encoding go through the window's own decoders and
// encoders, so the command line and the window cannot disagree.
#pragma once

#include "reads.h"
#include "register_table.h"
#include "writes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

struct ValueInfo {
    const char* name; // "ch1", "module-temp", ...
    Value value;
    ReadOp read; // the read of this value alone: it picks the register
    bool writable;
    WriteOp write; // when writable
    const char* unit;
    const char* range; // for `names`
    // Line settings take effect at the next restart.
    bool lineSetting = false;
};

// Every value, in output order.
const std::vector<ValueInfo>& Values();
const ValueInfo* ValueNamed(std::string_view name);

// The register of a value for a model index (kNoModel: as the window without a model)
// and resolution (`fine`: the 0.01 degree temperatures).
const Register& RegisterOf(const ValueInfo& v, int modelIndex, bool fine);
// Whether the value exists on the model; without a model, whether every model has it.
bool OfferedBy(const ValueInfo& v, int modelIndex, bool fine);

// The sensor list of a model, by sensor code minus the model's code base.
CodeTable SensorList(int modelIndex);

// One decoded register word.
struct Reading {
    enum Kind { Number, Integer, Text, SensorError, Undecoded } kind = Undecoded;
    double number = 0;        // Number
    std::int64_t integer = 0; // Integer
    std::string text;         // the number as the window shows it, or the code's meaning
};

// Decodes a register word as the window's decoder does for the value's read.
Reading DecodeWord(const ValueInfo& v, std::uint16_t raw, int modelIndex, bool fine);

// A single-register write of a value, from its text: the window's encoder, after the
// value's own range. None, with `error` saying why, for a text that is refused.
struct EncodedWrite {
    std::uint16_t address = 0; // register
    std::uint16_t word = 0;
    Request request;
};
std::optional<EncodedWrite> EncodeValue(const ValueInfo& v, std::string_view text,
                                        int stationAddress, int modelIndex, std::string& error);

} // namespace protocol
