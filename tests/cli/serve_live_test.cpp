// serve's live page alone: the JSON of its API, the history's ring, the language of a
// request, and the fixed list of paths over the real HTTP server.
#include "serve/http_server.h"
#include "serve/live_page.h"
#include "serve/live_state.h"
#include "serve/serve_config.h"
#include "tests/support/http_get.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using serve::LiveLine;
using serve::LiveModule;
using serve::LiveState;
using serve::LiveValue;
using serve::PollResult;
using Json = nlohmann::ordered_json;

// Feeds LiveState hand-made polls at times counted from kT0 and checks the JSON it gives, then
// puts the same kind of state behind a real MetricsServer on loopback and checks what comes back
// over the socket. TwoModules is the start of both halves: its line has index 0 and its modules 0
// and 1, so Answered(0, 0, ...) is tank-1 and Missed(0, 1, ...) is tank-2. The state tests pass
// their own times and so never wait. In the server tests StartWith has to run before a request,
// because it sets the port.
constexpr double kT0 = 1767225600; // 2026-01-01 00:00:00 UTC

// The names in numbers are the series of the module's history: tank-2 has an empty ch1 there
// without ever having answered. The values handed to Answered use the same names.
LiveModule Module(int address, const std::string& name) {
    LiveModule m;
    m.address = address;
    m.name = name;
    m.model = "TM60N";
    m.numbers = {"ch1", "ch2", "module-temp"};
    return m;
}

LiveValue Number(const std::string& name, double v) {
    LiveValue x;
    x.name = name;
    x.unit = "°C";
    x.number = v;
    return x;
}

// The number stays unset; the flag alone turns the value into an error object in the modules' JSON
// and into a null point in the history.
LiveValue SensorError(const std::string& name) {
    LiveValue x;
    x.name = name;
    x.unit = "°C";
    x.sensorError = true;
    return x;
}

// One line of two modules, tank-1 and tank-2, polled every 5 s.
std::shared_ptr<LiveState> TwoModules() {
    auto state = std::make_shared<LiveState>();
    LiveLine line;
    line.port = "/dev/ttyUSB0";
    line.baud = 9600;
    line.framing = "8N1";
    line.interval = 5;
    line.modules = {Module(1, "tank-1"), Module(2, "tank-2")};
    // The line must be added before PortOpen, which finds it by index: the first line added is 0.
    state->AddLine(line);
    state->PortOpen(0, true);
    return state;
}

Json ModuleNamed(const Json& modules, const std::string& name) {
    for (const Json& m : modules)
        if (m["name"] == name)
            return m;
    // ADD_FAILURE records the failure and lets the function return a value; FAIL would not compile
    // here, as it needs a function returning void.
    ADD_FAILURE() << "no module " << name << " in " << modules.dump();
    return {};
}

// The history's answer parsed; none where the query names no module.
std::optional<Json> History(const LiveState& state, const serve::HistoryQuery& q) {
    const auto text = state.HistoryText(q);
    if (!text)
        return std::nullopt;
    return Json::parse(*text);
}

TEST(LiveJson, ASensorErrorIsShownAsSuchBesideTheOtherValues) {
    auto state = TwoModules();
    state->Answered(0, 0, {Number("ch1", 21.5), SensorError("ch2"), Number("module-temp", 26.8)},
                    "7", kT0);
    // Asked 2 s after the answer, so the age is 2 while since stays at kT0, when the module came
    // up.
    const Json m = ModuleNamed(state->ModulesJson(kT0 + 2), "tank-1");
    EXPECT_EQ(m["values"]["ch1"], 21.5);
    EXPECT_EQ(m["values"]["ch2"], Json({{"error", "sensor error"}}));
    EXPECT_EQ(m["up"], true);
    EXPECT_EQ(m["since"], kT0);
    EXPECT_DOUBLE_EQ(m["age_seconds"].get<double>(), 2);
    EXPECT_EQ(m["results"]["ok"], 1);
    EXPECT_EQ(m["line"], "/dev/ttyUSB0");
    EXPECT_EQ(m["address"], 1);
    // The history keeps the channel's gap where the sensor has no reading.
    const auto h = History(*state, {"tank-1", std::nullopt, std::nullopt, 0});
    ASSERT_TRUE(h);
    EXPECT_EQ((*h)[0]["values"]["ch2"], Json::parse("[[1767225600.0, null]]"));
    EXPECT_EQ((*h)[0]["values"]["ch1"], Json::parse("[[1767225600.0, 21.5]]"));
}

