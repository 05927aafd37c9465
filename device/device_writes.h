// The set buttons, restart and communication reset: field text in, command text or a
// typed error out. Pure functions; the window shows the messages and sends.
#pragma once

#include "frame_codec.h"

#include <string>

namespace device {

enum class WriteOp {
    Baud,        // Command6
    Parity,      // Command60
    StopBits,    // Command64
    SensorType,  // Command11
    UpdateSpeed, // Command16
    Address,     // Command21
    BValueCh1,   // Command26
    BValueCh2,   // Command41
    BValueAll,   // Command55
    OffsetCh1,   // Command3
    OffsetCh2,   // Command13
    OffsetAll,   // Command19
    Restart,     // Command59
    CommReset,   // Command61
};

struct WriteInput {
    std::string slaveAddr; // text of Slaveaddr
    int listIndex = -1;    // selection of the button's list
    std::string field1;    // the value field (channel 1 for the pairs)
    std::string field2;    // channel 2 of the pairs
    int modelIndex = -1;
};

enum class WriteError {
    None,
    NeedsSelection, // "请先选择"
    InvalidInput,   // "输入值无效!"
};

struct WritePlan {
    WriteError error = WriteError::None;
    int code = 0;
    std::string commandText;
};

WritePlan PlanWrite(WriteOp op, const WriteInput& in);

// True for the module's echo of the communication reset: a write echo whose value
// bytes 4 and 5 are the reset code.
bool CommResetEchoMatches(const ByteArray& block);

// The quotient-and-remainder word of a 32-bit value: "01 2C" for 300, "00 FF" for -1.
std::string QuotientRemainderWord(std::int32_t v);

} // namespace device
