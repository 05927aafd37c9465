// The read buttons as data: one row per button with its request code, registers and
// what it clears; the read plans and the reply decoders driven by those rows.
#pragma once

#include "frame_codec.h"
#include "register_table.h"
#include "request.h"
#include "request_codes.h"

#include <string>
#include <vector>

namespace protocol {

enum class Colour { Unchanged, Red, ButtonText };

// One decoded or cleared value, named by meaning.
struct Update {
    Value value;
    bool selection = false; // a list selection index, else a text
    std::string text;
    int index = -1;
    Colour colour = Colour::Unchanged;

    static Update Text(Value v, std::string s, Colour c = Colour::Unchanged) {
        return Update{v, false, std::move(s), -1, c};
    }
    static Update Select(Value v, int i) { return Update{v, true, {}, i, Colour::Unchanged}; }
    bool operator==(const Update& o) const {
        return value == o.value && selection == o.selection && text == o.text && index == o.index &&
               colour == o.colour;
    }
};

enum class ReadOp {
    TempCh1,
    TempCh2,
    TempAll,
    ModuleTemp,
    Id,
    Address,
    Baud,
    StopBits,
    Parity,
    SensorType,
    UpdateSpeed,
    BValueCh1,
    BValueCh2,
    BValueAll,
    OffsetCh1,
    OffsetCh2,
    OffsetAll,
    NtcCh1,
    NtcCh2,
    NtcAll,
};

// When a read uses its alternative register instead of the first one.
enum class Alternative {
    None,
    FineTemperature, // the 0.01 degree registers while temp_High is ticked
    CoarseOffset,    // the 0.1 degree offsets for model indexes 3 and up
};

// How the button clears the controls that will receive its values.
enum class Clear { Blank, Empty, NoSelection };

struct ReadRow {
    ReadOp op;
    int code;
    Reg first;
    Reg alternative;
    Alternative when;
    std::uint16_t count;
    bool toAddressZero; // sent to address 0 whatever the address field holds
    Clear clear;
    bool colourRule; // fine readings off 25 degrees are marked red
};

const std::vector<ReadRow>& ReadRows();
const ReadRow& RowOf(ReadOp op);
// The row of a request code; none for codes without a decoder.
const ReadRow* ReadRowOfCode(int code);

struct ReadPlan {
    int code;
    std::vector<Update> cleared;
    Request request;
};

// What a read button does, given the station byte, the state of temp_High and the model
// index at the moment of the click.
ReadPlan PlanRead(ReadOp op, std::uint8_t station, bool tempHigh, int modelIndex);

// False for the two block reads that always go to address 0, whatever the address field
// holds.
bool ReadUsesAddress(ReadOp op);

// What the window knows at decode time.
struct DecodeContext {
    bool tempHigh = false;
    int modelIndex = -1;
    int sensorListCount = 5;
};

// Why a reply with a correct CRC changed nothing.
enum class Refusal { None, NoDecoder, WrongFunction, WrongByteCount };
const char* RefusalText(Refusal r);

struct Decoded {
    std::vector<Update> updates;
    Refusal refusal = Refusal::None;
};

// The updates a reply with a correct CRC makes under a request code. Only a well-formed
// read reply (function 03, byte count matching the block) is decoded, and only from its
// data bytes; anything else changes nothing.
Decoded Decode(int requestCode, const ByteArray& block, const DecodeContext& ctx);
std::vector<Update> DecodeReply(int requestCode, const ByteArray& block, const DecodeContext& ctx);

// The register a row reads under the given conditions.
const Register& ReadRegister(const ReadRow& row, bool tempHigh, int modelIndex);

// Scaled text: raw / divisor in single precision, shortest round-trip decimal text.
std::string ScaledText(float raw, int divisor);

// The command text of a read of count registers from reg.
std::string ReadCommand(const std::string& addressByte, std::uint16_t reg, std::uint16_t count);
// The scan's probe: the probe block, at address 0.
Request ProbeRequest();

} // namespace protocol
