// serve's parts alone: its --line and --listen forms, and the series a module has as its
// polls are answered and missed, read back from prometheus-cpp's own text output.
#include "serve/serve_config.h"
#include "serve/serve_line.h"
#include "serve/serve_metrics.h"
#include "tests/support/metrics_text.h"

#include <chrono>
#include <crypt.h>
#include <fstream>
#include <gtest/gtest.h>
#include <prometheus/text_serializer.h>

namespace {

using cli::ModuleMetrics;

// One --line text and what it must parse to. In a refused row `port` is null and the fields from
// `baud` to `addresses` are only fillers that the test never reads.
struct LineRow {
    const char* name;
    const char* text;
    const char* port; // nullptr: refused
    int baud;
    const char* parity;
    int stopBits;
    std::vector<int> addresses;
    const char* why = nullptr; // for a refused line: what its message must name
};

class ServeLineForms : public testing::TestWithParam<LineRow> {};

TEST_P(ServeLineForms, ParseOrRefuse) {
    const LineRow& row = GetParam();
    // The global options differ from what the rows write out, so a setting that is inherited can
    // be told from one that is given. "COM2@9600=7" must come out as 9600 with odd parity and 2
    // stop bits: the rate from the text, the framing from here.
    cli::Options global;
    global.baud = 4800;
    global.parity = "odd";
    global.stopBits = 2;
    std::string error;
    const auto line = cli::ParseServeLine(row.text, global, error);
    if (!row.port) {
        EXPECT_FALSE(line);
        // Each refusal has to name the option it came from; `why` adds a further word only in the
        // rows where the cause must be told too.
        EXPECT_NE(error.find("--line"), std::string::npos) << error;
        if (row.why) {
            EXPECT_NE(error.find(row.why), std::string::npos) << error;
        }
        // Nothing below may run for a refused row, as `line` is empty and would be dereferenced.
        return;
    }
    ASSERT_TRUE(line) << error;
    // The port is kept twice, on the line and in its options, and the two must agree.
    EXPECT_EQ(line->port, row.port);
    EXPECT_EQ(line->o.port, row.port);
    EXPECT_EQ(line->o.baud, row.baud);
    EXPECT_EQ(line->o.parity, row.parity);
    EXPECT_EQ(line->o.stopBits, row.stopBits);
    // The addresses are compared in order, with ranges written out: "1-3" gives 1, 2, 3.
    EXPECT_EQ(line->addresses, row.addresses);
}

// The gateway rows show that a colon in the port is no separator, that a gateway takes the global
// settings unchanged, and that a rate after it is refused. "8n2" shows that the parity letter may
// be small. Addresses end at 247, so "1-248" is refused as a whole rather than cut short, and so
// is a list with one address twice.
INSTANTIATE_TEST_SUITE_P(
    Lines, ServeLineForms,
    testing::Values(
        LineRow{"GlobalSettings", "/dev/ttyUSB0=1-3", "/dev/ttyUSB0", 4800, "odd", 2, {1, 2, 3}},
        LineRow{"RateAndFraming",
                "/dev/ttyUSB1@19200/8E1=1,2",
                "/dev/ttyUSB1",
                19200,
                "even",
                1,
                {1, 2}},
        LineRow{"RateOnly", "COM2@9600=7", "COM2", 9600, "odd", 2, {7}},
        LineRow{"NoParityTwoStops", "/dev/x@115200/8n2=5", "/dev/x", 115200, "none", 2, {5}},
        LineRow{"Gateway", "tcp://gw-hall2:502=1,2", "tcp://gw-hall2:502", 4800, "odd", 2, {1, 2}},
        LineRow{"NoAddresses", "/dev/ttyUSB0", nullptr, 0, "", 0, {}, "has no addresses"},
        LineRow{"EmptyAddresses", "/dev/ttyUSB0=", nullptr, 0, "", 0, {}},
        LineRow{"NoPort", "=1-8", nullptr, 0, "", 0, {}, "has no port"},
        LineRow{"NoPortBeforeRate", "@9600=1", nullptr, 0, "", 0, {}, "has no port"},
        LineRow{"EmptyRate", "/dev/x@=1", nullptr, 0, "", 0, {}},
        LineRow{"RateTheModuleLacks", "/dev/x@12345=1", nullptr, 0, "", 0, {}},
        LineRow{"SevenDataBits", "/dev/x@9600/7N1=1", nullptr, 0, "", 0, {}},
        LineRow{"UnknownParity", "/dev/x@9600/8X1=1", nullptr, 0, "", 0, {}},
        LineRow{"ThreeStopBits", "/dev/x@9600/8N3=1", nullptr, 0, "", 0, {}},
        LineRow{"GatewayWithRate", "tcp://gw@9600=1", nullptr, 0, "", 0, {}},
        LineRow{"AddressTwice", "/dev/x=1,2,1", nullptr, 0, "", 0, {}},
        LineRow{"AddressOutOfRange", "/dev/x=1-248", nullptr, 0, "", 0, {}},
        LineRow{"AddressZero", "/dev/x=0,1", nullptr, 0, "", 0, {}, "address 0"}),
    [](const testing::TestParamInfo<LineRow>& row) { return std::string(row.param.name); });

// One --listen text and whether it is accepted; `ok` false covers every kind of refusal, without a
// check of the message.
struct ListenRow {
    const char* name;
    const char* text;
    bool ok;
};

class ServeListenForms : public testing::TestWithParam<ListenRow> {};

TEST_P(ServeListenForms, AcceptOrRefuse) {
    std::string error;
    EXPECT_EQ(cli::CheckListenAddress(GetParam().text, error), GetParam().ok) << error;
}

// The accepted rows need both a host and a port, and an IPv6 host in brackets, because "::1:9860"
// does not tell where the address ends. A port of 0 is refused as well as one above 65535.
INSTANTIATE_TEST_SUITE_P(
    Listen, ServeListenForms,
    testing::Values(ListenRow{"Loopback", "127.0.0.1:9860", true},
                    ListenRow{"AllInterfaces", "0.0.0.0:9860", true},
                    ListenRow{"Ipv6Loopback", "[::1]:9860", true},
                    ListenRow{"PortOnly", "9860", false}, ListenRow{"HostOnly", "127.0.0.1", false},
                    ListenRow{"PortZero", "127.0.0.1:0", false},
                    ListenRow{"PortTooLarge", "127.0.0.1:70000", false},
                    // The web server would read a suffix as TLS, a comma as a second socket.
                    ListenRow{"TlsSuffix", "127.0.0.1:9860s", false},
                    ListenRow{"TwoSockets", "127.0.0.1:1,0.0.0.0:2", false},
                    ListenRow{"Ipv6WithoutBrackets", "::1:9860", false}),
    [](const testing::TestParamInfo<ListenRow>& row) { return std::string(row.param.name); });

// One module's series, scraped through prometheus-cpp's serializer.
class ModuleSeries : public testing::Test {
protected:
    // Goes the whole way a scrape goes, from the registry through the text format and back into
    // samples, so the tests check what a scraper would read and not the metric objects.
    std::vector<MetricSample> Scrape() const {
        return ParseMetrics(prometheus::TextSerializer().Serialize(metrics.registry()->Collect()));
    }
    // Gives -999 both when no series matches and when several do, so a comparison with a real
    // value also proves that exactly one series fits the labels. Absence is checked with Count
    // instead.
    double Value(const std::string& name, const std::map<std::string, std::string>& labels = {}) {
        const auto s = Select(Scrape(), name, labels);
        return s.size() == 1 ? s[0].value : -999;
    }
    std::size_t Count(const std::string& name,
                      const std::map<std::string, std::string>& labels = {}) const {
        return Select(Scrape(), name, labels).size();
    }
    // A poll in which everything was read and nothing was a sentinel. A test that needs a fault
    // takes this sample and changes one field.
    static ModuleMetrics::Sample Live(double ch1, double ch2, const std::string& id = "51595") {
        ModuleMetrics::Sample s;
        s.channel = {ch1, ch2};
        s.channelRead = {true, true};
        s.moduleTempRead = true;
        s.moduleTemp = 26.8;
        s.id = id;
        return s;
    }

