// serve's live page in a real browser: headless Chromium loads it from serve polling the
// simulator, once; then a module unplugged in the simulator turns down on the page.
#include "tests/support/http_get.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr double kInterval = 0.5; // seconds
constexpr int kTimeoutMs = 200;

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Json Modules(const ServeProcess& serve) {
    const HttpReply r = HttpGet(serve.port(), "/api/v1/modules");
    return r.status == 200 ? Json::parse(r.body, nullptr, false) : Json();
}

Json Named(const Json& modules, const std::string& name) {
    if (modules.is_array())
        for (const Json& m : modules)
            if (m["name"] == name)
                return m;
    return Json();
}

template <typename Ready> bool Within(std::chrono::seconds deadline, Ready ready) {
    const auto until = Clock::now() + deadline;
    while (!ready()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The table row of a module on the page, from its opening tag to its end.
std::string RowOf(const std::string& dom, const std::string& key) {
    const auto at = dom.find("<tr data-module=\"" + key + "\"");
    if (at == std::string::npos)
        return "";
    return dom.substr(at, dom.find("</tr>", at) - at);
}

// The opening tag of the canvas holding a module's trend.
std::string ChartOf(const std::string& dom, const std::string& key) {
    const auto at = dom.find("data-chart=\"" + key + "\"");
    if (at == std::string::npos)
        return "";
    const auto start = dom.rfind('<', at);
    return dom.substr(start, dom.find('>', at) - start);
}

TEST(ServePage, AHeadlessBrowserShowsTheModulesLiveValuesAndChartsFromServeAlone) {
    if (::access(kChromium, X_OK) != 0)
        GTEST_SKIP() << "chromium is not installed (Debian's chromium; scripts/install-deps "
                        "installs it): the live page is not tried in a browser";
    SimProcess sim({"--address", "1-2", "--id", "100", "--ch2", "31.7"}, 0);
    ASSERT_TRUE(sim.running());
    char dirTemplate[] = "/tmp/tm60-page-XXXXXX";
    ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    std::ofstream(dir + "/serve.yaml")
        << "lines:\n  - port: " << sim.link() << "\n    model: N\n    interval: " << kInterval
        << "\n    timeout: " << kTimeoutMs
        << "\n    modules:\n      - address: 1\n        name: tank-1\n"
           "        labels: {site: north}\n      - address: 2\n        name: tank-2\n";
    ServeProcess serve({"--config", dir + "/serve.yaml"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] {
        const Json m = Named(Modules(serve), "tank-2");
        return m.is_object() && m["up"] == true;
    })) << serve.Log();

    // One browser start: the page, its scripts and a few rounds of updates.
    const std::string origin = "http://127.0.0.1:" + std::to_string(serve.port());
    const std::string command =
        std::string("timeout 120 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --user-data-dir=" +
        dir + "/profile --log-net-log=" + dir + "/net.json --virtual-time-budget=4000" +
        " --dump-dom " + origin + "/ >" + dir + "/dom.html 2>" + dir + "/chromium.log";
    ASSERT_EQ(std::system(command.c_str()), 0) << FileText(dir + "/chromium.log");
    const std::string dom = FileText(dir + "/dom.html");

    const std::string key = sim.link() + "|1";
    const std::string row = RowOf(dom, key);
    ASSERT_FALSE(row.empty()) << dom;
    EXPECT_NE(row.find(">tank-1"), std::string::npos) << row;
    EXPECT_NE(row.find("site=north"), std::string::npos) << row;
    EXPECT_TRUE(std::regex_search(row, std::regex("data-v=\"ch2\"[^>]*>31\\.7 °C<"))) << row;
    EXPECT_NE(row.find("data-f=\"up\" class=\"up\""), std::string::npos) << row;
    // The script built the chart from the history: the module's series, with points.
    const std::string chart = ChartOf(dom, key);
    EXPECT_NE(chart.find("data-series=\"ch1 ch2 module-temp\""), std::string::npos) << chart;
    std::smatch points;
    ASSERT_TRUE(std::regex_search(chart, points, std::regex("data-points=\"([0-9]+)\""))) << chart;
    EXPECT_GT(std::stoi(points[1]), 0);
    EXPECT_NE(dom.find("data-line-chart=\"" + sim.link() + "\""), std::string::npos);

    // Every request the page made went to serve; the log shows the page's own requests.
    const Json log = Json::parse(FileText(dir + "/net.json"), nullptr, false);
    ASSERT_TRUE(log.is_object()) << "no net log from chromium";
    const int startJob = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"];
    std::set<std::string> paths;
    for (const Json& e : log["events"]) {
        const Json& p = e.value("params", Json::object());
        // The key names the top frame's site first: the page's, for all that it loads.
        if (e["type"] != startJob || !p.contains("url") ||
            p.value("network_isolation_key", "").rfind("http://127.0.0.1", 0) != 0)
            continue;
        const std::string url = p["url"];
        EXPECT_EQ(url.rfind(origin + "/", 0), 0u) << "the page loaded " << url;
        paths.insert(url.substr(origin.size(), url.find('?') - origin.size()));
    }
    for (const char* path :
         {"/", "/style.css", "/chart.js", "/app.js", "/api/v1/modules", "/api/v1/history"})
        EXPECT_EQ(paths.count(path), 1u) << path;

    // Unplugged: the module is down within an interval and a time-out, so this deadline
    // is generous.
    const auto unplugged = Clock::now();
    ASSERT_TRUE(sim.SetFaults("--plugged 100"));
    ASSERT_TRUE(Within(std::chrono::seconds(20), [&] {
        const Json m = Named(Modules(serve), "tank-2");
        return m.is_object() && m["up"] == false;
    })) << serve.Log();
    const double took = std::chrono::duration<double>(Clock::now() - unplugged).count();
    const std::string page = HttpGet(serve.port(), "/").body;
    const std::string gone = RowOf(page, sim.link() + "|2");
    EXPECT_NE(gone.find("data-f=\"up\" class=\"down\""), std::string::npos) << gone;
    EXPECT_NE(RowOf(page, key).find("class=\"up\""), std::string::npos);
    RecordProperty("seconds_until_down", std::to_string(took));
    std::system(("rm -rf " + dir).c_str());
}

} // namespace
