// The scene's arithmetic: period fraction, fades, strip positions, clipping, meshes and
// the batch cycle of rotations and counters.
#include "photos/CAllocTex.h"
#include "platform/FakePlatform.h"
#include "render/StripMath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr float eps = 1e-5f;

// A track whose points show the track position directly: y = s, x = 0 on the
// corner0-corner2 side and 10 on the corner1-corner3 side.
const std::array<Point3, 4> ladder{{{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}}};

StripTrack trackOf(float core, float overlap) {
    StripTrack track;
    track.core = core;
    track.overlap = overlap;
    track.invLength = 1.0f / (2.0f * overlap + core);
    track.corners = ladder;
    return track;
}

// --- Period fraction ---------------------------------------------------------------------

struct FractionCase {
    uint32_t start, frame;
    float period, frac;
};

TEST(PeriodFractionTest, IsTheFractionOfTheElapsedPeriods) {
    const FractionCase cases[] = {
        {1000, 1000, 4000, 0.0f},
        {1000, 2000, 4000, 0.25f},
        {1000, 13000, 4000, 0.0f},
        {1000, 14000, 4000, 0.25f},
        {0xFFFFFC18u, 0, 4000, 0.25f},     // the clock wrapped 1000 ms after the start
        {0xFFFFFFFFu, 2999, 4000, 0.75f},  // 3000 ms across the wrap
        {0, 99999999, 100000000.0f, 1.0f}, // 1 - 1e-8 in double rounds to 1 as a float
        {0, 500, 0.0f, 0.0f},              // no period: the strips stand still
    };
    for (const FractionCase& c : cases)
        EXPECT_FLOAT_EQ(periodFraction(c.start, c.frame, c.period), c.frac)
            << c.start << " " << c.frame << " " << c.period;
}

// --- Fades -------------------------------------------------------------------------------

TEST(FadeLevelTest, RampsBetweenTheLimitsAndClamps) {
    EXPECT_FLOAT_EQ(fadeLevel(0, 3900, 1950), 0.5f);
    EXPECT_FLOAT_EQ(fadeLevel(0, 3900, 3950), 1.0f);
    EXPECT_NEAR(fadeLevel(25, 1000, 500), 0.48718f, 1e-5f);
    EXPECT_FLOAT_EQ(fadeLevel(25, 1000, 20), 0.0f);
    EXPECT_FLOAT_EQ(fadeLevel(25, 1000, 1000), 1.0f);
}

struct GreyCase {
    const char* what;
    int32_t stepCount, fadeOutStep;
    float frac, period, peakBefore;
    std::optional<float> grey;
    float peakAfter;
};

TEST(FadeGreyTest, FadesInAtTheBatchStartAndOutAtItsEnd) {
    const GreyCase cases[] = {
        {"fade-in start is black", 4, 10, 0.0f, 10000, 0.0f, 0.0f, 0.0f},
        {"fade-in halfway", 4, 10, 0.25f, 7800, 0.0f, 0.5f, 0.25f},
        {"fade-in keeps its peak", 4, 10, 0.125f, 7800, 0.25f, 0.5f, 0.25f},
        {"3900 to 4000 ms is white", 4, 10, 0.25f, 15800, 0.0f, 1.0f, 0.25f},
        {"from 4000 ms the colour stays", 4, 10, 0.25f, 16000, 0.0f, std::nullopt, 0.25f},
        {"short period never reaches white", 4, 10, 0.999f, 3000, 0.0f, 2997.0f / 3900.0f, 0.999f},
        {"fade-in wins over fade-out", 4, 4, 0.999f, 3000, 0.0f, 2997.0f / 3900.0f, 0.999f},
        {"fade-out before its last second", 10, 10, 0.5f, 2000, 0.3f, std::nullopt, 0.0f},
        {"fade-out with 500 ms left", 10, 10, 0.75f, 2000, 0.0f, 475.0f / 975.0f, 0.0f},
        {"fade-out ends black 25 ms early", 10, 10, 0.9875f, 2000, 0.0f, 0.0f, 0.0f},
        {"full brightness between", 6, 10, 0.5f, 2000, 0.7f, 1.0f, 0.0f},
    };
    for (const GreyCase& c : cases) {
        float peak = c.peakBefore;
        const std::optional<float> grey =
            fadeGrey(c.stepCount, c.fadeOutStep, c.frac, c.period, peak);
        ASSERT_EQ(grey.has_value(), c.grey.has_value()) << c.what;
        if (grey) {
            EXPECT_NEAR(*grey, *c.grey, 1e-6f) << c.what;
        }
        EXPECT_FLOAT_EQ(peak, c.peakAfter) << c.what;
    }
}

