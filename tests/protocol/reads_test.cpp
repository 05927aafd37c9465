#include "models.h"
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
    DecodeContext ctx{r.tempHigh, r.model,
                      static_cast<int>(r.model == kModelP || r.model == kModelK
                                           ? ProfileFor(r.model).sensorList.size
                                           : SensorTypesDigital().size)};
    EXPECT_EQ(DecodeReply(r.code, Reply(r.reply), ctx), r.expected);
}

using U = Update;
using T = Value;

INSTANTIATE_TEST_SUITE_P(
    Device, Decode,
    testing::Values(
        DecodeRow{"Ch1Coarse",
                  code::kTempCh1,
                  "01 03 02 00 FA",
                  false,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "25")}},
        DecodeRow{"Ch2Coarse",
                  code::kTempCh2,
                  "01 03 02 00 FD",
                  false,
                  kNoModel,
                  {U::Text(T::Ch2Temperature, "25.3")}},
        DecodeRow{"Ch1Negative",
                  code::kTempCh1,
                  "01 03 02 FF FB",
                  false,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "-0.5")}},
        DecodeRow{"Ch1Fine",
                  code::kTempCh1,
                  "01 03 02 00 FB",
                  true,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "2.51")}},
        DecodeRow{"Ch1FineSmall",
                  code::kTempCh1,
                  "01 03 02 00 07",
                  true,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "0.07")}},
        DecodeRow{"Ch1Zero",
                  code::kTempCh1,
                  "01 03 02 00 00",
                  false,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "0")}},
        DecodeRow{"SentinelCoarse",
                  code::kTempCh1,
                  "01 03 02 F8 00",
                  false,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "错误")}},
        DecodeRow{"SentinelFine",
                  code::kTempCh2,
                  "01 03 02 F8 00",
                  true,
                  kNoModel,
                  {U::Text(T::Ch2Temperature, "错误")}},
        DecodeRow{"OffsetHasNoSentinel",
                  code::kOffsetCh1,
                  "01 03 02 F8 00",
                  false,
                  kModelN,
                  {U::Text(T::OffsetCh1, "-20.48")}},
        DecodeRow{"OffsetFfffModel0",
                  code::kOffsetCh2,
                  "01 03 02 FF FF",
                  false,
                  kModelN,
                  {U::Text(T::OffsetCh2, "-0.01")}},
        DecodeRow{"OffsetFfffModel4",
                  code::kOffsetCh1,
                  "01 03 02 FF FF",
                  false,
                  kModelK,
                  {U::Text(T::OffsetCh1, "-0.1")}},
        DecodeRow{"OffsetsBoth",
                  code::kOffsetAll,
                  "00 03 04 03 E8 FC 18",
                  false,
                  kNoModel,
                  {U::Text(T::OffsetCh1, "10"), U::Text(T::OffsetCh2, "-10")}},
        DecodeRow{"AllFineWithColour",
                  code::kTempAll,
                  "01 03 04 09 C4 09 CA",
                  true,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "25", Colour::ButtonText),
                   U::Text(T::Ch2Temperature, "25.06", Colour::Red)}},
        DecodeRow{"AllFineEdgesInside",
                  code::kTempAll,
                  "01 03 04 09 BF 09 C9",
                  true,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "24.95", Colour::ButtonText),
                   U::Text(T::Ch2Temperature, "25.05", Colour::ButtonText)}},
        DecodeRow{"AllCoarseNoColour",
                  code::kTempAll,
                  "01 03 04 00 FA 00 FD",
                  false,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "25"), U::Text(T::Ch2Temperature, "25.3")}},
        DecodeRow{"AllFineSentinelNoColour",
                  code::kTempAll,
                  "01 03 04 F8 00 09 C4",
                  true,
                  kNoModel,
                  {U::Text(T::Ch1Temperature, "错误"),
                   U::Text(T::Ch2Temperature, "25", Colour::ButtonText)}},
        DecodeRow{"ModuleTempIgnoresFineMode",
                  code::kModuleTemp,
                  "01 03 02 01 0C",
                  true,
                  kModelN,
                  {U::Text(T::ModuleTemperature, "26.8")}},
        DecodeRow{"ModuleTempSentinel",
                  code::kModuleTemp,
                  "01 03 02 F8 00",
                  false,
                  kModelN,
                  {U::Text(T::ModuleTemperature, "错误")}},
        DecodeRow{"IdUnsigned",
                  code::kId,
                  "01 03 02 FF FF",
                  false,
                  kNoModel,
                  {U::Text(T::HardwareId, "65535")}},
        DecodeRow{"Address",
                  code::kAddress,
                  "01 03 02 01 2C",
                  false,
                  kNoModel,
                  {U::Text(T::StationAddress, "300")}},
        DecodeRow{"UpdateSpeed",
                  code::kUpdateSpeed,
                  "01 03 02 00 01",
                  false,
                  kNoModel,
                  {U::Text(T::UpdateSpeed, "1")}},
        DecodeRow{"BValues",
                  code::kBValueAll,
                  "00 03 04 0F 6E 0F 6F",
                  false,
                  kNoModel,
                  {U::Text(T::BValueCh1, "3950"), U::Text(T::BValueCh2, "3951")}},
        DecodeRow{"BValueCh2",
                  code::kBValueCh2,
                  "01 03 02 0F 6E",
                  false,
                  kNoModel,
                  {U::Text(T::BValueCh2, "3950")}},
        DecodeRow{"NtcAll",
                  code::kNtcAll,
                  "01 03 04 27 10 FF FF",
                  false,
                  kNoModel,
                  {U::Text(T::NtcResistanceCh1, "10000"), U::Text(T::NtcResistanceCh2, "65535")}},
        DecodeRow{"NtcCh1",
                  code::kNtcCh1,
                  "01 03 02 27 10",
                  false,
                  kNoModel,
                  {U::Text(T::NtcResistanceCh1, "10000")}},
        DecodeRow{"BaudHighByteIgnored",
                  code::kBaud,
                  "01 03 02 01 08",
                  false,
                  kNoModel,
                  {U::Select(T::BaudCode, 8)}},
        DecodeRow{"BaudOutOfRange", code::kBaud, "01 03 02 00 0C", false, kNoModel, {}},
        DecodeRow{"StopBits",
                  code::kStopBits,
                  "01 03 02 00 02",
                  false,
                  kNoModel,
                  {U::Select(T::StopBitsCode, 2)}},
        DecodeRow{"ParityOutOfRange", code::kParity, "01 03 02 00 05", false, kNoModel, {}},
        DecodeRow{"SensorJAtModel4",
                  code::kSensorType,
                  "01 03 02 00 11",
                  false,
                  kModelK,
                  {U::Select(T::SensorType, 1)}},
        DecodeRow{"SensorNAtModel4",
                  code::kSensorType,
                  "01 03 02 00 17",
                  false,
                  kModelK,
                  {U::Select(T::SensorType, 7)}},
        DecodeRow{"SensorCode15AtModel4",
                  code::kSensorType,
                  "01 03 02 00 0F",
                  false,
                  kModelK,
                  {U::Select(T::SensorType, -1)}},
        DecodeRow{"Sensor0x11AtModel3", code::kSensorType, "01 03 02 00 11", false, kModelP, {}},
        DecodeRow{"OneRegisterForTwo",
                  code::kNtcAll,
                  "01 03 02 27 10",
                  false,
                  kNoModel,
                  {U::Text(T::NtcResistanceCh1, "10000")}},
        DecodeRow{"ExceptionChangesNothing", code::kTempCh1, "01 83 02", false, kNoModel, {}},
        DecodeRow{"LateWriteEcho", code::kTempCh1, "01 06 02 58 0F 6E", false, kNoModel, {}},
        DecodeRow{"ByteCountMismatch", code::kTempAll, "01 03 04 00 FA", false, kNoModel, {}},
        DecodeRow{"WriteCodeDecodesNothing", code::kWrite, "01 03 02 00 FA", false, kNoModel, {}}),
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
    const ReadPlan plan = PlanRead(r.op, 1, r.tempHigh, r.model);
    EXPECT_EQ(plan.code, r.code);
    EXPECT_EQ(GetHEXString(RequestBytes(plan.request)), r.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Device, Plan,
    testing::Values(
        PlanRow{"Ch1", ReadOp::TempCh1, false, kNoModel, code::kTempCh1, "01 03 00 28 00 01"},
        PlanRow{"Ch1Fine", ReadOp::TempCh1, true, kNoModel, code::kTempCh1, "01 03 02 A8 00 01"},
        PlanRow{"Ch2", ReadOp::TempCh2, false, kNoModel, code::kTempCh2, "01 03 00 29 00 01"},
        PlanRow{"Ch2Fine", ReadOp::TempCh2, true, kModelN, code::kTempCh2, "01 03 02 A9 00 01"},
        PlanRow{"All", ReadOp::TempAll, false, kNoModel, code::kTempAll, "01 03 00 28 00 02"},
        PlanRow{"AllFine", ReadOp::TempAll, true, kNoModel, code::kTempAll, "01 03 02 A8 00 02"},
        PlanRow{"ModuleTemp", ReadOp::ModuleTemp, false, kNoModel, code::kModuleTemp,
                "01 03 00 20 00 01"},
        PlanRow{"Id", ReadOp::Id, false, kNoModel, code::kId, "01 03 00 21 00 01"},
        PlanRow{"Address", ReadOp::Address, false, kNoModel, code::kAddress, "01 03 00 1E 00 01"},
        PlanRow{"Baud", ReadOp::Baud, false, kNoModel, code::kBaud, "01 03 00 1F 00 01"},
        PlanRow{"Stop", ReadOp::StopBits, false, kNoModel, code::kStopBits, "01 03 00 22 00 01"},
        PlanRow{"Parity", ReadOp::Parity, false, kNoModel, code::kParity, "01 03 00 23 00 01"},
        PlanRow{"Sensor", ReadOp::SensorType, false, kModelK, code::kSensorType,
                "01 03 00 DC 00 01"},
        PlanRow{"Speed", ReadOp::UpdateSpeed, false, kNoModel, code::kUpdateSpeed,
                "01 03 01 11 00 01"},
        PlanRow{"B1", ReadOp::BValueCh1, false, kNoModel, code::kBValueCh1, "01 03 02 58 00 01"},
        PlanRow{"B2", ReadOp::BValueCh2, false, kNoModel, code::kBValueCh2, "01 03 02 59 00 01"},
        PlanRow{"BAllToZero", ReadOp::BValueAll, false, kNoModel, code::kBValueAll,
                "00 03 02 58 00 02"},
        PlanRow{"Off1Fine", ReadOp::OffsetCh1, false, kModelH, code::kOffsetCh1,
                "01 03 01 F4 00 01"},
        PlanRow{"Off1Coarse", ReadOp::OffsetCh1, false, kModelP, code::kOffsetCh1,
                "01 03 02 F8 00 01"},
        PlanRow{"Off2Fine", ReadOp::OffsetCh2, false, kNoModel, code::kOffsetCh2,
                "01 03 01 F5 00 01"},
        PlanRow{"Off2Coarse", ReadOp::OffsetCh2, false, kModelK, code::kOffsetCh2,
                "01 03 02 F9 00 01"},
        PlanRow{"OffAllFine", ReadOp::OffsetAll, false, kNoModel, code::kOffsetAll,
                "00 03 01 F4 00 02"},
        PlanRow{"OffAllCoarse", ReadOp::OffsetAll, false, kModelK, code::kOffsetAll,
                "00 03 02 F8 00 02"},
        PlanRow{"Ntc1", ReadOp::NtcCh1, false, kNoModel, code::kNtcCh1, "01 03 06 68 00 01"},
        PlanRow{"Ntc2", ReadOp::NtcCh2, false, kNoModel, code::kNtcCh2, "01 03 06 69 00 01"},
        PlanRow{"NtcAllUsesAddress", ReadOp::NtcAll, false, kNoModel, code::kNtcAll,
                "01 03 06 68 00 02"}),
    [](const testing::TestParamInfo<PlanRow>& info) { return std::string(info.param.name); });

TEST(Plan, ClearsItsTargets) {
    const ReadPlan all = PlanRead(ReadOp::TempAll, 1, false, -1);
    EXPECT_EQ(all.cleared, (std::vector<Update>{U::Text(T::Ch1Temperature, " "),
                                                U::Text(T::Ch2Temperature, " ")}));
    EXPECT_EQ(PlanRead(ReadOp::ModuleTemp, 1, false, -1).cleared,
              std::vector<Update>{U::Text(T::ModuleTemperature, "")});
    EXPECT_EQ(PlanRead(ReadOp::Baud, 1, false, -1).cleared,
              std::vector<Update>{U::Select(T::BaudCode, -1)});
}

} // namespace
