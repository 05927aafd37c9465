// tm60ctl provision against the simulator playing a jig (one module at a time, found at
// address 0) and a live bus (modules join at address 1): the addresses given, the log,
// known modules, taken addresses, failures, runs stopped and started again.
#include "cli/provision_log.h"
#include "tests/cli/ctl_run.h"
#include "tests/support/ctl_child.h"
#include "tests/support/sim_process.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using ctl_child::Child;
using ctl_child::ReadWhole;
using ctl_child::WaitFor;

// A module already on the line, whose settings are the golden ones.
constexpr int kGoldenId = 500;

std::vector<cli::LogRow> Rows(const std::string& path) {
    std::vector<cli::LogRow> rows;
    std::string error;
    cli::ParseLog(ReadWhole(path), rows, error);
    return rows;
}

class Provision : public ::testing::TestWithParam<bool> {
protected:
    // The golden module at `goldenAddress`; on a jig it is unplugged before the run.
    void Start(int goldenAddress) {
        sim_ = std::make_unique<SimProcess>(
            std::vector<std::string>{"--address", std::to_string(goldenAddress), "--id",
                                     std::to_string(kGoldenId)},
            0);
        ASSERT_TRUE(sim_->running());
        dir_ = sim_->dir();
        golden_ = dir_ + "/golden.json";
        log_ = dir_ + "/provision.csv";
        ASSERT_EQ(RunCtl({"-p", sim_->link(), "-a", std::to_string(goldenAddress), "-m", "N",
                          "backup", golden_})
                      .status,
                  0);
        // A setting that differs from a new module's, so that a write that is not taken
        // shows.
        nlohmann::json backup;
        std::ifstream(golden_) >> backup;
        backup["settings"]["offset1"] = 1.5;
        std::ofstream(golden_) << backup.dump(2);
        bus_ = {kGoldenId};
        if (!Bus()) {
            ASSERT_TRUE(sim_->SetFaults("--plugged none"));
        }
    }

    bool Bus() const { return GetParam(); }

    std::vector<std::string> Args(std::vector<std::string> more) const {
        std::vector<std::string> args{"-p",          sim_->link(), "provision", golden_,
                                      "--addresses", "10-12",      "--log",     log_};
        if (Bus())
            args.push_back("--bus");
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // Puts a module on the line: alone on a jig, beside those of the bus.
    void Plug(int id, const std::string& faults = "") {
        std::string list;
        if (Bus()) {
            bus_.push_back(id);
            for (int m : bus_)
                list += (list.empty() ? "" : ",") + std::to_string(m);
        } else {
            list = std::to_string(id);
        }
        ASSERT_TRUE(sim_->SetFaults("--plugged " + list + (faults.empty() ? "" : " " + faults)));
    }

    // Takes a module off the line (from a bus, one that did not leave address 1).
    void Unplug(int id) {
        bus_.erase(std::remove(bus_.begin(), bus_.end(), id), bus_.end());
        std::string list;
        for (int m : bus_)
            list += (list.empty() ? "" : ",") + std::to_string(m);
        ASSERT_TRUE(sim_->SetFaults("--plugged " + (Bus() && !list.empty() ? list : "none")));
    }

    // Waits until the log has `n` rows.
    bool Logged(std::size_t n) {
        return WaitFor([&] { return Rows(log_).size() >= n; }, std::chrono::seconds(30));
    }

    // Plugs the modules in one after another, each once the one before is logged; the
    // ones that were logged as done are taken off a jig.
    void Feed(const std::vector<int>& ids, std::size_t rowsBefore = 0) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Plug(ids[i]);
            ASSERT_TRUE(Logged(rowsBefore + i + 1)) << ReadWhole(log_);
            if (!Bus())
                Unplug(ids[i]);
        }
    }

    std::unique_ptr<SimProcess> sim_;
    std::string dir_, golden_, log_;
    std::vector<int> bus_; // the IDs on the bus
};

