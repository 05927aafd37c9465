// The window and tm60ctl read and write the same words: the window's decoder and encoder
// against the command line's, for raw values at the edges of every value.
#include "reads.h"
#include "values.h"
#include "writes.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// The window's reading of a raw word under the value's own read button.
std::optional<Reading> WindowDecodes(const ValueInfo& v, std::uint16_t raw, int model, bool fine) {
    const std::optional<ReadId> read = ReadOfCode(v.readCode);
    if (!read)
        return std::nullopt;
    const Request request = PlanRead(*read, 1, fine, model);
    ByteArray block{0x01, kFnReadHolding, 0x02, static_cast<std::uint8_t>(raw >> 8),
                    static_cast<std::uint8_t>(raw & 0xFF)};
    block = *CompleteFrame(GetHEXString(block));
    const Decoded d = Decode(request, block);
    if (d.readings.empty())
        return std::nullopt;
    return d.readings.front().reading;
}

TEST(WindowAndCommandLine, DecodeTheSameWords) {
    const std::uint16_t raws[] = {0, 1, 5, 7, 250, 253, 2048, 32767, 32768, 0xF800, 0xFFFF};
    for (const ValueInfo& v : Values()) {
        for (int model = kNoModel; model < kModelCount; ++model) {
            for (bool fine : {false, true}) {
                for (std::uint16_t raw : raws) {
                    SCOPED_TRACE(std::string(v.name) + " model " + std::to_string(model) +
                                 (fine ? " fine " : " ") + std::to_string(raw));
                    const auto w = WindowDecodes(v, raw, model, fine);
                    const Reading c = DecodeWord(v, raw, model, fine);
                    ASSERT_TRUE(w);
                    EXPECT_EQ(c.kind, w->kind);
                    EXPECT_EQ(c.text, w->text);
                    EXPECT_EQ(c.index, w->index);
                    // The same list entry: the command line's text names it.
                    if (c.index >= 0 && c.kind != Reading::Undecoded && v.codes == Codes::Parity) {
                        EXPECT_EQ(c.text, std::string(c.index == 0   ? "none"
                                                      : c.index == 1 ? "odd"
                                                                     : "even"));
                    }
                    if (c.index >= 0 && c.kind != Reading::Undecoded && v.codes == Codes::Sensor) {
                        EXPECT_EQ(c.text, SensorList(model)[static_cast<std::size_t>(c.index)]);
                    }
                    if (c.index >= 1 && c.kind != Reading::Undecoded && v.codes == Codes::Baud) {
                        EXPECT_EQ(c.text, BaudCodes()[static_cast<std::size_t>(c.index)]);
                    }
                }
            }
        }
    }
}

TEST(WindowAndCommandLine, EncodeTheSameFrames) {
    const char* texts[] = {"0",   "1",   "-1",      "0.5",    "-12.8",  "12.7",  "2.5", "3950",
                           "247", "300", "-327.68", "327.67", "3276.7", "1.005", "abc", ""};
    for (const ValueInfo& v : Values()) {
        if (!v.writable() || v.encoding == Encoding::ListCode)
            continue;
        for (int model = kNoModel; model < kModelCount; ++model)
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(v.name) + " model " + std::to_string(model) + " " + text);
                WriteInput in;
                in.station = 1;
                in.modelIndex = model;
                in.field1 = text;
                const WritePlan window = PlanWrite(WriteOf(v.name), in);
                std::string error;
                const auto cli = EncodeValue(v, text, 1, model, error);
                if (cli) {
                    EXPECT_EQ(cli->request, window.request) << "same frame";
                } else {
                    EXPECT_FALSE(error.empty());
                }
                // The command line refuses more (a station 1..247), never less.
                if (window.error != WriteError::None) {
                    EXPECT_FALSE(cli);
                }
            }
    }
}

} // namespace
