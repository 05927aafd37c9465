// serve's parts alone: its --line and --listen forms, and the series a module has as its
// polls are answered and missed, read back from prometheus-cpp's own text output.
#include "metrics_text.h"
#include "serve_line.h"
#include "serve_metrics.h"

#include <gtest/gtest.h>
#include <prometheus/text_serializer.h>

namespace {

using cli::ModuleMetrics;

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
    cli::Options global;
    global.baud = 4800;
    global.parity = "odd";
    global.stopBits = 2;
    std::string error;
    const auto line = cli::ParseServeLine(row.text, global, error);
    if (!row.port) {
        EXPECT_FALSE(line);
        EXPECT_NE(error.find("--line"), std::string::npos) << error;
        if (row.why) {
            EXPECT_NE(error.find(row.why), std::string::npos) << error;
        }
        return;
    }
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->port, row.port);
    EXPECT_EQ(line->o.port, row.port);
    EXPECT_EQ(line->o.baud, row.baud);
    EXPECT_EQ(line->o.parity, row.parity);
    EXPECT_EQ(line->o.stopBits, row.stopBits);
    EXPECT_EQ(line->addresses, row.addresses);
}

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
        LineRow{"AddressOutOfRange", "/dev/x=1-248", nullptr, 0, "", 0, {}}),
    [](const testing::TestParamInfo<LineRow>& row) { return std::string(row.param.name); });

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
    std::vector<MetricSample> Scrape() const {
        return ParseMetrics(prometheus::TextSerializer().Serialize(metrics.registry()->Collect()));
    }
    double Value(const std::string& name, const std::map<std::string, std::string>& labels = {}) {
        const auto s = Select(Scrape(), name, labels);
        return s.size() == 1 ? s[0].value : -999;
    }
    std::size_t Count(const std::string& name,
                      const std::map<std::string, std::string>& labels = {}) const {
        return Select(Scrape(), name, labels).size();
    }
    static ModuleMetrics::Sample Live(double ch1, double ch2, const std::string& id = "51595") {
        ModuleMetrics::Sample s;
        s.channel = {ch1, ch2};
        s.channelRead = {true, true};
        s.moduleTemp = 26.8;
        s.id = id;
        return s;
    }

    cli::ServeMetrics metrics;
    ModuleMetrics module{metrics, "/dev/ttyUSB0", 7, "N"};
};

TEST_F(ModuleSeries, AnAnsweredPollSetsEverySeries) {
    module.Answered(Live(25.0, 25.3), 1798700000.5);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "1"}, {"address", "7"}}), 25.0);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "2"}, {"port", "/dev/ttyUSB0"}}),
              25.3);
    EXPECT_EQ(Value("tm60_sensor_error", {{"channel", "1"}}), 0);
    EXPECT_EQ(Value("tm60_module_temperature_celsius"), 26.8);
    EXPECT_EQ(Value("tm60_up"), 1);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "ok"}}), 1);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "crc"}}), 0);
    EXPECT_EQ(Value("tm60_last_success_timestamp_seconds"), 1798700000.5);
    EXPECT_EQ(Value("tm60_info", {{"id", "51595"}, {"model", "N"}}), 1);
}

TEST_F(ModuleSeries, TemperaturesGoAfterTheSecondMissedPollAndComeBack) {
    module.Answered(Live(25.0, 25.3), 1);
    module.Missed(ModuleMetrics::Result::Timeout);
    EXPECT_EQ(Value("tm60_up"), 0);
    EXPECT_EQ(Count("tm60_temperature_celsius"), 2u);
    module.Missed(ModuleMetrics::Result::Crc);
    EXPECT_EQ(Count("tm60_temperature_celsius"), 0u);
    EXPECT_EQ(Count("tm60_module_temperature_celsius"), 0u);
    EXPECT_EQ(Count("tm60_sensor_error"), 0u);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "timeout"}}), 1);
    EXPECT_EQ(Value("tm60_polls_total", {{"result", "crc"}}), 1);
    EXPECT_EQ(Value("tm60_last_success_timestamp_seconds"), 1);
    module.Answered(Live(24.0, 24.5), 2);
    EXPECT_EQ(Value("tm60_up"), 1);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "1"}}), 24.0);
}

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
    module.Answered(s, 1);
    s.channel[1].reset();
    module.Answered(s, 2);
    EXPECT_EQ(Value("tm60_sensor_error", {{"channel", "2"}}), 1);
    EXPECT_EQ(Value("tm60_sensor_error", {{"channel", "1"}}), 0);
    EXPECT_EQ(Count("tm60_temperature_celsius", {{"channel", "2"}}), 0u);
    EXPECT_EQ(Value("tm60_temperature_celsius", {{"channel", "1"}}), 25.0);
}

TEST_F(ModuleSeries, AnotherModuleAtTheAddressReplacesTheInfo) {
    module.Answered(Live(25.0, 25.3, "111"), 1);
    module.Answered(Live(25.0, 25.3, "222"), 2);
    EXPECT_EQ(Count("tm60_info"), 1u);
    EXPECT_EQ(Value("tm60_info", {{"id", "222"}}), 1);
}

} // namespace