TEST_P(Provision, ThreeNewModulesGetTheLowestAddresses) {
    Start(20);
    Child run(Args({"--count", "3"}));
    Feed({1001, 1002, 1003});
    ASSERT_EQ(run.Wait(), 0) << run.err();
    const auto rows = Rows(log_);
    ASSERT_EQ(rows.size(), 3u) << ReadWhole(log_);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].id, std::to_string(1001 + i));
        EXPECT_EQ(rows[i].address, std::to_string(10 + i));
        EXPECT_EQ(rows[i].result, "ok") << rows[i].detail;
        EXPECT_EQ(rows[i].model, "N");
        EXPECT_EQ(rows[i].baud, "9600");
    }
    EXPECT_EQ(ReadWhole(log_).substr(0, ReadWhole(log_).find('\n')),
              "time,station,id,model,address,baud,parity,stop_bits,result,detail");
    EXPECT_NE(run.out().find("ID 1002 -> address 11: ok ("), std::string::npos) << run.out();
    EXPECT_NE(run.err().find("3 ok, 0 failed"), std::string::npos) << run.err();
    // The module took the golden settings at its new address.
    if (!Bus())
        Plug(1003);
    const CtlRun r = RunCtl({"-p", sim_->link(), "-a", "12", "-m", "N", "read", "offset1", "id"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1.5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1003"), std::string::npos) << r.out;
}

TEST_P(Provision, ATakenAddressIsSkippedAndLogged) {
    // The golden module answers at 10, the pool's first address.
    Start(10);
    Child run(Args({"--count", "1", "--json"}));
    if (Bus())
        Plug(1001);
    else // the jig's line has the golden module on it too
        ASSERT_TRUE(sim_->SetFaults("--plugged 1001,500"));
    ASSERT_EQ(run.Wait(), 0) << run.err();
    const auto rows = Rows(log_);
    ASSERT_EQ(rows.size(), 2u) << ReadWhole(log_);
    EXPECT_EQ(rows[0].address, "10");
    EXPECT_EQ(rows[0].result, "taken");
    EXPECT_NE(rows[0].detail.find("ID 500"), std::string::npos) << rows[0].detail;
    EXPECT_EQ(rows[1].address, "11");
    EXPECT_EQ(rows[1].result, "ok");
    // --json: one line per row, as the log has it.
    const std::string out = run.out();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    const auto last = nlohmann::json::parse(out.substr(out.find('\n') + 1));
    EXPECT_EQ(last.at("id"), 1001);
    EXPECT_EQ(last.at("address"), 11);
    EXPECT_EQ(last.at("result"), "ok");
}

TEST_P(Provision, ARunStartedAgainGoesOnAtTheNextAddress) {
    Start(20);
    {
        Child first(Args({"--count", "1"}));
        Feed({1001});
        ASSERT_EQ(first.Wait(), 0) << first.err();
    }
    // Without --append an existing log is refused, and nothing is sent.
    const CtlRun refused = RunCtl(Args({"--count", "1"}));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("add --append"), std::string::npos) << refused.err;

    // A row cut short by a power cut was never reported: it goes.
    std::ofstream(log_, std::ios::app) << "2026-12-31T10:00:00.000+00:00,bench,4711,N,1";
    Child second(Args({"--count", "1", "--append"}));
    Feed({1002}, 1);
    ASSERT_EQ(second.Wait(), 0) << second.err();
    const auto rows = Rows(log_);
    ASSERT_EQ(rows.size(), 2u) << ReadWhole(log_);
    EXPECT_EQ(rows[1].id, "1002");
    EXPECT_EQ(rows[1].address, "11");
    const std::string text = ReadWhole(log_);
    EXPECT_EQ(text.find("time,station"), text.rfind("time,station")) << "one header: " << text;
    EXPECT_EQ(text.find("4711"), std::string::npos) << text;
}

TEST_P(Provision, AFailureIsLoggedAndTheRunGoesOn) {
    Start(20);
    Child run(Args({"--count", "3"}));
    // Its writes are echoed but not taken: it stays at address 1 with its own settings.
    Plug(1001, "--ignore-writes");
    ASSERT_TRUE(Logged(1)) << ReadWhole(log_);
    Unplug(1001);
    Feed({1002}, 1);
    // The failed module comes back: the log knows it, so it only is verified.
    Plug(1001);
    ASSERT_TRUE(Logged(3)) << ReadWhole(log_);
    EXPECT_EQ(run.Wait(), 4) << run.err();
    const auto rows = Rows(log_);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "1001");
    EXPECT_EQ(rows[0].address, "10");
    EXPECT_EQ(rows[0].result, "failed");
    EXPECT_NE(rows[0].detail.find("offset1 reads back as 0 after the write"), std::string::npos)
        << rows[0].detail;
    // Address 10 is not given again.
    EXPECT_EQ(rows[1].id, "1002");
    EXPECT_EQ(rows[1].address, "11");
    EXPECT_EQ(rows[1].result, "ok");
    EXPECT_EQ(rows[2].id, "1001");
    EXPECT_EQ(rows[2].address, "10");
    EXPECT_EQ(rows[2].result, "failed");
    EXPECT_NE(rows[2].detail.find("differs: "), std::string::npos) << rows[2].detail;
    EXPECT_NE(run.out().find("ID 1001 was given address 10 on "), std::string::npos) << run.out();
    EXPECT_NE(run.err().find("1 ok, 2 failed, 1 already known"), std::string::npos) << run.err();
}