    // Must stay above `module`, which is built from it: members are constructed in the order of
    // their declaration and destroyed in reverse.
    cli::ServeMetrics metrics;
    ModuleMetrics module{metrics, "/dev/ttyUSB0", 7, "N"};
};

TEST_F(ModuleSeries, AnAnsweredPollSetsEverySeries) {
    // The time has a fraction of half a second, so the check below also shows that the timestamp
    // is not rounded to whole seconds on its way through the text.
    module.Answered(Live(25.0, 25.3), 1798700000.5);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "1"}, {"address", "7"}}), 25.0);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "2"}, {"port", "/dev/ttyUSB0"}}),
              25.3);
    EXPECT_EQ(Value("tm60_sensor_error", {{"channel", "1"}}), 0);
    EXPECT_EQ(Value("tm60_module_temperature_celsius"), 26.8);
    EXPECT_EQ(Value("tm60_up"), 1);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "ok"}}), 1);
    // The crc counter is already there at 0 although no such miss has happened; a missing series
    // would give -999 here.
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "crc"}}), 0);
    EXPECT_EQ(Value("tm60_last_success_timestamp_seconds"), 1798700000.5);
    EXPECT_EQ(Value("tm60_info", {{"id", "51595"}, {"model", "N"}}), 1);
}

// Follows one module through an answer, two misses in a row and another answer. The misses have
// different results on purpose of the check: they add to separate counters but to the same run of
// misses.
TEST_F(ModuleSeries, TemperaturesGoAfterTheSecondMissedPollAndComeBack) {
    module.Answered(Live(25.0, 25.3), 1);
    module.Missed(ModuleMetrics::Result::Timeout);
    // tm60_up falls at the first miss, while the temperatures of the last answer stay until the
    // second.
    EXPECT_EQ(Value("tm60_up"), 0);
    EXPECT_EQ(Count("tm60_temperature_celsius"), 2u);
    module.Missed(ModuleMetrics::Result::Crc);
    EXPECT_EQ(Count("tm60_temperature_celsius"), 0u);
    EXPECT_EQ(Count("tm60_module_temperature_celsius"), 0u);
    EXPECT_EQ(Count("tm60_sensor_error"), 0u);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "timeout"}}), 1);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "crc"}}), 1);
    // The time of the last success is not removed with the temperatures; it still holds 1, the
    // time given with the answer.
    EXPECT_EQ(Value("tm60_last_success_timestamp_seconds"), 1);
    module.Answered(Live(24.0, 24.5), 2);
    EXPECT_EQ(Value("tm60_up"), 1);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "1"}}), 24.0);
}

