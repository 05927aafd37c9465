// What one row of the value table holds, and the builder its rows are written with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace protocol {

// Models, by index of the model list.
enum ModelIndex : int {
    kNoModel = -1,
    kModelN = 0,
    kModelD = 1,
    kModelH = 2,
    kModelP = 3,
    kModelK = 4,
};
constexpr int kModelCount = 5;
// The models' letters, by model index, as tm60ctl and tm60-sim take them.
constexpr std::string_view kModelLetters = "NDHPK";

// A set of models, one bit per model index.
using Models = unsigned;
constexpr Models ModelBit(int index) {
    return 1u << static_cast<unsigned>(index);
}
constexpr Models kAllModels = (1u << kModelCount) - 1;
constexpr bool Offers(Models set, int modelIndex) {
    return modelIndex >= 0 && modelIndex < kModelCount && (set & ModelBit(modelIndex)) != 0;
}
enum class Type {
    Signed,   // two's complement, divided by the scale
    Unsigned, // 0..65535
    Code,     // an index into a code table, in the low byte
    Command,  // written with a firmware constant, never read
    Block,    // read as a whole, not decoded
};

// The code table of a Code value; the sensor list depends on the model.
enum class Codes { None, Baud, StopBits, Parity, Sensor };

// How the window's set button turns its field text into a word.
enum class Encoding {
    None,              // not written
    ListCode,          // "00 CC": the list's code in the low byte
    QuotientRemainder, // a 32-bit field text as quotient and remainder of 256
    Signed16,          // a field text times the register's scale, rounded, 16 bits
    Command,           // the register's firmware constant
};

// A list of texts, the index being the code.
struct CodeTable {
    const char* const* texts = nullptr;
    std::size_t size = 0;
    const char* operator[](std::size_t i) const { return texts[i]; }
};

// One register of a value: its address, the scale from raw to unit, the models that
// have it. No models: the value has no such register.
struct Place {
    std::uint16_t address = 0;
    int scale = 1;
    Models models = 0;
    constexpr bool exists() const { return models != 0; }
};

// A window button that reads this value and the rows after it in one frame.
struct ReadGroup {
    int code = 0;               // its request code; 0: none
    int count = 0;              // registers
    bool toAddressZero = false; // sent to address 0 whatever the address field holds
};

struct ValueRow {
    const char* name = ""; // tm60ctl's name
    Type type = Type::Unsigned;
    Place plain;
    Place fine;            // read instead while temp_High is ticked, or with --fine
    Place coarse;          // used instead of `plain` on model indexes 3 and up
    bool sentinel = false; // the raw value kTempSentinel means no valid reading
    Codes codes = Codes::None;
    const char* unit = "";
    // tm60ctl's own bounds of a whole number written (the window's encoder takes more).
    std::int32_t lowest = 0, highest = 0;
    bool wrapsUnsigned = false; // reads back unsigned what was written as 16-bit signed
    Encoding encoding = Encoding::None;
    bool lineSetting = false;  // takes effect at the next restart
    int readCode = 0;          // the window's request code of the value's read button
    int writeCode = 0;         // the window's request code of its set button
    ReadGroup group;           // the window's button reading it with its neighbours
    bool pairWrite = false;    // the window's button writing it with the next row (10)
    bool echoChecked = false;  // the answer to the write is checked against it
    std::uint16_t command = 0; // a Command value's default firmware constant (firmware_codes.h)
    double simStart = 0;       // in the value's unit: what a fresh simulated module holds

    constexpr bool readable() const { return type != Type::Command && type != Type::Block; }
    constexpr bool writable() const { return encoding != Encoding::None && type != Type::Command; }

    // The row built up, a property at a time.
    constexpr ValueRow Fine(std::uint16_t a, int s, Models m) const {
        ValueRow r = *this;
        r.fine = {a, s, m};
        return r;
    }
    constexpr ValueRow Coarse(std::uint16_t a, int s, Models m) const {
        ValueRow r = *this;
        r.coarse = {a, s, m};
        return r;
    }
    constexpr ValueRow Sentinel() const {
        ValueRow r = *this;
        r.sentinel = true;
        return r;
    }
    constexpr ValueRow CodesOf(Codes c) const {
        ValueRow r = *this;
        r.codes = c;
        return r;
    }
    constexpr ValueRow In(const char* u) const {
        ValueRow r = *this;
        r.unit = u;
        return r;
    }
    constexpr ValueRow Bounds(std::int32_t lo, std::int32_t hi) const {
        ValueRow r = *this;
        r.lowest = lo;
        r.highest = hi;
        return r;
    }
    constexpr ValueRow WrapsUnsigned() const {
        ValueRow r = *this;
        r.wrapsUnsigned = true;
        return r;
    }
    constexpr ValueRow Written(Encoding e, int code = 0) const {
        ValueRow r = *this;
        r.encoding = e;
        r.writeCode = code;
        return r;
    }
    constexpr ValueRow LineSetting() const {
        ValueRow r = *this;
        r.lineSetting = true;
        return r;
    }
    constexpr ValueRow Read(int code) const {
        ValueRow r = *this;
        r.readCode = code;
        return r;
    }
    constexpr ValueRow InGroup(ReadGroup g) const {
        ValueRow r = *this;
        r.group = g;
        return r;
    }
    constexpr ValueRow PairWrite() const {
        ValueRow r = *this;
        r.pairWrite = true;
        return r;
    }
    constexpr ValueRow EchoChecked() const {
        ValueRow r = *this;
        r.echoChecked = true;
        return r;
    }
    constexpr ValueRow Constant(std::uint16_t c) const {
        ValueRow r = *this;
        r.command = c;
        return r;
    }
    constexpr ValueRow SimStart(double v) const {
        ValueRow r = *this;
        r.simStart = v;
        return r;
    }
};

// The numbers a register of a value holds, in whole steps of 1 / scale of its unit.
struct Range {
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    int scale = 1;

    constexpr double low() const { return static_cast<double>(lowest) / scale; }
    constexpr double high() const { return static_cast<double>(highest) / scale; }
    constexpr bool operator==(const Range& o) const {
        return lowest == o.lowest && highest == o.highest && scale == o.scale;
    }
    constexpr bool operator!=(const Range& o) const { return !(*this == o); }
};

// What a value's register holds: a whole number's own bounds where the row has them,
// else the 16-bit word at the register's scale, signed or not; a value written signed
// that reads back unsigned takes both. A code, command or block has no range.
constexpr Range RangeOf(const ValueRow& row, const Place& place) {
    const int s = place.scale;
    if (row.highest > row.lowest)
        return {row.lowest * s, row.highest * s, s};
    if (row.wrapsUnsigned)
        return {INT16_MIN, UINT16_MAX, s};
    switch (row.type) {
    case Type::Signed:
        return {INT16_MIN, INT16_MAX, s};
    case Type::Unsigned:
        return {0, UINT16_MAX, s};
    case Type::Code:
    case Type::Command:
    case Type::Block:
        break;
    }
    return {0, 0, s};
}

constexpr ValueRow Value(const char* name, Type t, std::uint16_t address, int scale = 1,
                         Models models = kAllModels) {
    ValueRow r;
    r.name = name;
    r.type = t;
    r.plain = {address, scale, models};
    return r;
}

} // namespace protocol
