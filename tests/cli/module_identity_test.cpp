// A success is the module's own, not another module's of the line: a restored address
// that another module answers at, a reset module that another one at the defaults stands
// in for, a module that took its new address though the echo came garbled.
#include "tests/cli/ctl_run.h"
#include "tests/support/ctl_child.h"
#include "tests/support/sim_process.h"

#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

using json = nlohmann::json;
using ctl_child::WaitFor;

// The module takes a communication reset only within 2 s of its power-up.
void PastThePowerUpWindow() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
}

// Write requests (06 and 10) the simulator has seen.
int Writes(const SimProcess& sim) {
    const std::string log = sim.Log();
    int n = 0;
    for (const char* f : {"request 01 06", "request 01 10"})
        for (std::size_t at = 0; (at = log.find(f, at)) != std::string::npos; ++at)
            ++n;
    return n;
}

TEST(ModuleIdentity, RestoreOntoATakenAddressIsRefused) {
    SimProcess sim({"--address", "1,5"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string file = sim.dir() + "/golden.json";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", file}).status, 0);
    json backup;
    std::ifstream(file) >> backup;
    backup["settings"]["address"] = 5;
    std::ofstream(file) << backup.dump(2);

    const CtlRun r = RunCtl({"-p", sim.link(), "-m", "N", "restore", "--line-settings", file});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("address 5 is taken on this line"), std::string::npos) << r.err;
    EXPECT_EQ(Writes(sim), 0) << sim.Log();
    EXPECT_EQ(RunCtl({"-p", sim.link(), "-a", "1", "read", "address"}).out, "address  1\n");
}

TEST(ModuleIdentity, AnotherModuleAtTheDefaultsIsNotTheResetOne) {
    // Module 3 (ID 300) is past its power-up window and keeps its settings; module 1
    // (ID 301) answers at the defaults.
    SimProcess sim({"--address", "3,1", "--id", "300"}, 0);
    ASSERT_TRUE(sim.running());
    PastThePowerUpWindow();
    const CtlRun r = RunCtl({"-p", sim.link(), "-a", "3", "reset-comm"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("answers another module (ID 301), not this one (ID 300)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(ModuleIdentity, ResetWaitGoesOnUntilTheModuleAnswersAtTheDefaults) {
    // The module echoes every reset but keeps its settings until it is powered up again.
    SimProcess sim({"--address", "3", "--id", "4242"}, 0);
    ASSERT_TRUE(sim.running());
    PastThePowerUpWindow();
    auto reset = std::async(std::launch::async, [&] {
        return RunCtl({"-p", sim.link(), "-a", "3", "reset-comm", "--wait", "30", "--json"});
    });
    // Two echoed resets that the module did not take ...
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string log = sim.Log();
            const auto first = log.find("request 03 06 01 09");
            return first != std::string::npos &&
                   log.find("request 03 06 01 09", first + 1) != std::string::npos;
        },
        std::chrono::seconds(20)))
        << sim.Log();
    // ... then the power-up.
    sim.Kill();
    ASSERT_TRUE(sim.Restart());
    const CtlRun r = reset.get();
    ASSERT_EQ(r.status, 0) << r.err;
    const json out = json::parse(r.out);
    EXPECT_EQ(out.at("address"), 1);
    EXPECT_EQ(out.at("id"), 4242);
}

TEST(ModuleIdentity, AGarbledEchoOfTheAddressWriteIsCheckedAtTheNewAddress) {
    SimProcess sim({"--bad-echo"}, 0);
    ASSERT_TRUE(sim.running());
    const CtlRun r = RunCtl({"-p", sim.link(), "--timeout", "200", "write", "address=5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "address  5\n");
    EXPECT_NE(r.err.find("the module answers at address 5, as written"), std::string::npos)
        << r.err;
}

TEST(ModuleIdentity, AGarbledEchoOfAnAddressNotTakenSaysWhereTheModuleIs) {
    // Every echo garbled, and the writes not taken: the module stays where it was.
    SimProcess sim({"--bad-echo", "--ignore-writes"}, 0);
    ASSERT_TRUE(sim.running());
    const CtlRun r = RunCtl({"-p", sim.link(), "--timeout", "200", "write", "address=5"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("the module still answers at address 1"), std::string::npos) << r.err;
}

// A write that fails at its first value still names every value it did not send.
TEST(ModuleIdentity, AFailedWriteListsTheValuesNotWritten) {
    SimProcess sim({"--silent"}, 0);
    ASSERT_TRUE(sim.running());
    const CtlRun r = RunCtl({"-p", sim.link(), "-m", "N", "--timeout", "100", "--retries", "0",
                             "write", "offset1=1", "offset2=2"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("written: none; not written: offset1, offset2"), std::string::npos)
        << r.err;
}

} // namespace
