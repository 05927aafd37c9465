#include "reads.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// A block completed with its CRC from the hex text of everything before the CRC.
ByteArray Reply(const char* text) {
    return CompleteFrame(text).value();
}

struct DecodeRow {
    const char* name;
    int code;
    const char* reply; // without CRC
    bool tempHigh;
    int model;
    std::vector<Update> expected;
};

class Decode : public testing::TestWithParam<DecodeRow> {};

TEST_P(Decode, Updates) {
    const DecodeRow& r = GetParam();
    DecodeContext ctx{r.tempHigh, r.model, r.model == 4 ? 8 : r.model == 3 ? 2 : 5};
    EXPECT_EQ(DecodeReply(r.code, Reply(r.reply), ctx), r.expected);
}

using U = Update;
using T = Value;

INSTANTIATE_TEST_SUITE_P(
    Device, Decode,
    testing::Values(
        DecodeRow{"Ch1Coarse", 2, "01 03 02 00 FA", false, -1, {U::Text(T::Ch1Temperature, "25")}},
        DecodeRow{
            "Ch2Coarse", 3, "01 03 02 00 FD", false, -1, {U::Text(T::Ch2Temperature, "25.3")}},
        DecodeRow{
            "Ch1Negative", 2, "01 03 02 FF FB", false, -1, {U::Text(T::Ch1Temperature, "-0.5")}},
        DecodeRow{"Ch1Fine", 2, "01 03 02 00 FB", true, -1, {U::Text(T::Ch1Temperature, "2.51")}},
        DecodeRow{
            "Ch1FineSmall", 2, "01 03 02 00 07", true, -1, {U::Text(T::Ch1Temperature, "0.07")}},
        DecodeRow{"Ch1Zero", 2, "01 03 02 00 00", false, -1, {U::Text(T::Ch1Temperature, "0")}},
        DecodeRow{
            "SentinelCoarse", 2, "01 03 02 F8 00", false, -1, {U::Text(T::Ch1Temperature, "错误")}},
        DecodeRow{
            "SentinelFine", 3, "01 03 02 F8 00", true, -1, {U::Text(T::Ch2Temperature, "错误")}},
        DecodeRow{"OffsetHasNoSentinel",
                  31,
                  "01 03 02 F8 00",
                  false,
                  0,
                  {U::Text(T::OffsetCh1, "-20.48")}},
        DecodeRow{
            "OffsetFfffModel0", 32, "01 03 02 FF FF", false, 0, {U::Text(T::OffsetCh2, "-0.01")}},
        DecodeRow{
            "OffsetFfffModel4", 31, "01 03 02 FF FF", false, 4, {U::Text(T::OffsetCh1, "-0.1")}},
        DecodeRow{"OffsetsBoth",
                  39,
                  "00 03 04 03 E8 FC 18",
                  false,
                  -1,
                  {U::Text(T::OffsetCh1, "10"), U::Text(T::OffsetCh2, "-10")}},
        DecodeRow{"AllFineWithColour",
                  6,
                  "01 03 04 09 C4 09 CA",
                  true,
                  -1,
                  {U::Text(T::Ch1Temperature, "25", Colour::ButtonText),
                   U::Text(T::Ch2Temperature, "25.06", Colour::Red)}},
        DecodeRow{"AllFineEdgesInside",
                  6,
                  "01 03 04 09 BF 09 C9",
                  true,
                  -1,
                  {U::Text(T::Ch1Temperature, "24.95", Colour::ButtonText),
                   U::Text(T::Ch2Temperature, "25.05", Colour::ButtonText)}},
        DecodeRow{"AllCoarseNoColour",
                  6,
                  "01 03 04 00 FA 00 FD",
                  false,
                  -1,
                  {U::Text(T::Ch1Temperature, "25"), U::Text(T::Ch2Temperature, "25.3")}},
        DecodeRow{"AllFineSentinelNoColour",
                  6,
                  "01 03 04 F8 00 09 C4",
                  true,
                  -1,
                  {U::Text(T::Ch1Temperature, "错误"),
                   U::Text(T::Ch2Temperature, "25", Colour::ButtonText)}},
        DecodeRow{"ModuleTempIgnoresFineMode",
                  8,
                  "01 03 02 01 0C",
                  true,
                  0,
                  {U::Text(T::ModuleTemperature, "26.8")}},
        DecodeRow{"ModuleTempSentinel",
                  8,
                  "01 03 02 F8 00",
                  false,
                  0,
                  {U::Text(T::ModuleTemperature, "错误")}},
        DecodeRow{"IdUnsigned", 7, "01 03 02 FF FF", false, -1, {U::Text(T::HardwareId, "65535")}},
        DecodeRow{"Address", 9, "01 03 02 01 2C", false, -1, {U::Text(T::StationAddress, "300")}},
        DecodeRow{"UpdateSpeed", 12, "01 03 02 00 01", false, -1, {U::Text(T::UpdateSpeed, "1")}},
        DecodeRow{"BValues",
                  28,
                  "00 03 04 0F 6E 0F 6F",
                  false,
                  -1,
                  {U::Text(T::BValueCh1, "3950"), U::Text(T::BValueCh2, "3951")}},
        DecodeRow{"BValueCh2", 21, "01 03 02 0F 6E", false, -1, {U::Text(T::BValueCh2, "3950")}},
        DecodeRow{"NtcAll",
                  58,
                  "01 03 04 27 10 FF FF",
                  false,
                  -1,
                  {U::Text(T::NtcResistanceCh1, "10000"), U::Text(T::NtcResistanceCh2, "65535")}},
        DecodeRow{
            "NtcCh1", 50, "01 03 02 27 10", false, -1, {U::Text(T::NtcResistanceCh1, "10000")}},
        DecodeRow{
            "BaudHighByteIgnored", 10, "01 03 02 01 08", false, -1, {U::Select(T::BaudCode, 8)}},
        DecodeRow{"BaudOutOfRange", 10, "01 03 02 00 0C", false, -1, {}},
        DecodeRow{"StopBits", 40, "01 03 02 00 02", false, -1, {U::Select(T::StopBitsCode, 2)}},
        DecodeRow{"ParityOutOfRange", 41, "01 03 02 00 05", false, -1, {}},
        DecodeRow{"SensorJAtModel4", 11, "01 03 02 00 11", false, 4, {U::Select(T::SensorType, 1)}},
        DecodeRow{"SensorNAtModel4", 11, "01 03 02 00 17", false, 4, {U::Select(T::SensorType, 7)}},
        DecodeRow{
            "SensorCode15AtModel4", 11, "01 03 02 00 0F", false, 4, {U::Select(T::SensorType, -1)}},
        DecodeRow{"Sensor0x11AtModel3", 11, "01 03 02 00 11", false, 3, {}},
        DecodeRow{"OneRegisterForTwo",
                  58,
                  "01 03 02 27 10",
                  false,
                  -1,
                  {U::Text(T::NtcResistanceCh1, "10000")}},
        DecodeRow{"ExceptionChangesNothing", 2, "01 83 02", false, -1, {}},
        DecodeRow{"LateWriteEcho", 2, "01 06 02 58 0F 6E", false, -1, {}},
        DecodeRow{"ByteCountMismatch", 6, "01 03 04 00 FA", false, -1, {}},
        DecodeRow{"WriteCodeDecodesNothing", 0, "01 03 02 00 FA", false, -1, {}}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return std::string(info.param.name); });

