// Places on work areas that do not start at the screen's corner: a second monitor beside or above
// the first, and a desktop whose side panel and top bar take the area's left and top edges. The
// single screens of the window shell's tests all start at (0, 0), where a place measured from the
// screen's corner instead of the area's looks right.

#include "host/WorkArea.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The document window's minimum, as the window shell gives it on a screen taller than 732 pixels.
constexpr int kMinimumWidth = 600;
constexpr int kMinimumHeight = 732;

std::string Text(const ScreenRect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

}  // namespace

// 80 % of the area where that is below 1280 x 800 (never below the minimum), centred on the area.
TEST(WorkArea, TheFirstPlaceIsCentredOnTheWorkAreaWhereverItLies)
{
    struct Case {
        const char* name;
        ScreenRect area;
        ScreenRect expected;
    };
    const Case cases[] = {
        // 80 % of 1366 x 768 is 1092 x 614, lower than the minimum: 1092 x 732.
        {"a 1366 x 768 monitor right of a 1920-pixel one", {1920, 0, 1366, 768}, {2057, 18, 1092, 732}},
        {"a 1920 x 1080 monitor below another", {0, 1080, 1920, 1080}, {320, 1220, 1280, 800}},
        {"a 1280 x 1024 monitor above and left of the first", {-1280, -1024, 1280, 1024}, {-1152, -912, 1024, 800}},
        {"a side panel of 64 and a top bar of 27 on 1920 x 1080", {64, 27, 1856, 1053}, {352, 153, 1280, 800}},
        {"a side panel of 64 on 1366 x 768", {64, 0, 1302, 768}, {194, 18, 1041, 732}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(FirstWindowRect(c.area, kMinimumWidth, kMinimumHeight)), Text(c.expected));
    }
}

// A place is moved into the area as little as it takes, against the area's own edges.
TEST(WorkArea, APlaceIsKeptWithinAWorkAreaWhereverItLies)
{
    struct Case {
        const char* name;
        ScreenRect rect;
        ScreenRect area;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"left of a second monitor", {1800, 100, 800, 600}, {1920, 0, 1366, 768}, {1920, 100, 800, 600}},
        {"past a second monitor's right edge", {3000, 100, 800, 600}, {1920, 0, 1366, 768}, {2486, 100, 800, 600}},
        {"under a side panel and a top bar", {10, 5, 800, 600}, {64, 27, 1856, 1053}, {64, 27, 800, 600}},
        {"taller than a panel's work area", {100, 0, 800, 1080}, {64, 27, 1856, 1053}, {100, 27, 800, 1053}},
        {"already inside", {500, 300, 800, 600}, {64, 27, 1856, 1053}, {500, 300, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(FitInArea(c.rect, c.area)), Text(c.expected));
    }
}
