// The TM60 module's Modbus interface as the tool uses it: registers, read and write
// templates, code tables, scales, the error sentinel and the two firmware constants.
// Shared with the module simulator; nothing else spells a register address.
#pragma once

#include <array>
#include <cstdint>

namespace tm60 {

// Function codes.
constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;
constexpr std::uint8_t kFnWriteMultiple = 0x10;

// Registers.
constexpr std::uint16_t kRegProbeBlock = 0x0000; // five registers, read by the scan
constexpr std::uint16_t kProbeBlockCount = 5;
constexpr std::uint16_t kRegStationAddress = 0x001E;
constexpr std::uint16_t kRegBaudCode = 0x001F;
constexpr std::uint16_t kRegModuleTemp = 0x0020;
constexpr std::uint16_t kRegRandomId = 0x0021;
constexpr std::uint16_t kRegStopBits = 0x0022;
constexpr std::uint16_t kRegParity = 0x0023;
constexpr std::uint16_t kRegRestart = 0x0025;
constexpr std::uint16_t kRegTempCh1 = 0x0028;
constexpr std::uint16_t kRegTempCh2 = 0x0029;
constexpr std::uint16_t kRegSensorType = 0x00DC;
constexpr std::uint16_t kRegCommReset = 0x0109;
constexpr std::uint16_t kRegUpdateSpeed = 0x0111;
constexpr std::uint16_t kRegOffsetFineCh1 = 0x01F4; // 0.01 degree, model index below 3
constexpr std::uint16_t kRegOffsetFineCh2 = 0x01F5;
constexpr std::uint16_t kRegBValueCh1 = 0x0258;
constexpr std::uint16_t kRegBValueCh2 = 0x0259;
constexpr std::uint16_t kRegTempFineCh1 = 0x02A8; // 0.01 degree
constexpr std::uint16_t kRegTempFineCh2 = 0x02A9;
constexpr std::uint16_t kRegOffsetCoarseCh1 = 0x02F8; // 0.1 degree, model index 3 and 4
constexpr std::uint16_t kRegOffsetCoarseCh2 = 0x02F9;
constexpr std::uint16_t kRegNtcResCh1 = 0x0668;
constexpr std::uint16_t kRegNtcResCh2 = 0x0669;
constexpr std::uint16_t kRegisterSpan = 0x0700; // every register above lies below this

// A temperature register holding this raw value has no valid reading.
constexpr std::int16_t kTempSentinel = -2048;

// Scales from raw value to unit.
constexpr int kScaleCoarse = 10; // 0.1 degree
constexpr int kScaleFine = 100;  // 0.01 degree

// Firmware constants written to kRegRestart and kRegCommReset.
constexpr std::uint16_t kRestartCode = 0x5AA5;
constexpr std::uint16_t kCommResetCode = 0xA55A;

// The communication reset takes effect only this long after power-up.
constexpr int kCommResetWindowMs = 2000;

// Models, by index of the model list.
enum ModelIndex : int {
    kNoModel = -1,
    kModelN = 0,
    kModelD = 1,
    kModelH = 2,
    kModelP = 3,
    kModelK = 4,
};
constexpr std::array<const char*, 5> kModelNames{"TM60N", "TM60D", "TM60H", "TM60P", "TM60K"};

// Sensor codes of model index 4 start here.
constexpr int kThermocoupleCodeBase = 16;

// Baud code table: the code is the index of the entry.
constexpr std::array<const char*, 12> kBaudCodeTexts{"不支持", "600",   "1200",  "2400",
                                                     "4800",   "9600",  "19200", "38400",
                                                     "43000",  "56000", "57600", "115200"};
constexpr int kBaudCodeUnsupported = 8; // 43000
constexpr int kBaudCode9600 = 5;

constexpr std::array<const char*, 3> kParityCodeTexts{"NONE", "ODD", "EVEN"};
constexpr std::array<const char*, 3> kStopBitCodeTexts{"1.0", "1.5", "2.0"};

constexpr std::array<const char*, 5> kSensorTextsDigital{"DS18B20", "SHT2x", "SHT3x", "SHT4x",
                                                         "TMP117"};
constexpr std::array<const char*, 2> kSensorTextsRtd{"PT100", "PT1000"};
constexpr std::array<const char*, 8> kSensorTextsThermocouple{"K", "J", "R", "S",
                                                              "T", "E", "B", "N"};

// Line setting after a communication reset.
constexpr int kResetBaud = 9600;
constexpr int kResetAddress = 1;

} // namespace tm60