TEST(LiveJson, AModuleThatNeverAnsweredHasNoValuesAgeOrSinceBeforeItsFirstPoll) {
    auto state = TwoModules();
    Json m = ModuleNamed(state->ModulesJson(kT0), "tank-2");
    EXPECT_EQ(m["up"], false);
    EXPECT_TRUE(m["since"].is_null());
    EXPECT_TRUE(m["age_seconds"].is_null());
    EXPECT_EQ(m["values"], Json::object());
    for (const auto& [cause, count] : m["results"].items())
        EXPECT_EQ(count, 0) << cause;
    // The 2 is the number of misses that drops a module's last values; the next test shows the
    // effect of the first and of the second miss.
    state->Missed(0, 1, PollResult::Timeout, 2, kT0 + 5);
    state->Missed(0, 1, PollResult::Timeout, 2, kT0 + 10);
    m = ModuleNamed(state->ModulesJson(kT0 + 11), "tank-2");
    EXPECT_EQ(m["up"], false);
    // since marks the start of the present state: the first miss sets it to kT0 + 5 and the
    // second, at kT0 + 10, leaves it there.
    EXPECT_EQ(m["since"], kT0 + 5);
    EXPECT_TRUE(m["age_seconds"].is_null());
    EXPECT_EQ(m["results"]["timeout"], 2);
    // No history to chart, and no point invented for it.
    const auto h = History(*state, {"tank-2", std::nullopt, std::nullopt, 0});
    ASSERT_TRUE(h);
    // Two misses were recorded, yet a module without any answer gets no null points for them.
    EXPECT_EQ((*h)[0]["values"]["ch1"], Json::array());
}

TEST(LiveJson, AGonePortTakesTheValuesAfterTheMissesTheMetricsAllowAndShowsTheLineGone) {
    auto state = TwoModules();
    state->Answered(0, 0, {Number("ch1", 21.5), Number("ch2", 22)}, "7", kT0);
    // The port's state and the polls' results are reported separately: this call changes only what
    // Lines() says of the line, the misses below change the module.
    state->PortOpen(0, false);
    state->Missed(0, 0, PollResult::PortGone, 2, kT0 + 5);
    Json m = ModuleNamed(state->ModulesJson(kT0 + 6), "tank-1");
    EXPECT_EQ(m["up"], false);
    EXPECT_EQ(m["since"], kT0 + 5);
    EXPECT_EQ(m["values"]["ch1"], 21.5) << "one miss keeps the last values";
    state->Missed(0, 0, PollResult::PortGone, 2, kT0 + 10);
    m = ModuleNamed(state->ModulesJson(kT0 + 11), "tank-1");
    EXPECT_EQ(m["values"], Json::object());
    EXPECT_EQ(m["results"]["port_gone"], 2);
    // The age still counts from the last answer at kT0, although its values are gone by now.
    EXPECT_DOUBLE_EQ(m["age_seconds"].get<double>(), 11);
    EXPECT_FALSE(state->Lines()[0].open);
    // The misses are gaps in the history.
    const auto h = History(*state, {"", std::string("/dev/ttyUSB0"), 1, kT0});
    // The query names the module by line and address instead of by name. Its since is exclusive:
    // the answer at exactly kT0 is left out and the misses at kT0 + 5 and kT0 + 10 remain.
    ASSERT_TRUE(h);
    EXPECT_EQ((*h)[0]["values"]["ch1"],
              Json::parse("[[1767225605.0, null], [1767225610.0, null]]"));
}

