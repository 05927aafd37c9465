/*
 * Checks both halves of reading the device: which request frame a read makes, and which values
 * come out of a reply to it. Two tables of cases drive this, one through PlanRead and Decode, the
 * other through PlanRead and RequestBytes, and single tests cover what a table row can't express.
 * Control runs in the order the program needs: a request is planned first, and its reply is
 * decoded against that same request, since the request carries the registers and the model. The
 * number texts are checked apart from the replies, over every 16-bit word at both temperature
 * scales.
 */
#include "protocol/models.h"
#include "protocol/reads.h"
#include "protocol/writes.h"

#include <charconv>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace protocol;

namespace {

// A block completed with its CRC from the hex text of everything before the CRC.
ByteArray Reply(const char* text) {
    // Text that CompleteFrame refuses makes value() throw, so a mistyped case fails its own test
    // instead of decoding an empty block.
    return CompleteFrame(text).value();
}

// One reply and what it decodes to. tempHigh and model go into the planned request, not into the
// decoding call: tempHigh picks the fine or coarse temperature register, and model picks the
// offset register and the base of the sensor codes.
struct DecodeRow {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    ReadId read;
    const char* reply; // without CRC
    bool tempHigh;
    int model;
    // Compared as a whole, so the order of the readings counts. An empty list means that the reply
    // must give no reading at all.
    std::vector<std::string> expected; // "name text", "name #index", "name sensor-error"
};

// GoogleTest finds this overload by the argument's type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DecodeRow& r, std::ostream* os) {
    *os << r.name;
}

// The readings as "name text", a code as "name #index" ("beyond" its list), the
// sentinel as "name sensor-error".
std::vector<std::string> Seen(const Decoded& d) {
    std::vector<std::string> out;
    for (const ValueReading& v : d.readings) {
        const Reading& r = v.reading;
        std::string s = std::string(Row(v.value).name) + " ";
        // The kind is tested before the type, because a sentinel has no number to show. A code
        // shows its index, not its table text: code 3 at a sensor base of 16 gives "#-13 beyond".
        // Code 15 gives a plain "#-1", since the code just below the list still decodes to a text
        // and is not Undecoded.
        if (r.kind == Reading::SensorError)
            s += "sensor-error";
        else if (Row(v.value).type == Type::Code)
            s += "#" + std::to_string(r.index) + (r.kind == Reading::Undecoded ? " beyond" : "");
        else
            s += r.text;
        out.push_back(s);
    }
    return out;
}

// Hides protocol::Decode for unqualified lookup in this namespace, which is why the tests call the
// function by its qualified name.
class Decode : public testing::TestWithParam<DecodeRow> {};

TEST_P(Decode, Readings) {
    const DecodeRow& r = GetParam();
    // The station passed is 1, yet the replies for the b1 and offset1 groups start with 00,
    // because those group reads are addressed to station 0, as the plan table below shows.
    const Request request = PlanRead(r.read, 1, r.tempHigh, r.model);
    EXPECT_EQ(Seen(protocol::Decode(request, Reply(r.reply))), r.expected);
}

