/*
 * Pins the frame codec to fixed frames and corner values worked out beforehand, so no test derives
 * its expected result from the code it checks. Two suites run from tables, each with a row struct,
 * a PrintTo for failure output and a generator for the test names. The other tests cover parsing,
 * CRC checking, formatting and number conversion directly. Parsers report bad input through an
 * empty optional, so a result is asserted to hold a value before it is dereferenced.
 */
#include "codec/frame_codec.h"

#include <gtest/gtest.h>

namespace {

// text holds the bytes without their CRC, frame the same bytes with it. frame is compared as a
// string, so it needs the upper-case digits and single spaces that GetHEXString produces.
struct KnownFrame {
    const char* text;
    const char* frame;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KnownFrame.
void PrintTo(const KnownFrame& r, std::ostream* os) {
    *os << r.text;
}

class KnownFrames : public testing::TestWithParam<KnownFrame> {};

TEST_P(KnownFrames, CompletesWithCrcLowByteFirst) {
    const auto frame = CompleteFrame(GetParam().text);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(GetHEXString(*frame), GetParam().frame);
    EXPECT_TRUE(CheckCRC(*frame, static_cast<int>(frame->size())));
}

// GoogleTest wants unique names without spaces, so "01 03 02 00 C8 B9 D2" becomes
// Frame01030200C8B9D2. Two rows with the same frame would clash.
std::string RowName(const testing::TestParamInfo<KnownFrame>& info) {
    std::string name = "Frame";
    for (const char* c = info.param.frame; *c; ++c)
        if (*c != ' ')
            name.push_back(*c);
    return name;
}

INSTANTIATE_TEST_SUITE_P(Codec, KnownFrames,
                         testing::Values(KnownFrame{"01 03 00 28 00 01", "01 03 00 28 00 01 04 02"},
                                         KnownFrame{"00 03 00 00 00 05", "00 03 00 00 00 05 84 18"},
                                         KnownFrame{"01 03 00 00 00 01", "01 03 00 00 00 01 84 0A"},
                                         KnownFrame{"01 03 02 00 C8", "01 03 02 00 C8 B9 D2"},
                                         KnownFrame{"01 03 02 00 FA", "01 03 02 00 FA 38 07"}),
                         RowName);

TEST(GetByteArrForHexString, AcceptsLowerCaseAndOuterSpaces) {
    const auto upper = GetByteArrForHexString("01 03 02 A8 00 02", " ");
    ASSERT_TRUE(upper);
    EXPECT_EQ(GetByteArrForHexString("01 03 02 a8 00 02", " "), upper);
    EXPECT_EQ(GetByteArrForHexString("  01 03 02 A8 00 02   ", " "), upper);
    EXPECT_EQ(*upper, (ByteArray{0x01, 0x03, 0x02, 0xA8, 0x00, 0x02}));
}

TEST(GetByteArrForHexString, RejectsTextThatIsNotHexBytes) {
    // In order: nothing, blanks alone, a doubled separator, a non-hex digit, a value above FF, a
    // sign, a tab as separator, a 0x prefix.
    for (const char* bad : {"", "   ", "01  03", "01 0G", "01 100", "01 -1", "01\t03", "0x1"})
        EXPECT_FALSE(GetByteArrForHexString(bad, " ").has_value()) << '"' << bad << '"';
    EXPECT_FALSE(CompleteFrame("01 zz").has_value());
}

TEST(CheckCRC, TrueOnlyForTheExactCrc) {
    const ByteArray reply{0x01, 0x03, 0x02, 0x00, 0xC8, 0xB9, 0xD2};
    EXPECT_TRUE(CheckCRC(reply, 7));
    ByteArray lowChanged = reply;
    lowChanged[5] ^= 0x01;
    ByteArray highChanged = reply;
    highChanged[6] ^= 0x80;
    ByteArray swapped = reply;
    std::swap(swapped[5], swapped[6]);
    EXPECT_FALSE(CheckCRC(lowChanged, 7));
    EXPECT_FALSE(CheckCRC(highChanged, 7));
    EXPECT_FALSE(CheckCRC(swapped, 7));
    // With a count of 2, the bytes 01 03 would have to be the CRC of no data, which is FF FF.
    EXPECT_FALSE(CheckCRC(reply, 2));
    EXPECT_FALSE(CheckCRC(reply, 8)) << "a count beyond the array is never a frame";
}

TEST(GetCRC, NoBytesCoveredGivesFfFf) {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    GetCRC({0x01}, 0, lo, hi);
    EXPECT_EQ(lo, 0xFF);
    EXPECT_EQ(hi, 0xFF);
}

TEST(GetHEXString, UpperCaseSingleSpaces) {
    EXPECT_EQ(GetHEXString({0x0A}), "0A");
    EXPECT_EQ(GetHEXString({}), "");
    EXPECT_EQ(GetHEXString({0x00, 0xab, 0xff}), "00 AB FF");
}

struct ByteRuleRow {
    std::int64_t value;
    const char* byte;
};

void PrintTo(const ByteRuleRow& r, std::ostream* os) {
    *os << r.value;
}

class ByteRule : public testing::TestWithParam<ByteRuleRow> {};

TEST_P(ByteRule, LowBitsAsUpperCaseDigits) {
    EXPECT_EQ(ByteText(GetParam().value), GetParam().byte);
}

// The value is cut to its low eight bits: 300 is 0x12C and gives 2C, -200 is 0xFF38 in two's
// complement and gives 38.
INSTANTIATE_TEST_SUITE_P(Codec, ByteRule,
                         testing::Values(ByteRuleRow{0, "00"}, ByteRuleRow{10, "0A"},
                                         ByteRuleRow{255, "FF"}, ByteRuleRow{300, "2C"},
                                         ByteRuleRow{-200, "38"}, ByteRuleRow{3950, "6E"},
                                         ByteRuleRow{-32768, "00"}),
                         [](const testing::TestParamInfo<ByteRuleRow>& info) {
                             // A minus sign is not allowed in a test name, so -200 becomes
                             // Minus200.
                             const auto v = info.param.value;
                             return (v < 0 ? "Minus" : "Plus") + std::to_string(v < 0 ? -v : v);
                         });

TEST(ByteToInteger, CornerValues) {
    struct Row {
        std::uint8_t a, b;
        float value;
    };
    // The first byte is the high one of a signed 16-bit number: FF 38 is 65336, less 65536 gives
    // -200. A float holds every such number exactly, so comparing with EXPECT_EQ is sound.
    for (const Row& r : {Row{0xFF, 0x38, -200}, Row{0x00, 0xC8, 200}, Row{0x80, 0x00, -32768},
                         Row{0x7F, 0xFF, 32767}, Row{0xFF, 0xFF, -1}, Row{0xF8, 0x00, -2048}}) {
        float v = 0;
        byte_to_Integer(v, r.a, r.b);
        EXPECT_EQ(v, r.value) << int(r.a) << " " << int(r.b);
    }
}

TEST(InitArrLong, ParsesTheScanRatesAndRejectsBadPieces) {
    const auto rates = initArr_Long("300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200");
    ASSERT_TRUE(rates);
    // Must stop the test on a mismatch, since index 8 is read below.
    ASSERT_EQ(rates->size(), 11u);
    EXPECT_EQ(rates->front(), 300);
    EXPECT_EQ((*rates)[8], 56000);
    EXPECT_EQ(rates->back(), 115200);
    for (const char* bad : {"", "300,,600", "300,6x0", "99999999999", "300 "})
        EXPECT_FALSE(initArr_Long(bad).has_value()) << '"' << bad << '"';
}

} // namespace
