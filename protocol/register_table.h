// The TM60 module's Modbus interface as data: one row per value, holding its registers
// per model and resolution, type, scale, sentinel and code table, its name and unit for
// tm60ctl, whether it can be written, and the window's request codes. The only place
// where a register address, a request code or a code-table entry is spelled.
#pragma once

#include "protocol/firmware_codes.h"
#include "protocol/value_row.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// Function codes.
constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;
constexpr std::uint8_t kFnWriteMultiple = 0x10;

// A temperature register holding this raw value has no valid reading.
constexpr std::int16_t kTempSentinel = -2048;

// Scales from raw value to unit.
constexpr int kScaleCoarse = 10; // 0.1 degree
constexpr int kScaleFine = 100;  // 0.01 degree

// The communication reset takes effect only this long after power-up.
constexpr int kCommResetWindowMs = 2000;
// Line setting after a communication reset.
constexpr int kResetBaud = 9600;
constexpr int kResetAddress = 1;
// Station addresses a module takes.
constexpr int kFirstStation = 1;
constexpr int kLastStation = 247;

// Sensor codes of model TM60K start here.
constexpr int kThermocoupleCodeBase = 16;

// The probe block read by the scan.
constexpr std::uint16_t kProbeBlockCount = 5;

// The request code of a write whose answer is only logged.
constexpr int kWriteCode = 0;

namespace rows {

constexpr const char* kDegrees = "°C";
constexpr const char* kOhms = "Ω";
constexpr Models N = ModelBit(kModelN), D = ModelBit(kModelD), H = ModelBit(kModelH),
                 P = ModelBit(kModelP), K = ModelBit(kModelK);

// Window buttons reading two values at once.
constexpr ReadGroup kTempAll{6, 2, false};
constexpr ReadGroup kBValueAll{28, 2, true};
constexpr ReadGroup kOffsetAll{39, 2, true};
constexpr ReadGroup kNtcAll{58, 2, false};

using E = Encoding;
using T = Type;

// Every value, in tm60ctl's output order; the commands and the probe block after them.
// clang-format off
inline constexpr ValueRow kTable[] = {
    Value("ch1", T::Signed, 0x0028, kScaleCoarse).Fine(0x02A8, kScaleFine, N | D | H).Sentinel()
        .In(kDegrees).Read(2).InGroup(kTempAll).SimStart(25.0),
    Value("ch2", T::Signed, 0x0029, kScaleCoarse).Fine(0x02A9, kScaleFine, N | D | H).Sentinel()
        .In(kDegrees).Read(3).InGroup(kTempAll).SimStart(25.3),
    Value("module-temp", T::Signed, 0x0020, kScaleCoarse, N | K).Sentinel()
        .In(kDegrees).Read(8).SimStart(26.8),
    Value("id", T::Unsigned, 0x0021).Read(7),
    Value("address", T::Unsigned, 0x001E).Bounds(kFirstStation, kLastStation)
        .Written(E::QuotientRemainder).LineSetting().Read(9).SimStart(1),
    Value("baud", T::Code, 0x001F).CodesOf(Codes::Baud).In("baud").Written(E::ListCode).LineSetting().Read(10),
    Value("stop-bits", T::Code, 0x0022).CodesOf(Codes::StopBits).Written(E::ListCode).LineSetting().Read(40),
    Value("parity", T::Code, 0x0023).CodesOf(Codes::Parity).Written(E::ListCode).LineSetting().Read(41),
    Value("sensor", T::Code, 0x00DC, 1, D | H | P | K).CodesOf(Codes::Sensor)
        .Written(E::ListCode).Read(11),
    Value("update-speed", T::Unsigned, 0x0111, 1, D | H).Bounds(0, 0xFFFF)
        .Written(E::QuotientRemainder).Read(12).SimStart(1),
    Value("offset1", T::Signed, 0x01F4, kScaleFine, N | D | H).Coarse(0x02F8, kScaleCoarse, P | K)
        .In(kDegrees).Written(E::Signed16).Read(31).InGroup(kOffsetAll)
        .PairWrite().SimStart(0),
    Value("offset2", T::Signed, 0x01F5, kScaleFine, N | D | H).Coarse(0x02F9, kScaleCoarse, P | K)
        .In(kDegrees).Written(E::Signed16).Read(32).InGroup(kOffsetAll)
        .SimStart(-0.2),
    Value("b1", T::Unsigned, 0x0258, 1, N).WrapsUnsigned()
        .Written(E::Signed16).Read(20).InGroup(kBValueAll).PairWrite().SimStart(3950),
    Value("b2", T::Unsigned, 0x0259, 1, N).WrapsUnsigned()
        .Written(E::Signed16).Read(21).InGroup(kBValueAll).SimStart(3950),
    Value("ntc1", T::Unsigned, 0x0668, 1, N).In(kOhms).Read(50).InGroup(kNtcAll)
        .SimStart(10000),
    Value("ntc2", T::Unsigned, 0x0669, 1, N).In(kOhms).Read(51).InGroup(kNtcAll)
        .SimStart(10050),
    Value("restart", T::Command, 0x0025).Written(E::Command).Constant(kDefaultRestartCode),
    Value("comm-reset", T::Command, 0x0109).Written(E::Command, 4).EchoChecked()
        .Constant(kDefaultCommResetCode),
    Value("probe-block", T::Block, 0x0000),
};
// clang-format on

constexpr std::size_t kCount = sizeof kTable / sizeof kTable[0];

// The values come first: tm60ctl's values are the rows before the first command.
constexpr bool ValuesFirst() {
    bool command = false;
    for (const ValueRow& r : kTable) {
        if (r.readable() && command)
            return false;
        command = command || !r.readable();
    }
    return true;
}
static_assert(ValuesFirst(), "the commands and the probe block come after every value");

// A row's request codes: its read button's, its group's, its set button's.
constexpr int CodeOf(const ValueRow& r, int which) {
    return which == 0 ? r.readCode : which == 1 ? r.group.code : r.writeCode;
}
// Rows i < j of one group: the rows from i to j all carry its code, within its count.
constexpr bool OneGroup(std::size_t i, std::size_t j) {
    const ReadGroup& g = kTable[i].group;
    if (j - i >= static_cast<std::size_t>(g.count))
        return false;
    for (std::size_t k = i; k <= j; ++k)
        if (kTable[k].group.code != g.code)
            return false;
    return true;
}
// An answer is decoded by the code of its request, so no two buttons share a code; the
// rows of a group share the group's.
constexpr bool RequestCodesUnique() {
    for (std::size_t i = 0; i < kCount; ++i)
        for (int a = 0; a < 3; ++a) {
            const int code = CodeOf(kTable[i], a);
            if (code == kWriteCode)
                continue;
            for (std::size_t j = i; j < kCount; ++j)
                for (int b = j == i ? a + 1 : 0; b < 3; ++b)
                    if (CodeOf(kTable[j], b) == code && !(a == 1 && b == 1 && OneGroup(i, j)))
                        return false;
        }
    return true;
}
static_assert(RequestCodesUnique(), "every read, group and write has a request code of its own");

constexpr bool Same(const char* a, std::string_view b) {
    return std::string_view(a) == b;
}

} // namespace rows

