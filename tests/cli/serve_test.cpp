// tm60ctl serve as a user starts it, against simulators on pseudo-terminals: every
// module's values in a scrape, promtool's checks, scrapes that never wait for a line,
// SIGTERM in the middle of a poll, and usage errors that start nothing.
#include "tests/support/http_get.h"
#include "tests/support/metrics_text.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Scrapes until `ready` holds for the samples, or the deadline passes.
template <typename Ready>
std::vector<MetricSample> ScrapeUntil(const ServeProcess& serve, Ready ready,
                                      std::chrono::seconds deadline = std::chrono::seconds(30)) {
    // The body runs before the clock is checked, so there is at least one scrape however short the
    // deadline. The deadline only bounds the start of another round; a scrape already under way is
    // not cut short.
    const auto until = Clock::now() + deadline;
    std::vector<MetricSample> samples;
    do {
        samples = ParseMetrics(serve.Scrape());
        if (ready(samples))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < until);
    // The last samples come back whether or not `ready` held, so running out of time is not a
    // failure here. Each caller has to assert again on what it got.
    return samples;
}

// Two simulators on two lines, one at the global serial settings and one at its own rate, read by
// a single serve process.
TEST(Serve, EveryModuleOfEveryLineIsScraped) {
    SimProcess a({"--address", "1-4", "--ch1", "21.5"}, 0);
    SimProcess b({"--address", "1,2", "--baud", "19200", "--ch1", "-3.5", "--ch2", "40"}, 0);
    ASSERT_TRUE(a.running() && b.running());
    ServeProcess serve({"--line", a.link() + "=1-4", "--line", b.link() + "@19200/8N1=1,2",
                        "--interval", "0.2", "-m", "N"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Line a has four modules and line b two, each with two channels: (4 + 2) * 2 = 12
    // temperatures and 4 + 2 = 6 info series. Anything less means that some module has not been
    // polled yet.
    const auto samples = ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_temperature_celsius").size() == 12 &&
               Select(s, "tm60_info").size() == 6;
    });
    for (int address = 1; address <= 4; ++address) {
        const std::map<std::string, std::string> m{{"port", a.link()},
                                                   {"address", std::to_string(address)}};
        // `m` picks out a module and `ch1` one of its channels. The channel is added to a copy
        // because tm60_up and tm60_info are looked up per module, with `m` alone.
        auto ch1 = m;
        ch1["channel"] = "1";
        // The size is asserted before `[0]` is used, since indexing an empty vector is undefined.
        // Where `.at(0)` is used instead, a missing series throws, which GoogleTest reports as a
        // failure of the test.
        ASSERT_EQ(Select(samples, "tm60_temperature_celsius", ch1).size(), 1u) << serve.Log();
        EXPECT_EQ(Select(samples, "tm60_temperature_celsius", ch1)[0].value, 21.5);
        EXPECT_EQ(Select(samples, "tm60_up", m).at(0).value, 1);
        EXPECT_EQ(Select(samples, "tm60_info", m).at(0).labels.at("model"), "N");
    }
    // Address 2 exists on both lines, so the port has to be part of the selection to reach line
    // b's module.
    const auto ch2 = Select(samples, "tm60_temperature_celsius",
                            {{"port", b.link()}, {"address", "2"}, {"channel", "2"}});
    ASSERT_EQ(ch2.size(), 1u);
    EXPECT_EQ(ch2[0].value, 40);
    // One module temperature per module, not per channel: six modules, six series.
    EXPECT_EQ(Select(samples, "tm60_module_temperature_celsius").size(), 6u);
}

