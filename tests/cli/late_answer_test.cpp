// An answer that comes after its time-out is never taken for the next request's answer:
// over Modbus TCP the transaction id tells them apart, over RTU the line is drained
// until it has been silent for the time-out before the next request goes out.
#include "tests/cli/ctl_run.h"
#include "tests/support/ctl_child.h"
#include "tests/support/line_emulator.h"
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

using ctl_child::WaitFor;

// The gateway address the simulator took with --tcp 127.0.0.1:0.
std::string GatewayOf(const SimProcess& sim) {
    std::string log;
    if (!WaitFor([&] {
            log = sim.Log();
            return log.find("Modbus TCP on 127.0.0.1:") != std::string::npos;
        }))
        return {};
    const auto at = log.find("127.0.0.1:");
    return "tcp://" + log.substr(at, log.find('\n', at) - at);
}

// ch1 reads 25.0, its raw word 250; offset1 is 0.01-scaled, so the ch1 answer read as
// offset1 would be 2.5.
const std::regex kAnyOffset1(R"("offset1": *-?[0-9])");

struct LateRow {
    const char* name;
    bool tcp;
};

class LateAnswer : public testing::TestWithParam<LateRow> {};

TEST_P(LateAnswer, IsNeverTheNextRequestsAnswer) {
    // Each answer comes 450 ms after its request: after a 300 ms time-out, while the next
    // request of the same shape waits.
    SimProcess sim({"--tcp", "127.0.0.1:0", "--late", "450", "--model", "N"}, 0);
    ASSERT_TRUE(sim.running());
    std::unique_ptr<LineEmulator> line;
    std::string port;
    if (GetParam().tcp) {
        port = GatewayOf(sim);
        ASSERT_FALSE(port.empty()) << sim.Log();
    } else {
        // Over a line that carries each byte in its time at 9600 baud.
        line = std::make_unique<LineEmulator>(sim.link(), sim.dir() + "/tool");
        ASSERT_TRUE(line->ok());
        port = line->link();
    }
    // Answers within the time-out are taken. (First: a new process cannot know of an
    // answer still on its way to an earlier one.)
    const CtlRun inTime =
        RunCtl({"-p", port, "-m", "N", "--timeout", "1500", "--json", "read", "ch1", "offset1"});
    ASSERT_EQ(inTime.status, 0) << inTime.err;
    EXPECT_NE(inTime.out.find("\"ch1\":25"), std::string::npos) << inTime.out;
    EXPECT_NE(inTime.out.find("\"offset1\":0"), std::string::npos) << inTime.out;

    // The late answer to the first try of ch1 comes in the second try's wait, and that
    // one's answer would come in the wait for offset1.
    const CtlRun late = RunCtl({"-p", port, "-m", "N", "--timeout", "300", "--retries", "1", "-v",
                                "--json", "read", "ch1", "offset1"});
    EXPECT_NE(late.status, 0) << late.out;
    EXPECT_FALSE(std::regex_search(late.out, kAnyOffset1)) << late.out << late.err;
    EXPECT_NE(late.err.find("no answer from address 1"), std::string::npos) << late.err;
    EXPECT_NE(late.err.find("answers came after the time-out; a longer --timeout"),
              std::string::npos)
        << late.err;
    // -v says what was thrown away.
    EXPECT_NE(late.err.find(GetParam().tcp ? "dropped 1 late answer" : "drained 7 bytes"),
              std::string::npos)
        << late.err;
}

INSTANTIATE_TEST_SUITE_P(Transports, LateAnswer,
                         testing::Values(LateRow{"Tcp", true}, LateRow{"RtuAt9600", false}),
                         [](const testing::TestParamInfo<LateRow>& i) { return i.param.name; });

// Retries of one request are new transactions: the late answer to the first try is
// dropped, the second try's answer is taken.
TEST(LateAnswer, ARetryOverTcpIsANewTransaction) {
    SimProcess sim({"--tcp", "127.0.0.1:0", "--late", "400"}, 0);
    const std::string port = GatewayOf(sim);
    ASSERT_FALSE(port.empty()) << sim.Log();
    const CtlRun r =
        RunCtl({"-p", port, "--timeout", "300", "--retries", "3", "-v", "read", "ch1"});
    // Try 1 at 0 ms is answered at 400, in try 2's wait (300-600), which drops it;
    // try 2's answer at 700 comes in try 3's wait (600-900) and is dropped again ...
    // so no try is answered within its own time-out.
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    const std::regex ids(R"(tx 00 0([1-4]) 00 00 00 06 01 03 00 28 00 01)");
    std::set<std::string> seen;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), ids);
         it != std::sregex_iterator(); ++it)
        seen.insert((*it)[1]);
    EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4"})) << r.err;
}

// A module busy with something else (exception 06) is asked again, as after silence.
TEST(LateAnswer, ABusyModuleIsAskedAgain) {
    SimProcess sim({"--exception", "6"}, 0);
    const CtlRun r = RunCtl({"-p", sim.link(), "--retries", "2", "-v", "read", "ch1"});
    EXPECT_NE(r.status, 0);
    const std::regex tx(R"(tx 01 03 00 28 00 01)");
    const auto sent =
        std::distance(std::sregex_iterator(r.err.begin(), r.err.end(), tx), std::sregex_iterator());
    EXPECT_EQ(sent, 3) << r.err;
    EXPECT_NE(r.err.find("slave device busy (3 tries)"), std::string::npos) << r.err;
}

} // namespace

namespace {

struct ExceptionRow {
    int code;
    const char* name;
};

class ExceptionNames : public testing::TestWithParam<ExceptionRow> {};

// A gateway's own exceptions are named, as the module's are.
TEST_P(ExceptionNames, AreInTheMessage) {
    SimProcess sim({"--exception", std::to_string(GetParam().code)}, 0);
    const CtlRun r = RunCtl({"-p", sim.link(), "read", "ch1"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find(std::string("answered with an exception: ") + GetParam().name),
              std::string::npos)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(Gateway, ExceptionNames,
                         testing::Values(ExceptionRow{10, "gateway path unavailable"},
                                         ExceptionRow{11,
                                                      "gateway target device failed to respond"}),
                         [](const testing::TestParamInfo<ExceptionRow>& i) {
                             return "Code" + std::to_string(i.param.code);
                         });

} // namespace
