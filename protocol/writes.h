// The set buttons, restart and communication reset as data: one row per button with its
// request code, register and encoding; the write encoders driven by those rows. Field
// text in, command text or a typed error out.
#pragma once

#include "firmware_codes.h"
#include "frame_codec.h"
#include "register_table.h"
#include "request.h"
#include "request_codes.h"

#include <string>
#include <vector>

namespace protocol {

enum class WriteOp {
    Baud,
    Parity,
    StopBits,
    SensorType,
    UpdateSpeed,
    Address,
    BValueCh1,
    BValueCh2,
    BValueAll,
    OffsetCh1,
    OffsetCh2,
    OffsetAll,
    Restart,
    CommReset,
};

enum class Encoding {
    ListCode,          // "00 CC": the list's code in the low byte
    QuotientRemainder, // a 32-bit field text as quotient and remainder of 256
    Signed16,          // a field text times the register's scale, rounded, 16 bits
    Pair16,            // two such values written together (function 10)
    Command,           // the register's firmware constant
};

struct WriteRow {
    WriteOp op;
    int code;
    Reg first;
    Reg coarse; // used instead for model indexes 3 and up (the offsets)
    Encoding encoding;
};

const std::vector<WriteRow>& WriteRows();
const WriteRow& RowOf(WriteOp op);

struct WriteInput {
    std::string slaveAddr; // text of Slaveaddr
    int listIndex = -1;    // selection of the button's list
    std::string field1;    // the value field (channel 1 for the pairs)
    std::string field2;    // channel 2 of the pairs
    int modelIndex = -1;
    FirmwareCodes codes; // what the restart and the communication reset write
};

enum class WriteError {
    None,
    NeedsSelection, // "请先选择"
    InvalidInput,   // "输入值无效!"
};

struct WritePlan {
    WriteError error = WriteError::None;
    int code = 0;
    Request request;
};

WritePlan PlanWrite(WriteOp op, const WriteInput& in);

// The register a row writes for a model index.
const Register& WriteRegister(const WriteRow& row, int modelIndex);

// The firmware constant a Command row writes.
std::uint16_t CommandCode(WriteOp op, const FirmwareCodes& codes);

// True for the module's echo of the communication reset: a write echo whose value
// bytes 4 and 5 are the reset code `code`.
bool CommResetEchoMatches(const ByteArray& block, std::uint16_t code);

// The quotient-and-remainder word of a 32-bit value: 0x012C for 300, 0x00FF for -1.
std::uint16_t QuotientRemainderWord(std::int32_t v);

} // namespace protocol