TEST(LiveJson, AHistoryQueryNamingNoModuleFindsNone) {
    auto state = TwoModules();
    EXPECT_FALSE(History(*state, {"tank-9", std::nullopt, std::nullopt, 0}));
    EXPECT_FALSE(History(*state, {"", std::string("/dev/ttyUSB1"), std::nullopt, 0}));
    EXPECT_FALSE(History(*state, {"", std::string("/dev/ttyUSB0"), 3, 0}));
    // A query without name, line or address selects all modules, here both.
    EXPECT_EQ(History(*state, {"", std::nullopt, std::nullopt, 0})->size(), 2u);
}

TEST(LiveHistory, TheRingKeepsTheNewestSamplesOfItsSpanAndOnlyThose) {
    // Samples at both ends of the span count: 3600 / 5 = 720 intervals need 721 samples. At 0.1 s
    // it would be 36001, and kMostSamples limits it.
    EXPECT_EQ(serve::HistoryCapacity(3600, 5), 721u);
    EXPECT_EQ(serve::HistoryCapacity(3600, 0.1), serve::kMostSamples);
    serve::History h(serve::HistoryCapacity(20, 5), 2);
    ASSERT_EQ(h.capacity(), 5u);
    // Twelve samples go into room for five (20 / 5 + 1), so i = 0 to 6 are overwritten and 7 to 11
    // remain, from kT0 + 35 to kT0 + 55.
    for (int i = 0; i < 12; ++i)
        h.Add(kT0 + 5 * i, {static_cast<float>(i), static_cast<float>(-i)});
    const auto points = [&](std::size_t k, double since) {
        std::string text;
        h.AppendPoints(text, k, since);
        return Json::parse(text);
    };
    const Json all = points(0, 0);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front(), Json::array({kT0 + 35, 7.0}));
    EXPECT_EQ(all.back(), Json::array({kT0 + 55, 11.0}));
    // The sample at kT0 + 50 is i = 10 and falls out because since is exclusive, which leaves i =
    // 11 with -11 as its second value.
    EXPECT_EQ(points(1, kT0 + 50), Json::array({Json::array({kT0 + 55, -11.0})}));
    EXPECT_EQ(points(2, 0), Json::array()) << "no such value";
    // The memory is the ring's, however long serve runs.
    EXPECT_EQ(h.bytes(), 5 * (4 + 2 * 4));
}

TEST(LiveHistory, TheConfigFileSetsTheSpanInSecondsAndRefusesOneOutOfRange) {
    const std::string lines = "lines:\n  - port: /dev/x\n    modules:\n      - address: 1\n";
    serve::ServeConfig c;
    std::string error;
    ASSERT_TRUE(serve::ParseServeConfig("history: 600\n" + lines, "serve.yaml", {}, c, error))
        << error;
    EXPECT_EQ(c.history, 600);
    serve::ServeConfig none;
    ASSERT_TRUE(serve::ParseServeConfig(lines, "serve.yaml", {}, none, error)) << error;
    // A file without the key leaves 0 in the config, while a written 0 is refused below; so 0 can
    // stand for "not set".
    EXPECT_EQ(none.history, 0) << "an hour, the default";
    for (const char* bad : {"history: 0\n", "history: an hour\n", "history: 100000\n"}) {
        serve::ServeConfig refused;
        EXPECT_FALSE(serve::ParseServeConfig(bad + lines, "serve.yaml", {}, refused, error)) << bad;
        EXPECT_NE(error.find("serve.yaml line 1: \"history\""), std::string::npos) << error;
    }
}

struct LanguageRow {
    const char* header;
    serve::Language language;
};

class AcceptLanguage : public testing::TestWithParam<LanguageRow> {};

TEST_P(AcceptLanguage, ChoosesChineseOnlyWhereTheBrowserPrefersIt) {
    EXPECT_EQ(serve::LanguageOf(GetParam().header), GetParam().language) << GetParam().header;
}

