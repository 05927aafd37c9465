// The values by name, against the module's register map: which values each model
// offers, what a raw register word reads as, and the frame a value's text writes.
#include "cli/value_io.h"
#include "protocol/values.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace protocol;

namespace {

// Collects the names of the values that OfferedBy accepts for one model, sorted. The flag fine is
// handed through, so the same model can give a shorter list in the fine mode: on P the list has
// ch1 without fine and lacks it with fine.
std::vector<std::string> Offered(int model, bool fine) {
    std::vector<std::string> names;
    for (const ValueInfo& v : Values())
        if (OfferedBy(v, model, fine))
            names.push_back(v.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Module temperature on N and K; sensor type on D, H, P, K; update speed on D and H;
// B values and NTC resistances on N only; temperatures, offsets, ID and line settings on
// every model. Without a model, a value is offered when every model has it.
TEST(ValueNames, EachModelOffersItsRegisters) {
    // Each name maps to the letters of the models that have its register. A letter missing from
    // the string is an expectation too: "b1" with "N" demands that D, H, P and K do not offer it.
    const std::map<std::string, std::string> known = {
        {"module-temp", "NK"}, {"sensor", "DHPK"},   {"update-speed", "DH"}, {"b1", "N"},
        {"b2", "N"},           {"ntc1", "N"},        {"ntc2", "N"},          {"ch1", "NDHPK"},
        {"ch2", "NDHPK"},      {"offset1", "NDHPK"}, {"offset2", "NDHPK"},   {"id", "NDHPK"},
        {"address", "NDHPK"},  {"baud", "NDHPK"},    {"stop-bits", "NDHPK"}, {"parity", "NDHPK"}};
    for (const auto& [name, models] : known) {
        const ValueInfo* v = ValueNamed(name);
        // Stops the whole test at the first unknown name, because v is dereferenced just below;
        // the names after it in the map are then not checked.
        ASSERT_NE(v, nullptr) << name;
        // The model index runs in step with kModelLetters, so its letter at m must belong to model
        // m. A match in the string and the answer of OfferedBy have to agree in both directions.
        for (int m = 0; m < kModelCount; ++m)
            EXPECT_EQ(OfferedBy(*v, m, false),
                      models.find(kModelLetters[static_cast<std::size_t>(m)]) != std::string::npos)
                << name << " on " << kModelLetters[static_cast<std::size_t>(m)];
    }
    // Goes over the module's own table instead of the list above, so a value added there later is
    // held to the rule for kNoModel as well. For ch1 all models agree and kNoModel must offer it;
    // for b1 only N does, so it must not.
    for (const ValueInfo& v : Values()) {
        bool everyModel = true;
        for (int m = 0; m < kModelCount; ++m)
            everyModel = everyModel && OfferedBy(v, m, false);
        EXPECT_EQ(OfferedBy(v, kNoModel, false), everyModel) << v.name;
    }
}

// The 0.01 degree temperatures exist on N, D and H only.
TEST(ValueNames, FineTemperaturesOnlyOnNDAndH) {
    for (int model : {kModelN, kModelD, kModelH}) {
        const auto names = Offered(model, true);
        EXPECT_NE(std::find(names.begin(), names.end(), "ch1"), names.end()) << model;
        EXPECT_NE(std::find(names.begin(), names.end(), "ch2"), names.end()) << model;
    }
    // kNoModel belongs with P and K here: without a model a value needs every model, and these two
    // lack the fine temperatures.
    for (int model : {kModelP, kModelK, kNoModel}) {
        const auto names = Offered(model, true);
        EXPECT_EQ(std::find(names.begin(), names.end(), "ch1"), names.end()) << model;
        EXPECT_EQ(std::find(names.begin(), names.end(), "ch2"), names.end()) << model;
    }
}

// One register word and both of its printed forms. The same raw word may appear in several rows,
// since value, model and fine decide how it reads.
struct WordRow {
    // Becomes the last part of the test's name, so it has to be unique within the list and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* value;
    std::uint16_t raw;
    int model;
    bool fine;
    const char* text; // as `read` prints it
    // The dumped JSON, quotes included, which is not always the text again: 25 becomes 25.0, the
    // sensor error becomes null, and a code without a name becomes an object. A baud rate is a
    // bare number, while stop bits are a string, "1.5" in quotes.
    const char* json; // as `read --json` gives it
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of WordRow.
// A row then shows up as "ch1 0xfa" and not as a dump of its bytes.
void PrintTo(const WordRow& r, std::ostream* os) {
    *os << r.value << " 0x" << std::hex << r.raw;
}

// Carries only the parameter type; TEST_P and the instantiation below refer to the suite by this
// class name.
class RawWord : public testing::TestWithParam<WordRow> {};

TEST_P(RawWord, ReadsAsTextAndJson) {
    const WordRow& r = GetParam();
    const ValueInfo* v = ValueNamed(r.value);
    ASSERT_NE(v, nullptr);
    cli::Options o;
    // The model and the fine flag are the only options a row sets; the others keep their defaults.
    o.modelIndex = r.model;
    o.fine = r.fine;
    // As tm60ctl prints it: the sensor error reads "error".
    const Reading got = cli::DecodeWord(*v, r.raw, o);
    EXPECT_EQ(got.text, r.text);
    EXPECT_EQ(cli::JsonOf(got).dump(), r.json);
}

// The word 0xF800 shows why the value must be known before decoding: it is -2048 as a signed word,
// so ch1 reads "error", offset1 on N reads -20.48, and the unsigned b2 reads 63488. Sensor codes
// on K start at 16: 0x11 is 17, entry 1, "J", while 3 lies below that base and stays "code 3". For
// baud 0x010B only 0x0B counts, entry 11, 115200.
INSTANTIATE_TEST_SUITE_P(
    Values, RawWord,
    testing::Values(
        // Temperatures: signed tenths, or hundredths in the fine mode; -2048 is the error.
        WordRow{"Ch1Zero", "ch1", 0x0000, kNoModel, false, "0", "0.0"},
        WordRow{"Ch1Whole", "ch1", 0x00FA, kNoModel, false, "25", "25.0"},
        WordRow{"Ch1Tenth", "ch1", 0x00FD, kModelN, false, "25.3", "25.3"},
        WordRow{"Ch1Negative", "ch1", 0xFFFB, kModelP, false, "-0.5", "-0.5"},
        WordRow{"Ch1Sentinel", "ch1", 0xF800, kNoModel, false, "error", "null"},
        WordRow{"Ch1FineSentinel", "ch1", 0xF800, kModelN, true, "error", "null"},
        WordRow{"Ch2FineHundredths", "ch2", 0x00FB, kModelD, true, "2.51", "2.51"},
        WordRow{"Ch2FineSmall", "ch2", 0x0007, kModelH, true, "0.07", "0.07"},
        WordRow{"Ch2Top", "ch2", 0x7FFF, kModelN, false, "3276.7", "3276.7"},
        WordRow{"ModuleTempTenths", "module-temp", 0x010C, kModelN, false, "26.8", "26.8"},
        WordRow{"ModuleTempSentinel", "module-temp", 0xF800, kModelK, false, "error", "null"},
        // Offsets: no sentinel; hundredths below model index 3, tenths on P and K.
        WordRow{"Offset1MinusOneN", "offset1", 0xFFFF, kModelN, false, "-0.01", "-0.01"},
        WordRow{"Offset1MinusOneNoModel", "offset1", 0xFFFF, kNoModel, false, "-0.01", "-0.01"},
        WordRow{"Offset1MinusOneP", "offset1", 0xFFFF, kModelP, false, "-0.1", "-0.1"},
        WordRow{"Offset2MinusOneK", "offset2", 0xFFFF, kModelK, false, "-0.1", "-0.1"},
        WordRow{"Offset1SentinelIsANumber", "offset1", 0xF800, kModelN, false, "-20.48", "-20.48"},
        WordRow{"Offset2Bottom", "offset2", 0x8000, kModelH, false, "-327.68", "-327.68"},
        // Unsigned words.
        WordRow{"Ntc1Top", "ntc1", 0xFFFF, kModelN, false, "65535", "65535"},
        WordRow{"B2Unsigned", "b2", 0xF800, kModelN, false, "63488", "63488"},
        WordRow{"B1Typical", "b1", 0x0F6E, kModelN, false, "3950", "3950"},
        WordRow{"Id", "id", 0xC98B, kNoModel, false, "51595", "51595"},
        WordRow{"Address", "address", 0x0025, kNoModel, false, "37", "37"},
        WordRow{"UpdateSpeedTop", "update-speed", 0xFFFF, kModelD, false, "65535", "65535"},
        // Codes: the low byte is the entry of the code table.
        WordRow{"Baud9600", "baud", 0x0005, kNoModel, false, "9600", "9600"},
        WordRow{"Baud115200HighByteIgnored", "baud", 0x010B, kNoModel, false, "115200", "115200"},
        // A code without a name is its code, in one form everywhere.
        WordRow{"BaudNotSupported", "baud", 0x0000, kNoModel, false, "code 0", "{\"code\":0}"},
        WordRow{"Baud43000", "baud", 0x0008, kNoModel, false, "code 8", "{\"code\":8}"},
        WordRow{"BaudBeyondTable", "baud", 0x000C, kNoModel, false, "code 12", "{\"code\":12}"},
        WordRow{"ParityEven", "parity", 0x0002, kNoModel, false, "even", "\"even\""},
        WordRow{"ParityUnknownCode", "parity", 0x0005, kNoModel, false, "code 5", "{\"code\":5}"},
        WordRow{"StopBitsOneAndAHalf", "stop-bits", 0x0001, kNoModel, false, "1.5", "\"1.5\""},
        WordRow{"StopBitsTwo", "stop-bits", 0x0002, kNoModel, false, "2", "\"2\""},
        WordRow{"SensorD", "sensor", 0x0003, kModelD, false, "SHT4x", "\"SHT4x\""},
        WordRow{"SensorP", "sensor", 0x0001, kModelP, false, "PT1000", "\"PT1000\""},
        WordRow{"SensorKMinus16", "sensor", 0x0011, kModelK, false, "J", "\"J\""},
        WordRow{"SensorKLast", "sensor", 0x0017, kModelK, false, "N", "\"N\""},
        WordRow{"SensorPOutOfList", "sensor", 0x0011, kModelP, false, "code 17", "{\"code\":17}"},
        WordRow{"SensorKBelowItsBase", "sensor", 0x0003, kModelK, false, "code 3", "{\"code\":3}"}),
    [](const testing::TestParamInfo<WordRow>& info) { return std::string(info.param.name); });

// One text given for a value and the complete write request it must produce, or an empty command
// where it must be refused.
struct TextRow {
    const char* name;
    const char* value;
    const char* text;
    int model;
    // Six bytes in hex: station, function 06, register address and word, high byte first. No
    // checksum is part of the comparison.
    const char* command; // station 1; empty: refused
};
void PrintTo(const TextRow& r, std::ostream* os) {
    *os << r.value << "=" << r.text;
}

class ValueText : public testing::TestWithParam<TextRow> {};

// Makes the comparison independent of the letter case of GetHEXString. The cast to unsigned char
// is needed because std::toupper is undefined for negative values other than EOF.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A row takes one of two paths: an empty command expects no result and an error that names the
// value; otherwise the request bytes, the address and the word must all match the command.
TEST_P(ValueText, WritesTheFrameOrIsRefused) {
    const TextRow& r = GetParam();
    const ValueInfo* v = ValueNamed(r.value);
    ASSERT_NE(v, nullptr);
    std::string error;
    const auto w = EncodeValue(*v, r.text, 1, r.model, error);
    if (*r.command == '\0') {
        // The streamed message is evaluated only when the expectation fails, that is when w holds
        // a request; on the expected refusal w is not dereferenced.
        EXPECT_FALSE(w) << GetHEXString(RequestBytes(w->request));
        EXPECT_NE(error.find(r.value), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(Upper(GetHEXString(RequestBytes(w->request))), r.command);
    // Address and word are taken from the expected command, not from the request just built, so
    // they are checked on their own. For "01 06 02 58 0F 6E" they are 0x0258 and 0x0F6E, which is
    // 3950.
    const auto bytes = GetByteArrForHexString(r.command);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(w->address, (*bytes)[2] << 8 | (*bytes)[3]);
    EXPECT_EQ(w->word, (*bytes)[4] << 8 | (*bytes)[5]);
}

// The model picks both the register and the step: offset1 at -0.5 is -50 hundredths on N, FF CE at
// 01 F4, but -5 tenths on K, FF FB at 02 F8. For B values -1 and 65535 give the same word FF FF.
// The offset 327.68 would be 32768 steps, one more than a signed word holds. Sensor "N" on K is
// entry 7 plus 16, 0x17.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueText,
    testing::Values(
        TextRow{"BValue", "b1", "3950", kModelN, "01 06 02 58 0F 6E"},
        TextRow{"BValueMinusOne", "b2", "-1", kModelN, "01 06 02 59 FF FF"},
        TextRow{"BValueAsReadBack", "b1", "65535", kModelN, "01 06 02 58 FF FF"},
        TextRow{"BValueFraction", "b1", "3435.7", kModelN, ""},
        TextRow{"BValueWholeWithPoint", "b1", "3435.0", kModelN, "01 06 02 58 0D 6B"},
        TextRow{"BValueTooLarge", "b1", "65536", kModelN, ""},
        TextRow{"OffsetHundredths", "offset1", "-0.5", kModelN, "01 06 01 F4 FF CE"},
        TextRow{"OffsetTenthsOnK", "offset1", "-0.5", kModelK, "01 06 02 F8 FF FB"},
        TextRow{"OffsetTenthsOnP", "offset2", "12.7", kModelP, "01 06 02 F9 00 7F"},
        TextRow{"OffsetNoModel", "offset2", "10", kNoModel, "01 06 01 F5 03 E8"},
        // 0.29 times 100 is 28.999... in binary: the step, not the product, decides.
        TextRow{"OffsetHundredthsExact", "offset1", "0.29", kModelN, "01 06 01 F4 00 1D"},
        TextRow{"OffsetFinerThanHundredths", "offset1", "1.005", kModelN, ""},
        TextRow{"OffsetFinerThanTenthsOnP", "offset1", "0.05", kModelP, ""},
        TextRow{"OffsetTrailingZeroOnP", "offset1", "0.10", kModelP, "01 06 02 F8 00 01"},
        TextRow{"OffsetOutOfWord", "offset1", "327.68", kModelN, ""},
        TextRow{"OffsetNotANumber", "offset1", "abc", kModelN, ""},
        TextRow{"Address", "address", "247", kNoModel, "01 06 00 1E 00 F7"},
        TextRow{"AddressZero", "address", "0", kNoModel, ""},
        TextRow{"AddressBeyondStations", "address", "248", kNoModel, ""},
        TextRow{"AddressFraction", "address", "1.5", kNoModel, ""},
        TextRow{"UpdateSpeedFraction", "update-speed", "1.5", kModelD, ""},
        TextRow{"BaudFraction", "baud", "9600.5", kNoModel, ""},
        TextRow{"UpdateSpeedTop", "update-speed", "65535", kModelD, "01 06 01 11 FF FF"},
        TextRow{"UpdateSpeedBeyondWord", "update-speed", "65536", kModelD, ""},
        TextRow{"UpdateSpeedNegative", "update-speed", "-1", kModelD, ""},
        TextRow{"Baud", "baud", "9600", kNoModel, "01 06 00 1F 00 05"},
        TextRow{"BaudTop", "baud", "115200", kNoModel, "01 06 00 1F 00 0B"},
        TextRow{"Baud43000Refused", "baud", "43000", kNoModel, ""},
        TextRow{"ParityAnyCase", "parity", "EVEN", kNoModel, "01 06 00 23 00 02"},
        TextRow{"StopBits", "stop-bits", "1.5", kNoModel, "01 06 00 22 00 01"},
        TextRow{"StopBitsAsListed", "stop-bits", "2.0", kNoModel, "01 06 00 22 00 02"},
        TextRow{"SensorOnKPlus16", "sensor", "N", kModelK, "01 06 00 DC 00 17"},
        TextRow{"SensorOnP", "sensor", "PT1000", kModelP, "01 06 00 DC 00 01"},
        TextRow{"SensorNotOfTheModel", "sensor", "K", kModelP, ""},
        TextRow{"ReadOnly", "ch1", "25", kNoModel, ""}),
    [](const testing::TestParamInfo<TextRow>& info) { return std::string(info.param.name); });

// A refusal names what the value takes: whole numbers, or the step of the model's register.
TEST(ValueText, AFractionIsRefusedNamingTheStep) {
    // The message is searched for as a part of the error, so a row may give just its beginning, as
    // b1 does; the address row also pins the quoted input.
    const struct {
        const char* value;
        const char* text;
        int model;
        const char* message;
    } rows[] = {
        {"address", "1.5", kNoModel, "address takes whole numbers, not \"1.5\""},
        {"b1", "3435.7", kModelN, "b1 takes whole numbers"},
        {"offset1", "0.005", kModelN, "offset1 is set in steps of 0.01 °C on the TM60N"},
        {"offset2", "0.05", kModelP, "offset2 is set in steps of 0.1 °C on the TM60P"},
    };
    for (const auto& r : rows) {
        // Fresh for each row, so that a message left by the row before cannot satisfy the search.
        std::string error;
        // The lookup is dereferenced without a check, so every name in rows must be one that
        // ValueNamed knows.
        EXPECT_FALSE(EncodeValue(*ValueNamed(r.value), r.text, 1, r.model, error)) << r.text;
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
    }
}

} // namespace
