// Frame pacing, the placement keys and the projection's aspect: plain arithmetic.
#include "render/CGL.h"
#include "render/Pacing.h"
#include "render/PlacementKeys.h"
#include "settings/AppSettings.h"

#include <Qt>
#include <gtest/gtest.h>

namespace {

// Draws ten frames that together take `ms` milliseconds.
void tenFrames(PacingState& state, FrameRate& rate, uint32_t& clock, uint32_t ms) {
    for (int i = 1; i <= 10; ++i)
        countFrame(state, rate, clock + ms * static_cast<uint32_t>(i) / 10);
    clock += ms;
}

TEST(PacingTest, MeasuresEveryTenFramesAndNudgesThePause) {
    struct Case {
        uint32_t tenFramesMs;
        uint32_t sleepAfter;
        float measured;
    };
    for (const Case& c : {Case{520, 49, 19.230770f}, Case{500, 51, 20.0f}, Case{400, 51, 25.0f}}) {
        PacingState state;
        FrameRate rate{20.0f, 0.0f};
        uint32_t clock = 1000000;
        state.lastMeasure = clock;
        tenFrames(state, rate, clock, c.tenFramesMs);
        EXPECT_EQ(state.sleepMs, c.sleepAfter) << c.tenFramesMs;
        EXPECT_FLOAT_EQ(rate.measured, c.measured) << c.tenFramesMs;
        EXPECT_EQ(state.lastMeasure, clock);
        EXPECT_EQ(state.frameTick, 0);
    }
}

TEST(PacingTest, PauseStaysBetweenTenAndAHundred) {
    PacingState state;
    FrameRate rate{20.0f, 0.0f};
    uint32_t clock = 0;
    for (int i = 0; i < 200; ++i)
        tenFrames(state, rate, clock, 100); // far faster than 20 fps
    EXPECT_EQ(state.sleepMs, 100u);
    for (int i = 0; i < 200; ++i)
        tenFrames(state, rate, clock, 2000); // far slower
    EXPECT_EQ(state.sleepMs, 10u);
}

TEST(PacingTest, FirstMeasurementOfTheProgramSeesTheWholeClock) {
    PacingState state;
    FrameRate rate{20.0f, 0.0f};
    uint32_t clock = 5000000;
    tenFrames(state, rate, clock, 500);
    EXPECT_EQ(state.sleepMs, 49u);
    EXPECT_LT(rate.measured, 0.01f);
    EXPECT_GT(rate.measured, 0.0f);
}

TEST(PacingTest, ClockWrapGivesTheTrueElapsedTime) {
    PacingState state;
    FrameRate rate{20.0f, 0.0f};
    uint32_t clock = 0xFFFFFF00u;
    state.lastMeasure = clock;
    tenFrames(state, rate, clock, 500);
    EXPECT_FLOAT_EQ(rate.measured, 20.0f);
}

TEST(PlacementKeysTest, KeysMoveTheSceneOnlyWhenAllowed) {
    struct Case {
        int qtKey;
        float kakudo, dz, dy;
    };
    const Case cases[] = {
        {Qt::Key_Left, -0.1f, 0, 0}, {Qt::Key_Right, 0.1f, 0, 0}, {Qt::Key_Up, 0, -0.02f, 0},
        {Qt::Key_Down, 0, 0.02f, 0}, {Qt::Key_F1, 0, 0, -0.02f},  {Qt::Key_F2, 0, 0, 0.02f},
        {Qt::Key_A, 0, 0, 0},        {Qt::Key_Space, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.KEYCHECK = 1;
        s.DX = 0.5f;
        FormKeyDown(s, virtualKeyOf(c.qtKey));
        EXPECT_FLOAT_EQ(s.KAKUDO, c.kakudo) << c.qtKey;
        EXPECT_FLOAT_EQ(s.DZ, c.dz) << c.qtKey;
        EXPECT_FLOAT_EQ(s.DY, c.dy) << c.qtKey;
        EXPECT_FLOAT_EQ(s.DX, 0.5f) << "no key moves the scene along X";
        s = AppSettings{};
        s.KEYCHECK = 0;
        FormKeyDown(s, virtualKeyOf(c.qtKey));
        EXPECT_EQ(s.KAKUDO + s.DZ + s.DY, 0.0f) << "KEYCHECK 0 turns the keys off";
    }
}

TEST(PlacementKeysTest, TenStepsMakeOneDegree) {
    AppSettings s;
    s.KEYCHECK = 2; // anything but 0 turns the keys on
    s.KAKUDO = 12.3f;
    for (int i = 0; i < 10; ++i)
        FormKeyDown(s, VK_RIGHT);
    EXPECT_NEAR(s.KAKUDO, 13.3f, 1e-5f);
}

TEST(ProjectionTest, AspectFollowsClientSizeAndSurvivesZeroHeight) {
    EXPECT_FLOAT_EQ(projectionAspect(800, 600), 1.3333334f);
    EXPECT_FLOAT_EQ(projectionAspect(1920, 1080), 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(projectionAspect(640, 0), 640.0f);
}

} // namespace