TEST_P(Provision, CtrlCBetweenModulesLeavesACompleteLog) {
    Start(20);
    Child run(Args({}));
    Feed({1001, 1002});
    // Looking for the third module.
    run.Interrupt();
    ASSERT_EQ(run.Wait(), 0) << run.err();
    const std::string text = ReadWhole(log_);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto rows = Rows(log_);
    ASSERT_EQ(rows.size(), 2u) << text;
    EXPECT_EQ(rows[1].address, "11");
    EXPECT_NE(run.err().find("2 ok, 0 failed, 0 already known (0 verified); addresses given: "
                             "10-11"),
              std::string::npos)
        << run.err();
}

INSTANTIATE_TEST_SUITE_P(JigAndBus, Provision, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bus" : "Jig"; });

// A module that comes back to the jig after it was set up is only verified.
TEST(ProvisionJig, AKnownModuleIsOnlyVerified) {
    SimProcess sim({"--id", "700"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string golden = sim.dir() + "/golden.json";
    const std::string log = sim.dir() + "/provision.csv";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", golden}).status, 0);
    ASSERT_TRUE(sim.SetFaults("--plugged 1001"));
    Child run({"-p", sim.link(), "provision", golden, "--addresses", "10-12", "--log", log,
               "--count", "2"});
    ASSERT_TRUE(WaitFor([&] { return Rows(log).size() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(sim.SetFaults("--plugged none"));
    // Taken off until the station has looked at the empty jig.
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = sim.Log();
        return log.find("request to an empty line", log.rfind("on the line: none")) !=
               std::string::npos;
    }));
    ASSERT_TRUE(sim.SetFaults("--plugged 1001"));
    ASSERT_EQ(run.Wait(), 0) << run.err();
    const auto rows = Rows(log);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, "1001");
    EXPECT_EQ(rows[1].address, "10");
    EXPECT_EQ(rows[1].result, "verified");
    EXPECT_NE(run.out().find("ID 1001 was given address 10 on "), std::string::npos) << run.out();
    EXPECT_NE(run.out().find("; verified"), std::string::npos) << run.out();
    EXPECT_NE(run.err().find("addresses given: 10\n"), std::string::npos) << run.err();
    // Only reads went to the known module: one write frame per setting, all of them
    // for the first time.
    const std::string simLog = sim.Log();
    const auto secondAt = simLog.rfind("on the line: ID 1001 at 10");
    ASSERT_NE(secondAt, std::string::npos) << simLog;
    EXPECT_EQ(simLog.find("request 0A 06", secondAt), std::string::npos) << simLog;
}

// Runs refused before anything is sent.
struct Refusal {
    const char* name;
    std::vector<std::string> args; // after the golden file; LOG is the log's path
    const char* message;
};

class ProvisionRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(ProvisionRefused, NothingIsSent) {
    SimProcess sim({}, 0);
    ASSERT_TRUE(sim.running());
    const std::string golden = sim.dir() + "/golden.json";
    const std::string log = sim.dir() + "/watch.csv";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", golden}).status, 0);
    std::ofstream(log) << "time,address,ch1,ch2,error\n";
    std::vector<std::string> args{"-p", sim.link(), "provision", golden};
    for (const std::string& a : GetParam().args)
        args.push_back(a == "LOG" ? log : a);
    const std::size_t before = sim.Log().size();
    const CtlRun r = RunCtl(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(sim.Log().find("request", before), std::string::npos) << sim.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProvisionRefused,
    ::testing::Values(
        Refusal{"ALogOfOtherColumns",
                {"--addresses", "10-12", "--log", "LOG", "--append"},
                "is not a log of tm60ctl provision"},
        Refusal{"AnExistingLogWithoutAppend",
                {"--addresses", "10-12", "--log", "LOG"},
                "exists; add --append"},
        Refusal{"AnotherModel",
                {"-m", "K", "--addresses", "10-12", "--log", "-"},
                "the backup is of a"},
        Refusal{"OnlyAddressOneOnABus",
                {"--bus", "--addresses", "1", "--log", "-"},
                "with --bus, address 1 is where new modules join"},
        Refusal{"JsonAndTheLogOnStdout",
                {"--json", "--addresses", "10-12", "--log", "-"},
                "both want stdout"},
        Refusal{"ABadPool", {"--addresses", "10-300", "--log", "-"}, "--addresses takes 1 to 247"}),
    [](const auto& info) { return std::string(info.param.name); });

// --log -: the log on stdout, the lines on stderr.
TEST(ProvisionJig, TheLogOnStdout) {
    SimProcess sim({"--id", "700"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string golden = sim.dir() + "/golden.json";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", golden}).status, 0);
    ASSERT_TRUE(sim.SetFaults("--plugged 1001"));
    const CtlRun r = RunCtl({"-p", sim.link(), "provision", golden, "--addresses", "10-12", "--log",
                             "-", "--count", "1", "--station", "line 3, bench"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<cli::LogRow> rows;
    std::string error;
    ASSERT_TRUE(cli::ParseLog(r.out, rows, error)) << error << r.out;
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_EQ(rows[0].station, "line 3, bench");
    EXPECT_EQ(rows[0].address, "10");
    EXPECT_NE(r.err.find("ID 1001 -> address 10: ok"), std::string::npos) << r.err;
}

// A line that fails ends the run with exit 1; the rows logged stay whole.
TEST(ProvisionJig, AFailedLineEndsTheRun) {
    SimProcess sim({"--id", "700"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string golden = sim.dir() + "/golden.json";
    const std::string log = sim.dir() + "/provision.csv";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", golden}).status, 0);
    ASSERT_TRUE(sim.SetFaults("--plugged 1001"));
    Child run({"-p", sim.link(), "provision", golden, "--addresses", "10-12", "--log", log});
    ASSERT_TRUE(WaitFor([&] { return Rows(log).size() == 1; }));
    sim.Kill(); // the adapter pulled
    EXPECT_EQ(run.Wait(), 1) << run.err();
    EXPECT_EQ(Rows(log).size(), 1u);
    EXPECT_EQ(ReadWhole(log).back(), '\n');
    EXPECT_NE(run.err().find("1 ok, 0 failed"), std::string::npos) << run.err();
}

// Ctrl-C during a module's writes lets them finish and be logged; a second one stops at
// once, and the log and the line say what was written.
class ProvisionStop : public ::testing::TestWithParam<int> {};

TEST_P(ProvisionStop, DuringTheWrites) {
    const int signals = GetParam();
    SimProcess sim({"--id", "700"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string golden = sim.dir() + "/golden.json";
    const std::string log = sim.dir() + "/provision.csv";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", golden}).status, 0);
    // Slow answers, so that the signals come while the writes go on.
    ASSERT_TRUE(sim.SetFaults("--plugged 1001 --late 100"));
    Child run({"-p", sim.link(), "--timeout", "400", "provision", golden, "--addresses", "10-12",
               "--log", log});
    const auto writes = [&] {
        const std::string text = sim.Log();
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find("request 01 06", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return writes() >= 1; })) << sim.Log();
    run.Interrupt();
    if (signals == 2) {
        // Apart, so that the two are not taken as one.
        ASSERT_TRUE(WaitFor([&] { return writes() >= 2; })) << sim.Log();
        run.Interrupt();
    }
    const int status = run.Wait();
    const auto rows = Rows(log);
    ASSERT_EQ(rows.size(), 1u) << ReadWhole(log);
    if (signals == 1) {
        EXPECT_EQ(status, 0) << run.err();
        EXPECT_EQ(rows[0].result, "ok") << rows[0].detail;
        EXPECT_EQ(rows[0].address, "10");
    } else {
        EXPECT_EQ(status, 130) << run.err();
        EXPECT_EQ(rows[0].result, "failed");
        EXPECT_EQ(rows[0].detail.rfind("stopped by a second Ctrl-C; written: baud", 0), 0u)
            << rows[0].detail;
        EXPECT_NE(rows[0].detail.find("not written: "), std::string::npos) << rows[0].detail;
        EXPECT_NE(run.out().find("ID 1001 -> address 10: failed: stopped by a second Ctrl-C"),
                  std::string::npos)
            << run.out();
    }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, ProvisionStop, ::testing::Values(1, 2));

// With --restart the module is found again at its new address and line settings.
TEST(ProvisionJig, RestartVerifiesAtTheNewLineSettings) {
    SimProcess sim({"--id", "700"}, 0);
    ASSERT_TRUE(sim.running());
    const std::string golden = sim.dir() + "/golden.json";
    const std::string log = sim.dir() + "/provision.csv";
    ASSERT_EQ(RunCtl({"-p", sim.link(), "-m", "N", "backup", golden}).status, 0);
    nlohmann::json backup;
    std::ifstream(golden) >> backup;
    backup["settings"]["baud"] = 19200;
    std::ofstream(golden) << backup.dump(2);
    ASSERT_TRUE(sim.SetFaults("--plugged 1001"));
    const CtlRun r = RunCtl({"-p", sim.link(), "provision", golden, "--addresses", "10-12", "--log",
                             log, "--count", "1", "--restart"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(log);
    ASSERT_EQ(rows.size(), 1u) << ReadWhole(log);
    EXPECT_EQ(rows[0].result, "ok") << rows[0].detail;
    EXPECT_EQ(rows[0].baud, "19200");
    EXPECT_EQ(rows[0].detail, "restarted, verified at 19200 8N1");
    EXPECT_EQ(RunCtl({"-p", sim.link(), "-b", "19200", "-a", "10", "read", "id"}).out,
              "id  1001\n");
}

} // namespace
