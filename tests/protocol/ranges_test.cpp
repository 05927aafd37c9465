// What a value takes, as `names` lists it and the encoders hold to it, against what its
// registers read: the range is numbers of the row, decoded and listed at the same scale.
#include "protocol/values.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace protocol;

namespace {

struct RangeRow {
    const char* name;
    const char* value;
    int model;
    const char* text;
};
void PrintTo(const RangeRow& r, std::ostream* os) {
    *os << r.value << " " << r.model;
}

class ListedRange : public testing::TestWithParam<RangeRow> {};

TEST_P(ListedRange, IsTheModelsOwn) {
    const RangeRow& r = GetParam();
    const ValueInfo* v = ValueNamed(r.value);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(RangeText(*v, r.model), r.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ListedRange,
    testing::Values(
        // 0.1 degree registers hold -3276.8 to 3276.7, the 0.01 degree ones -327.68 to
        // 327.67; a model with both lists what both hold.
        RangeRow{"Ch1BothResolutions", "ch1", kModelN, "-327.68..327.67"},
        RangeRow{"Ch1TenthsOnly", "ch1", kModelK, "-3276.8..3276.7"},
        RangeRow{"Ch2EachModel", "ch2", kNoModel, "-327.68..327.67; P, K: -3276.8..3276.7"},
        RangeRow{"ModuleTemp", "module-temp", kNoModel, "-3276.8..3276.7"},
        RangeRow{"OffsetHundredths", "offset1", kModelH, "-327.68..327.67"},
        RangeRow{"OffsetTenths", "offset2", kModelP, "-3276.8..3276.7"},
        RangeRow{"OffsetEachModel", "offset1", kNoModel, "-327.68..327.67; P, K: -3276.8..3276.7"},
        // Whole-number settings: their own bounds.
        RangeRow{"Address", "address", kNoModel, "1..247"},
        RangeRow{"UpdateSpeed", "update-speed", kNoModel, "0..65535"},
        // Written signed, read back unsigned.
        RangeRow{"BValue", "b1", kModelN, "-32768..65535"},
        RangeRow{"Id", "id", kNoModel, "0..65535"}, RangeRow{"Ntc", "ntc2", kModelN, "0..65535"},
        // Codes: the entries.
        RangeRow{"Parity", "parity", kNoModel, "none, odd, even"},
        RangeRow{"StopBits", "stop-bits", kNoModel, "1, 1.5, 2"},
        RangeRow{"SensorP", "sensor", kModelP, "PT100, PT1000"},
        RangeRow{"SensorWithoutModel", "sensor", kNoModel, "the model's sensors"}),
    [](const testing::TestParamInfo<RangeRow>& info) { return std::string(info.param.name); });

// The number of a decoded word.
double NumberOf(const Reading& r) {
    return r.kind == Reading::Integer ? static_cast<double>(r.integer) : r.number;
}

// Every word a value's registers read: the range is exactly what they read (a value
// written signed also takes the negative words it reads back unsigned).
void ExpectReadsItsRange(const ValueRow& v) {
    for (const Place* p : {&v.plain, &v.fine, &v.coarse}) {
        if (!p->exists())
            continue;
        SCOPED_TRACE(std::string(v.name) + " at scale " + std::to_string(p->scale));
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        for (unsigned word = 0; word <= 0xFFFF; ++word) {
            const Reading r = DecodeWord(v, *p, static_cast<std::uint16_t>(word), kNoModel);
            if (r.kind == Reading::SensorError)
                continue;
            ASSERT_TRUE(r.kind == Reading::Number || r.kind == Reading::Integer) << word;
            low = std::min(low, NumberOf(r));
            high = std::max(high, NumberOf(r));
        }
        const Range range = RangeOf(v, *p);
        EXPECT_EQ(high, range.high());
        if (v.wrapsUnsigned)
            EXPECT_GE(low, range.low());
        else
            EXPECT_EQ(low, range.low());
    }
}

TEST(Ranges, AreWhatEveryRegisterReads) {
    for (const ValueInfo& v : Values())
        // Not the code tables, nor the settings' own bounds.
        if (v.codes == Codes::None && v.highest <= v.lowest)
            ExpectReadsItsRange(v);
}

// A read-only unsigned value in hundredths of a volt, as a module could have.
constexpr ValueRow kSupply = Value("supply", Type::Unsigned, 0x0700, 100).In("V");

TEST(Ranges, AScaledUnsignedValueReadsAndListsAtItsScale) {
    const Reading r = DecodeWord(kSupply, kSupply.plain, 2400, kNoModel);
    EXPECT_EQ(r.kind, Reading::Number);
    EXPECT_EQ(r.text, "24");
    EXPECT_EQ(r.number, 24.0);
    EXPECT_EQ(DecodeWord(kSupply, kSupply.plain, 1234, kModelK).text, "12.34");
    EXPECT_EQ(DecodeWord(kSupply, kSupply.plain, 0xFFFF, kNoModel).number, 655.35);
    EXPECT_EQ(RangeText(kSupply), "0..655.35");
    ExpectReadsItsRange(kSupply);
}

// A scaled value written as it is read: the encoder multiplies by the scale the decoder
// divides by, and holds to the range that is listed.
constexpr ValueRow kSetPoint =
    Value("set-point", Type::Unsigned, 0x0701, 100).In("V").Written(Encoding::Signed16);

TEST(Ranges, AScaledValueWritesWhatItReads) {
    std::string error;
    const auto w = EncodeValue(kSetPoint, "24.5", 1, kNoModel, error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->word, 2450);
    EXPECT_EQ(DecodeWord(kSetPoint, kSetPoint.plain, w->word, kNoModel).text, "24.5");
    EXPECT_FALSE(EncodeValue(kSetPoint, "-0.01", 1, kNoModel, error));
    EXPECT_EQ(error, "set-point takes 0..655.35, not \"-0.01\"");
}

} // namespace
