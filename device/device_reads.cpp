/*
 * Builds the request for each read operation and turns the reply into updates of the display.
 * PlanRead gives a request code, the updates that clear the target fields, and the command text;
 * DecodeReply later selects the decoding by that same code. A reply names neither its register nor
 * its scale, so the context given to DecodeReply must hold the model and temperature mode the
 * request was planned with. Replies that are malformed or too short for a value yield no update
 * for it.
 */
#include "device_reads.h"

#include "register_map.h"

#include <charconv>
#include <optional>

namespace device {

using namespace tm60;

namespace {

// Command text for a holding-register read, without a CRC.
std::string ReadText(const std::string& address, std::uint16_t reg, std::uint16_t count) {
    return address + " " + ByteText(kFnReadHolding) + " " + WordText(reg) + " " + WordText(count);
}

// Both PlanRead and Offset ask this, so the register read and the divisor applied stay matched; a
// change on one side alone would show offsets in the wrong scale.
bool OffsetFine(int modelIndex) {
    return modelIndex < kModelP;
}

Update Blank(Target t) {
    return Update::Text(t, " ");
}
Update Empty(Target t) {
    return Update::Text(t, "");
}
Update NoSelection(Target t) {
    return Update::Select(t, -1);
}

// The data bytes of a well-formed read reply: address, 03, byte count, data, CRC.
std::optional<std::size_t> DataLength(const ByteArray& b) {
    // Five bytes are the frame around the data: address, function, count and two CRC bytes. The
    // size test also makes b[1] and b[2] readable. A Modbus exception reply is five bytes long
    // too, but its function byte has the top bit set and fails here.
    if (b.size() < 5 || b[1] != kFnReadHolding)
        return std::nullopt;
    // The count must match exactly: a reply with two data bytes is 7 bytes long, and 7 - 5 = 2.
    if (static_cast<std::size_t>(b[2]) != b.size() - 5)
        return std::nullopt;
    return b[2];
}

// Reads registers out of a checked reply. It keeps a reference to the bytes, so the block must
// outlive it, and the value accessors test nothing: Has must be asked first.
class Decoder {
public:
    Decoder(const ByteArray& b, std::size_t dataLength) : b_(b), end_(3 + dataLength) {}