using serve::Language;
// An entry without q counts as 1, so zh-TW beats an en of 0.5 that comes before it. A q of 0 means
// not wanted, case does not matter, and a header with neither language gives English.
INSTANTIATE_TEST_SUITE_P(
    Headers, AcceptLanguage,
    testing::Values(LanguageRow{"zh-CN,zh;q=0.9,en;q=0.8", Language::Chinese},
                    LanguageRow{"en-US,en;q=0.9,zh-CN;q=0.8", Language::English},
                    LanguageRow{"en;q=0.5, zh-TW", Language::Chinese},
                    LanguageRow{"ZH", Language::Chinese},
                    LanguageRow{"fr-FR,de;q=0.9", Language::English},
                    LanguageRow{"zh;q=0", Language::English}, LanguageRow{"", Language::English}));

// A GET with an Accept-Language header: the status and the body.
HttpReply GetIn(int port, const std::string& path, const std::string& language) {
    HttpReply reply;
    const int fd = ConnectTo("127.0.0.1", port);
    if (fd < 0)
        return reply;
    // Asking in HTTP/1.0 without keep-alive makes the server close the connection after its
    // answer; the read loop below ends on that close.
    const std::string request =
        "GET " + path + " HTTP/1.0\r\nHost: localhost\r\nAccept-Language: " + language + "\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string raw;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        raw.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // "HTTP/1.x " is 9 characters long, so the status starts at offset 9, and atoi stops at the
    // blank after it: "HTTP/1.1 200 OK" gives 200.
    if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() > 12)
        reply.status = std::atoi(raw.c_str() + 9);
    const auto end = raw.find("\r\n\r\n");
    if (end != std::string::npos)
        reply.body = raw.substr(end + 4);
    return reply;
}

class LiveServer : public testing::Test {
protected:
    void StartWith(serve::HttpSettings http) {
        state_ = TwoModules();
        // Dated by the real clock, unlike the kT0 of the tests that pass their own times. Only
        // tank-1 is answered; tank-2 stays unpolled.
        state_->Answered(0, 0, {Number("ch1", 21.5), SensorError("ch2")}, "7", serve::UnixNow());
        http.listen = "127.0.0.1:" + std::to_string(FreeTcpPort());
        std::string error;
        bool badTls = false;
        server_ = serve::MetricsServer::Start(http, {}, error, badTls,
                                              std::make_shared<serve::LivePage>(state_));
        ASSERT_TRUE(server_) << error;
        port_ = std::atoi(http.listen.substr(http.listen.rfind(':') + 1).c_str());
    }
    // Shared with the LivePage inside the server, so a test can change the state while the server
    // runs and see it in the next page.
    std::shared_ptr<LiveState> state_;
    std::unique_ptr<serve::MetricsServer> server_;
    int port_ = 0;
};

struct PathRow {
    const char* path;
    int status;
};

// LiveServer is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LivePaths : public LiveServer, public testing::WithParamInterface<PathRow> {};

TEST_P(LivePaths, OnlyThePagesOwnPathsAnswer) {
    StartWith({});
    EXPECT_EQ(HttpGet(port_, GetParam().path).status, GetParam().status) << GetParam().path;
}

// Paths match exactly: a trailing or doubled slash or another case is a 404. For the history, a
// module that does not exist is a 404, an address or since that is no number a 400, and no query
// at all means every module.
INSTANTIATE_TEST_SUITE_P(
    Paths, LivePaths,
    testing::Values(
        PathRow{"/", 200}, PathRow{"/app.js", 200}, PathRow{"/style.css", 200},
        PathRow{"/api/v1/lines", 200}, PathRow{"/api/v1/modules", 200},
        PathRow{"/api/v1/history?module=tank-1", 200},
        PathRow{"/api/v1/history?line=/dev/ttyUSB0&address=2&since=0", 200},
        PathRow{"/api/v1/history", 200}, PathRow{"/metrics", 200},
        PathRow{"/api/v1/history?module=tank-9", 404}, PathRow{"/api/v1/history?address=one", 400},
        PathRow{"/api/v1/history?since=yesterday", 400}, PathRow{"/../../etc/passwd", 404},
        PathRow{"/%2e%2e/", 404}, PathRow{"/%2e%2e/%2e%2e/etc/passwd", 404},
        PathRow{"/usr/share/javascript/", 404},
        PathRow{"/usr/share/javascript/chart.js/chart.min.js", 404}, PathRow{"/chart.js/", 404},
        PathRow{"/app.js/../style.css", 404}, PathRow{"//app.js", 404}, PathRow{"/index.html", 404},
        PathRow{"/api/v1/", 404}, PathRow{"/api/v1/modules/", 404}, PathRow{"/API/V1/MODULES", 404},
        PathRow{"/metrics/../app.js", 404}));

