// serve against a module whose answers come after the time-out: each poll is a time-out,
// never another request's answer served as a value.
#include "tests/support/metrics_text.h"
#include "tests/support/serve_process.h"
#include "tests/support/sim_process.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(ServeLate, ALateAnswerIsATimeoutNeverAValue) {
    // ch1 25.0, ch2 25.3 and the module temperature have answers of the same shape; each
    // comes 600 ms after its request, past serve's 500 ms time-out.
    SimProcess sim({"--late", "600", "--ch1", "25", "--ch2", "25.3"}, 0);
    ASSERT_TRUE(sim.running());
    ServeProcess serve({"--line", sim.link() + "=1", "--interval", "0.5", "-m", "N"});
    ASSERT_TRUE(serve.WaitUntilServing()) << serve.Log();
    const auto until = Clock::now() + std::chrono::seconds(60);
    double timeouts = 0;
    int scrapes = 0;
    while (timeouts < 2 && Clock::now() < until) {
        const auto samples = ParseMetrics(serve.Scrape());
        ++scrapes;
        for (const MetricSample& s : Select(samples, "tm60_temperature_celsius")) {
            const double want = s.labels.at("channel") == "1" ? 25.0 : 25.3;
            ASSERT_NEAR(s.value, want, 1e-6) << "channel " << s.labels.at("channel");
        }
        for (const MetricSample& s : Select(samples, "tm60_up"))
            ASSERT_EQ(s.value, 0) << "no poll was answered in time";
        const auto t = Select(samples, "tm60_polls_total", {{"result", "timeout"}});
        timeouts = t.empty() ? 0 : t[0].value;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GE(timeouts, 2) << "after " << scrapes << " scrapes\n" << serve.Log();
}

} // namespace