// Two misses in all, but never two in a row. If the count were not reset by the answer between
// them, the second miss would remove the temperatures.
TEST_F(ModuleSeries, AnAnswerBetweenMissesStartsTheCountAgain) {
    module.Answered(Live(25.0, 25.3), 1);
    module.Missed(ModuleMetrics::Result::Exception);
    module.Answered(Live(25.0, 25.3), 2);
    module.Missed(ModuleMetrics::Result::Timeout);
    EXPECT_EQ(Count("tm60_temperature_celsius"), 2u);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "exception"}}), 1);
}

TEST_F(ModuleSeries, TheSentinelIsASensorErrorWithoutTemperature) {
    ModuleMetrics::Sample s = Live(25.0, 25.3);
    // The plain answer comes first so that channel 2 has a temperature series. The next answer
    // then has to remove it, not merely refrain from creating it.
    module.Answered(s, 1);
    // An empty channel whose channelRead is still true is how a sample says that the register was
    // read and held the sentinel.
    s.channel[1].reset();
    module.Answered(s, 2);
    EXPECT_EQ(Value("tm60_sensor_error", {{"channel", "2"}}), 1);
    EXPECT_EQ(Value("tm60_sensor_error", {{"channel", "1"}}), 0);
    EXPECT_EQ(Count("tm60_temperature_celsius", {{"channel", "2"}}), 0u);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "1"}}), 25.0);
}

// The id is a label of tm60_info, so a new id makes a new series. The one with "111" has to be
// removed, or the address would show two modules at once.
TEST_F(ModuleSeries, AnotherModuleAtTheAddressReplacesTheInfo) {
    module.Answered(Live(25.0, 25.3, "111"), 1);
    module.Answered(Live(25.0, 25.3, "222"), 2);
    EXPECT_EQ(Count("tm60_info"), 1u);
    EXPECT_EQ(Value("tm60_info", {{"id", "222"}}), 1);
}

} // namespace

namespace {

using cli::ServeConfig;

// The first line sets every key a line has in these tests, the second leaves most of them out.
// Together they show both what is read and what is inherited.
constexpr const char* kExample = R"(listen: 127.0.0.1:9860
web_config: /etc/tm60ctl/web.yaml      # optional
lines:
  - port: /dev/ttyUSB0                 # as -p takes it
    baud: 9600
    framing: 8N1
    model: N
    interval: 5                        # seconds
    timeout: 500                       # ms
    retries: 2
    values: [ch1, ch2, module-temp]
    modules:
      - address: 1
        name: tank-1
        labels: {site: north, room: boiler}
  - port: tcp://10.0.0.5:502
    timeout: 900
    modules:
      - address: 2
      - address: 3
        name: tank-3
)";