// The words are signed and high byte first: F6 3C is -2500, so -250 in tenths and -25 in
// hundredths. F8 00 is -2048, a sensor error for a temperature but -20.48 for an offset. Codes use
// the low byte alone, so 01 08 is baud entry 8. Sensor code 0x11 is 17: entry 1 at kModelK, where
// the codes start at 16, and beyond the list at kModelP, where they start at 0. A reply with one
// register for a group of two still gives the first value, but a byte count that disagrees with
// the data gives none.
INSTANTIATE_TEST_SUITE_P(
    Device, Decode,
    testing::Values(
        DecodeRow{"Ch1Coarse", ReadOf("ch1"), "01 03 02 00 FA", false, kNoModel, {"ch1 25"}},
        DecodeRow{"Ch2Coarse", ReadOf("ch2"), "01 03 02 00 FD", false, kNoModel, {"ch2 25.3"}},
        DecodeRow{"Ch1Negative", ReadOf("ch1"), "01 03 02 FF FB", false, kNoModel, {"ch1 -0.5"}},
        DecodeRow{"Ch1Fine", ReadOf("ch1"), "01 03 02 00 FB", true, kNoModel, {"ch1 2.51"}},
        DecodeRow{"Ch1FineSmall", ReadOf("ch1"), "01 03 02 00 07", true, kNoModel, {"ch1 0.07"}},
        DecodeRow{"Ch1Zero", ReadOf("ch1"), "01 03 02 00 00", false, kNoModel, {"ch1 0"}},
        DecodeRow{"SentinelCoarse",
                  ReadOf("ch1"),
                  "01 03 02 F8 00",
                  false,
                  kNoModel,
                  {"ch1 sensor-error"}},
        DecodeRow{
            "SentinelFine", ReadOf("ch2"), "01 03 02 F8 00", true, kNoModel, {"ch2 sensor-error"}},
        // Only -2048 itself is the sentinel: a thermocouple reads down to -270 degrees.
        DecodeRow{"JustBelowTheSentinel",
                  ReadOf("ch1"),
                  "01 03 02 F7 FF",
                  false,
                  kModelK,
                  {"ch1 -204.9"}},
        DecodeRow{"ThermocoupleAtMinus250",
                  ReadOf("ch2"),
                  "01 03 02 F6 3C",
                  false,
                  kModelK,
                  {"ch2 -250"}},
        DecodeRow{
            "FineBelowTheSentinel", ReadOf("ch1"), "01 03 02 F6 3C", true, kModelN, {"ch1 -25"}},
        DecodeRow{"ModuleTempBelowTheSentinel",
                  ReadOf("module-temp"),
                  "01 03 02 80 00",
                  false,
                  kModelK,
                  {"module-temp -3276.8"}},
        DecodeRow{"OffsetHasNoSentinel",
                  ReadOf("offset1"),
                  "01 03 02 F8 00",
                  false,
                  kModelN,
                  {"offset1 -20.48"}},
        DecodeRow{"OffsetFfffModel0",
                  ReadOf("offset2"),
                  "01 03 02 FF FF",
                  false,
                  kModelN,
                  {"offset2 -0.01"}},
        DecodeRow{"OffsetFfffModel4",
                  ReadOf("offset1"),
                  "01 03 02 FF FF",
                  false,
                  kModelK,
                  {"offset1 -0.1"}},
        DecodeRow{"OffsetsBoth",
                  GroupReadOf("offset1"),
                  "00 03 04 03 E8 FC 18",
                  false,
                  kNoModel,
                  {"offset1 10", "offset2 -10"}},
        DecodeRow{"AllFineWithColour",
                  GroupReadOf("ch1"),
                  "01 03 04 09 C4 09 CA",
                  true,
                  kNoModel,
                  {"ch1 25", "ch2 25.06"}},
        DecodeRow{"AllFineEdgesInside",
                  GroupReadOf("ch1"),
                  "01 03 04 09 BF 09 C9",
                  true,
                  kNoModel,
                  {"ch1 24.95", "ch2 25.05"}},
        DecodeRow{"AllCoarseNoColour",
                  GroupReadOf("ch1"),
                  "01 03 04 00 FA 00 FD",
                  false,
                  kNoModel,
                  {"ch1 25", "ch2 25.3"}},
        DecodeRow{"AllFineSentinelNoColour",
                  GroupReadOf("ch1"),
                  "01 03 04 F8 00 09 C4",
                  true,
                  kNoModel,
                  {"ch1 sensor-error", "ch2 25"}},
        DecodeRow{"ModuleTempIgnoresFineMode",
                  ReadOf("module-temp"),
                  "01 03 02 01 0C",
                  true,
                  kModelN,
                  {"module-temp 26.8"}},
        DecodeRow{"ModuleTempSentinel",
                  ReadOf("module-temp"),
                  "01 03 02 F8 00",
                  false,
                  kModelN,
                  {"module-temp sensor-error"}},
        DecodeRow{"IdUnsigned", ReadOf("id"), "01 03 02 FF FF", false, kNoModel, {"id 65535"}},
        DecodeRow{"Address", ReadOf("address"), "01 03 02 01 2C", false, kNoModel, {"address 300"}},
        DecodeRow{"UpdateSpeed",
                  ReadOf("update-speed"),
                  "01 03 02 00 01",
                  false,
                  kNoModel,
                  {"update-speed 1"}},
        DecodeRow{"BValues",
                  GroupReadOf("b1"),
                  "00 03 04 0F 6E 0F 6F",
                  false,
                  kNoModel,
                  {"b1 3950", "b2 3951"}},
        DecodeRow{"BValueCh2", ReadOf("b2"), "01 03 02 0F 6E", false, kNoModel, {"b2 3950"}},
        DecodeRow{"NtcAll",
                  GroupReadOf("ntc1"),
                  "01 03 04 27 10 FF FF",
                  false,
                  kNoModel,
                  {"ntc1 10000", "ntc2 65535"}},
        DecodeRow{"NtcCh1", ReadOf("ntc1"), "01 03 02 27 10", false, kNoModel, {"ntc1 10000"}},
        DecodeRow{
            "BaudHighByteIgnored", ReadOf("baud"), "01 03 02 01 08", false, kNoModel, {"baud #8"}},
        DecodeRow{"BaudOutOfRange",
                  ReadOf("baud"),
                  "01 03 02 00 0C",
                  false,
                  kNoModel,
                  {"baud #12 beyond"}},
        DecodeRow{
            "StopBits", ReadOf("stop-bits"), "01 03 02 00 02", false, kNoModel, {"stop-bits #2"}},
        DecodeRow{"ParityOutOfRange",
                  ReadOf("parity"),
                  "01 03 02 00 05",
                  false,
                  kNoModel,
                  {"parity #5 beyond"}},
        DecodeRow{
            "SensorJAtModel4", ReadOf("sensor"), "01 03 02 00 11", false, kModelK, {"sensor #1"}},
        DecodeRow{
            "SensorNAtModel4", ReadOf("sensor"), "01 03 02 00 17", false, kModelK, {"sensor #7"}},
        DecodeRow{"SensorCode15AtModel4",
                  ReadOf("sensor"),
                  "01 03 02 00 0F",
                  false,
                  kModelK,
                  {"sensor #-1"}},
        DecodeRow{"SensorCode3AtModel4",
                  ReadOf("sensor"),
                  "01 03 02 00 03",
                  false,
                  kModelK,
                  {"sensor #-13 beyond"}},
        DecodeRow{"Sensor0x11AtModel3",
                  ReadOf("sensor"),
                  "01 03 02 00 11",
                  false,
                  kModelP,
                  {"sensor #17 beyond"}},
        DecodeRow{"OneRegisterForTwo",
                  GroupReadOf("ntc1"),
                  "01 03 02 27 10",
                  false,
                  kNoModel,
                  {"ntc1 10000"}},
        DecodeRow{"ExceptionChangesNothing", ReadOf("ch1"), "01 83 02", false, kNoModel, {}},
        DecodeRow{"LateWriteEcho", ReadOf("ch1"), "01 06 02 58 0F 6E", false, kNoModel, {}},
        DecodeRow{"ByteCountMismatch", GroupReadOf("ch1"), "01 03 04 00 FA", false, kNoModel, {}}),
    [](const testing::TestParamInfo<DecodeRow>& info) { return std::string(info.param.name); });

