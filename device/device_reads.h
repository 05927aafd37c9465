// The read buttons: what each one clears and sends, and how each reply is decoded.
// Pure functions; the window applies the updates to its controls.
#pragma once

#include "frame_codec.h"

#include <string>
#include <vector>

namespace device {

// Controls that receive values.
enum class Target {
    CH1,
    CH2,
    NtcTemp,
    random_ID,
    fhGPRSaddr,
    Update_speed,
    Array_type_CH1,
    Array_type_CH2,
    just1,
    just2,
    RES0,
    RES1,
    bt,
    sensor_TYPE,
    usart_stop,
    usart_PS,
};

enum class Colour { Unchanged, Red, ButtonText };

struct Update {
    Target target;
    bool selection = false; // a list selection index, else a text
    std::string text;
    int index = -1;
    Colour colour = Colour::Unchanged;

    static Update Text(Target t, std::string s, Colour c = Colour::Unchanged) {
        return Update{t, false, std::move(s), -1, c};
    }
    static Update Select(Target t, int i) { return Update{t, true, {}, i, Colour::Unchanged}; }
    bool operator==(const Update& o) const {
        return target == o.target && selection == o.selection && text == o.text &&
               index == o.index && colour == o.colour;
    }
};

enum class ReadOp {
    TempCh1,     // Command8
    TempCh2,     // Command9
    TempAll,     // Command12
    ModuleTemp,  // Command25
    Id,          // Command58
    Address,     // Command20
    Baud,        // Command7
    StopBits,    // Command65
    Parity,      // Command57
    SensorType,  // Command10
    UpdateSpeed, // Command15
    BValueCh1,   // Command27
    BValueCh2,   // Command40
    BValueAll,   // Command54
    OffsetCh1,   // Command2
    OffsetCh2,   // Command14
    OffsetAll,   // Command22
    NtcCh1,      // Command70
    NtcCh2,      // Command69
    NtcAll,      // Command66
};

struct ReadPlan {
    int code;
    std::vector<Update> cleared;
    std::string commandText;
};

// What a read button does, given the address byte ("01"), the state of temp_High and the
// model index at the moment of the click.
ReadPlan PlanRead(ReadOp op, const std::string& addressByte, bool tempHigh, int modelIndex);

// False for the two block reads that always go to address 0, whatever the address field
// holds.
bool ReadUsesAddress(ReadOp op);

// What the window knows at decode time.
struct DecodeContext {
    bool tempHigh = false;
    int modelIndex = -1;
    int sensorListCount = 5;
};

// The updates a reply with a correct CRC makes under a request code. Only a well-formed
// read reply (function 03, byte count matching the block) is decoded, and only from its
// data bytes; anything else changes nothing.
std::vector<Update> DecodeReply(int requestCode, const ByteArray& block, const DecodeContext& ctx);

// Scaled text: raw / divisor in single precision, shortest round-trip decimal text.
std::string ScaledText(float raw, int divisor);

// Request codes.
namespace code {
constexpr int kScan = -1;
constexpr int kWrite = 0;
constexpr int kTempCh1 = 2;
constexpr int kTempCh2 = 3;
constexpr int kCommReset = 4;
constexpr int kTempAll = 6;
constexpr int kId = 7;
constexpr int kModuleTemp = 8;
constexpr int kAddress = 9;
constexpr int kBaud = 10;
constexpr int kSensorType = 11;
constexpr int kUpdateSpeed = 12;
constexpr int kBValueCh1 = 20;
constexpr int kBValueCh2 = 21;
constexpr int kBValueAll = 28;
constexpr int kOffsetCh1 = 31;
constexpr int kOffsetCh2 = 32;
constexpr int kOffsetAll = 39;
constexpr int kStopBits = 40;
constexpr int kParity = 41;
constexpr int kNtcCh1 = 50;
constexpr int kNtcCh2 = 51;
constexpr int kNtcAll = 58;
} // namespace code

} // namespace device
