// tm60ctl through the line emulator, where bytes take their real time: the emulator
// carries each character in its time, and tm60ctl keeps 3.5 characters of silence
// (1.75 ms above 19200 baud) before every request.
#include "tests/cli/ctl_run.h"
#include "tests/support/line_emulator.h"
#include "tests/support/sim_process.h"

#include <cctype>
#include <gtest/gtest.h>

namespace {

using Clock = LineEmulator::Clock;

struct TimingRow {
    int baud;
    double gapMs;       // the silence Modbus RTU asks for before a frame
    const char* parity; // tm60ctl's and the module's
};

class LineTiming : public testing::TestWithParam<TimingRow> {};

TEST_P(LineTiming, SilenceBeforeEveryRequest) {
    const TimingRow row = GetParam();
    SimProcess sim({"--baud", std::to_string(row.baud), "--parity", row.parity}, 0);
    ASSERT_TRUE(sim.running());
    LineEmulator line(sim.link(), sim.dir() + "/tool");
    ASSERT_TRUE(line.ok());
    const CtlRun r = RunCtl({"-p", line.link(), "-b", std::to_string(row.baud), "--parity",
                             row.parity, "-m", "N", "read"});
    ASSERT_EQ(r.status, 0) << r.err << sim.Log();
    EXPECT_EQ(line.setting().baud, row.baud) << "the emulator runs at the tool's rate";
    EXPECT_EQ(line.setting().parity, std::toupper(static_cast<unsigned char>(row.parity[0])))
        << "and with its parity";

    const std::vector<LineEmulator::Byte> traffic = line.Traffic();
    const double charMs = line.setting().charSeconds() * 1000;
    int gaps = 0;
    Clock::time_point frameStart{};
    std::size_t frameBytes = 0;
    for (std::size_t i = 1; i < traffic.size(); ++i) {
        const auto& a = traffic[i - 1];
        const auto& b = traffic[i];
        if (!a.toSim && b.toSim) {
            // The answer's last byte reached the tool; the next request left it.
            const double ms = std::chrono::duration<double, std::milli>(b.at - a.at).count();
            EXPECT_GE(ms, row.gapMs) << "gap " << gaps;
            ++gaps;
        }
        if (b.toSim && !a.toSim) {
            frameStart = b.at;
            frameBytes = 0;
        }
        ++frameBytes;
        if (!b.toSim && (i + 1 == traffic.size() || traffic[i + 1].toSim) &&
            frameStart != Clock::time_point{}) {
            // A request and its answer cross the wire one character at a time.
            const double ms = std::chrono::duration<double, std::milli>(b.at - frameStart).count();
            EXPECT_GE(ms, (frameBytes - 1) * charMs);
        }
    }
    EXPECT_GE(gaps, 3) << "a full read takes several frames";
}

INSTANTIATE_TEST_SUITE_P(Line, LineTiming,
                         testing::Values(TimingRow{9600, 3.5 * 10 / 9.6, "none"},
                                         TimingRow{38400, 1.75, "none"},
                                         // 11 bits a character
                                         TimingRow{19200, 3.5 * 11 / 19.2, "odd"}),
                         [](const testing::TestParamInfo<TimingRow>& info) {
                             const std::string parity = info.param.parity;
                             return "Baud" + std::to_string(info.param.baud) +
                                    (parity == "none" ? "" : "Parity" + parity);
                         });

} // namespace
