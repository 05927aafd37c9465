// serve's live page at 256 modules (8 lines of 32, 3 values each, an interval of 5 s and
// a full hour of history): the heap the history holds, and the response time of the page
// and of the API over serve's own HTTP server. The page and the API read only what the
// poll threads left, so no line is needed here.
#include "bench/bench_support.h"
#include "serve/http_server.h"
#include "serve/live_page.h"
#include "serve/live_state.h"
#include "tests/support/http_get.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 8;
constexpr int kPerLine = 32;
// Spaces the samples in time and, through HistoryCapacity, sets how many are stored, so one change
// here moves both.
constexpr double kInterval = 5;

// Takes now from the caller, so that the since query in main counts back from the same instant as
// the samples.
std::shared_ptr<serve::LiveState> FullHour(double now) {
    auto state = std::make_shared<serve::LiveState>();
    for (int l = 0; l < kLines; ++l) {
        serve::LiveLine line;
        line.port = "/dev/ttyUSB" + std::to_string(l);
        line.baud = 9600;
        line.framing = "8N1";
        line.interval = kInterval;
        // The same three names appear in m.numbers and in the values passed to Answered; keep the
        // three lists in step.
        line.decimals = {{"ch1", 1}, {"ch2", 1}, {"module-temp", 1}};
        for (int a = 1; a <= kPerLine; ++a) {
            serve::LiveModule m;
            m.address = a;
            // The history_one request in main asks for a module by this pattern, so a change here
            // must be made there too.
            m.name = "tank-" + std::to_string(l) + "-" + std::to_string(a);
            m.labels = {{"site", "north"}, {"room", "boiler"}};
            m.model = "TM60N";
            m.numbers = {"ch1", "ch2", "module-temp"};
            line.modules.push_back(std::move(m));
        }
        state->AddLine(std::move(line));
        // Lines are addressed by the order they were added, so l is the index of the line just
        // moved in.
        state->PortOpen(static_cast<std::size_t>(l), true);
    }
    const std::size_t samples = serve::HistoryCapacity(serve::kHistorySeconds, kInterval);
    for (std::size_t k = 0; k < samples; ++k) {
        // Time rises with k: the oldest sample lies samples * 5 s before now, the newest 5 s
        // before it.
        const double t = now - kInterval * static_cast<double>(samples - k);
        for (int l = 0; l < kLines; ++l)
            for (int a = 0; a < kPerLine; ++a) {
                std::vector<serve::LiveValue> values(3);
                const char* names[] = {"ch1", "ch2", "module-temp"};
                for (int v = 0; v < 3; ++v) {
                    values[v].name = names[v];
                    values[v].unit = "°C";
                    // Runs from 20.0 to 24.9 and wraps every 50 samples: k = 49, a = 0, v = 1
                    // gives 20.0 again.
                    values[v].number = 20 + 0.1 * ((k + a + v) % 50);
                }
                // Here a is the module's index from 0, not its address: index 16 is address 17.
                state->Answered(static_cast<std::size_t>(l), static_cast<std::size_t>(a), values,
                                "7", t);
            }
    }
    return state;
}

// Sends the requests one after another, each timed over the whole HttpGet call. Replies other than
// 200 are dropped, so the figures may rest on fewer than requests samples.
void Measure(int port, const std::string& name, const std::string& path, int requests) {
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < requests; ++i) {
        const auto start = Clock::now();
        const HttpReply r = HttpGet(port, path);
        if (r.status != 200)
            continue;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        bytes = r.body.size();
    }
    // Also taken when requests is 0 or less, as when the argument is not a number.
    if (ms.empty()) {
        std::printf("page.error %s did not answer\n", path.c_str());
        return;
    }
    std::printf("page.%s %s\n", name.c_str(), bench::Summary(ms).c_str());
    std::printf("page.%s_p99_ms %.2f\n", name.c_str(), bench::Quantile(ms, 0.99));
    // The size is that of the last good reply, not a mean.
    std::printf("page.%s_kb %.0f\n", name.c_str(), static_cast<double>(bytes) / 1024);
}

} // namespace

// Usage: tm60-bench-page [REQUESTS]
int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::atoi(argv[1]) : 50;
    const double now = serve::UnixNow();
    const auto state = FullHour(now);
    const std::size_t bytes = state->HistoryBytes();
    std::printf("page.module_count %d\n", kLines * kPerLine);
    std::printf("page.samples %zu\n", serve::HistoryCapacity(serve::kHistorySeconds, kInterval));
    std::printf("page.history_kb %.0f\n", static_cast<double>(bytes) / 1024);
    // A sample here is one module at one instant, with its three values together.
    std::printf("page.history_bytes_per_sample %.1f\n",
                static_cast<double>(bytes) / (kLines * kPerLine) /
                    static_cast<double>(serve::HistoryCapacity(serve::kHistorySeconds, kInterval)));
    serve::HttpSettings http;
    http.listen = "127.0.0.1:" + std::to_string(FreeTcpPort());
    std::string error;
    bool badTls = false;
    // The server must stay in scope until the last Measure has returned.
    const auto server = serve::MetricsServer::Start(http, {}, error, badTls,
                                                    std::make_shared<serve::LivePage>(state));
    if (!server) {
        std::printf("page.error %s\n", error.c_str());
        return 1;
    }
    const int port = std::atoi(http.listen.substr(http.listen.rfind(':') + 1).c_str());
    Measure(port, "page", "/", requests);
    Measure(port, "modules", "/api/v1/modules", requests);
    Measure(port, "history_one", "/api/v1/history?module=tank-3-17", requests);
    // Reaches back 6 s, cut to whole seconds, so it takes in the newest samples at 5 s but not
    // those at 10 s.
    Measure(port, "history_update",
            "/api/v1/history?since=" + std::to_string(static_cast<long long>(now - kInterval - 1)),
            requests);
    // Every module's full history is requested, so a tenth of the requests are made, but at least
    // one: 50 gives 5, and 5 gives 1.
    Measure(port, "history_all", "/api/v1/history", std::max(1, requests / 10));
    return 0;
}
