/*
 * Turns raw field text into the hex text of a Modbus write, or into a typed error. PlanWrite
 * checks the list selection and the address, then picks a small builder that parses and scales the
 * values and joins them behind the station byte and function code. Where models differ, the model
 * index decides register, scale or code offset. No state is kept between calls.
 */
#include "device_writes.h"

#include "device_reads.h"
#include "field_text.h"
#include "register_map.h"

#include <optional>

namespace device {

using namespace tm60;

namespace {

std::string Single(const std::string& aa, std::uint16_t reg, const std::string& valueBytes) {
    return aa + " " + ByteText(kFnWriteSingle) + " " + WordText(reg) + " " + valueBytes;
}

// Register count 2 and byte count 4 are fixed, so v1 goes to reg and v2 to the register right
// after it. Both channels of a pair must therefore stay adjacent in the register map.
std::string Pair(const std::string& aa, std::uint16_t reg, std::int64_t v1, std::int64_t v2) {
    return aa + " " + ByteText(kFnWriteMultiple) + " " + WordText(reg) + " " + WordText(2) + " " +
           ByteText(4) + " " + WordText(v1) + " " + WordText(v2);
}

// The limits apply after scaling: at scale 100 the text "1.5" becomes 150, and 327.67 is the
// largest value that fits.
std::optional<std::int64_t> SignedWord(const std::string& text, int scale) {
    const auto v = ParseFieldNumber(text);
    if (!v)
        return std::nullopt;
    return RoundedInRange(*v * scale, INT16_MIN, INT16_MAX);
}

bool NeedsList(WriteOp op) {
    return op == WriteOp::Baud || op == WriteOp::Parity || op == WriteOp::StopBits ||
           op == WriteOp::SensorType;
}

WritePlan Invalid() {
    return {WriteError::InvalidInput, 0, {}};
}

} // namespace

std::string QuotientRemainderWord(std::int32_t v) {
    // Truncating division; the remainder keeps the sign of v.
    return ByteText(v / 256) + " " + ByteText(v % 256);
}

WritePlan PlanWrite(WriteOp op, const WriteInput& in) {
    // Tested before the address, so with both missing the selection is what gets reported.
    if (NeedsList(op) && in.listIndex < 0)
        return {WriteError::NeedsSelection, 0, {}};
    const auto aaOpt = AddressByte(in.slaveAddr);
    if (!aaOpt)
        return Invalid();
    const std::string& aa = *aaOpt;
    // An index of -1, no model, also counts as fine.
    const bool fine = in.modelIndex < kModelP;
    const int offsetScale = fine ? kScaleFine : kScaleCoarse;
    auto listCode = [&](std::uint16_t reg, int value) {
        return WritePlan{WriteError::None, code::kWrite, Single(aa, reg, "00 " + ByteText(value))};
    };
    auto word32 = [&](std::uint16_t reg) {
        const auto v = FieldInt32(in.field1);
        return v ? WritePlan{WriteError::None, code::kWrite,
                             Single(aa, reg, QuotientRemainderWord(*v))}
                 : Invalid();
    };
    auto signed16 = [&](std::uint16_t reg, int scale) {
        const auto v = SignedWord(in.field1, scale);
        return v ? WritePlan{WriteError::None, code::kWrite, Single(aa, reg, WordText(*v))}
                 : Invalid();
    };
    auto pair16 = [&](std::uint16_t reg, int scale) {
        const auto v1 = SignedWord(in.field1, scale);
        const auto v2 = SignedWord(in.field2, scale);
        return v1 && v2 ? WritePlan{WriteError::None, code::kWrite, Pair(aa, reg, *v1, *v2)}
                        : Invalid();
    };
    switch (op) {
    case WriteOp::Baud:
        return listCode(kRegBaudCode, in.listIndex);
    case WriteOp::Parity:
        return listCode(kRegParity, in.listIndex);
    case WriteOp::StopBits:
        return listCode(kRegStopBits, in.listIndex);
    case WriteOp::SensorType:
        // For model index 4 the list position is shifted by 16: position 2 is sent as code 18, "00
        // 12".
        return listCode(kRegSensorType,
                        in.listIndex + (in.modelIndex == kModelK ? kThermocoupleCodeBase : 0));
    case WriteOp::UpdateSpeed:
        return word32(kRegUpdateSpeed);
    case WriteOp::Address:
        return word32(kRegStationAddress);
    case WriteOp::BValueCh1:
        return signed16(kRegBValueCh1, 1);
    case WriteOp::BValueCh2:
        return signed16(kRegBValueCh2, 1);
    case WriteOp::BValueAll:
        return pair16(kRegBValueCh1, 1);
    case WriteOp::OffsetCh1:
        // An offset of 1.5 is written as 150 to the fine register, but as 15 to the coarse one.
        return signed16(fine ? kRegOffsetFineCh1 : kRegOffsetCoarseCh1, offsetScale);
    case WriteOp::OffsetCh2:
        return signed16(fine ? kRegOffsetFineCh2 : kRegOffsetCoarseCh2, offsetScale);
    case WriteOp::OffsetAll:
        return pair16(fine ? kRegOffsetFineCh1 : kRegOffsetCoarseCh1, offsetScale);
    case WriteOp::Restart:
        return {WriteError::None, code::kWrite, Single(aa, kRegRestart, WordText(kRestartCode))};
    case WriteOp::CommReset:
        // Carries its own request code instead of kWrite, which sets its reply apart from those of
        // the other writes.
        return {WriteError::None, code::kCommReset,
                Single(aa, kRegCommReset, WordText(kCommResetCode))};
    }
    return Invalid();
}

bool CommResetEchoMatches(const ByteArray& block) {
    // An exception reply (function byte with its top bit set) never counts.
    return block.size() >= 6 && block[1] == kFnWriteSingle && block[4] == (kCommResetCode >> 8) &&
           block[5] == (kCommResetCode & 0xFF);
}

} // namespace device