// A row of the table. Made only by a lookup, so it cannot name a row that is not there.
class ValueId {
public:
    constexpr std::size_t index() const { return index_; }
    constexpr bool operator==(ValueId o) const { return index_ == o.index_; }
    constexpr bool operator!=(ValueId o) const { return index_ != o.index_; }
    constexpr bool operator<(ValueId o) const { return index_ < o.index_; }

private:
    constexpr explicit ValueId(std::size_t index) : index_(index) {}
    friend constexpr ValueId Id(std::string_view name);
    friend constexpr ValueId IdAt(std::size_t index);
    std::size_t index_;
};

// Whether the table has a row of that name; for checks at compile time.
constexpr bool HasRow(std::string_view name) {
    for (const ValueRow& r : rows::kTable)
        if (rows::Same(r.name, name))
            return true;
    return false;
}

// The row of a name, for constant tables: a name without a row does not compile there.
constexpr ValueId Id(std::string_view name) {
    for (std::size_t i = 0; i < rows::kCount; ++i)
        if (rows::Same(rows::kTable[i].name, name))
            return ValueId(i);
    throw std::logic_error("no value row of that name");
}
// The row at a position of the table, 0 .. RowCount() - 1: a checked index.
constexpr ValueId IdAt(std::size_t index) {
    if (index >= rows::kCount)
        throw std::out_of_range("no value row at that position");
    return ValueId(index);
}
constexpr std::size_t RowCount() {
    return rows::kCount;
}

constexpr const ValueRow& Row(ValueId id) {
    return rows::kTable[id.index()];
}

// The row of a name typed by a user; none for an unknown name.
std::optional<ValueId> Find(std::string_view name);

// A register of the table and its row.
struct Located {
    ValueId id;
    const Place* place;
};
// The register at an address; none for an address the table does not have.
std::optional<Located> RowAt(std::uint16_t address);
// One past the highest register address.
std::uint16_t RegisterSpan();

// The register of a value for a model index (kNoModel: as the window without a model)
// and resolution (`fine`: the 0.01 degree temperatures).
const Place& PlaceOf(const ValueRow& row, int modelIndex, bool fine);

// Code tables.
CodeTable BaudCodes();    // "不支持", "600" .. "115200"
CodeTable ParityCodes();  // "NONE", "ODD", "EVEN"
CodeTable StopBitCodes(); // "1.0", "1.5", "2.0"
CodeTable ModelNames();   // "TM60N" .. "TM60K"
CodeTable SensorTypesDigital();
CodeTable SensorTypesRtd();
CodeTable SensorTypesThermocouple();
// The code table of a row for a model; the sensor list is the model's.
CodeTable CodeTableOf(Codes codes, int modelIndex);

// The baud code of a rate, none when the table has no entry for it.
std::optional<int> BaudCodeOf(int rate);
// The rate of a baud code, none for "不支持" and unknown codes.
std::optional<int> RateOfBaudCode(int code);
// The rates the module takes, slowest first (every code but "不支持" and 43000).
std::vector<int> ModuleRates();
// 43000 baud is in the module's table but cannot be used; its entry gives way to 9600.
constexpr int kBaudCodeUnusable = 8;
constexpr int kBaudCode9600 = 5;

// The parity and stop-bit codes of the module's registers, as the line names them.
// Parity: 0 none, 1 odd, 2 even; stop bits: 0 one, 2 two (1 is 1.5).
std::optional<int> ParityCodeOf(std::string_view name); // "none", "odd", "even"
std::string ParityNameOf(int code);                     // "none" ..; "" for others
char ParityLetterOf(int code);                          // 'N', 'O', 'E'
int StopBitsCodeOf(int stopBits);                       // 1 -> 0, 2 -> 2
int StopBitsOfCode(int code);                           // 2 -> 2, others 1

// The model index of a letter ("N" .. "K"); none for anything else.
std::optional<int> ModelIndexOfLetter(std::string_view letter);

} // namespace protocol