// The prefix Device names the table's suite "Device/Decode", so this plain "Decode" suite can
// exist beside it without the fixture.
TEST(Decode, AWriteDecodesNothing) {
    WriteInput in;
    in.station = 1;
    const Request write = PlanWrite(WriteOf("restart"), in).request;
    // The block is a well-formed read answer, so only the request being a write can stop it from
    // being decoded.
    const Decoded d = protocol::Decode(write, Reply("01 03 02 00 FA"));
    EXPECT_TRUE(d.readings.empty());
    // Empty readings alone would look the same as an exception reply, so the reason is checked
    // too.
    EXPECT_EQ(d.refusal, Refusal::NoDecoder);
}

// The recipe is the request's: a reply is decoded by the register the request read,
// whatever the resolution or model are when it arrives.
TEST(Decode, ByTheRegistersTheRequestRead) {
    // 09 C4 is 2500, which is 25 in hundredths; read as tenths it would be 250.
    const Request fine = PlanRead(ReadOf("ch1"), 1, true, kModelN);
    EXPECT_EQ(Seen(protocol::Decode(fine, Reply("01 03 02 09 C4"))),
              std::vector<std::string>{"ch1 25"});
    // At kModelK the offset register holds tenths, so 5 is 0.5; in hundredths it would be 0.05.
    const Request coarse = PlanRead(ReadOf("offset1"), 1, false, kModelK);
    EXPECT_EQ(Seen(protocol::Decode(coarse, Reply("01 03 02 00 05"))),
              std::vector<std::string>{"offset1 0.5"});
}

