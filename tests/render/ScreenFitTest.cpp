// Window placements between desktop pixels and scaled units, and saved windows placed on
// the screens present.
#include "render/ScreenFit.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.left << ", " << r.top << ", " << r.width << "x" << r.height << "}";
}

void PrintTo(const PixelSize& size, std::ostream* out) {
    *out << size.width << "x" << size.height;
}

namespace {

const ScreenArea left1080{{0, 0, 1920, 1080}, 1.0};
const ScreenArea right1080{{1920, 0, 1920, 1080}, 1.0};

TEST(ScreenFitTest, LengthsRoundToTheNearestAtEveryScale) {
    struct Case {
        int units;
        double scale;
        int pixels;
    };
    for (const Case& c : {Case{1024, 1.0, 1024}, Case{1024, 1.5, 1536}, Case{512, 2.0, 1024},
                          Case{683, 1.5, 1025}, Case{1, 1.25, 1}}) {
        EXPECT_EQ(toDesktopPixels(c.units, c.scale), c.pixels) << c.units << " at " << c.scale;
    }
    for (const Case& c :
         {Case{683, 1.5, 1024}, Case{384, 2.0, 768}, Case{513, 2.0, 1025}, Case{1024, 1.0, 1024}}) {
        EXPECT_EQ(toScaledUnits(c.pixels, c.scale), c.units) << c.pixels << " at " << c.scale;
    }
}

TEST(ScreenFitTest, RectanglesKeepTheScreensCornerAndComeBackUnchanged) {
    struct Case {
        const char* what;
        ScreenArea screen;
        PixelRect pixels;
        PixelRect units;
    };
    const Case cases[] = {
        {"scale 1", left1080, {100, 50, 1024, 768}, {100, 50, 1024, 768}},
        {"scale 2", {{0, 0, 3840, 2160}, 2.0}, {100, 50, 1024, 768}, {50, 25, 512, 384}},
        {"scale 1.5, sizes between units",
         {{0, 0, 2880, 1620}, 1.5},
         {0, 0, 1024, 768},
         {0, 0, 683, 512}},
        {"second screen at scale 2",
         {{1920, 0, 3840, 2160}, 2.0},
         {2020, 100, 800, 600},
         {1970, 50, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toScaledUnits(c.pixels, c.screen), c.units);
        // The pixels a file held survive a start and a write-back untouched.
        EXPECT_EQ(toDesktopPixels(c.units, c.screen, c.pixels), c.pixels);
    }
}

TEST(ScreenFitTest, AWindowMovedInScaledUnitsIsStoredInPixels) {
    const ScreenArea scaled{{0, 0, 2880, 1620}, 1.5};
    const PixelRect previous{0, 0, 1024, 768};
    // Moved right by ten units and made one unit wider: only those values change.
    EXPECT_EQ(toDesktopPixels({10, 0, 684, 512}, scaled, previous), (PixelRect{15, 0, 1026, 768}));
    const ScreenArea second{{1920, 0, 3840, 2160}, 2.0};
    EXPECT_EQ(toDesktopPixels({1930, 5, 400, 300}, second, {}), (PixelRect{1940, 10, 800, 600}));
}

TEST(ScreenFitTest, AreaOnScreensCountsEachPixelOnce) {
    struct Case {
        const char* what;
        PixelRect rect;
        std::vector<ScreenArea> screens;
        long long area;
    };
    const Case cases[] = {
        {"wholly on one", {100, 100, 200, 100}, {left1080, right1080}, 20000},
        {"across the seam", {1820, 0, 200, 100}, {left1080, right1080}, 20000},
        {"half off the desktop", {-100, 0, 200, 100}, {left1080}, 10000},
        {"a sliver left", {1881, 0, 1024, 100}, {left1080}, 3900},
        {"beyond every screen", {5000, 0, 1024, 768}, {left1080, right1080}, 0},
        {"mirrored screens", {0, 0, 200, 100}, {left1080, left1080}, 20000},
        {"no screens", {0, 0, 200, 100}, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(areaOnScreens(c.rect, c.screens), c.area) << c.what;
}

TEST(ScreenFitTest, SavedWindowsOffThePresentScreensMoveOntoThePrimary) {
    const std::vector<ScreenArea> two{left1080, right1080};
    const std::vector<ScreenArea> oneLeft{left1080};
    // The primary on the right, as xrandr may have it.
    const std::vector<ScreenArea> rightPrimary{right1080, left1080};
    struct Case {
        const char* what;
        PixelRect saved;
        std::vector<ScreenArea> screens;
        PixelRect placed;
        std::size_t screen;
    };
    const Case cases[] = {
        {"on the primary", {100, 50, 1024, 768}, two, {100, 50, 1024, 768}, 0},
        {"on the second monitor", {2500, 100, 1024, 768}, two, {2500, 100, 1024, 768}, 1},
        {"across the seam, more on the second", {1800, 0, 1024, 768}, two, {1800, 0, 1024, 768}, 1},
        {"half off the desktop stays", {-512, 0, 1024, 768}, oneLeft, {-512, 0, 1024, 768}, 0},
        {"a sliver after the unplug", {1881, 0, 1024, 768}, oneLeft, {896, 0, 1024, 768}, 0},
        {"far right after the unplug", {5000, 24, 1024, 768}, oneLeft, {896, 24, 1024, 768}, 0},
        {"above and left of everything", {-3000, -2000, 280, 240}, oneLeft, {0, 0, 280, 240}, 0},
        {"larger than the primary", {5000, 0, 2500, 1200}, oneLeft, {0, 0, 1920, 1080}, 0},
        {"onto a primary that is not leftmost",
         {5000, 100, 1024, 768},
         rightPrimary,
         {2816, 100, 1024, 768},
         0},
        {"no size", {100, 100, 0, 0}, oneLeft, {100, 100, 0, 0}, 0},
        {"no screens known", {5000, 0, 1024, 768}, {}, {5000, 0, 1024, 768}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenPlace place = placeOnScreens(c.saved, c.screens);
        EXPECT_EQ(place.pixels, c.placed);
        EXPECT_EQ(place.screen, c.screen);
    }
}

TEST(ScreenFitTest, TheVirtualDesktopHoldsEveryScreen) {
    EXPECT_EQ(virtualDesktop({left1080}), (PixelRect{0, 0, 1920, 1080}));
    EXPECT_EQ(virtualDesktop({right1080, left1080}), (PixelRect{0, 0, 3840, 1080}));
    const ScreenArea above{{500, -768, 1024, 768}, 1.0};
    EXPECT_EQ(virtualDesktop({left1080, above}), (PixelRect{0, -768, 1920, 1848}));
    EXPECT_EQ(virtualDesktop({}), PixelRect{});
}

// The show's frame buffer is as large as its window: no window, and no minimum that makes
// one, goes beyond the screens; what they hold stays exactly as saved.
TEST(ScreenFitTest, WindowSizesAndMinimumsAreCutToTheVirtualDesktop) {
    const std::vector<ScreenArea> two{left1080, right1080};
    const std::vector<ScreenArea> oneLeft{left1080};
    struct Case {
        const char* what;
        PixelRect saved;
        PixelSize minimum;
        std::vector<ScreenArea> screens;
        PixelRect placed;
        PixelSize fittedMinimum;
    };
    const Case cases[] = {
        {"the shipped window",
         {0, 0, 1024, 768},
         {200, 150},
         oneLeft,
         {0, 0, 1024, 768},
         {200, 150}},
        {"a minimum as large as the screen",
         {0, 0, 1920, 1080},
         {1920, 1080},
         oneLeft,
         {0, 0, 1920, 1080},
         {1920, 1080}},
        {"a huge minimum",
         {0, 0, 1024, 768},
         {100000, 100000},
         oneLeft,
         {0, 0, 1024, 768},
         {1920, 1080}},
        {"a huge minimum over two screens",
         {0, 0, 1024, 768},
         {100000, 100000},
         two,
         {0, 0, 1024, 768},
         {3840, 1080}},
        {"the largest minimum",
         {0, 0, 1024, 768},
         {INT32_MAX, INT32_MAX},
         oneLeft,
         {0, 0, 1024, 768},
         {1920, 1080}},
        {"negative minimums mean none",
         {0, 0, 1024, 768},
         {-9999, -1},
         oneLeft,
         {0, 0, 1024, 768},
         {0, 0}},
        {"wider than the screens but mostly on them",
         {0, 0, 3000, 1080},
         {0, 0},
         oneLeft,
         {0, 0, 1920, 1080},
         {0, 0}},
        {"a huge window", {0, 0, 100000, 100000}, {0, 0}, oneLeft, {0, 0, 1920, 1080}, {0, 0}},
        // Cut first, then placed: mostly off the screen at the size it is shown.
        {"wider than the screens, cut mostly off them",
         {-1800, 0, 3800, 1080},
         {0, 0},
         oneLeft,
         {0, 0, 1920, 1080},
         {0, 0}},
        {"at the ends of the number range",
         {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
         {0, 0},
         oneLeft,
         {0, 0, 1920, 1080},
         {0, 0}},
        {"far off, of a size the screen holds",
         {INT32_MIN, 24, 1024, 768},
         {0, 0},
         oneLeft,
         {0, 24, 1024, 768},
         {0, 0}},
        {"no screens known",
         {0, 0, 100000, 100000},
         {100000, 100000},
         {},
         {0, 0, 100000, 100000},
         {100000, 100000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowFit fit = fitWindow(c.saved, c.minimum, c.screens);
        EXPECT_EQ(fit.place.pixels, c.placed);
        EXPECT_EQ(fit.minimum, c.fittedMinimum);
    }
}

} // namespace