TEST(ServeConfigFile, TheDocumentedFormReadsAsWritten) {
    cli::Options global;
    // Neither number occurs in the example, so a 5 in the retries of the second line can only have
    // come from here.
    global.timeoutMs = 300;
    global.retries = 5;
    ServeConfig c;
    std::string error;
    ASSERT_TRUE(cli::ParseServeConfig(kExample, "serve.yaml", global, c, error)) << error;
    EXPECT_EQ(c.listen, "127.0.0.1:9860");
    EXPECT_EQ(c.webConfig, "/etc/tm60ctl/web.yaml");
    // The web config's path is taken relative to the directory of the serve file, not to the
    // working directory: "web.yaml" in /etc/tm60ctl/serve.yaml becomes /etc/tm60ctl/web.yaml. The
    // absolute path in the example stays as it is.
    ServeConfig relative;
    ASSERT_TRUE(cli::ParseServeConfig("web_config: web.yaml\nlines:\n  - port: /dev/x\n"
                                      "    modules: [{address: 1}]\n",
                                      "/etc/tm60ctl/serve.yaml", global, relative, error))
        << error;
    EXPECT_EQ(relative.webConfig, "/etc/tm60ctl/web.yaml");
    ASSERT_EQ(c.lines.size(), 2u);
    const cli::ServeLine& a = c.lines[0];
    EXPECT_EQ(a.port, "/dev/ttyUSB0");
    EXPECT_EQ(a.o.port, "/dev/ttyUSB0");
    EXPECT_EQ(a.o.baud, 9600);
    EXPECT_EQ(a.o.parity, "none");
    EXPECT_EQ(a.o.stopBits, 1);
    EXPECT_EQ(a.o.model, "N");
    // The model is kept as a name and as an index, and reading the file has to set both.
    EXPECT_EQ(a.o.modelIndex, cli::ModelIndexOf("N"));
    EXPECT_EQ(a.interval, 5);
    EXPECT_EQ(a.o.timeoutMs, 500);
    EXPECT_EQ(a.o.retries, 2);
    // The YAML list is stored as one string joined with commas, the form that --values takes.
    EXPECT_EQ(a.values, "ch1,ch2,module-temp");
    ASSERT_EQ(a.modules.size(), 1u);
    // `addresses` repeats the addresses of `modules` in the same order, so a line from a file has
    // the same list as one from --line.
    EXPECT_EQ(a.addresses, std::vector<int>{1});
    EXPECT_EQ(a.modules[0].name, "tank-1");
    const std::map<std::string, std::string> labels{{"site", "north"}, {"room", "boiler"}};
    EXPECT_EQ(a.modules[0].labels, labels);
    // What the line leaves out is the command line's.
    const cli::ServeLine& b = c.lines[1];
    EXPECT_EQ(b.o.timeoutMs, 900);
    EXPECT_EQ(b.o.retries, 5);
    // An interval of 0 and an empty list of values mean "not set in the file". The 0 is free for
    // this because a written interval of 0 is refused, as a row further down checks.
    EXPECT_EQ(b.interval, 0);
    EXPECT_EQ(b.values, "");
    EXPECT_EQ(b.addresses, (std::vector<int>{2, 3}));
    EXPECT_EQ(b.modules[0].name, "");
    EXPECT_EQ(b.modules[1].name, "tank-3");
}

// One file that must be refused. Lines are counted from 1, as an editor counts them.
struct BadConfigRow {
    const char* name;
    const char* text;
    int line;          // the line the message names
    const char* names; // and what else it names
};

class ServeConfigRefused : public testing::TestWithParam<BadConfigRow> {};

