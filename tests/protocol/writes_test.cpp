#include "protocol/field_text.h"
#include "protocol/register_table.h"
#include "protocol/writes.h"

#include <gtest/gtest.h>
#include <string>

using namespace protocol;

namespace {

// The command text of a request: its bytes without the CRC.
std::string Text(const Request& r) {
    return GetHEXString(RequestBytes(r));
}

struct WriteRow {
    const char* name;
    WriteId op;
    int model;
    int listIndex;
    const char* field1;
    const char* field2;
    const char* text;
};

class Write : public testing::TestWithParam<WriteRow> {};

TEST_P(Write, CommandText) {
    const WriteRow& r = GetParam();
    const WritePlan plan = PlanWrite(r.op, {1, r.listIndex, r.field1, r.field2, r.model});
    EXPECT_EQ(plan.error, WriteError::None);
    EXPECT_EQ(plan.request.recipe.code, kWriteCode);
    EXPECT_EQ(Text(plan.request), r.text);
}

INSTANTIATE_TEST_SUITE_P(
    Device, Write,
    testing::Values(
        WriteRow{"BValue3950", WriteOf("b1"), kNoModel, -1, "3950", "", "01 06 02 58 0F 6E"},
        WriteRow{"BValueHalfToEven", WriteOf("b2"), kNoModel, -1, "2.5", "", "01 06 02 59 00 02"},
        WriteRow{"BValueHalfUp", WriteOf("b2"), kNoModel, -1, "3.5", "", "01 06 02 59 00 04"},
        WriteRow{"BValueMinus", WriteOf("b1"), kNoModel, -1, "-32768", "", "01 06 02 58 80 00"},
        WriteRow{"BValuesBoth", PairWriteOf("b1"), kModelN, -1, "3950", "-1",
                 "01 10 02 58 00 02 04 0F 6E FF FF"},
        WriteRow{"OffsetsModel4", PairWriteOf("offset1"), kModelK, -1, "12.7", "-12.8",
                 "01 10 02 F8 00 02 04 00 7F FF 80"},
        WriteRow{"OffsetsNoModel", PairWriteOf("offset1"), kNoModel, -1, "10", "-10",
                 "01 10 01 F4 00 02 04 03 E8 FC 18"},
        WriteRow{"OffsetMinusHalfModel0", WriteOf("offset1"), kModelN, -1, "-0.5", "",
                 "01 06 01 F4 FF CE"},
        WriteRow{"OffsetMinusHalfModel4", WriteOf("offset2"), kModelK, -1, "-0.5", "",
                 "01 06 02 F9 FF FB"},
        WriteRow{"OffsetTieDown", WriteOf("offset1"), kModelN, -1, "0.125", "",
                 "01 06 01 F4 00 0C"},
        WriteRow{"OffsetTieUp", WriteOf("offset1"), kModelN, -1, "0.375", "", "01 06 01 F4 00 26"},
        WriteRow{"OffsetDoubleProduct", WriteOf("offset1"), kModelN, -1, "1.005", "",
                 "01 06 01 F4 00 64"},
        WriteRow{"UpdateSpeed", WriteOf("update-speed"), kNoModel, -1, "1", "",
                 "01 06 01 11 00 01"},
        WriteRow{"Address300", WriteOf("address"), kNoModel, -1, "300", "", "01 06 00 1E 01 2C"},
        WriteRow{"Address65535", WriteOf("address"), kNoModel, -1, "65535", "",
                 "01 06 00 1E FF FF"},
        WriteRow{"Address65536", WriteOf("address"), kNoModel, -1, "65536", "",
                 "01 06 00 1E 00 00"},
        WriteRow{"AddressMinus1", WriteOf("address"), kNoModel, -1, "-1", "", "01 06 00 1E 00 FF"},
        WriteRow{"AddressMinus256", WriteOf("address"), kNoModel, -1, "-256", "",
                 "01 06 00 1E FF 00"},
        WriteRow{"SensorModel4", WriteOf("sensor"), kModelK, 7, "", "", "01 06 00 DC 00 17"},
        WriteRow{"SensorModel3", WriteOf("sensor"), kModelP, 1, "", "", "01 06 00 DC 00 01"},
        WriteRow{"Baud9600", WriteOf("baud"), kNoModel, 5, "", "", "01 06 00 1F 00 05"},
        WriteRow{"Parity", WriteOf("parity"), kNoModel, 2, "", "", "01 06 00 23 00 02"},
        WriteRow{"StopBits", WriteOf("stop-bits"), kNoModel, 0, "", "", "01 06 00 22 00 00"}),
    [](const testing::TestParamInfo<WriteRow>& info) { return std::string(info.param.name); });

// The firmware's restart code 0x5AA5 and communication-reset code 0xA55A, high byte first.
TEST(Write, RestartAndCommunicationReset) {
    const WritePlan restart = PlanWrite(WriteOf("restart"), {1, -1, "", "", -1});
    EXPECT_EQ(restart.request.recipe.code, kWriteCode);
    EXPECT_EQ(restart.request.recipe.reply, Recipe::Logged);
    EXPECT_EQ(Text(restart.request), "01 06 00 25 5A A5");
    const WritePlan reset = PlanWrite(WriteOf("comm-reset"), {1, -1, "", "", -1});
    EXPECT_EQ(reset.request.recipe.code, 4);
    EXPECT_EQ(reset.request.recipe.reply, Recipe::Echo);
    EXPECT_EQ(Text(reset.request), "01 06 01 09 A5 5A");
    const Request& r = reset.request;
    EXPECT_TRUE(EchoMatches(r, *CompleteFrame("01 06 01 09 A5 5A")));
    EXPECT_FALSE(EchoMatches(r, *CompleteFrame("01 06 01 09 5A A5"))) << "byte order";
    EXPECT_FALSE(EchoMatches(r, *CompleteFrame("01 06 01 09 00 00")));
    // An exception frame whose bytes 4 and 5 happen to match still never counts.
    EXPECT_FALSE(EchoMatches(r, ByteArray{0x01, 0x86, 0x02, 0x00, 0xA5, 0x5A}));
    EXPECT_FALSE(EchoMatches(r, *CompleteFrame("01 86 02")));
}

TEST(Write, RestartAndCommunicationResetWriteTheConfiguredCodes) {
    const FirmwareCodes codes{0x1234, 0xBEEF};
    const WriteInput in{7, -1, "", "", -1};
    EXPECT_EQ(Text(PlanWrite(WriteOf("restart"), in, codes).request), "07 06 00 25 12 34");
    const Request reset = PlanWrite(WriteOf("comm-reset"), in, codes).request;
    EXPECT_EQ(Text(reset), "07 06 01 09 BE EF");
    EXPECT_TRUE(EchoMatches(reset, *CompleteFrame("07 06 01 09 BE EF")));
    EXPECT_FALSE(EchoMatches(reset, *CompleteFrame("07 06 01 09 A5 5A")))
        << "the echo is compared with the code in use, not the default";
    EXPECT_EQ(Text(PlanWrite(WriteOf("baud"), {7, 5, "", "", -1}, codes).request),
              "07 06 00 1F 00 05")
        << "other writes do not change";
}

struct CodeWordRow {
    const char* name;
    const char* text;
    int expected; // -1: does not parse
};

class CodeWord : public testing::TestWithParam<CodeWordRow> {};

TEST_P(CodeWord, ParsesHexWordsOnly) {
    const CodeWordRow& r = GetParam();
    const auto v = ParseCodeWord(r.text);
    if (r.expected < 0) {
        EXPECT_FALSE(v.has_value());
    } else {
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, r.expected);
        EXPECT_EQ(ParseCodeWord(CodeWordText(*v)), v) << "the text form reads back";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodeWord,
    testing::Values(CodeWordRow{"Upper", "0x5AA5", 0x5AA5}, CodeWordRow{"Lower", "0xa55a", 0xA55A},
                    CodeWordRow{"CapitalX", "0XBEEF", 0xBEEF},
                    CodeWordRow{"ShortAndBlanks", " \t0x1 ", 0x0001},
                    CodeWordRow{"Largest", "0xFFFF", 0xFFFF}, CodeWordRow{"Zero", "0x0", 0},
                    CodeWordRow{"FiveDigits", "0x10000", -1}, CodeWordRow{"Decimal", "23205", -1},
                    CodeWordRow{"NoDigits", "0x", -1}, CodeWordRow{"NotHex", "0x5AG5", -1},
                    CodeWordRow{"Empty", "", -1}, CodeWordRow{"Negative", "-0x1", -1},
                    CodeWordRow{"InnerBlank", "0x5A A5", -1},
                    CodeWordRow{"Trailing", "0x5AA5h", -1}),
    [](const testing::TestParamInfo<CodeWordRow>& info) { return std::string(info.param.name); });

TEST(Write, ListButtonsNeedASelectionFirst) {
    for (WriteId op : {WriteOf("baud"), WriteOf("parity"), WriteOf("stop-bits"), WriteOf("sensor")})
        EXPECT_EQ(PlanWrite(op, {1, -1, "", "", -1}).error, WriteError::NeedsSelection);
    EXPECT_EQ(PlanWrite(WriteOf("baud"), {StationByte("x"), -1, "", "", -1}).error,
              WriteError::NeedsSelection)
        << "the selection is checked before anything else";
}

struct BadRow {
    const char* name;
    WriteId op;
    const char* slave;
    const char* field;
    int model;
};

class BadInput : public testing::TestWithParam<BadRow> {};

TEST_P(BadInput, SendsNothing) {
    const BadRow& r = GetParam();
    const WritePlan plan = PlanWrite(r.op, {StationByte(r.slave), 1, r.field, r.field, r.model});
    EXPECT_EQ(plan.error, WriteError::InvalidInput);
    EXPECT_TRUE(plan.request.words.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Device, BadInput,
    testing::Values(BadRow{"Empty", WriteOf("b1"), "1", "", -1},
                    BadRow{"SingleSpace", WriteOf("update-speed"), "1", " ", -1},
                    BadRow{"Letters", WriteOf("address"), "1", "abc", -1},
                    BadRow{"Comma", WriteOf("offset1"), "1", "1,5", 0},
                    BadRow{"Hex", WriteOf("b2"), "1", "0x10", -1},
                    BadRow{"Exponent", WriteOf("b2"), "1", "1e3", -1},
                    BadRow{"BValueTooBig", PairWriteOf("b1"), "1", "32768", -1},
                    BadRow{"OffsetScaledTooBig", WriteOf("offset1"), "1", "327.68", 0},
                    BadRow{"OffsetScaledFitsAtTenths", WriteOf("offset1"), "1", "3276.8", 4},
                    BadRow{"AddressBeyond32Bits", WriteOf("address"), "1", "2147483648", -1},
                    BadRow{"SlaveAddressLetters", WriteOf("restart"), "a", "", -1},
                    BadRow{"SlaveAddressBlank", WriteOf("comm-reset"), " ", "", -1},
                    BadRow{"SlaveAddressTooBig", WriteOf("baud"), "99999999999", "", -1}),
    [](const testing::TestParamInfo<BadRow>& info) { return std::string(info.param.name); });

TEST(FieldText, StationByteIsTheLowByteOfTheRoundedValue) {
    EXPECT_EQ(StationByte("1"), 0x01);
    EXPECT_EQ(StationByte("255"), 0xFF);
    EXPECT_EQ(StationByte("256"), 0x00);
    EXPECT_EQ(StationByte("2.5"), 0x02);
    EXPECT_EQ(StationByte(" 7 "), 0x07);
    EXPECT_EQ(StationByte("-1"), 0xFF);
    EXPECT_FALSE(StationByte(""));
}

} // namespace