TEST(ScaledText, ShortestDecimalOfTheFloatQuotient) {
    EXPECT_EQ(ScaledText(250, 10), "25");
    EXPECT_EQ(ScaledText(253, 10), "25.3");
    EXPECT_EQ(ScaledText(-5, 10), "-0.5");
    EXPECT_EQ(ScaledText(251, 100), "2.51");
    EXPECT_EQ(ScaledText(7, 100), "0.07");
    EXPECT_EQ(ScaledText(0, 100), "0");
    EXPECT_EQ(ScaledText(-32768, 100), "-327.68");
    EXPECT_EQ(ScaledText(32767, 10), "3276.7");
    EXPECT_EQ(ScaledText(30000, 10), "3000");
}

struct PlanRow {
    const char* name;
    ReadOp op;
    bool tempHigh;
    int model;
    int code;
    const char* frame;
};

class Plan : public testing::TestWithParam<PlanRow> {};

TEST_P(Plan, CommandFrame) {
    const PlanRow& r = GetParam();
    const ReadPlan plan = PlanRead(r.op, "01", r.tempHigh, r.model);
    EXPECT_EQ(plan.code, r.code);
    const auto frame = CompleteFrame(plan.commandText);
    ASSERT_TRUE(frame) << plan.commandText;
    const ByteArray bytes(frame->begin(), frame->end() - 2);
    EXPECT_EQ(GetHEXString(bytes), r.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Device, Plan,
    testing::Values(PlanRow{"Ch1", ReadOp::TempCh1, false, -1, 2, "01 03 00 28 00 01"},
                    PlanRow{"Ch1Fine", ReadOp::TempCh1, true, -1, 2, "01 03 02 A8 00 01"},
                    PlanRow{"Ch2", ReadOp::TempCh2, false, -1, 3, "01 03 00 29 00 01"},
                    PlanRow{"Ch2Fine", ReadOp::TempCh2, true, 0, 3, "01 03 02 A9 00 01"},
                    PlanRow{"All", ReadOp::TempAll, false, -1, 6, "01 03 00 28 00 02"},
                    PlanRow{"AllFine", ReadOp::TempAll, true, -1, 6, "01 03 02 A8 00 02"},
                    PlanRow{"ModuleTemp", ReadOp::ModuleTemp, false, -1, 8, "01 03 00 20 00 01"},
                    PlanRow{"Id", ReadOp::Id, false, -1, 7, "01 03 00 21 00 01"},
                    PlanRow{"Address", ReadOp::Address, false, -1, 9, "01 03 00 1E 00 01"},
                    PlanRow{"Baud", ReadOp::Baud, false, -1, 10, "01 03 00 1F 00 01"},
                    PlanRow{"Stop", ReadOp::StopBits, false, -1, 40, "01 03 00 22 00 01"},
                    PlanRow{"Parity", ReadOp::Parity, false, -1, 41, "01 03 00 23 00 01"},
                    PlanRow{"Sensor", ReadOp::SensorType, false, 4, 11, "01 03 00 DC 00 01"},
                    PlanRow{"Speed", ReadOp::UpdateSpeed, false, -1, 12, "01 03 01 11 00 01"},
                    PlanRow{"B1", ReadOp::BValueCh1, false, -1, 20, "01 03 02 58 00 01"},
                    PlanRow{"B2", ReadOp::BValueCh2, false, -1, 21, "01 03 02 59 00 01"},
                    PlanRow{"BAllToZero", ReadOp::BValueAll, false, -1, 28, "00 03 02 58 00 02"},
                    PlanRow{"Off1Fine", ReadOp::OffsetCh1, false, 2, 31, "01 03 01 F4 00 01"},
                    PlanRow{"Off1Coarse", ReadOp::OffsetCh1, false, 3, 31, "01 03 02 F8 00 01"},
                    PlanRow{"Off2Fine", ReadOp::OffsetCh2, false, -1, 32, "01 03 01 F5 00 01"},
                    PlanRow{"Off2Coarse", ReadOp::OffsetCh2, false, 4, 32, "01 03 02 F9 00 01"},
                    PlanRow{"OffAllFine", ReadOp::OffsetAll, false, -1, 39, "00 03 01 F4 00 02"},
                    PlanRow{"OffAllCoarse", ReadOp::OffsetAll, false, 4, 39, "00 03 02 F8 00 02"},
                    PlanRow{"Ntc1", ReadOp::NtcCh1, false, -1, 50, "01 03 06 68 00 01"},
                    PlanRow{"Ntc2", ReadOp::NtcCh2, false, -1, 51, "01 03 06 69 00 01"},
                    PlanRow{"NtcAllUsesAddress", ReadOp::NtcAll, false, -1, 58,
                            "01 03 06 68 00 02"}),
    [](const testing::TestParamInfo<PlanRow>& info) { return std::string(info.param.name); });

TEST(Plan, ClearsItsTargets) {
    const ReadPlan all = PlanRead(ReadOp::TempAll, "01", false, -1);
    EXPECT_EQ(all.cleared, (std::vector<Update>{U::Text(T::Ch1Temperature, " "),
                                                U::Text(T::Ch2Temperature, " ")}));
    EXPECT_EQ(PlanRead(ReadOp::ModuleTemp, "01", false, -1).cleared,
              std::vector<Update>{U::Text(T::ModuleTemperature, "")});
    EXPECT_EQ(PlanRead(ReadOp::Baud, "01", false, -1).cleared,
              std::vector<Update>{U::Select(T::BaudCode, -1)});
}

} // namespace