TEST_P(ServeConfigRefused, NamesTheLineAndTheKey) {
    ServeConfig c;
    std::string error;
    EXPECT_FALSE(cli::ParseServeConfig(GetParam().text, "plant.yaml", cli::Options{}, c, error));
    EXPECT_NE(error.find("plant.yaml line " + std::to_string(GetParam().line) + ":"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(GetParam().names), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ServeConfigRefused,
    testing::Values(
        BadConfigRow{"UnknownTopKey", "listen: 1.2.3.4:1\nline:\n  - port: x\n", 2, "\"line\""},
        BadConfigRow{"NoLines", "listen: 127.0.0.1:1\n", 1, "lines"},
        BadConfigRow{"UnknownLineKey",
                     "lines:\n  - port: /dev/x\n    bauds: 9600\n    modules: [{address: 1}]\n", 3,
                     "\"bauds\""},
        BadConfigRow{"AddressZero", "lines:\n  - port: /dev/x\n    modules:\n      - address: 0\n",
                     4, "address 0"},
        BadConfigRow{"AddressTooHigh",
                     "lines:\n  - port: /dev/x\n    modules:\n      - address: 248\n", 4,
                     "\"address\""},
        BadConfigRow{"AddressTwice",
                     "lines:\n  - port: /dev/x\n    modules:\n      - address: 1\n"
                     "      - address: 1\n",
                     5, "twice"},
        BadConfigRow{"NoModules", "lines:\n  - port: /dev/x\n", 2, "modules"},
        BadConfigRow{"RateTheModuleLacks",
                     "lines:\n  - port: /dev/x\n    baud: 12345\n    modules: [{address: 1}]\n", 3,
                     "12345"},
        BadConfigRow{"FramingUnknown",
                     "lines:\n  - port: /dev/x\n    framing: 7N1\n    modules: [{address: 1}]\n", 3,
                     "framing"},
        BadConfigRow{"GatewayWithRate",
                     "lines:\n  - port: tcp://gw\n    baud: 9600\n    modules: [{address: 1}]\n", 3,
                     "gateway"},
        BadConfigRow{"ModelUnknown",
                     "lines:\n  - port: /dev/x\n    model: Q\n    modules: [{address: 1}]\n", 3,
                     "model"},
        BadConfigRow{"IntervalZero",
                     "lines:\n  - port: /dev/x\n    interval: 0\n    modules: [{address: 1}]\n", 3,
                     "interval"},
        BadConfigRow{"TimeoutNotWhole",
                     "lines:\n  - port: /dev/x\n    timeout: 1.5\n    modules: [{address: 1}]\n", 3,
                     "timeout"},
        BadConfigRow{"ValueTheTableLacks",
                     "lines:\n  - port: /dev/x\n    values: [ch1, ch3]\n"
                     "    modules: [{address: 1}]\n",
                     3, "ch3"},
        BadConfigRow{"ValueTheModelLacks",
                     "lines:\n  - port: /dev/x\n    model: D\n    values: [ntc1]\n"
                     "    modules: [{address: 1}]\n",
                     4, "ntc1"},
        BadConfigRow{"LabelServeSets",
                     "lines:\n  - port: /dev/x\n    modules:\n      - address: 1\n"
                     "        labels: {port: a}\n",
                     5, "\"port\""},
        BadConfigRow{"LabelOfTheValueSeries",
                     "lines:\n  - port: /dev/x\n    modules:\n      - address: 1\n"
                     "        labels: {text: a}\n",
                     5, "\"text\""},
        BadConfigRow{"RangeNotANumber",
                     "lines:\n  - port: /dev/x\n    modules:\n      - address: 1\n"
                     "        labels: {high_celsius: hot}\n",
                     5, "high_celsius"},
        BadConfigRow{"LabelNotAName",
                     "lines:\n  - port: /dev/x\n    modules:\n      - address: 1\n"
                     "        labels:\n          1room: a\n",
                     6, "\"1room\""},
        BadConfigRow{"NameTwice",
                     "lines:\n  - port: /dev/x\n    modules:\n      - {address: 1, name: t}\n"
                     "  - port: /dev/y\n    modules:\n      - {address: 1, name: t}\n",
                     7, "\"t\""},
        BadConfigRow{"PortTwice",
                     "lines:\n  - port: /dev/x\n    modules: [{address: 1}]\n"
                     "  - port: /dev/x\n    modules: [{address: 2}]\n",
                     4, "/dev/x"},
        BadConfigRow{"NotYaml", "lines:\n  - port: [\n", 3, "not YAML"}),
    [](const testing::TestParamInfo<BadConfigRow>& row) { return std::string(row.param.name); });

TEST(ServeConfigFile, AFileThatCannotBeReadIsNamed) {
    ServeConfig c;
    std::string error;
    // There is no text to count lines in, so the message is only asked for the path.
    EXPECT_FALSE(cli::ReadServeConfig("/nonexistent/serve.yaml", cli::Options{}, c, error));
    EXPECT_NE(error.find("/nonexistent/serve.yaml"), std::string::npos) << error;
}

TEST(ServeModuleSeries, NameAndLabelsAreOnEverySeriesOfTheModule) {
    cli::ServeMetrics metrics("1.2.3");
    ModuleMetrics module{metrics, "/dev/ttyUSB0", 7, "N", {{"name", "tank-1"}, {"site", "north"}}};
    // A second module on the same port without labels, to show that the first one's labels do not
    // spread to its neighbour.
    ModuleMetrics other{metrics, "/dev/ttyUSB0", 8, "N"};
    ModuleMetrics::Sample s;
    s.channel = {25.0, 25.3};
    s.channelRead = {true, true};
    s.moduleTempRead = true;
    s.moduleTemp = 26.8;
    s.id = "51595";
    module.Answered(s, 1);
    other.Answered(s, 1);
    const auto samples =
        ParseMetrics(prometheus::TextSerializer().Serialize(metrics.registry()->Collect()));
    std::size_t named = 0;
    for (const MetricSample& m : samples) {
        // rfind with position 0 matches only at the start, so it tests for a prefix. Series
        // without the tm60_ prefix and the build info belong to no module and are passed over.
        if (m.name.rfind("tm60_", 0) != 0 || m.name.rfind("tm60_build", 0) == 0)
            continue;
        if (m.labels.count("address") && m.labels.at("address") == "7") {
            EXPECT_EQ(m.labels.at("name"), "tank-1") << m.name;
            EXPECT_EQ(m.labels.at("site"), "north") << m.name;
            ++named;
        } else {
            EXPECT_EQ(m.labels.count("name"), 0u) << m.name;
        }
    }
    // The loop asserts nothing if no series has address 7. This lower bound makes sure that it did
    // compare a module's worth of series.
    EXPECT_GE(named, 10u);
    EXPECT_EQ(Select(samples, "tm60_build_info", {{"version", "1.2.3"}}).size(), 1u);
}

TEST(ServeModuleSeries, TheModuleTemperaturesSentinelIsASensorError) {
    cli::ServeMetrics metrics;
    ModuleMetrics module{metrics, "/dev/ttyUSB0", 7, "N"};
    ModuleMetrics::Sample s;
    s.channel = {25.0, 25.3};
    s.channelRead = {true, true};
    // moduleTempRead is set while moduleTemp is left without a value: the register was read and
    // held the sentinel. It is reported under the channel label "module", beside the errors of
    // channels 1 and 2.
    s.moduleTempRead = true;
    module.Answered(s, 1);
    const auto samples =
        ParseMetrics(prometheus::TextSerializer().Serialize(metrics.registry()->Collect()));
    EXPECT_EQ(Select(samples, "tm60_sensor_error", {{"channel", "module"}}).at(0).value, 1);
    EXPECT_EQ(Select(samples, "tm60_sensor_error", {{"channel", "1"}}).at(0).value, 0);
    EXPECT_TRUE(Select(samples, "tm60_module_temperature_celsius").empty());
}

TEST(ServeModuleSeries, OtherValuesAreNumbersOrTheirSettingsName) {
    cli::ServeMetrics metrics;
    ModuleMetrics module{metrics, "/dev/x", 1, "N"};
    ModuleMetrics::Sample s;
    // Each entry has a name, a number and a text. With a number it becomes the value of a
    // tm60_value series; without one the text becomes a label of tm60_value_info.
    s.others = {{"b1", 3950.0, ""}, {"parity", std::nullopt, "even"}};
    module.Answered(s, 1);
    // The text is a label, so "odd" makes a new series. The size check below fails if the one with
    // "even" is still there.
    s.others[1].text = "odd";
    module.Answered(s, 2);
    const auto samples =
        ParseMetrics(prometheus::TextSerializer().Serialize(metrics.registry()->Collect()));
    EXPECT_EQ(Select(samples, "tm60_value", {{"value", "b1"}}).at(0).value, 3950);
    const auto parity = Select(samples, "tm60_value_info", {{"value", "parity"}});
    ASSERT_EQ(parity.size(), 1u);
    EXPECT_EQ(parity[0].labels.at("text"), "odd");
    // A port that is gone counts toward the two misses just as a garbled answer does, and the
    // second miss removes these series along with the temperatures.
    module.Missed(ModuleMetrics::Result::PortGone);
    module.Missed(ModuleMetrics::Result::Garbled);
    const auto after =
        ParseMetrics(prometheus::TextSerializer().Serialize(metrics.registry()->Collect()));
    EXPECT_TRUE(Select(after, "tm60_value").empty());
    EXPECT_TRUE(Select(after, "tm60_value_info").empty());
    EXPECT_EQ(Select(after, "tm60_polls_total", {{"result", "port_gone"}}).at(0).value, 1);
    EXPECT_EQ(Select(after, "tm60_polls_total", {{"result", "garbled"}}).at(0).value, 1);
}

} // namespace

namespace {

// Makes a bcrypt hash with a fresh random salt, so two calls with the same password differ. The
// cost is a power of two: 4 means 16 rounds, 8 means 256 and 10 means 1024, which is how the tests
// below choose between fast and measurably slow. An empty string comes back on failure.
std::string Bcrypt(const std::string& password, int cost) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, libxcrypt draws its own for the salt.
    if (!::crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, salt,
                            sizeof salt))
        return {};
    // crypt_r wants its work area zeroed before the first use, which the braces do.
    crypt_data data{};
    const char* hash = ::crypt_r(password.c_str(), salt, &data);
    // libcrypt can report a failure by a string that begins with '*' instead of a null pointer, so
    // the first character is checked too.
    return hash && hash[0] == '$' ? hash : std::string();
}

