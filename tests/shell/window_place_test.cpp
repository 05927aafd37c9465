// A fixed-size window's place on the screen's available area.
#include "shell/window_place.h"

#include <gtest/gtest.h>

namespace {

struct Placing {
    const char* name;
    QRect area;
    QSize frame;
    QPoint expected;
};

class WindowPlace : public testing::TestWithParam<Placing> {};

TEST_P(WindowPlace, IsInsideTheAreaOrKeepsItsTopLeftThere) {
    const Placing& p = GetParam();
    EXPECT_EQ(window_place::Inside(p.area, p.frame), p.expected);
}

// Sizes in Qt's device-independent pixels: at 120 dpi a 1366 x 768 screen is 1093 x 614
// (1093 x 590 above a 24-pixel task bar), at 144 dpi 910 x 512.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlace,
    testing::Values(
        Placing{"FitsCentred", {0, 0, 1920, 1040}, {670, 676}, {625, 182}},
        Placing{"FitsBelowATopTaskBar", {0, 40, 1920, 1040}, {670, 676}, {625, 222}},
        Placing{"FitsExactly", {0, 0, 670, 676}, {670, 676}, {0, 0}},
        Placing{"TooTallAt120Dpi", {0, 0, 1093, 590}, {670, 676}, {211, 0}},
        Placing{"SplashTooTallAt144Dpi", {0, 0, 910, 512}, {801, 712}, {54, 0}},
        Placing{"TooWideAndTooTall", {0, 0, 640, 480}, {801, 712}, {0, 0}},
        Placing{"SecondScreenLeftOfThePrimary", {-1280, 0, 1280, 1024}, {801, 712}, {-1041, 156}},
        Placing{"TooTallOnAScreenAtAnOffset", {1920, 100, 1093, 590}, {670, 676}, {2131, 100}}),
    [](const testing::TestParamInfo<Placing>& info) { return std::string(info.param.name); });

} // namespace