// Zeros after the decimal point are dropped, 250 over 10 giving "25", while those before it stay,
// 30000 over 10 giving "3000". 251 over 100 has no exact float, and the shortest text that still
// reads back as that float is "2.51".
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

// Every word of a signed row, at both scales: the text is the single-precision quotient
// written shortest, and the number a script sees reads back from that text.
TEST(DecodeWord, TheNumberIsTheOneTheTextShows) {
    const ValueRow& row = Row(Id("ch1"));
    // The word counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (const Place* place : {&row.plain, &row.fine})
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            const auto word = static_cast<std::uint16_t>(w);
            const Reading r = DecodeWord(row, *place, word, kModelN);
            // Just one word, 0xF800, takes this path at each scale; it has no number to compare.
            if (static_cast<std::int16_t>(word) == kTempSentinel) {
                EXPECT_EQ(r.kind, Reading::SensorError);
                continue;
            }
            // Both operands become float before the division, since dividing the integers would
            // cut off the decimals.
            const float quotient = static_cast<float>(static_cast<std::int16_t>(word)) /
                                   static_cast<float>(place->scale);
            // to_chars writes no terminating zero, so the string is built from the end pointer it
            // returns. The longest text here is seven characters, such as "-3276.8".
            char buf[64];
            const auto end =
                std::to_chars(buf, buf + sizeof buf, quotient, std::chars_format::fixed);
            const std::string text(buf, end.ptr);
            // ASSERT ends the test at the first wrong word, where EXPECT could report tens of
            // thousands.
            ASSERT_EQ(r.text, text) << "word " << w << " scale " << place->scale;
            // The comparison is exact. For 251 at scale 100 the number must be the double 2.51;
            // the float quotient widened to double is about 2.50999999 and would fail.
            ASSERT_EQ(r.number, std::strtod(text.c_str(), nullptr)) << text;
        }
}

struct PlanRow {
    const char* name;
    ReadId read;
    bool tempHigh;
    int model;
    // Identifies the read, not the register: ch1 has code 2 at both resolutions, though the frame
    // asks for 0x0028 or 0x02A8.
    int code;
    // Station, function 03, first register and register count, the last two high byte first; the
    // CRC is not part of it.
    const char* frame;
};

class Plan : public testing::TestWithParam<PlanRow> {};

TEST_P(Plan, CommandFrame) {
    const PlanRow& r = GetParam();
    const Request request = PlanRead(r.read, 1, r.tempHigh, r.model);
    EXPECT_EQ(request.recipe.code, r.code);
    // Decode is given only the request and the block, so the model has to travel in the recipe for
    // sensor codes to find their base.
    EXPECT_EQ(request.recipe.modelIndex, r.model);
    EXPECT_EQ(GetHEXString(RequestBytes(request)), r.frame);
}