TEST(ServeBasicAuth, OnlyTheUsersOwnPasswordMatches) {
    // Cost 4 is the lowest that bcrypt allows; nothing is timed here, so the hashes may be quick.
    // Each password is right for one user only, which lets the checks below cross them.
    const std::map<std::string, std::string> users{{"scraper", Bcrypt("right horse", 4)},
                                                   {"other", Bcrypt("other horse", 4)}};
    using cli::MetricsServer;
    EXPECT_TRUE(MetricsServer::PasswordMatches(users, "scraper", "right horse"));
    // A trailing space makes another password; nothing is trimmed.
    EXPECT_FALSE(MetricsServer::PasswordMatches(users, "scraper", "right horse "));
    EXPECT_FALSE(MetricsServer::PasswordMatches(users, "scraper", "other horse"));
    EXPECT_FALSE(MetricsServer::PasswordMatches(users, "other", "right horse"));
    // The first user's password under another name.
    EXPECT_FALSE(MetricsServer::PasswordMatches(users, "intruder", "other horse"));
    EXPECT_FALSE(MetricsServer::PasswordMatches(users, "", ""));
    EXPECT_FALSE(MetricsServer::PasswordMatches({}, "scraper", "right horse"));
}

// An unknown user costs a hash as a known one does, so the time tells no names.
TEST(ServeBasicAuth, AnUnknownUserTakesAsLongAsAWrongPassword) {
    // Cost 8 makes one hash slow enough for the clock to tell it from a plain lookup.
    const std::map<std::string, std::string> users{{"scraper", Bcrypt("right horse", 8)}};
    // Four checks are summed for each user, which evens out some of the noise of a single one.
    auto time = [&](const std::string& user) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(cli::MetricsServer::PasswordMatches(users, user, "guess"));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double known = time("scraper");
    const double unknown = time("nobody");
    // Without a hash an unknown user would take microseconds against tens of ms.
    EXPECT_GT(unknown, known / 3) << known << " s against " << unknown << " s";
}

