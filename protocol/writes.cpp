#include "writes.h"

#include "field_text.h"
#include "models.h"

#include <optional>

namespace protocol {

namespace {

using E = Encoding;

// clang-format off
const std::vector<WriteRow> kWriteRows{
    {WriteOp::Baud,        code::kWrite,     Reg::BaudCode,       Reg::BaudCode,        E::ListCode},
    {WriteOp::Parity,      code::kWrite,     Reg::ParityCode,     Reg::ParityCode,      E::ListCode},
    {WriteOp::StopBits,    code::kWrite,     Reg::StopBitsCode,   Reg::StopBitsCode,    E::ListCode},
    {WriteOp::SensorType,  code::kWrite,     Reg::SensorType,     Reg::SensorType,      E::ListCode},
    {WriteOp::UpdateSpeed, code::kWrite,     Reg::UpdateSpeed,    Reg::UpdateSpeed,     E::QuotientRemainder},
    {WriteOp::Address,     code::kWrite,     Reg::StationAddress, Reg::StationAddress,  E::QuotientRemainder},
    {WriteOp::BValueCh1,   code::kWrite,     Reg::BValueCh1,      Reg::BValueCh1,       E::Signed16},
    {WriteOp::BValueCh2,   code::kWrite,     Reg::BValueCh2,      Reg::BValueCh2,       E::Signed16},
    {WriteOp::BValueAll,   code::kWrite,     Reg::BValueCh1,      Reg::BValueCh1,       E::Pair16},
    {WriteOp::OffsetCh1,   code::kWrite,     Reg::OffsetFineCh1,  Reg::OffsetCoarseCh1, E::Signed16},
    {WriteOp::OffsetCh2,   code::kWrite,     Reg::OffsetFineCh2,  Reg::OffsetCoarseCh2, E::Signed16},
    {WriteOp::OffsetAll,   code::kWrite,     Reg::OffsetFineCh1,  Reg::OffsetCoarseCh1, E::Pair16},
    {WriteOp::Restart,     code::kWrite,     Reg::Restart,        Reg::Restart,         E::Command},
    {WriteOp::CommReset,   code::kCommReset, Reg::CommReset,      Reg::CommReset,       E::Command},
};
// clang-format on

// A 16-bit two's complement word.
std::uint16_t Word(std::int64_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu);
}

std::optional<std::int64_t> SignedWord(const std::string& text, int scale) {
    const auto v = ParseFieldNumber(text);
    if (!v)
        return std::nullopt;
    return RoundedInRange(*v * scale, INT16_MIN, INT16_MAX);
}

WritePlan Invalid() {
    return {WriteError::InvalidInput, 0, {}};
}

} // namespace

const std::vector<WriteRow>& WriteRows() {
    return kWriteRows;
}

const WriteRow& RowOf(WriteOp op) {
    for (const WriteRow& r : kWriteRows)
        if (r.op == op)
            return r;
    return kWriteRows.front(); // every WriteOp has a row
}

const Register& WriteRegister(const WriteRow& row, int modelIndex) {
    return Row(OffsetsCoarse(modelIndex) ? row.coarse : row.first);
}

std::uint16_t QuotientRemainderWord(std::int32_t v) {
    // Truncating division; the remainder keeps the sign of v. Each is one byte.
    const auto byte = [](std::int32_t x) { return static_cast<std::uint32_t>(x) & 0xFFu; };
    return static_cast<std::uint16_t>(byte(v / 256) << 8 | byte(v % 256));
}

WritePlan PlanWrite(WriteOp op, const WriteInput& in) {
    const WriteRow& row = RowOf(op);
    if (row.encoding == Encoding::ListCode && in.listIndex < 0)
        return {WriteError::NeedsSelection, 0, {}};
    const auto aa = StationByte(in.slaveAddr);
    if (!aa)
        return Invalid();
    const Register& reg = WriteRegister(row, in.modelIndex);
    auto single = [&](std::uint16_t word) {
        return WritePlan{WriteError::None, row.code, WriteRequest(*aa, reg.address, word)};
    };
    switch (row.encoding) {
    case Encoding::ListCode: {
        const int base = reg.id == Reg::SensorType ? SensorCodeBase(in.modelIndex) : 0;
        // "00 CC": the code in the low byte.
        return single(static_cast<std::uint16_t>((in.listIndex + base) & 0xFF));
    }
    case Encoding::QuotientRemainder: {
        const auto v = FieldInt32(in.field1);
        return v ? single(QuotientRemainderWord(*v)) : Invalid();
    }
    case Encoding::Signed16: {
        const auto v = SignedWord(in.field1, reg.scale);
        return v ? single(Word(*v)) : Invalid();
    }
    case Encoding::Pair16: {
        const auto v1 = SignedWord(in.field1, reg.scale);
        const auto v2 = SignedWord(in.field2, reg.scale);
        if (!v1 || !v2)
            return Invalid();
        return WritePlan{WriteError::None, row.code,
                         WriteRequest(*aa, reg.address, {Word(*v1), Word(*v2)})};
    }
    case Encoding::Command:
        return single(CommandCode(op, in.codes));
    }
    return Invalid();
}

std::uint16_t CommandCode(WriteOp op, const FirmwareCodes& codes) {
    return op == WriteOp::CommReset ? codes.commReset : codes.restart;
}

bool CommResetEchoMatches(const ByteArray& block, std::uint16_t value) {
    // An exception reply (function byte with its top bit set) never counts.
    return block.size() >= 6 && block[1] == kFnWriteSingle && block[4] == (value >> 8) &&
           block[5] == (value & 0xFF);
}

} // namespace protocol