// Without a model the offsets are read from the fine registers at 0x01F4, as for kModelH; kModelP
// and kModelK move them to 0x02F8. The module temperature has the one register.
INSTANTIATE_TEST_SUITE_P(
    Device, Plan,
    testing::Values(
        PlanRow{"Ch1", ReadOf("ch1"), false, kNoModel, 2, "01 03 00 28 00 01"},
        PlanRow{"Ch1Fine", ReadOf("ch1"), true, kNoModel, 2, "01 03 02 A8 00 01"},
        PlanRow{"Ch2", ReadOf("ch2"), false, kNoModel, 3, "01 03 00 29 00 01"},
        PlanRow{"Ch2Fine", ReadOf("ch2"), true, kModelN, 3, "01 03 02 A9 00 01"},
        PlanRow{"All", GroupReadOf("ch1"), false, kNoModel, 6, "01 03 00 28 00 02"},
        PlanRow{"AllFine", GroupReadOf("ch1"), true, kNoModel, 6, "01 03 02 A8 00 02"},
        PlanRow{"ModuleTemp", ReadOf("module-temp"), false, kNoModel, 8, "01 03 00 20 00 01"},
        PlanRow{"Id", ReadOf("id"), false, kNoModel, 7, "01 03 00 21 00 01"},
        PlanRow{"Address", ReadOf("address"), false, kNoModel, 9, "01 03 00 1E 00 01"},
        PlanRow{"Baud", ReadOf("baud"), false, kNoModel, 10, "01 03 00 1F 00 01"},
        PlanRow{"Stop", ReadOf("stop-bits"), false, kNoModel, 40, "01 03 00 22 00 01"},
        PlanRow{"Parity", ReadOf("parity"), false, kNoModel, 41, "01 03 00 23 00 01"},
        PlanRow{"Sensor", ReadOf("sensor"), false, kModelK, 11, "01 03 00 DC 00 01"},
        PlanRow{"Speed", ReadOf("update-speed"), false, kNoModel, 12, "01 03 01 11 00 01"},
        PlanRow{"B1", ReadOf("b1"), false, kNoModel, 20, "01 03 02 58 00 01"},
        PlanRow{"B2", ReadOf("b2"), false, kNoModel, 21, "01 03 02 59 00 01"},
        PlanRow{"BAllToZero", GroupReadOf("b1"), false, kNoModel, 28, "00 03 02 58 00 02"},
        PlanRow{"Off1Fine", ReadOf("offset1"), false, kModelH, 31, "01 03 01 F4 00 01"},
        PlanRow{"Off1Coarse", ReadOf("offset1"), false, kModelP, 31, "01 03 02 F8 00 01"},
        PlanRow{"Off2Fine", ReadOf("offset2"), false, kNoModel, 32, "01 03 01 F5 00 01"},
        PlanRow{"Off2Coarse", ReadOf("offset2"), false, kModelK, 32, "01 03 02 F9 00 01"},
        PlanRow{"OffAllFine", GroupReadOf("offset1"), false, kNoModel, 39, "00 03 01 F4 00 02"},
        PlanRow{"OffAllCoarse", GroupReadOf("offset1"), false, kModelK, 39, "00 03 02 F8 00 02"},
        PlanRow{"Ntc1", ReadOf("ntc1"), false, kNoModel, 50, "01 03 06 68 00 01"},
        PlanRow{"Ntc2", ReadOf("ntc2"), false, kNoModel, 51, "01 03 06 69 00 01"},
        PlanRow{"NtcAllUsesAddress", GroupReadOf("ntc1"), false, kNoModel, 58,
                "01 03 06 68 00 02"}),
    [](const testing::TestParamInfo<PlanRow>& info) { return std::string(info.param.name); });

// The fine group read covers 0x02A8 and 0x02A9, and these must lead back to the same ch1 and ch2
// as the coarse registers do, in register order.
TEST(Plan, ValuesReadAreThoseOfItsRegisters) {
    EXPECT_EQ(ValuesRead(PlanRead(GroupReadOf("ch1"), 1, true, kModelN)),
              (std::vector<ValueId>{Id("ch1"), Id("ch2")}));
    EXPECT_EQ(ValuesRead(PlanRead(ReadOf("baud"), 1, false, kNoModel)),
              std::vector<ValueId>{Id("baud")});
}

} // namespace
