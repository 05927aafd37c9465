// serve's live page in a real browser: headless Chromium loads it from serve polling the
// simulator, once; then a module unplugged in the simulator turns down on the page, and
// the page says so when serve stops answering.
#include "tests/support/http_get.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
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

// Headless Chromium driven over its DevTools pipe (fd 3 in, fd 4 out, one JSON
// message per NUL): one browser for the whole test, its network requests recorded.
class Browser {
public:
    explicit Browser(const std::string& dir) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Out of the way of 3 and 4 first, then onto them.
            const int r = ::fcntl(in[0], F_DUPFD, 10), w = ::fcntl(out[1], F_DUPFD, 10);
            ::dup2(r, 3);
            ::dup2(w, 4);
            const int log = ::open((dir + "/chromium.log").c_str(), O_WRONLY | O_CREAT, 0600);
            ::dup2(log, 1);
            ::dup2(log, 2);
            const std::string profile = "--user-data-dir=" + dir + "/profile";
            ::execl(kChromium, kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--no-first-run", "--disable-extensions", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                    profile.c_str(), "about:blank", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        write_ = in[1];
        read_ = out[0];
    }
    ~Browser() {
        if (pid_ <= 0)
            return;
        try {
            Call("Browser.close");
        } catch (...) {
            // It is killed below if it does not end.
        }
        ::close(write_);
        for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(read_);
    }

    // The result of a command, null when none came within 30 s.
    Json Call(const std::string& method, const Json& params = Json::object(),
              const std::string& session = "") {
        Json message = {{"id", ++id_}, {"method", method}, {"params", params}};
        if (!session.empty())
            message["sessionId"] = session;
        const std::string text = message.dump() + '\0';
        if (::write(write_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return Json();
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until) {
            const Json m = Next(until);
            if (m.is_null())
                break;
            if (m.value("method", "") == "Network.requestWillBeSent")
                requested.push_back(m["params"]["request"]["url"]);
            if (m.contains("id") && m["id"] == id_)
                return m.value("result", Json());
        }
        return Json();
    }

    // An expression's value in the page.
    Json Evaluate(const std::string& session, const std::string& expression) {
        const Json r = Call("Runtime.evaluate",
                            {{"expression", expression}, {"returnByValue", true}}, session);
        return r.is_object() && r.contains("result") ? r["result"].value("value", Json()) : Json();
    }

    std::vector<std::string> requested; // every URL a page of this browser asked for

private:
    Json Next(Clock::time_point until) {
        for (;;) {
            const auto end = buffer_.find('\0');
            if (end != std::string::npos) {
                const std::string one = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return Json::parse(one, nullptr, false);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd p{read_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return Json();
            char chunk[65536];
            const ssize_t n = ::read(read_, chunk, sizeof chunk);
            if (n <= 0)
                return Json();
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int write_ = -1, read_ = -1;
    int id_ = 0;
    std::string buffer_;
};

// What the page shows of a module: its table row, and its chart's series and points.
struct Shown {
    std::string row;
    std::string series;
    int points = 0;
};

Shown ShownOf(Browser& b, const std::string& session, const std::string& key) {
    const Json v = b.Evaluate(session, "(() => { const k = " + Json(key).dump() +
                                           "; const row = [...document.querySelectorAll("
                                           "'tr[data-module]')].find(r => r.dataset.module === "
                                           "k); const c = [...document.querySelectorAll("
                                           "'canvas[data-chart]')].find(x => x.dataset.chart "
                                           "=== k); return {row: row ? row.outerHTML : '', "
                                           "series: c ? c.dataset.series || '' : '', points: c "
                                           "? Number(c.dataset.points || 0) : 0}; })()");
    Shown s;
    if (v.is_object()) {
        s.row = v.value("row", "");
        s.series = v.value("series", "");
        s.points = v.value("points", 0);
    }
    return s;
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

    // One browser for the test: the page, then its own updates.
    const std::string origin = "http://127.0.0.1:" + std::to_string(serve.port());
    Browser browser(dir);
    const Json target = browser.Call("Target.createTarget", {{"url", "about:blank"}});
    ASSERT_TRUE(target.is_object()) << FileText(dir + "/chromium.log");
    const Json attached = browser.Call("Target.attachToTarget",
                                       {{"targetId", target["targetId"]}, {"flatten", true}});
    ASSERT_TRUE(attached.is_object());
    const std::string session = attached["sessionId"];
    browser.Call("Network.enable", Json::object(), session);
    browser.Call("Page.navigate", {{"url", origin + "/"}}, session);

    const std::string key = sim.link() + "|1";
    Shown one;
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] {
        one = ShownOf(browser, session, key);
        return one.points > 0;
    })) << one.row;
    EXPECT_NE(one.row.find(">tank-1"), std::string::npos) << one.row;
    EXPECT_NE(one.row.find("site=north"), std::string::npos) << one.row;
    EXPECT_TRUE(std::regex_search(one.row, std::regex("data-v=\"ch2\"[^>]*>31\\.7 °C<")))
        << one.row;
    EXPECT_NE(one.row.find("data-f=\"up\" class=\"up\""), std::string::npos) << one.row;
    // The script built the module's chart from the history: its series, with points.
    EXPECT_EQ(one.series, "ch1 ch2 module-temp");
    // The line's chart: both channels of both modules, each with points.
    const Json line = browser.Evaluate(
        session, "Chart.getChart(document.querySelector('canvas[data-line-chart]')).data"
                 ".datasets.map(d => [d.label, d.data.length])");
    ASSERT_TRUE(line.is_array()) << line;
    std::set<std::string> labels;
    for (const Json& d : line) {
        labels.insert(d[0].get<std::string>());
        EXPECT_GT(d[1].get<int>(), 0) << d;
    }
    EXPECT_EQ(labels,
              (std::set<std::string>{"tank-1 ch1", "tank-1 ch2", "tank-2 ch1", "tank-2 ch2"}));
    // A mark that a reload would wipe.
    browser.Evaluate(session, "window.tm60Mark = 42");

    // Unplugged: the module is down within an interval and a time-out, on the page
    // without a reload; this deadline is generous.
    ASSERT_TRUE(sim.SetFaults("--plugged 100"));
    Shown two;
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
        two = ShownOf(browser, session, sim.link() + "|2");
        return two.row.find("data-f=\"up\" class=\"down\"") != std::string::npos;
    })) << two.row;
    EXPECT_EQ(browser.Evaluate(session, "window.tm60Mark"), 42) << "the page was reloaded";
    EXPECT_NE(ShownOf(browser, session, key).row.find("class=\"up\""), std::string::npos);

    // serve gone: the page says its values are old, and keeps them.
    int status = 0;
    serve.Stop(SIGTERM, status);
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] {
        return browser.Evaluate(session, "document.body.classList.contains('stale')") == true;
    }));
    EXPECT_NE(ShownOf(browser, session, key).row.find("31.7 °C"), std::string::npos);

    // Everything the page loaded came from serve, and the record holds its requests.
    std::set<std::string> paths;
    for (const std::string& url : browser.requested) {
        EXPECT_EQ(url.rfind(origin + "/", 0), 0u) << "the page loaded " << url;
        paths.insert(url.substr(origin.size(), url.find('?') - origin.size()));
    }
    for (const char* path : {"/", "/style.css", "/chart.js", "/app.js", "/api/v1/lines",
                             "/api/v1/modules", "/api/v1/history"})
        EXPECT_EQ(paths.count(path), 1u) << path;
    std::system(("rm -rf " + dir).c_str());
}

} // namespace
