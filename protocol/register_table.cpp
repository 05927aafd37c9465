#include "register_table.h"

#include <cstdlib>
#include <cstring>

namespace protocol {

namespace {

constexpr const char* kBaudTexts[] = {"不支持", "600",   "1200",  "2400",  "4800",  "9600",
                                      "19200",  "38400", "43000", "56000", "57600", "115200"};
constexpr const char* kParityTexts[] = {"NONE", "ODD", "EVEN"};
constexpr const char* kStopBitTexts[] = {"1.0", "1.5", "2.0"};
constexpr const char* kModelTexts[] = {"TM60N", "TM60D", "TM60H", "TM60P", "TM60K"};
constexpr const char* kSensorDigital[] = {"DS18B20", "SHT2x", "SHT3x", "SHT4x", "TMP117"};
constexpr const char* kSensorRtd[] = {"PT100", "PT1000"};
constexpr const char* kSensorThermocouple[] = {"K", "J", "R", "S", "T", "E", "B", "N"};

template <std::size_t N> constexpr CodeTable Table(const char* const (&texts)[N]) {
    return CodeTable{texts, N};
}

constexpr Models N = ModelBit(kModelN), D = ModelBit(kModelD), H = ModelBit(kModelH),
                 P = ModelBit(kModelP), K = ModelBit(kModelK);

// clang-format off
const std::vector<Register> kRegisters{
    {Reg::ProbeBlock,        "probe_block",        0x0000, Value::None,              Type::Block},
    {Reg::StationAddress,    "address",            0x001E, Value::StationAddress,    Type::Unsigned},
    {Reg::BaudCode,          "baud",               0x001F, Value::BaudCode,          Type::Code, 1, false, kAllModels, Table(kBaudTexts)},
    {Reg::ModuleTemperature, "module_temperature", 0x0020, Value::ModuleTemperature, Type::Signed, kScaleCoarse, true, N | K},
    {Reg::HardwareId,        "id",                 0x0021, Value::HardwareId,        Type::Unsigned},
    {Reg::StopBitsCode,      "stop_bits",          0x0022, Value::StopBitsCode,      Type::Code, 1, false, kAllModels, Table(kStopBitTexts)},
    {Reg::ParityCode,        "parity",             0x0023, Value::ParityCode,        Type::Code, 1, false, kAllModels, Table(kParityTexts)},
    {Reg::Restart,           "restart",            0x0025, Value::None,              Type::Command, 1, false, kAllModels},
    {Reg::TempCh1,           "ch1_temperature",    0x0028, Value::Ch1Temperature,    Type::Signed, kScaleCoarse, true},
    {Reg::TempCh2,           "ch2_temperature",    0x0029, Value::Ch2Temperature,    Type::Signed, kScaleCoarse, true},
    {Reg::SensorType,        "sensor_type",        0x00DC, Value::SensorType,        Type::Code, 1, false, D | H | P | K},
    {Reg::CommReset,         "comm_reset",         0x0109, Value::None,              Type::Command, 1, false, kAllModels},
    {Reg::UpdateSpeed,       "update_speed",       0x0111, Value::UpdateSpeed,       Type::Unsigned, 1, false, D | H},
    {Reg::OffsetFineCh1,     "ch1_offset",         0x01F4, Value::OffsetCh1,         Type::Signed, kScaleFine, false, N | D | H},
    {Reg::OffsetFineCh2,     "ch2_offset",         0x01F5, Value::OffsetCh2,         Type::Signed, kScaleFine, false, N | D | H},
    {Reg::BValueCh1,         "ch1_b_value",        0x0258, Value::BValueCh1,         Type::Unsigned, 1, false, N},
    {Reg::BValueCh2,         "ch2_b_value",        0x0259, Value::BValueCh2,         Type::Unsigned, 1, false, N},
    {Reg::TempFineCh1,       "ch1_temperature_fine", 0x02A8, Value::Ch1Temperature,  Type::Signed, kScaleFine, true, N | D | H},
    {Reg::TempFineCh2,       "ch2_temperature_fine", 0x02A9, Value::Ch2Temperature,  Type::Signed, kScaleFine, true, N | D | H},
    {Reg::OffsetCoarseCh1,   "ch1_offset_coarse",  0x02F8, Value::OffsetCh1,         Type::Signed, kScaleCoarse, false, P | K},
    {Reg::OffsetCoarseCh2,   "ch2_offset_coarse",  0x02F9, Value::OffsetCh2,         Type::Signed, kScaleCoarse, false, P | K},
    {Reg::NtcResistanceCh1,  "ch1_ntc_resistance", 0x0668, Value::NtcResistanceCh1,  Type::Unsigned, 1, false, N},
    {Reg::NtcResistanceCh2,  "ch2_ntc_resistance", 0x0669, Value::NtcResistanceCh2,  Type::Unsigned, 1, false, N},
};
// clang-format on

} // namespace

const std::vector<Register>& Registers() {
    return kRegisters;
}

const Register& Row(Reg id) {
    for (const Register& r : kRegisters)
        if (r.id == id)
            return r;
    return kRegisters.front(); // every Reg has a row
}

const Register* RowAt(std::uint16_t address) {
    for (const Register& r : kRegisters)
        if (r.address == address)
            return &r;
    return nullptr;
}

const Register* RowNamed(const char* name) {
    for (const Register& r : kRegisters)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

std::uint16_t RegisterSpan() {
    std::uint16_t span = 0;
    for (const Register& r : kRegisters) {
        const auto end =
            static_cast<std::uint16_t>(r.address + (r.type == Type::Block ? kProbeBlockCount : 1));
        if (end > span)
            span = end;
    }
    return span;
}

CodeTable BaudCodes() {
    return Table(kBaudTexts);
}
CodeTable ParityCodes() {
    return Table(kParityTexts);
}
CodeTable StopBitCodes() {
    return Table(kStopBitTexts);
}
CodeTable ModelNames() {
    return Table(kModelTexts);
}
CodeTable SensorTypesDigital() {
    return Table(kSensorDigital);
}
CodeTable SensorTypesRtd() {
    return Table(kSensorRtd);
}
CodeTable SensorTypesThermocouple() {
    return Table(kSensorThermocouple);
}

std::optional<int> BaudCodeOf(int rate) {
    for (std::size_t i = 1; i < std::size(kBaudTexts); ++i)
        if (std::atoi(kBaudTexts[i]) == rate)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> RateOfBaudCode(int code) {
    if (code <= 0 || code >= static_cast<int>(std::size(kBaudTexts)))
        return std::nullopt;
    return std::atoi(kBaudTexts[code]);
}

} // namespace protocol