// --- Strip positions and clipping ----------------------------------------------------------

TEST(PlaceStripsTest, ThreeStripsOnePitchApart) {
    struct Case {
        float frac;
        float next[2], cur[2], prev[2];
    };
    const Case cases[] = {
        {0.0f, {-0.7f, 0.0f}, {-0.1f, 0.6f}, {0.5f, 1.2f}},
        {0.25f, {-0.55f, 0.15f}, {0.05f, 0.75f}, {0.65f, 1.35f}},
        {0.5f, {-0.4f, 0.3f}, {0.2f, 0.9f}, {0.8f, 1.5f}},
        {0.75f, {-0.25f, 0.45f}, {0.35f, 1.05f}, {0.95f, 1.65f}},
    };
    for (const Case& c : cases) {
        StripTrack track = trackOf(0.5f, 0.1f);
        placeStrips(track, c.frac);
        EXPECT_NEAR(track.nextStart, c.next[0], eps) << c.frac;
        EXPECT_NEAR(track.nextEnd, c.next[1], eps) << c.frac;
        EXPECT_NEAR(track.curStart, c.cur[0], eps) << c.frac;
        EXPECT_NEAR(track.curEnd, c.cur[1], eps) << c.frac;
        EXPECT_NEAR(track.prevStart, c.prev[0], eps) << c.frac;
        EXPECT_NEAR(track.prevEnd, c.prev[1], eps) << c.frac;
    }
}