// One web config and the text its refusal must contain, or null if it has to be read.
struct WebConfigRow {
    const char* name;
    const char* text;
    const char* refusal; // nullptr: read
};

class ServeWebConfig : public testing::TestWithParam<WebConfigRow> {};

TEST_P(ServeWebConfig, ReadOrRefused) {
    // An array and not a pointer to a literal, because mkdtemp writes the name it has chosen over
    // the X's.
    char tmpl[] = "/tmp/tm60-web-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    const std::string dir = tmpl;
    // Neither file holds real PEM, and the first row must still be accepted: ParseWebConfig needs
    // the files to be readable but does not judge what is in them.
    std::ofstream(dir + "/cert.pem") << "CERT";
    std::ofstream(dir + "/key.pem") << "KEY";
    std::string text = GetParam().text;
    // DIR in a row stands for the temporary directory, whose name is not known when the table is
    // built. The first row uses it for an absolute key path next to a certificate path relative to
    // the file.
    for (auto at = text.find("DIR"); at != std::string::npos; at = text.find("DIR"))
        text.replace(at, 3, dir);
    cli::HttpSettings http;
    std::string error;
    const bool ok = cli::ParseWebConfig(text, dir + "/web.yaml", http, error);
    // The directory goes before any assertion on the result, as a failing ASSERT returns from the
    // test at once and would leave it behind.
    std::system(("rm -rf '" + dir + "'").c_str());
    if (!GetParam().refusal) {
        ASSERT_TRUE(ok) << error;
        return;
    }
    EXPECT_FALSE(ok);
    // A refusal names the full path of the file and a line in it; which line is not checked here.
    EXPECT_NE(error.find(dir + "/web.yaml line "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
}

// Has the form of a bcrypt hash of cost 4. It is only compared as text, and no password is tried
// against it.
constexpr const char* kHash = "$2b$04$abcdefghijklmnopqrstuu9LwBd8d5Ps3eBmxWTUOy4TxP7I6C1U.";

// CertificateMissing expects the name of the file that cannot be read, the others the key at fault
// or the form that is wanted. A client_ca_file is refused rather than passed over, so nobody can
// believe that client certificates are being checked.
INSTANTIATE_TEST_SUITE_P(
    Files, ServeWebConfig,
    testing::Values(
        WebConfigRow{"TlsBesideTheFile",
                     "tls_server_config:\n  cert_file: cert.pem\n"
                     "  key_file: DIR/key.pem\n",
                     nullptr},
        WebConfigRow{"NoCertificate", "tls_server_config:\n  key_file: key.pem\n", "cert_file"},
        WebConfigRow{"CertificateMissing",
                     "tls_server_config:\n  cert_file: none.pem\n  key_file: key.pem\n",
                     "none.pem"},
        WebConfigRow{"ClientCertificatesNotTaken",
                     "tls_server_config:\n  cert_file: cert.pem\n  key_file: key.pem\n"
                     "  client_ca_file: ca.pem\n",
                     "client_ca_file"},
        WebConfigRow{"PlainPassword", "basic_auth_users:\n  scraper: secret\n", "bcrypt"},
        WebConfigRow{"UnknownKey", "basic_auth:\n  scraper: x\n", "basic_auth"},
        WebConfigRow{"NotYaml", "basic_auth_users: [\n", "not YAML"}),
    [](const testing::TestParamInfo<WebConfigRow>& row) { return std::string(row.param.name); });

TEST(ServeWebConfigUsers, BcryptHashesAreTaken) {
    cli::HttpSettings http;
    std::string error;
    ASSERT_TRUE(cli::ParseWebConfig(std::string("basic_auth_users:\n  scraper: '") + kHash + "'\n",
                                    "web.yaml", http, error))
        << error;
    // The hash is kept character for character, since its salt and cost are needed later to check
    // a password.
    EXPECT_EQ(http.users.at("scraper"), kHash);
    // Users may be set without TLS; the certificate then stays empty.
    EXPECT_TRUE(http.certPem.empty());
}

} // namespace

namespace {

// The examples that ship are read as they are.
TEST(ServeShippedExamples, ReadWithoutAFault) {
    ServeConfig c;
    std::string error;
    // TM60_SOURCE_DIR is set by the build, so the test does not depend on the directory it is run
    // from.
    ASSERT_TRUE(cli::ReadServeConfig(std::string(TM60_SOURCE_DIR) + "/packaging/serve.yaml",
                                     cli::Options{}, c, error))
        << error;
    ASSERT_EQ(c.lines.size(), 1u);
    // high_celsius is written among the labels but is taken out of them and kept as the number
    // `high` under the limits. As a label it would end up on the module's series.
    EXPECT_EQ(c.lines[0].modules.at(0).limits.at("high"), 80);
    EXPECT_EQ(c.lines[0].modules.at(0).labels.count("high_celsius"), 0u);
    cli::HttpSettings http;
    EXPECT_TRUE(
        cli::ReadWebConfig(std::string(TM60_SOURCE_DIR) + "/packaging/web.yaml", http, error))
        << error;
}

} // namespace

namespace {

// A scraper's right password costs one bcrypt hash, not one a request; a wrong one
// always costs one and never matches.
TEST(ServeBasicAuth, ARightPasswordIsHashedOnce) {
    // Unlike the static PasswordMatches, this object keeps state between calls, so the order of
    // the checks below matters. Cost 10 makes a hash stand out clearly against a check that is
    // answered from memory.
    cli::PasswordCheck check({{"scraper", Bcrypt("right horse", 10)}});
    // Asserts the result and returns the seconds of that one call. The calls are not repeated and
    // summed here, because a second one with the right password is no longer the same measurement.
    auto time = [&](const std::string& user, const std::string& password, bool matches) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(check.Matches(user, password), matches) << user << " " << password;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Must be the first call on `check`, when nothing can be remembered yet, as it is the measure
    // for the two after it.
    const double first = time("scraper", "right horse", true);
    const double again = time("scraper", "right horse", true);
    // Comes after the right password has been remembered, so it shows that a remembered user does
    // not shorten the check of a different password.
    const double wrong = time("scraper", "wrong horse", false);
    // The password is one that has already been accepted, but for another user; what is remembered
    // must be tied to the name.
    EXPECT_FALSE(check.Matches("intruder", "right horse"));
    // The failed tries in between must not have spoilt what was remembered for the right password.
    EXPECT_TRUE(check.Matches("scraper", "right horse"));
    // A cost-10 hash takes tens of ms; the cached check microseconds.
    EXPECT_LT(again, first / 20) << first << " s, then " << again << " s";
    // A wrong password may not be much quicker than a full hash; a third allows for noise in a
    // single measurement.
    EXPECT_GT(wrong, first / 3) << first << " s, a wrong one " << wrong << " s";
}

} // namespace
