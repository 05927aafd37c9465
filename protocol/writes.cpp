/*
 * Turns the text and list selections of a set button into one write request, and checks the answer
 * against it. PlanWrite looks up the value's row, encodes each field through EncodeNumber and
 * builds the frame for one register or for two in a row. Any input that gives no word ends in a
 * typed error with an empty request, so a half-valid pair writes nothing.
 */
#include "protocol/writes.h"

#include "protocol/field_text.h"
#include "protocol/models.h"

namespace protocol {

namespace {

constexpr ValueId kRestart = Id("restart");
constexpr ValueId kCommReset = Id("comm-reset");

// A 16-bit two's complement word.
std::uint16_t Word(std::int64_t v) {
    // Going through unsigned keeps the low 16 bits of a negative value: -1 becomes 0xFFFF.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu);
}

// None covers both text that is no number and a number that does not fit; PlanWrite reports the
// two alike.
std::optional<std::uint16_t> FieldWord(const ValueRow& row, const Place& place,
                                       const std::string& text) {
    const auto v = ParseFieldNumber(text);
    return v ? EncodeNumber(row, place, *v) : std::nullopt;
}

WritePlan Invalid() {
    return {WriteError::InvalidInput, {}};
}

} // namespace

// Below zero this differs from two's complement: -300 splits into -1 and -44, giving 0xFFD4 rather
// than 0xFED4.
std::uint16_t QuotientRemainderWord(std::int32_t v) {
    // Truncating division; the remainder keeps the sign of v. Each is one byte.
    const auto byte = [](std::int32_t x) { return static_cast<std::uint32_t>(x) & 0xFFu; };
    return static_cast<std::uint16_t>(byte(v / 256) << 8 | byte(v % 256));
}

std::optional<std::uint16_t> EncodeNumber(const ValueRow& row, const Place& place, double value) {
    switch (row.encoding) {
    case Encoding::ListCode:
        return Word(static_cast<std::int64_t>(value) & 0xFF);
    case Encoding::QuotientRemainder: {
        const auto v = RoundedInRange(value, INT32_MIN, INT32_MAX);
        return v ? std::optional<std::uint16_t>(
                       QuotientRemainderWord(static_cast<std::int32_t>(*v)))
                 : std::nullopt;
    }
    case Encoding::Signed16: {
        // The range applies after scaling: at a scale of 10, 25.5 is written as 255 and 4000 is
        // refused.
        const auto v = RoundedInRange(value * place.scale, INT16_MIN, INT16_MAX);
        return v ? std::optional<std::uint16_t>(Word(*v)) : std::nullopt;
    }
    case Encoding::Command:
        return row.command;
    case Encoding::None:
        break;
    }
    return std::nullopt;
}

WritePlan PlanWrite(WriteId write, const WriteInput& in, const FirmwareCodes& codes) {
    const ValueRow& row = Row(write.value());
    // Tested before the station, so a missing selection is the error reported when both are bad.
    if (row.encoding == Encoding::ListCode && in.listIndex < 0)
        return {WriteError::NeedsSelection, {}};
    if (!in.station)
        return Invalid();
    const Place& place = PlaceOf(row, in.modelIndex, false);
    WritePlan plan;
    if (write.pair()) {
        // PairWriteOf has already checked that a next row exists. Only the first row's address
        // goes into the frame; the second's place serves its encoding.
        const ValueRow& second = Row(IdAt(write.value().index() + 1));
        const auto w1 = FieldWord(row, place, in.field1);
        const auto w2 = FieldWord(second, PlaceOf(second, in.modelIndex, false), in.field2);
        if (!w1 || !w2)
            return Invalid();
        plan.request = WriteRequest(*in.station, place.address, {*w1, *w2});
    } else {
        std::optional<std::uint16_t> word;
        if (row.encoding == Encoding::ListCode) {
            const int base = row.codes == Codes::Sensor ? SensorCodeBase(in.modelIndex) : 0;
            word = EncodeNumber(row, place, in.listIndex + base);
        } else if (row.encoding == Encoding::Command) {
            word = write.value() == kRestart     ? codes.restart
                   : write.value() == kCommReset ? codes.commReset
                                                 : row.command;
        } else {
            word = FieldWord(row, place, in.field1);
        }
        if (!word)
            return Invalid();
        plan.request = WriteRequest(*in.station, place.address, *word);
    }
    // Set last, because both branches replace the whole request.
    plan.request.recipe = {row.writeCode, row.echoChecked ? Recipe::Echo : Recipe::Logged,
                           in.modelIndex};
    return plan;
}

bool EchoMatches(const Request& request, const ByteArray& block) {
    if (request.words.empty())
        return false;
    // For a pair this is the first word only.
    const std::uint16_t value = request.words.front();
    // An exception reply (function byte with its top bit set) never counts.
    return block.size() >= 6 && block[1] == kFnWriteSingle && block[4] == (value >> 8) &&
           block[5] == (value & 0xFF);
}

} // namespace protocol