TEST_F(LiveServer, TheChartLibraryIsDebiansFileOrNotThere) {
    StartWith({});
    const HttpReply r = HttpGet(port_, "/chart.js");
    // The expectation follows the machine: with the library file readable it must be served,
    // without it the path is a 404 and the page must not refer to it.
    if (::access(serve::kChartJsFile, R_OK) == 0) {
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("Chart.js"), std::string::npos);
    } else {
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(HttpGet(port_, "/").body.find("/chart.js"), std::string::npos);
    }
}

TEST_F(LiveServer, ThePageSpeaksTheBrowsersLanguageWithTheWindowsTerms) {
    StartWith({});
    const HttpReply zh = GetIn(port_, "/", "zh-CN,zh;q=0.9,en;q=0.5");
    ASSERT_EQ(zh.status, 200);
    for (const char* term : {"lang=\"zh-CN\"", "实时温度", "模块温度", "传感器故障", "在线"})
        EXPECT_NE(zh.body.find(term), std::string::npos) << term;
    const HttpReply en = GetIn(port_, "/", "en-GB");
    ASSERT_EQ(en.status, 200);
    for (const char* term :
         {"lang=\"en\"", "Live temperatures", "Module temperature", "sensor error", ">up"})
        EXPECT_NE(en.body.find(term), std::string::npos) << term;
    EXPECT_EQ(en.body.find("实时温度"), std::string::npos);
}

TEST_F(LiveServer, TheTableIsRenderedWithoutScriptAndNamesAreEscaped) {
    StartWith({});
    LiveLine line;
    line.port = "tcp://gw<1>";
    line.interval = 1;
    line.modules = {Module(3, "a&b")};
    line.modules[0].labels = {{"room", "\"boiler\""}};
    // Added after the server started, so the page must be made from the state at the time of the
    // request. Port, name and label each carry characters that HTML would take as markup.
    state_->AddLine(line);
    const std::string page = HttpGet(port_, "/").body;
    EXPECT_NE(page.find("<th scope=\"row\">tank-1"), std::string::npos);
    EXPECT_NE(page.find(">21.5 °C</td>"), std::string::npos);
    EXPECT_NE(page.find("a&amp;b"), std::string::npos);
    EXPECT_NE(page.find("tcp://gw&lt;1&gt;"), std::string::npos);
    EXPECT_NE(page.find("room=&quot;boiler&quot;"), std::string::npos);
    // The escaped name does not match this search, since "a&amp;b" has an a after its ampersand; a
    // hit would be the raw name.
    EXPECT_EQ(page.find("a&b"), std::string::npos);
    // Sorted by name within the line.
    EXPECT_LT(page.find(">tank-1"), page.find(">tank-2"));
}

TEST_F(LiveServer, BasicAuthCoversThePageAndItsApi) {
    serve::HttpSettings http;
    http.users = {{"viewer", "$2b$04$Bz6XbiLsdJ8Gi8HTWhmRZuNfEBUpJYIgJxgZKHrR7cXC5XxOsiHXu"}};
    StartWith(http);
    // HttpGet sends no credentials here. /chart.js must give 401 even where the library is not
    // installed, so the login is checked before the path is.
    for (const char* path : {"/", "/app.js", "/chart.js", "/api/v1/modules", "/api/v1/history"})
        EXPECT_EQ(HttpGet(port_, path).status, 401) << path;
}

} // namespace
