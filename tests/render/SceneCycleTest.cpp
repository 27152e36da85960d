// The scene's batch cycle: the hand-over of a built batch, the rotations of both tracks,
// the counters that end the batch, and the frame-rate line's count.
#include "render/StripMath.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A track whose points show the track position directly: y = s, x = 0 on the
// corner0-corner2 side and 10 on the corner1-corner3 side.
const std::array<Point3, 4> ladder{{{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}}};

// A scene started on a built batch of L slots at `start`: both tracks reset, slots 0, 2, 4
// and 1, 3, 5 handed over, counters at the batch start.
struct SceneFixture : ::testing::Test {
    void handOver(int32_t L, int32_t N, uint32_t start, float core = 0.5f, float overlap = 0.1f) {
        settings.L = L;
        settings.N = N;
        settings.LOOPMS = period;
        settings.w = core;
        settings.v = overlap;
        settings.p = settings.q = ladder;
        slots.clear();
        slots.resize(static_cast<std::size_t>(L));
        for (int32_t i = 0; i < L; ++i)
            slots[static_cast<std::size_t>(i)].slot = i;
        startScene(scene, slots, settings, start);
    }
    SceneBatch batch() { return {slots, settings.L, settings.N}; }
    CTexture* slot(int k) { return &slots[static_cast<std::size_t>(k)]; }
    int index(const CTexture* strip) const { return strip ? strip->slot : -1; }
    // One frame as the frame loop runs it: the same clock in both tracks, P then Q.
    TrackFrame frame(uint32_t t) {
        scene.P.frameTime = scene.Q.frameTime = t;
        const TrackFrame p = advanceTrack(scene, scene.P, batch());
        advanceTrack(scene, scene.Q, batch());
        return p;
    }

    static constexpr int32_t period = 1000;
    AppSettings settings;
    std::vector<CTexture> slots;
    StripScene scene;
};

TEST_F(SceneFixture, StartingABatchResetsTheCountersAndHandsTheSlotsOverInPairs) {
    scene.stepCount = 99;
    scene.cycleCount = 5;
    scene.batchDone = true;
    scene.stripIndex = 2;
    scene.P.phase = scene.Q.phase = 2;
    handOver(6, 2, 4242);
    settings.q[1].y = -7.0f;
    startScene(scene, slots, settings, 4242);

    EXPECT_EQ(scene.stepCount, 4);
    EXPECT_EQ(scene.cycleCount, 0);
    EXPECT_FALSE(scene.batchDone);
    EXPECT_EQ(scene.stripIndex, 0);
    EXPECT_EQ(scene.P.prevStrip, slot(0));
    EXPECT_EQ(scene.P.curStrip, slot(2));
    EXPECT_EQ(scene.P.nextStrip, slot(4));
    EXPECT_EQ(scene.Q.prevStrip, slot(1));
    EXPECT_EQ(scene.Q.curStrip, slot(3));
    EXPECT_EQ(scene.Q.nextStrip, slot(5));
    EXPECT_EQ(scene.P.trackIndex, 0);
    EXPECT_EQ(scene.Q.trackIndex, 1);
    EXPECT_EQ(scene.P.phase, 1);
    EXPECT_EQ(scene.Q.phase, 1);
    EXPECT_EQ(scene.P.startTime, 4242u);
    EXPECT_EQ(scene.Q.startTime, 4242u);
    EXPECT_EQ(scene.P.periodMs, float(period));
    EXPECT_EQ(scene.P.core, 0.5f);
    EXPECT_EQ(scene.P.overlap, 0.1f);
    EXPECT_EQ(scene.P.corners[3].x, settings.p[3].x);
    EXPECT_EQ(scene.Q.corners[1].y, -7.0f);
}

TEST_F(SceneFixture, RotationsOfASixPhotoBatchShownTwice) {
    // Rotation r comes in the first frame of period r + 1; the row describes period r: its
    // grey level halfway through, and the scene after the rotation that ends it. The batch
    // lasts 4 periods and fades out at the end of the fourth.
    struct Period {
        float halfwayGrey;
        int32_t stripIndex, stepCount, cycleCount;
        bool batchDone;
        int p[3], q[3]; // prev, cur, next slots
    };
    const Period periods[] = {
        {500.0f / 3900.0f, 2, 6, 1, false, {2, 4, 0}, {3, 5, 1}},
        {1.0f, 4, 8, 1, false, {4, 0, 2}, {5, 1, 3}},
        {1.0f, 0, 10, 1, false, {0, 2, 4}, {1, 3, 5}},
        {475.0f / 975.0f, 2, 4, 2, true, {2, 4, 0}, {3, 5, 1}},
    };
    for (const uint32_t start : {0u, 0xFFFFFA24u /* the clock wraps in period 2 */}) {
        SCOPED_TRACE(start);
        handOver(6, 2, start);
        for (int r = 1; r <= 4; ++r) {
            SCOPED_TRACE(r);
            const Period& e = periods[r - 1];
            const uint32_t periodStart = start + static_cast<uint32_t>(r - 1) * period;
            const TrackFrame halfway = frame(periodStart + 500);
            ASSERT_TRUE(halfway.grey.has_value());
            EXPECT_NEAR(*halfway.grey, e.halfwayGrey, 1e-6f);
            EXPECT_EQ(scene.P.phase, 1);
            EXPECT_FALSE(scene.batchDone);
            // From 5/6 of the period the leaving strip has passed s = 1: the index moves on
            // at once, the strips only in the next period.
            frame(periodStart + 850);
            EXPECT_EQ(scene.P.phase, 2);
            EXPECT_EQ(scene.Q.phase, 2);
            EXPECT_EQ(scene.stripIndex, e.stripIndex);
            EXPECT_EQ(index(scene.P.curStrip), e.p[0]);

            frame(periodStart + period);
            EXPECT_EQ(scene.P.phase, 1);
            EXPECT_EQ(scene.Q.phase, 1);
            EXPECT_EQ(scene.stripIndex, e.stripIndex);
            EXPECT_EQ(scene.stepCount, e.stepCount);
            EXPECT_EQ(scene.cycleCount, e.cycleCount);
            EXPECT_EQ(scene.batchDone, e.batchDone);
            EXPECT_EQ(index(scene.P.prevStrip), e.p[0]);
            EXPECT_EQ(index(scene.P.curStrip), e.p[1]);
            EXPECT_EQ(index(scene.P.nextStrip), e.p[2]);
            EXPECT_EQ(index(scene.Q.prevStrip), e.q[0]);
            EXPECT_EQ(index(scene.Q.curStrip), e.q[1]);
            EXPECT_EQ(index(scene.Q.nextStrip), e.q[2]);
        }
    }
}

