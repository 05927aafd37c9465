// watch's schedule on delivered times: the next sample is the first tick after now.
#include "cli/schedule.h"

#include <gtest/gtest.h>

namespace {

struct Tick {
    const char* name;
    long long elapsedMs, intervalMs, nextMs;
};

class Schedule : public testing::TestWithParam<Tick> {};

TEST_P(Schedule, NextTickAfterNow) {
    EXPECT_EQ(cli::NextTickMs(GetParam().elapsedMs, GetParam().intervalMs), GetParam().nextMs);
}

INSTANTIATE_TEST_SUITE_P(
    Times, Schedule,
    testing::Values(Tick{"FastAnswer", 12, 1000, 1000}, Tick{"OnTime", 1003, 1000, 2000},
                    Tick{"SlowAnswerSkipsThreeTicks", 3450, 1000, 4000},
                    Tick{"ExactlyOnATick", 2000, 1000, 3000}, Tick{"ShortInterval", 351, 100, 400}),
    [](const testing::TestParamInfo<Tick>& info) { return std::string(info.param.name); });

} // namespace