    // The register at data position p (3 or 5), when the reply carries it.
    bool Has(std::size_t p) const { return p + 1 < end_; }
    float Signed(std::size_t p) const {
        float v = 0;
        byte_to_Integer(v, b_[p], b_[p + 1]);
        return v;
    }
    unsigned Unsigned(std::size_t p) const { return b_[p] * 256u + b_[p + 1]; }
    // Takes the low byte only; the high byte of the register is ignored.
    int Code(std::size_t p) const { return b_[p + 1]; }

private:
    const ByteArray& b_;
    // Index just past the data, where the CRC starts, so CRC bytes are never taken for a register.
    std::size_t end_;
};

// `fine`: the reading is in 0.01 degree; `colourRule`: mark readings off 25 degrees.
void Temperature(const Decoder& d, std::size_t p, Target t, bool fine, bool colourRule,
                 std::vector<Update>& out) {
    if (!d.Has(p))
        return;
    const float v = d.Signed(p);
    // Compared before scaling, on the raw value; a float holds every 16-bit integer exactly, so
    // equality is reliable here. The text shown means "error".
    if (v == kTempSentinel) {
        out.push_back(Update::Text(t, "错误"));
        return;
    }
    if (fine) {
        // The colour rule works on fine readings only. 2495 to 2505, that is 24.95 to 25.05
        // degrees, keeps the normal colour; 2506 turns red. Without the rule the colour is left as
        // it was.
        Colour c = Colour::Unchanged;
        if (colourRule)
            c = (v > 2505 || v < 2495) ? Colour::Red : Colour::ButtonText;
        out.push_back(Update::Text(t, ScaledText(v, kScaleFine), c));
        return;
    }
    out.push_back(Update::Text(t, ScaledText(v, kScaleCoarse)));
}

void Offset(const Decoder& d, std::size_t p, Target t, const DecodeContext& ctx,
            std::vector<Update>& out) {
    if (d.Has(p))
        out.push_back(Update::Text(
            t, ScaledText(d.Signed(p), OffsetFine(ctx.modelIndex) ? kScaleFine : kScaleCoarse)));
}

// No sign is applied: FF 38 shows as 65336, where Signed would give -200.
void UnsignedValue(const Decoder& d, std::size_t p, Target t, std::vector<Update>& out) {
    if (d.Has(p))
        out.push_back(Update::Text(t, std::to_string(d.Unsigned(p))));
}

// Turns a device code into a list index by subtracting minus, the code of the first entry. With
// four entries and minus 0, code 3 selects the last one and code 4 gives no update, leaving the
// list as it is.
void ListCode(const Decoder& d, Target t, int count, int minus, std::vector<Update>& out) {
    if (!d.Has(3))
        return;
    const int index = d.Code(3) - minus;
    // -1 is a valid outcome: the list is left without selection.
    if (index >= -1 && index < count)
        out.push_back(Update::Select(t, index));
}

} // namespace

// Divides in single precision and prints the shortest digits that identify that float: 2505 by 100
// gives "25.05" and 2500 gives "25", without padding zeros. Widening q to double first would bring
// out stray digits.
std::string ScaledText(float raw, int divisor) {
    const float q = raw / static_cast<float>(divisor);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, q, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the string is built from the range up to r.ptr.
    return std::string(buf, r.ptr);
}

// The two operations named here are the ones PlanRead sends to station zero instead of aa; the two
// functions must be changed together.
bool ReadUsesAddress(ReadOp op) {
    return op != ReadOp::BValueAll && op != ReadOp::OffsetAll;
}

// Gives the code, the clearing updates and the command text in that order. tempHigh chooses the
// temperature registers, while the model chooses the offset registers; neither affects the other.
ReadPlan PlanRead(ReadOp op, const std::string& aa, bool tempHigh, int modelIndex) {
    const std::string zero = ByteText(0);
    const bool fine = OffsetFine(modelIndex);
    switch (op) {
    case ReadOp::TempCh1:
        return {code::kTempCh1,
                {Blank(Target::CH1)},
                ReadText(aa, tempHigh ? kRegTempFineCh1 : kRegTempCh1, 1)};
    case ReadOp::TempCh2:
        return {code::kTempCh2,
                {Blank(Target::CH2)},
                ReadText(aa, tempHigh ? kRegTempFineCh2 : kRegTempCh2, 1)};
    // One request covers both channels: two registers from channel 1 on, so the reply has channel
    // 1 at byte 3 and channel 2 at byte 5, where DecodeReply looks for them.
    case ReadOp::TempAll:
        return {code::kTempAll,
                {Blank(Target::CH1), Blank(Target::CH2)},
                ReadText(aa, tempHigh ? kRegTempFineCh1 : kRegTempCh1, 2)};
    case ReadOp::ModuleTemp:
        return {code::kModuleTemp, {Empty(Target::NtcTemp)}, ReadText(aa, kRegModuleTemp, 1)};
    case ReadOp::Id:
        return {code::kId, {Empty(Target::random_ID)}, ReadText(aa, kRegRandomId, 1)};
    case ReadOp::Address:
        return {code::kAddress, {Blank(Target::fhGPRSaddr)}, ReadText(aa, kRegStationAddress, 1)};
    case ReadOp::Baud:
        return {code::kBaud, {NoSelection(Target::bt)}, ReadText(aa, kRegBaudCode, 1)};
    case ReadOp::StopBits:
        return {code::kStopBits, {NoSelection(Target::usart_stop)}, ReadText(aa, kRegStopBits, 1)};
    case ReadOp::Parity:
        return {code::kParity, {NoSelection(Target::usart_PS)}, ReadText(aa, kRegParity, 1)};
    case ReadOp::SensorType:
        return {
            code::kSensorType, {NoSelection(Target::sensor_TYPE)}, ReadText(aa, kRegSensorType, 1)};
    case ReadOp::UpdateSpeed:
        return {
            code::kUpdateSpeed, {Blank(Target::Update_speed)}, ReadText(aa, kRegUpdateSpeed, 1)};
    case ReadOp::BValueCh1:
        return {code::kBValueCh1, {Empty(Target::Array_type_CH1)}, ReadText(aa, kRegBValueCh1, 1)};
    case ReadOp::BValueCh2:
        return {code::kBValueCh2, {Empty(Target::Array_type_CH2)}, ReadText(aa, kRegBValueCh2, 1)};
    // Uses zero as the station, whatever aa holds.
    case ReadOp::BValueAll:
        return {code::kBValueAll,
                {Empty(Target::Array_type_CH1), Empty(Target::Array_type_CH2)},
                ReadText(zero, kRegBValueCh1, 2)};
    case ReadOp::OffsetCh1:
        return {code::kOffsetCh1,
                {Blank(Target::just1)},
                ReadText(aa, fine ? kRegOffsetFineCh1 : kRegOffsetCoarseCh1, 1)};
    case ReadOp::OffsetCh2:
        return {code::kOffsetCh2,
                {Blank(Target::just2)},
                ReadText(aa, fine ? kRegOffsetFineCh2 : kRegOffsetCoarseCh2, 1)};
    case ReadOp::OffsetAll:
        return {code::kOffsetAll,
                {Blank(Target::just1), Blank(Target::just2)},
                ReadText(zero, fine ? kRegOffsetFineCh1 : kRegOffsetCoarseCh1, 2)};
    case ReadOp::NtcCh1:
        return {code::kNtcCh1, {Empty(Target::RES0)}, ReadText(aa, kRegNtcResCh1, 1)};
    case ReadOp::NtcCh2:
        return {code::kNtcCh2, {Empty(Target::RES1)}, ReadText(aa, kRegNtcResCh2, 1)};
    case ReadOp::NtcAll:
        return {code::kNtcAll,
                {Empty(Target::RES0), Empty(Target::RES1)},
                ReadText(aa, kRegNtcResCh1, 2)};
    }
    // An op matched by no case gets an empty plan: nothing to clear and no text to send.
    return {code::kWrite, {}, {}};
}

// Dispatches on the code of the request, since the reply does not tell what was asked. An empty
// result means there is nothing to change on the display.
std::vector<Update> DecodeReply(int requestCode, const ByteArray& block, const DecodeContext& ctx) {
    std::vector<Update> out;
    const auto length = DataLength(block);
    if (!length)
        return out;
    const Decoder d(block, *length);
    switch (requestCode) {
    case code::kTempCh1:
        Temperature(d, 3, Target::CH1, ctx.tempHigh, false, out);
        break;
    case code::kTempCh2:
        Temperature(d, 3, Target::CH2, ctx.tempHigh, false, out);
        break;
    // Only the read of both channels asks for the colour rule, and it takes effect only when
    // tempHigh is set. Each channel is tested on its own, so a reply with one register still
    // updates CH1.
    case code::kTempAll:
        Temperature(d, 3, Target::CH1, ctx.tempHigh, true, out);
        Temperature(d, 5, Target::CH2, ctx.tempHigh, true, out);
        break;
    // Decoded as coarse whatever tempHigh says, because PlanRead asks for the same register in
    // both modes.
    case code::kModuleTemp:
        Temperature(d, 3, Target::NtcTemp, false, false, out);
        break;
    case code::kId:
        UnsignedValue(d, 3, Target::random_ID, out);
        break;
    case code::kAddress:
        UnsignedValue(d, 3, Target::fhGPRSaddr, out);
        break;
    case code::kBaud:
        ListCode(d, Target::bt, static_cast<int>(kBaudCodeTexts.size()), 0, out);
        break;
    case code::kStopBits:
        ListCode(d, Target::usart_stop, static_cast<int>(kStopBitCodeTexts.size()), 0, out);
        break;
    case code::kParity:
        ListCode(d, Target::usart_PS, static_cast<int>(kParityCodeTexts.size()), 0, out);
        break;
    // On model K the codes start at kThermocoupleCodeBase, so that is subtracted to get the list
    // index. The list length comes from the context, unlike the fixed code tables above.
    case code::kSensorType:
        ListCode(d, Target::sensor_TYPE, ctx.sensorListCount,
                 ctx.modelIndex == kModelK ? kThermocoupleCodeBase : 0, out);
        break;
    case code::kUpdateSpeed:
        UnsignedValue(d, 3, Target::Update_speed, out);
        break;
    case code::kBValueCh1:
        UnsignedValue(d, 3, Target::Array_type_CH1, out);
        break;
    case code::kBValueCh2:
        UnsignedValue(d, 3, Target::Array_type_CH2, out);
        break;
    case code::kBValueAll:
        UnsignedValue(d, 3, Target::Array_type_CH1, out);
        UnsignedValue(d, 5, Target::Array_type_CH2, out);
        break;
    case code::kOffsetCh1:
        Offset(d, 3, Target::just1, ctx, out);
        break;
    case code::kOffsetCh2:
        Offset(d, 3, Target::just2, ctx, out);
        break;
    // Both offsets take their divisor from the model in ctx, matching the register pair PlanRead
    // chose.
    case code::kOffsetAll:
        Offset(d, 3, Target::just1, ctx, out);
        Offset(d, 5, Target::just2, ctx, out);
        break;
    case code::kNtcCh1:
        UnsignedValue(d, 3, Target::RES0, out);
        break;
    case code::kNtcCh2:
        UnsignedValue(d, 3, Target::RES1, out);
        break;
    case code::kNtcAll:
        UnsignedValue(d, 3, Target::RES0, out);
        UnsignedValue(d, 5, Target::RES1, out);
        break;
    // Codes without a read decoding, kWrite among them, change nothing.
    default:
        break;
    }
    return out;
}

} // namespace device
