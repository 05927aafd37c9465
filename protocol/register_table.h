// The TM60 module's Modbus interface as data: one row per register, with its type,
// scale, sentinel, the models that offer it and its code table, plus the firmware
// constants. The only place where a register address or a code-table entry is spelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace protocol {

// Function codes.
constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;
constexpr std::uint8_t kFnWriteMultiple = 0x10;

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

// A set of models, one bit per model index.
using Models = unsigned;
constexpr Models ModelBit(int index) {
    return 1u << static_cast<unsigned>(index);
}
constexpr Models kAllModels = (1u << kModelCount) - 1;
constexpr bool Offers(Models set, int modelIndex) {
    return modelIndex >= 0 && modelIndex < kModelCount && (set & ModelBit(modelIndex)) != 0;
}

// What a register holds, by meaning; the window binds each to one control.
enum class Value {
    None,
    Ch1Temperature,
    Ch2Temperature,
    ModuleTemperature,
    HardwareId,
    StationAddress,
    BaudCode,
    StopBitsCode,
    ParityCode,
    SensorType,
    UpdateSpeed,
    BValueCh1,
    BValueCh2,
    OffsetCh1,
    OffsetCh2,
    NtcResistanceCh1,
    NtcResistanceCh2,
};

enum class Reg {
    ProbeBlock,
    StationAddress,
    BaudCode,
    ModuleTemperature,
    HardwareId,
    StopBitsCode,
    ParityCode,
    Restart,
    TempCh1,
    TempCh2,
    SensorType,
    CommReset,
    UpdateSpeed,
    OffsetFineCh1,
    OffsetFineCh2,
    BValueCh1,
    BValueCh2,
    TempFineCh1,
    TempFineCh2,
    OffsetCoarseCh1,
    OffsetCoarseCh2,
    NtcResistanceCh1,
    NtcResistanceCh2,
};

enum class Type {
    Signed,   // two's complement, divided by the scale
    Unsigned, // 0..65535
    Code,     // an index into a code table, in the low byte
    Command,  // written with a firmware constant (firmware_codes.h), never read
    Block,    // read as a whole, not decoded
};

// A list of texts, the index being the code.
struct CodeTable {
    const char* const* texts = nullptr;
    std::size_t size = 0;
    const char* operator[](std::size_t i) const { return texts[i]; }
};

struct Register {
    Reg id;
    const char* name; // for scripts: lower case, words joined by '_'
    std::uint16_t address;
    Value value;
    Type type;
    int scale = 1;         // raw / scale is the value in its unit
    bool sentinel = false; // the raw value kTempSentinel means no valid reading
    Models models = kAllModels;
    CodeTable codes{};
};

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

// Every register the tool knows, in address order.
const std::vector<Register>& Registers();
const Register& Row(Reg id);
// The row at an address; none for an address the table does not have.
const Register* RowAt(std::uint16_t address);
// The row of a name (see Register::name); none for an unknown name.
const Register* RowNamed(const char* name);
// One past the highest register address.
std::uint16_t RegisterSpan();

// Code tables.
CodeTable BaudCodes();    // "不支持", "600" .. "115200"
CodeTable ParityCodes();  // "NONE", "ODD", "EVEN"
CodeTable StopBitCodes(); // "1.0", "1.5", "2.0"
CodeTable ModelNames();   // "TM60N" .. "TM60K"
CodeTable SensorTypesDigital();
CodeTable SensorTypesRtd();
CodeTable SensorTypesThermocouple();

// The baud code of a rate, none when the table has no entry for it.
std::optional<int> BaudCodeOf(int rate);
// The rate of a baud code, none for "不支持" and unknown codes.
std::optional<int> RateOfBaudCode(int code);
// 43000 baud is in the module's table but cannot be used; its entry gives way to 9600.
constexpr int kBaudCodeUnusable = 8;
constexpr int kBaudCode9600 = 5;

} // namespace protocol