TEST_F(SceneFixture, BatchLastsNTimesHalfLMinusTwoPeriodsAndFadesOutInTheLast) {
    struct Case {
        int32_t L, N;
        int periods;
        bool fadesOut; // with N x L = 6 the fade-in takes the only period
    };
    const Case cases[] = {
        {6, 2, 4, true}, {6, 1, 1, false}, {8, 3, 10, true}, {10, 1, 3, true}, {30, 2, 28, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.L << " N=" << c.N);
        handOver(c.L, c.N, 7000);
        int periodsShown = 0;
        std::optional<float> lastGreyOfLastPeriod;
        for (int r = 1; r <= c.periods + 1 && !scene.batchDone; ++r) {
            const uint32_t periodStart = 7000 + static_cast<uint32_t>(r - 1) * period;
            for (uint32_t t = 0; t < period; t += 50) {
                const TrackFrame f = frame(periodStart + t);
                if (t == 950)
                    lastGreyOfLastPeriod = f.grey;
                ASSERT_FALSE(scene.batchDone);
            }
            frame(periodStart + period);
            ++periodsShown;
            EXPECT_EQ(scene.stripIndex, 2 * r % c.L);
        }
        EXPECT_TRUE(scene.batchDone);
        EXPECT_EQ(periodsShown, c.periods);
        EXPECT_EQ(scene.cycleCount, c.N);
        EXPECT_EQ(scene.stepCount, 4);
        ASSERT_TRUE(lastGreyOfLastPeriod.has_value());
        // 50 ms left: fadeLevel(25, 1000, 50); the fade-in instead is at 950 ms of 3900.
        EXPECT_NEAR(*lastGreyOfLastPeriod, c.fadesOut ? 25.0f / 975.0f : 950.0f / 3900.0f, 1e-6f);
    }
}

TEST_F(SceneFixture, StripsOutsideTheMotionConditionNeverRotate) {
    struct Case {
        const char* what;
        float core, overlap;
        int phase;
    };
    const Case cases[] = {
        {"core >= 1: the leaving strip never comes back", 1.0f, 0.1f, 2},
        {"2 core + overlap <= 1: it never leaves", 0.4f, 0.2f, 1},
    };
    for (const Case& c : cases) {
        handOver(6, 1, 0, c.core, c.overlap);
        for (uint32_t t = 0; t <= 3 * period; t += 25)
            frame(t);
        EXPECT_EQ(scene.P.phase, c.phase) << c.what;
        EXPECT_EQ(scene.stepCount, 4) << c.what;
        EXPECT_EQ(index(scene.P.prevStrip), 0) << c.what;
        EXPECT_FALSE(scene.batchDone) << c.what;
    }
}

TEST_F(SceneFixture, OnlyPTrackFramesCountTowardsTheFrameRateLine) {
    handOver(6, 2, 0);
    scene.fpsLineCounter = 0;
    std::vector<int> due;
    for (int n = 1; n <= 63; ++n) {
        if (frame(static_cast<uint32_t>(n)).writeFpsLine)
            due.push_back(n);
        EXPECT_FALSE(advanceTrack(scene, scene.Q, batch()).writeFpsLine);
    }
    EXPECT_EQ(due, (std::vector<int>{21, 42, 63}));
}

TEST_F(SceneFixture, RotatesEmptySlotsBeforeAnyBatchIsHandedOver) {
    handOver(6, 2, 0);
    slots.clear();
    scene.P.prevStrip = scene.P.curStrip = scene.P.nextStrip = nullptr;
    scene.Q.prevStrip = scene.Q.curStrip = scene.Q.nextStrip = nullptr;
    frame(900);
    frame(1000);
    EXPECT_EQ(scene.stepCount, 6);
    EXPECT_EQ(scene.P.nextStrip, nullptr);
    EXPECT_EQ(scene.Q.nextStrip, nullptr);
}

} // namespace
