#include "reads.h"

#include "models.h"

#include <charconv>
#include <optional>

namespace protocol {

namespace {

using A = Alternative;
using C = Clear;

// clang-format off
const std::vector<ReadRow> kReadRows{
    {ReadOp::TempCh1,     code::kTempCh1,     Reg::TempCh1,           Reg::TempFineCh1,     A::FineTemperature, 1, false, C::Blank,       false},
    {ReadOp::TempCh2,     code::kTempCh2,     Reg::TempCh2,           Reg::TempFineCh2,     A::FineTemperature, 1, false, C::Blank,       false},
    {ReadOp::TempAll,     code::kTempAll,     Reg::TempCh1,           Reg::TempFineCh1,     A::FineTemperature, 2, false, C::Blank,       true},
    {ReadOp::ModuleTemp,  code::kModuleTemp,  Reg::ModuleTemperature, Reg::ModuleTemperature, A::None,        1, false, C::Empty,       false},
    {ReadOp::Id,          code::kId,          Reg::HardwareId,        Reg::HardwareId,      A::None,            1, false, C::Empty,       false},
    {ReadOp::Address,     code::kAddress,     Reg::StationAddress,    Reg::StationAddress,  A::None,            1, false, C::Blank,       false},
    {ReadOp::Baud,        code::kBaud,        Reg::BaudCode,          Reg::BaudCode,        A::None,            1, false, C::NoSelection, false},
    {ReadOp::StopBits,    code::kStopBits,    Reg::StopBitsCode,      Reg::StopBitsCode,    A::None,            1, false, C::NoSelection, false},
    {ReadOp::Parity,      code::kParity,      Reg::ParityCode,        Reg::ParityCode,      A::None,            1, false, C::NoSelection, false},
    {ReadOp::SensorType,  code::kSensorType,  Reg::SensorType,        Reg::SensorType,      A::None,            1, false, C::NoSelection, false},
    {ReadOp::UpdateSpeed, code::kUpdateSpeed, Reg::UpdateSpeed,       Reg::UpdateSpeed,     A::None,            1, false, C::Blank,       false},
    {ReadOp::BValueCh1,   code::kBValueCh1,   Reg::BValueCh1,         Reg::BValueCh1,       A::None,            1, false, C::Empty,       false},
    {ReadOp::BValueCh2,   code::kBValueCh2,   Reg::BValueCh2,         Reg::BValueCh2,       A::None,            1, false, C::Empty,       false},
    {ReadOp::BValueAll,   code::kBValueAll,   Reg::BValueCh1,         Reg::BValueCh1,       A::None,            2, true,  C::Empty,       false},
    {ReadOp::OffsetCh1,   code::kOffsetCh1,   Reg::OffsetFineCh1,     Reg::OffsetCoarseCh1, A::CoarseOffset,    1, false, C::Blank,       false},
    {ReadOp::OffsetCh2,   code::kOffsetCh2,   Reg::OffsetFineCh2,     Reg::OffsetCoarseCh2, A::CoarseOffset,    1, false, C::Blank,       false},
    {ReadOp::OffsetAll,   code::kOffsetAll,   Reg::OffsetFineCh1,     Reg::OffsetCoarseCh1, A::CoarseOffset,    2, true,  C::Blank,       false},
    {ReadOp::NtcCh1,      code::kNtcCh1,      Reg::NtcResistanceCh1,  Reg::NtcResistanceCh1, A::None,           1, false, C::Empty,       false},
    {ReadOp::NtcCh2,      code::kNtcCh2,      Reg::NtcResistanceCh2,  Reg::NtcResistanceCh2, A::None,           1, false, C::Empty,       false},
    {ReadOp::NtcAll,      code::kNtcAll,      Reg::NtcResistanceCh1,  Reg::NtcResistanceCh1, A::None,           2, false, C::Empty,       false},
};
// clang-format on

Update Cleared(Value v, Clear c) {
    switch (c) {
    case Clear::Blank:
        return Update::Text(v, " ");
    case Clear::Empty:
        return Update::Text(v, "");
    case Clear::NoSelection:
        break;
    }
    return Update::Select(v, -1);
}

// The data bytes of a well-formed read reply: address, 03, byte count, data, CRC.
Refusal CheckShape(const ByteArray& b) {
    if (b.size() < 5 || b[1] != kFnReadHolding)
        return Refusal::WrongFunction;
    if (static_cast<std::size_t>(b[2]) != b.size() - 5)
        return Refusal::WrongByteCount;
    return Refusal::None;
}

// A temperature read off 25 degrees by more than 0.05.
Colour ColourOf(float raw) {
    return (raw > 2505 || raw < 2495) ? Colour::Red : Colour::ButtonText;
}

void DecodeRegister(const Register& r, const ByteArray& b, std::size_t p, bool colourRule,
                    const DecodeContext& ctx, std::vector<Update>& out) {
    switch (r.type) {
    case Type::Signed: {
        float v = 0;
        byte_to_Integer(v, b[p], b[p + 1]);
        if (r.sentinel && v == kTempSentinel) {
            out.push_back(Update::Text(r.value, "错误"));
            return;
        }
        const Colour c = colourRule && r.scale == kScaleFine ? ColourOf(v) : Colour::Unchanged;
        out.push_back(Update::Text(r.value, ScaledText(v, r.scale), c));
        return;
    }
    case Type::Unsigned:
        out.push_back(Update::Text(r.value, std::to_string(b[p] * 256u + b[p + 1])));
        return;
    case Type::Code: {
        // The code is the low byte; the high byte is not used.
        const bool sensor = r.id == Reg::SensorType;
        const int count = sensor ? ctx.sensorListCount : static_cast<int>(r.codes.size);
        const int index = b[p + 1] - (sensor ? SensorCodeBase(ctx.modelIndex) : 0);
        // -1 is a valid outcome: the list is left without selection.
        if (index >= -1 && index < count)
            out.push_back(Update::Select(r.value, index));
        return;
    }
    case Type::Command:
    case Type::Block:
        return;
    }
}

} // namespace

const std::vector<ReadRow>& ReadRows() {
    return kReadRows;
}

const ReadRow& RowOf(ReadOp op) {
    for (const ReadRow& r : kReadRows)
        if (r.op == op)
            return r;
    return kReadRows.front(); // every ReadOp has a row
}

const ReadRow* ReadRowOfCode(int code) {
    for (const ReadRow& r : kReadRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

const Register& ReadRegister(const ReadRow& row, bool tempHigh, int modelIndex) {
    switch (row.when) {
    case Alternative::FineTemperature:
        return Row(tempHigh ? row.alternative : row.first);
    case Alternative::CoarseOffset:
        return Row(OffsetsCoarse(modelIndex) ? row.alternative : row.first);
    case Alternative::None:
        break;
    }
    return Row(row.first);
}

std::string ScaledText(float raw, int divisor) {
    const float q = raw / static_cast<float>(divisor);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, q, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string ReadCommand(const std::string& addressByte, std::uint16_t reg, std::uint16_t count) {
    return addressByte + " " + ByteText(kFnReadHolding) + " " + WordText(reg) + " " +
           WordText(count);
}

Request ProbeRequest() {
    return ReadRequest(0, Row(Reg::ProbeBlock).address, kProbeBlockCount);
}

bool ReadUsesAddress(ReadOp op) {
    return !RowOf(op).toAddressZero;
}

ReadPlan PlanRead(ReadOp op, std::uint8_t station, bool tempHigh, int modelIndex) {
    const ReadRow& row = RowOf(op);
    const Register& first = ReadRegister(row, tempHigh, modelIndex);
    ReadPlan plan{
        row.code, {}, ReadRequest(row.toAddressZero ? 0 : station, first.address, row.count)};
    for (std::uint16_t i = 0; i < row.count; ++i)
        if (const Register* r = RowAt(static_cast<std::uint16_t>(first.address + i)))
            plan.cleared.push_back(Cleared(r->value, row.clear));
    return plan;
}

const char* RefusalText(Refusal r) {
    switch (r) {
    case Refusal::None:
        return "decoded";
    case Refusal::NoDecoder:
        return "no read request is waiting";
    case Refusal::WrongFunction:
        return "not a read reply (function code)";
    case Refusal::WrongByteCount:
        return "the byte count does not match the block";
    }
    return "?";
}

Decoded Decode(int requestCode, const ByteArray& block, const DecodeContext& ctx) {
    Decoded out;
    const ReadRow* row = ReadRowOfCode(requestCode);
    if (!row) {
        out.refusal = Refusal::NoDecoder;
        return out;
    }
    out.refusal = CheckShape(block);
    if (out.refusal != Refusal::None)
        return out;
    const std::size_t dataEnd = 3 + block[2];
    const Register& first = ReadRegister(*row, ctx.tempHigh, ctx.modelIndex);
    for (std::uint16_t i = 0; i < row->count; ++i) {
        const std::size_t p = 3 + 2u * i;
        const Register* r = RowAt(static_cast<std::uint16_t>(first.address + i));
        // A value whose bytes are missing is left as it is.
        if (!r || p + 1 >= dataEnd)
            continue;
        DecodeRegister(*r, block, p, row->colourRule, ctx, out.updates);
    }
    return out;
}

std::vector<Update> DecodeReply(int requestCode, const ByteArray& block, const DecodeContext& ctx) {
    return Decode(requestCode, block, ctx).updates;
}

} // namespace protocol
