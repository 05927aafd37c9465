// The window and tm60ctl read and write the same words: the window's decoder and encoder
// against the command line's, for raw values at the edges of every value.
#include "reads.h"
#include "values.h"
#include "writes.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// The window's text or list selection for a raw word under a value's read button.
Update WindowDecodes(const ValueInfo& v, std::uint16_t raw, int model, bool fine) {
    const ReadRow& row = RowOf(v.read);
    const auto block = CompleteFrame(ReadCommand("01", 0, 0).substr(0, 5) + " 02 " + WordText(raw));
    const int sensors = static_cast<int>(SensorList(model).size);
    const auto updates = DecodeReply(row.code, *block, {fine, model, sensors});
    return updates.empty() ? Update::Text(Value::None, "") : updates.front();
}

TEST(WindowAndCommandLine, DecodeTheSameWords) {
    const std::uint16_t raws[] = {0, 1, 5, 7, 250, 253, 2048, 32767, 32768, 0xF800, 0xFFFF};
    for (const ValueInfo& v : Values()) {
        for (int model = kNoModel; model < kModelCount; ++model) {
            for (bool fine : {false, true}) {
                for (std::uint16_t raw : raws) {
                    SCOPED_TRACE(std::string(v.name) + " model " + std::to_string(model) +
                                 (fine ? " fine " : " ") + std::to_string(raw));
                    const Update w = WindowDecodes(v, raw, model, fine);
                    const Reading c = DecodeWord(v, raw, model, fine);
                    if (w.value == Value::None) {
                        EXPECT_EQ(c.kind, Reading::Undecoded);
                    } else if (w.selection) {
                        ASSERT_NE(c.kind, Reading::Undecoded);
                        // The same list entry: the command line's text names it.
                        if (w.index >= 0 && v.value == Value::ParityCode) {
                            EXPECT_EQ(c.text, std::string(w.index == 0   ? "none"
                                                          : w.index == 1 ? "odd"
                                                                         : "even"));
                        }
                        if (w.index >= 0 && v.value == Value::SensorType) {
                            EXPECT_EQ(c.text, SensorList(model)[static_cast<std::size_t>(w.index)]);
                        }
                        if (w.index >= 1 && v.value == Value::BaudCode) {
                            EXPECT_EQ(c.text, BaudCodes()[static_cast<std::size_t>(w.index)]);
                        }
                    } else if (w.text == "错误") {
                        EXPECT_EQ(c.kind, Reading::SensorError);
                    } else {
                        EXPECT_EQ(c.text, w.text);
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
        if (!v.writable || RowOf(v.write).encoding == Encoding::ListCode)
            continue;
        for (int model = kNoModel; model < kModelCount; ++model)
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(v.name) + " model " + std::to_string(model) + " " + text);
                WriteInput in;
                in.slaveAddr = "1";
                in.modelIndex = model;
                in.field1 = text;
                const WritePlan window = PlanWrite(v.write, in);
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