TEST(PlaceStripTest, ClipsEachStripToTheTrack) {
    struct Case {
        const char* what;
        float core, overlap, start, end;
        StripCase kind;
        float lead, trail; // track positions of the leading and trailing edge drawn
        float vStart, vEnd;
    };
    const Case cases[] = {
        {"entering at 0.25", 0.5f, 0.1f, -0.55f, 0.15f, StripCase::Entering, 0.15f, 0.0f, 0.0f,
         0.2142857f},
        {"middle at 0.25", 0.5f, 0.1f, 0.05f, 0.75f, StripCase::Inside, 0.75f, 0.05f, 0.0f, 1.0f},
        {"leaving at 0.25", 0.5f, 0.1f, 0.65f, 1.35f, StripCase::Leaving, 1.0f, 0.65f, 0.5f, 1.0f},
        {"middle at 0.75 leaves", 0.5f, 0.1f, 0.35f, 1.05f, StripCase::Leaving, 1.0f, 0.35f,
         1.0f - 0.65f / 0.7f, 1.0f},
        {"middle at 0 still enters", 0.5f, 0.1f, -0.1f, 0.6f, StripCase::Entering, 0.6f, 0.0f, 0.0f,
         0.6f / 0.7f},
        {"entering at 0 has no length", 0.5f, 0.1f, -0.7f, 0.0f, StripCase::Entering, 0.0f, 0.0f,
         0.0f, 0.0f},
        {"longer than the track", 0.9f, 0.2f, -0.1f, 1.2f, StripCase::Entering, 1.0f, 0.0f, 0.0f,
         1.0f / 1.3f},
    };
    for (const Case& c : cases) {
        const StripTrack track = trackOf(c.core, c.overlap);
        const StripPlacement at = placeStrip(track, c.start, c.end, 0.0f);
        EXPECT_EQ(at.kind, c.kind) << c.what;
        EXPECT_NEAR(at.edges[0].y, c.lead, eps) << c.what;
        EXPECT_NEAR(at.edges[1].y, c.lead, eps) << c.what;
        EXPECT_NEAR(at.edges[2].y, c.trail, eps) << c.what;
        EXPECT_NEAR(at.edges[3].y, c.trail, eps) << c.what;
        EXPECT_FLOAT_EQ(at.edges[0].x, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(at.edges[1].x, 10.0f) << c.what;
        EXPECT_FLOAT_EQ(at.edges[2].x, 0.0f) << c.what;
        EXPECT_FLOAT_EQ(at.edges[3].x, 10.0f) << c.what;
        EXPECT_NEAR(at.vStart, c.vStart, eps) << c.what;
        EXPECT_NEAR(at.vEnd, c.vEnd, eps) << c.what;
    }
}

TEST(PlaceStripTest, LiftsTheStripByItsDepthOffset) {
    const StripTrack track = trackOf(0.5f, 0.1f);
    for (const auto& [offset, z] : {std::pair{0.0f, 0.0f}, std::pair{0.000005f, 0.0f},
                                    std::pair{0.001f, 0.001f}, std::pair{0.002f, 0.002f}}) {
        const StripPlacement at = placeStrip(track, 0.05f, 0.75f, offset);
        for (const Point3& edge : at.edges)
            EXPECT_FLOAT_EQ(edge.z, z) << offset;
    }
}

// --- Meshes --------------------------------------------------------------------------------

struct MeshSlot : ::testing::Test {
    MeshSlot() {
        slot.slot = 3;
        slot.cols = 2;
        slot.rows = 4;
        slot.mesh = std::make_unique<Point3[]>(3 * 5);
    }
    const Point3& at(int i, int j) const { return slot.mesh[j * (slot.cols + 1) + i]; }
    CTexture slot;
};

TEST_F(MeshSlot, BuildMeshSpansTheFourEdgePoints) {
    const Point3 p{0, 0, 0}, q{4, 0, 0}, r{0, 8, 0}, s{4, 8, 4};
    buildMesh(slot, p, q, r, s);
    struct Expected {
        int i, j;
        Point3 point;
    };
    const Expected expected[] = {
        {0, 0, p},         {2, 0, q},         {0, 4, r},         {2, 4, s},
        {1, 0, {2, 0, 0}}, {0, 1, {0, 2, 0}}, {1, 2, {2, 4, 1}}, {2, 3, {4, 6, 3}},
    };
    for (const Expected& e : expected) {
        EXPECT_FLOAT_EQ(at(e.i, e.j).x, e.point.x) << e.i << "," << e.j;
        EXPECT_FLOAT_EQ(at(e.i, e.j).y, e.point.y) << e.i << "," << e.j;
        EXPECT_FLOAT_EQ(at(e.i, e.j).z, e.point.z) << e.i << "," << e.j;
    }
}

TEST_F(MeshSlot, QuadsWalkEachCellWithItsTextureCorner) {
    setTexRange(slot, 0.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(slot.du, 0.5f);
    EXPECT_FLOAT_EQ(slot.dv, 0.125f);
    EXPECT_FLOAT_EQ(slot.vStart, 0.5f);
    EXPECT_FLOAT_EQ(slot.vEnd, 1.0f);

    const MeshQuad quad = meshQuad(slot, 1, 2);
    // (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1) of a 3-point-wide grid.
    EXPECT_EQ(quad.point, (std::array<int32_t, 4>{7, 8, 11, 10}));
    const std::array<std::array<double, 2>, 4> tex{
        {{0.5, 0.75}, {1.0, 0.75}, {1.0, 0.875}, {0.5, 0.875}}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(quad.tex[k][0], tex[k][0]) << k;
        EXPECT_DOUBLE_EQ(quad.tex[k][1], tex[k][1]) << k;
    }
    const MeshQuad last = meshQuad(slot, 1, 3);
    EXPECT_EQ(last.point[2], 14);
    EXPECT_DOUBLE_EQ(last.tex[2][1], 1.0);
}

TEST_F(MeshSlot, PrepareStripFillsMeshAndRangeFromTheClippedStrip) {
    const StripTrack track = trackOf(0.5f, 0.1f);
    ASSERT_TRUE(prepareStrip(track, &slot, 0.65f, 1.35f, 0.002f));
    EXPECT_NEAR(at(0, 0).y, 1.0f, eps);  // leading edge clipped to the track's end
    EXPECT_NEAR(at(2, 4).y, 0.65f, eps); // trailing edge
    EXPECT_FLOAT_EQ(at(2, 4).x, 10.0f);
    EXPECT_FLOAT_EQ(at(1, 2).z, 0.002f);
    EXPECT_NEAR(slot.vStart, 0.5f, eps);
    EXPECT_NEAR(slot.dv, 0.125f, eps);
}

TEST_F(MeshSlot, StripsThatCannotBeDrawnAreLeftAlone) {
    const StripTrack track = trackOf(0.5f, 0.1f);
    EXPECT_FALSE(prepareStrip(track, nullptr, 0.05f, 0.75f, 0.0f));

    CTexture noMesh;
    noMesh.cols = noMesh.rows = 2;
    EXPECT_FALSE(prepareStrip(track, &noMesh, 0.05f, 0.75f, 0.0f));
    EXPECT_FLOAT_EQ(noMesh.dv, 0.0f);

    slot.slot = 64; // no such texture name
    EXPECT_FALSE(prepareStrip(track, &slot, 0.05f, 0.75f, 0.0f));
    slot.slot = 0;
    slot.rows = 0;
    EXPECT_FALSE(prepareStrip(track, &slot, 0.05f, 0.75f, 0.0f));
}

// --- The frame-rate line ---------------------------------------------------------------------

TEST(FpsLineTest, DueOnEvery21stFrame) {
    int32_t counter = 0;
    std::vector<int> due;
    for (int frame = 1; frame <= 70; ++frame) {
        if (fpsLineDue(counter))
            due.push_back(frame);
        ASSERT_LE(counter, 20);
    }
    EXPECT_EQ(due, (std::vector<int>{21, 42, 63}));
}

TEST(FpsLineTest, FormatsOneDecimal) {
    char text[16];
    for (const auto& [rate, expected] :
         {std::pair{19.23077f, "fps = 19.2"}, std::pair{0.0f, "fps = 0.0"},
          std::pair{59.96f, "fps = 60.0"}}) {
        formatFpsLine(text, sizeof text, rate);
        EXPECT_STREQ(text, expected);
    }
    char tiny[6];
    formatFpsLine(tiny, sizeof tiny, 123.4f);
    EXPECT_STREQ(tiny, "fps =");
}

// --- The batch cycle --------------------------------------------------------------------------

// A scene as buildBatch leaves it: L slots, both tracks reset at `start` and filled with
// slots 0, 2, 4 and 1, 3, 5, counters at the batch start.
struct SceneFixture : ::testing::Test {
    void handOver(int32_t L, int32_t N, uint32_t start, float core = 0.5f, float overlap = 0.1f) {
        scene.L = L;
        scene.N = N;
        scene.LOOPMS = period;
        scene.textureSlots.clear();
        scene.textureSlots.resize(static_cast<std::size_t>(L));
        for (int32_t i = 0; i < L; ++i)
            scene.textureSlots[static_cast<std::size_t>(i)].slot = i;
        scene.stepCount = 4;
        scene.cycleCount = 0;
        scene.batchDone = false;
        platform.fake.now = start;
        resetTrack(scene.P, static_cast<float>(period), core, overlap, ladder, 0);
        resetTrack(scene.Q, static_cast<float>(period), core, overlap, ladder, 1);
        scene.P.prevStrip = slot(0);
        scene.P.curStrip = slot(2);
        scene.P.nextStrip = slot(4);
        scene.Q.prevStrip = slot(1);
        scene.Q.curStrip = slot(3);
        scene.Q.nextStrip = slot(5);
        scene.stripIndex = 0;
    }
    CTexture* slot(int k) { return &scene.textureSlots[static_cast<std::size_t>(k)]; }
    int index(const CTexture* strip) const { return strip ? strip->slot : -1; }
    // One frame as the frame loop runs it: the same clock in both tracks, P then Q.
    TrackFrame frame(uint32_t t) {
        scene.P.frameTime = scene.Q.frameTime = t;
        const TrackFrame p = advanceTrack(scene, scene.P);
        advanceTrack(scene, scene.Q);
        return p;
    }

    static constexpr int32_t period = 1000;
    platform::ScopedFakePlatform platform;
    CAllocTex scene;
};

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
        EXPECT_FALSE(advanceTrack(scene, scene.Q).writeFpsLine);
    }
    EXPECT_EQ(due, (std::vector<int>{21, 42, 63}));
}

TEST_F(SceneFixture, RotatesEmptySlotsBeforeAnyBatchIsHandedOver) {
    handOver(6, 2, 0);
    scene.textureSlots.clear();
    scene.P.prevStrip = scene.P.curStrip = scene.P.nextStrip = nullptr;
    scene.Q.prevStrip = scene.Q.curStrip = scene.Q.nextStrip = nullptr;
    frame(900);
    frame(1000);
    EXPECT_EQ(scene.stepCount, 6);
    EXPECT_EQ(scene.P.nextStrip, nullptr);
    EXPECT_EQ(scene.Q.nextStrip, nullptr);
}

} // namespace