TEST(Serve, PromtoolFindsNothingWrongInAScrape) {
    const char* promtool = "/usr/bin/promtool";
    if (::access(promtool, X_OK) != 0)
        GTEST_SKIP() << "promtool is not installed (Debian's prometheus; scripts/install-deps)";
    SimProcess sim({"--address", "1,2"}, 0);
    // serve polls addresses 1 to 3 while the simulator answers for 1 and 2 only. The scrape that
    // promtool sees thus holds the series of answering modules and of a silent one. The short
    // time-out keeps address 3 from slowing the round much.
    ServeProcess serve({"--line", sim.link() + "=1-3", "--interval", "0.2", "--timeout", "100"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Two answering modules with two channels give the four temperatures. The time-out counter of
    // address 3 is looked at only after that, through the short circuit of &&, and it must have
    // counted at least one miss.
    ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_temperature_celsius").size() == 4 &&
               Select(s, "tm60_polls_total", {{"result", "timeout"}, {"address", "3"}})
                       .at(0)
                       .value > 0;
    });
    const std::string file = sim.dir() + "/scrape.txt";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before promtool opens it; a named stream could still hold part of the text in its
    // buffer.
    std::ofstream(file) << serve.Scrape();
    const std::string command = std::string(promtool) + " check metrics < " + file + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    // Reads until fread returns 0. The pipe is drained before pclose, as a child with more output
    // than the pipe holds would otherwise block or be cut off.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // pclose returns a wait status, not an exit code, hence WIFEXITED and WEXITSTATUS below.
    const int status = ::pclose(p);
    ::unlink(file.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // The output must be empty too, and it includes stderr, so a remark printed beside an exit
    // status of 0 also fails the test.
    EXPECT_EQ(out, "");
}

// Polls that wait seconds for answers that never come do not hold up a scrape.
TEST(Serve, ScrapesAnswerAtOnceWhileEveryLineIsSilent) {
    // The simulators are declared before serve, so they are destroyed after it: the lines stay
    // open for as long as serve polls them.
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> args{"--timeout", "2000", "--interval", "0.1"};
    for (int i = 0; i < 4; ++i) {
        sims.push_back(std::make_unique<SimProcess>(
            std::vector<std::string>{"--address", "1-8", "--silent"}, 0));
        args.insert(args.end(), {"--line", sims.back()->link() + "=1-8"});
    }
    ServeProcess serve(args);
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    auto slowest = std::chrono::milliseconds(0);
    // Twenty scrapes with 50 ms between them spread over at least a second, while every poll is
    // stuck in a 2 s wait.
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const std::string body = serve.Scrape();
        // Only the request itself is timed; parsing the body comes after the clock has been read.
        slowest = std::max(
            slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
        // Four lines of eight modules make 32. A module has its tm60_up series although it has
        // never answered.
        EXPECT_EQ(Select(ParseMetrics(body), "tm60_up").size(), 32u);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One try of a poll takes 2 s here; a scrape that waited for a line would take as long.
    EXPECT_LT(slowest.count(), 1000);
}

TEST(Serve, SigtermEndsItInTheMiddleOfAPoll) {
    SimProcess sim({"--silent"}, 0);
    ServeProcess serve({"--line", sim.link() + "=1", "--timeout", "3000", "--retries", "2"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // The poll now waits up to 9 s for its three tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Starts at -1, so a status that was never filled in cannot pass for a normal exit with 0.
    int status = -1;
    const auto took = serve.Stop(SIGTERM, status);
    EXPECT_EQ(status, 0);
    // The limit is below the 3 s of even one try, so serve cannot have passed by letting the
    // current try run out before it stopped.
    EXPECT_LT(took.count(), 1500);
}

// An adapter that is not there when serve starts is tried every second, as a pulled one.
TEST(Serve, ALineMissingAtTheStartIsPolledOnceItIsThere) {
    // The simulator is started only to learn its link and then killed, so serve is given a port
    // that does not open until Restart brings it back.
    SimProcess sim({"--address", "3"}, 0);
    ASSERT_TRUE(sim.running());
    sim.Kill();
    ServeProcess serve({"--line", sim.link() + "=3", "--interval", "0.2"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Two counts of port_gone, not one, show that the port was tried again after the first
    // failure.
    auto samples = ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        const auto gone = Select(s, "tm60_polls_total", {{"result", "port_gone"}});
        return !gone.empty() && gone[0].value >= 2;
    });
    EXPECT_EQ(Select(samples, "tm60_up").at(0).value, 0);
    EXPECT_EQ(Select(samples, "tm60_line_up").at(0).value, 0);
    // A port that is not there is counted as port_gone alone; no request went out, so nothing may
    // be counted as a time-out.
    EXPECT_EQ(Select(samples, "tm60_polls_total", {{"result", "timeout"}}).at(0).value, 0);
    ASSERT_TRUE(sim.Restart());
    // serve is the same process as before the restart. It has to open the line by itself and give
    // both channels of the one module.
    samples = ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_temperature_celsius").size() == 2;
    });
    EXPECT_EQ(Select(samples, "tm60_up").at(0).value, 1) << serve.Log();
    EXPECT_EQ(Select(samples, "tm60_line_up").at(0).value, 1);
    // 25 is what the simulator reports on channel 1 when no --ch1 is given.
    EXPECT_EQ(Select(samples, "tm60_temperature_celsius", {{"channel", "1"}}).at(0).value, 25);
}

// -2048 in a 0.1 degree register is the sentinel, -204.8 degrees; a type K thermocouple
// at -250 degrees is a temperature.
TEST(Serve, ReadingsBelowTheSentinelAreTemperatures) {
    // In tenths of a degree channel 1 is -2500 and channel 2 is -2048, the sentinel exactly.
    // Channel 1 lies below it, so a test for "at or below the sentinel" would wrongly drop a real
    // reading; only equality tells the two apart.
    SimProcess sim({"--model", "K", "--ch1", "-250", "--ch2", "-204.8"}, 0);
    ASSERT_TRUE(sim.running());
    ServeProcess serve({"--line", sim.link() + "=1", "--interval", "0.2", "-m", "K"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Waits for the sensor error series, one per channel, because the temperatures never come to
    // two: channel 2 has none.
    const auto samples = ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_sensor_error").size() == 2;
    });
    const auto ch1 = Select(samples, "tm60_temperature_celsius", {{"channel", "1"}});
    ASSERT_EQ(ch1.size(), 1u) << serve.Log();
    EXPECT_EQ(ch1[0].value, -250);
    EXPECT_EQ(Select(samples, "tm60_sensor_error", {{"channel", "1"}}).at(0).value, 0);
    EXPECT_EQ(Select(samples, "tm60_sensor_error", {{"channel", "2"}}).at(0).value, 1);
    EXPECT_TRUE(Select(samples, "tm60_temperature_celsius", {{"channel", "2"}}).empty());
}

// Each line opened with its own parity, as the simulators read it on their side.
TEST(Serve, EachLineCarriesItsParity) {
    // The two lines differ in parity and in temperature, so a reading also shows which simulator
    // it came from.
    SimProcess odd({"--parity", "odd", "--ch1", "21"}, 0);
    SimProcess even({"--parity", "even", "--ch1", "22"}, 0);
    ASSERT_TRUE(odd.running() && even.running());
    ServeProcess serve({"--line", odd.link() + "@9600/8O1=1", "--line", even.link() + "@9600/8E1=1",
                        "--interval", "0.2"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    const auto samples = ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_temperature_celsius", {{"channel", "1"}}).size() == 2;
    });
    // The pairs hold pointers, so the loop works on the running simulators themselves and can ask
    // each for its link and log.
    for (const auto& [sim, degrees] : {std::pair{&odd, 21}, std::pair{&even, 22}}) {
        // Both lines go through the same assertions; the trace adds the link to a failure message
        // so that it tells which line failed.
        SCOPED_TRACE(sim->link());
        const auto ch1 =
            Select(samples, "tm60_temperature_celsius", {{"port", sim->link()}, {"channel", "1"}});
        ASSERT_EQ(ch1.size(), 1u) << serve.Log() << sim->Log();
        EXPECT_EQ(ch1[0].value, degrees);
    }
}

// Named modules from a file, with their labels on every series, each line with its own
// model, values and time-out; --line adds a line beside them.
TEST(Serve, AConfigFileNamesAndLabelsItsModules) {
    SimProcess a({"--address", "1,2", "--ch1", "21.5"}, 0);
    SimProcess b({"--address", "5", "--model", "D", "--ch2", "33"}, 0);
    SimProcess c({"--address", "9"}, 0);
    ASSERT_TRUE(a.running() && b.running() && c.running());
    // The file lies in a simulator's own directory, next to nothing that another test writes.
    const std::string file = a.dir() + "/serve.yaml";
    std::ofstream(file) << "lines:\n"
                        << "  - port: " << a.link() << "\n"
                        << "    model: N\n    interval: 0.2\n    timeout: 300\n"
                        << "    values: [ch1, b1, parity]\n"
                        << "    modules:\n"
                        << "      - address: 1\n        name: tank-1\n"
                        << "        labels: {site: north, room: boiler}\n"
                        << "      - address: 2\n"
                        << "  - port: " << b.link() << "\n"
                        << "    model: D\n    interval: 0.3\n"
                        << "    modules:\n      - {address: 5, name: kiln}\n";
    ServeProcess serve({"--config", file, "--line", c.link() + "=9", "--interval", "0.2"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    // Line a reads ch1 of two modules (2), line b both channels of one (2) and line c both of one
    // (2), which makes six temperatures. b1 of line a's two modules gives the two tm60_value
    // series; parity is a text and goes to tm60_value_info instead. Four modules give four info
    // series.
    const auto samples = ScrapeUntil(serve, [](const std::vector<MetricSample>& s) {
        return Select(s, "tm60_temperature_celsius").size() == 6 &&
               Select(s, "tm60_value").size() == 2 && Select(s, "tm60_info").size() == 4;
    });
    ASSERT_EQ(Select(samples, "tm60_temperature_celsius").size(), 6u) << serve.Log();
    const auto tank = Select(samples, "tm60_temperature_celsius", {{"name", "tank-1"}});
    ASSERT_EQ(tank.size(), 1u) << serve.Log();
    EXPECT_EQ(tank[0].value, 21.5);
    EXPECT_EQ(tank[0].labels.at("site"), "north");
    EXPECT_EQ(tank[0].labels.at("room"), "boiler");
    EXPECT_EQ(tank[0].labels.at("address"), "1");
    EXPECT_EQ(Select(samples, "tm60_up", {{"name", "tank-1"}, {"site", "north"}}).at(0).value, 1);
    EXPECT_EQ(Select(samples, "tm60_info", {{"name", "kiln"}}).at(0).labels.at("model"), "D");
    // The module at address 2 has no name in the file, so it is found by its address; only line a
    // has one there.
    EXPECT_EQ(Select(samples, "tm60_value", {{"value", "b1"}, {"address", "2"}}).at(0).value, 3950);
    EXPECT_EQ(Select(samples, "tm60_value_info", {{"value", "parity"}, {"name", "tank-1"}})
                  .at(0)
                  .labels.at("text"),
              "none");
    // The first line reads ch1 only; the D module has no module temperature.
    EXPECT_TRUE(Select(samples, "tm60_temperature_celsius", {{"port", a.link()}, {"channel", "2"}})
                    .empty());
    EXPECT_EQ(Select(samples, "tm60_temperature_celsius", {{"name", "kiln"}, {"channel", "2"}})
                  .at(0)
                  .value,
              33);
    EXPECT_EQ(Select(samples, "tm60_module_temperature_celsius", {{"port", b.link()}}).size(), 0u);
    const auto plain = Select(samples, "tm60_up", {{"port", c.link()}});
    ASSERT_EQ(plain.size(), 1u);
    // A module given by --line carries no name label, as the labels of the file belong to the
    // modules they are written under.
    EXPECT_EQ(plain[0].labels.count("name"), 0u);
    for (const std::string& port : {a.link(), b.link(), c.link()})
        EXPECT_EQ(Select(samples, "tm60_line_up", {{"port", port}}).at(0).value, 1);
}

// The simulator serves only for its directory. The message is compared whole, so nothing else may
// be printed on stdout or stderr; the unknown key stands on the fourth line of the text, and the
// message has to say so.
TEST(Serve, ABadConfigFileIsOneMessageAndExitTwo) {
    SimProcess sim({}, 0);
    const std::string file = sim.dir() + "/bad.yaml";
    std::ofstream(file) << "lines:\n  - port: /dev/x\n    modules:\n      - adress: 1\n";
    const std::string command = ServeProcess::Binary() + " serve --config '" + file + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_EQ(out, "tm60ctl: " + file +
                       " line 4: unknown key \"adress\" in a module (it takes address, labels, "
                       "name)\n");
}

TEST(Serve, ACertificateGnuTlsRefusesIsExitTwo) {
    SimProcess sim({}, 0);
    // The certificate has a PEM header but no usable body, and the key is no PEM at all. Both
    // files exist, so the refusal comes from their content and not from a missing file. web.yaml
    // names them without a directory, and they are found beside it.
    std::ofstream(sim.dir() + "/cert.pem") << "-----BEGIN CERTIFICATE-----\nAAAA\n";
    std::ofstream(sim.dir() + "/key.pem") << "not a key\n";
    std::ofstream(sim.dir() + "/web.yaml")
        << "tls_server_config:\n  cert_file: cert.pem\n  key_file: key.pem\n";
    const int port = FreeTcpPort();
    const std::string command =
        ServeProcess::Binary() + " serve --listen 127.0.0.1:" + std::to_string(port) +
        " --web-config '" + sim.dir() + "/web.yaml' --line '" + sim.link() + "=1' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find("certificate or the key"), std::string::npos) << out;
}

// One refused command line. `name` becomes part of the test's name, so it must be unique and made
// of letters and digits; `message` is a piece of text that the output has to contain.
struct UsageRow {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class ServeUsage : public testing::TestWithParam<UsageRow> {};

TEST_P(ServeUsage, ExitsTwoAndListensOnNothing) {
    const int port = FreeTcpPort();
    std::string command = ServeProcess::Binary() + " serve";
    for (const std::string& a : GetParam().args)
        command += " '" + (a == "LISTEN" ? "127.0.0.1:" + std::to_string(port) : a) + "'";
    command += " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
    EXPECT_NE(out.find(GetParam().message), std::string::npos) << out;
    // pclose has waited for the command by now. Status 0 is no HTTP answer at all, so nothing was
    // left behind listening on the port.
    EXPECT_EQ(HttpGet(port, "/metrics", std::chrono::seconds(1)).status, 0);
}

// Each row is a complete command apart from the one thing its name tells, so the text it expects
// points at that cause. ntc1 and module-temp, for example, are refused together with model D,
// while ch3 is refused with no model given.
INSTANTIATE_TEST_SUITE_P(
    Refused, ServeUsage,
    testing::Values(
        UsageRow{"NoLine", {"--listen", "LISTEN"}, "--line"},
        UsageRow{"MalformedLine", {"--listen", "LISTEN", "--line", "/dev/null"}, "no addresses"},
        UsageRow{"SameLineTwice",
                 {"--listen", "LISTEN", "--line", "/dev/null=1", "--line", "/dev/null=2"},
                 "given twice"},
        UsageRow{"ListenWithoutHost", {"--listen", "9860", "--line", "/dev/null=1"}, "HOST:PORT"},
        UsageRow{"ValueTheTableLacks",
                 {"--listen", "LISTEN", "--line", "/dev/null=1", "--values", "ch1,ch3"},
                 "--values"},
        UsageRow{"ValueTheModelLacks",
                 {"--listen", "LISTEN", "--line", "/dev/null=1", "--values", "ntc1", "-m", "D"},
                 "ntc1"},
        UsageRow{"AddressZero", {"--listen", "LISTEN", "--line", "/dev/null=0-3"}, "address 0"},
        UsageRow{"ConfigMissing",
                 {"--listen", "LISTEN", "--config", "/nonexistent/serve.yaml"},
                 "/nonexistent/serve.yaml"},
        UsageRow{
            "ModuleTempOnAModelWithout",
            {"--listen", "LISTEN", "--line", "/dev/null=1", "--values", "module-temp", "-m", "D"},
            "module-temp"},
        UsageRow{"ZeroInterval",
                 {"--listen", "LISTEN", "--line", "/dev/null=1", "--interval", "0"},
                 "--interval"}),
    [](const testing::TestParamInfo<UsageRow>& row) { return std::string(row.param.name); });

} // namespace
