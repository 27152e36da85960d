// The scene's arithmetic: period fraction, fades, strip positions, clipping and meshes.
#include "render/StripMath.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Works through the arithmetic of the moving strips in plain numbers, with nothing drawn. Elapsed
// milliseconds become a fraction of a period, that fraction gives the fade level and the three
// strip positions, and each strip is clipped to the track, which runs from 0 to 1. The clipped
// edges then become a grid of points and a texture range, read back cell by cell as quads. Most
// cases sit in tables whose expected values can be worked out by hand. The frame-rate line and the
// test for opaque quads are checked on their own at the end. This tolerance is for positions that
// add up rounding errors.
constexpr float eps = 1e-5f;

// A track whose points show the track position directly: y = s, x = 0 on the
// corner0-corner2 side and 10 on the corner1-corner3 side.
const std::array<Point3, 4> ladder{{{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}}};

// A strip's full length is the core plus an overlap at both ends, and invLength is its inverse:
// core 0.5 and overlap 0.1 give 0.7 and 1 / 0.7. The start and end positions are not set here;
// placeStrips fills them in, while placeStrip takes them as arguments.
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
    // Unsigned 32-bit milliseconds, so that frame minus start stays right across a wrap: 0 -
    // 0xFFFFFC18 is 1000.
    uint32_t start, frame;
    float period, frac;
};

// Whole periods drop out: from 1000 to 14000 is 13000 ms, or 3.25 periods of 4000, which leaves
// 0.25. The result can be exactly 1.0 after rounding to float, so code that uses it must not count
// on a value below 1.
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
    // The arguments are the lower limit, the upper limit and the value: 1950 is halfway from 0 to
    // 3900.
    EXPECT_FLOAT_EQ(fadeLevel(0, 3900, 1950), 0.5f);
    EXPECT_FLOAT_EQ(fadeLevel(0, 3900, 3950), 1.0f);
    // (500 - 25) / (1000 - 25) = 475 / 975, about 0.48718.
    EXPECT_NEAR(fadeLevel(25, 1000, 500), 0.48718f, 1e-5f);
    // 20 lies below the lower limit of 25, and the level stops at 0 instead of going negative.
    EXPECT_FLOAT_EQ(fadeLevel(25, 1000, 20), 0.0f);
    EXPECT_FLOAT_EQ(fadeLevel(25, 1000, 1000), 1.0f);
}

struct GreyCase {
    const char* what;
    int32_t stepCount, fadeOutStep;
    float frac, period, peakBefore;
    // Empty means that no new colour is to be set, which differs from 0.0, a black that is set.
    std::optional<float> grey;
    float peakAfter;
};

// The step count picks the phase: 4 fades in, the fade-out step fades out, and 6 between them
// gives full brightness. Fading in, the time is frac times period: 0.25 * 7800 = 1950 ms of 3900,
// so grey 0.5. Fading out, the time left counts: at 0.75 of 2000 ms, 500 ms remain, which gives
// 475 / 975.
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
        // A copy, because fadeGrey changes the peak it is given. During the fade-in the larger of
        // frac and peak counts, so a fraction of 0.125 after a peak of 0.25 still gives 0.5 and
        // the picture does not darken again. In the other phases the peak goes back to 0.
        float peak = c.peakBefore;
        const std::optional<float> grey =
            fadeGrey(c.stepCount, c.fadeOutStep, c.frac, c.period, peak);
        // Has to stop the test on a mismatch, since the comparison below reads c.grey whenever
        // grey holds a value.
        ASSERT_EQ(grey.has_value(), c.grey.has_value()) << c.what;
        if (grey) {
            EXPECT_NEAR(*grey, *c.grey, 1e-6f) << c.what;
        }
        EXPECT_FLOAT_EQ(peak, c.peakAfter) << c.what;
    }
}

// --- Strip positions and clipping ----------------------------------------------------------

TEST(PlaceStripsTest, ThreeStripsOnePitchApart) {
    // The pitch is core plus overlap, here 0.6, and one period moves each strip by one pitch. The
    // current strip starts at -0.1 + 0.6 * frac, with next one pitch behind and prev one ahead. At
    // frac 0.25 that is 0.05, -0.55 and 0.65. Strips are 0.7 long, so neighbours share 0.1 of the
    // track.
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

// A strip that starts before 0 is entering and one that ends after 1 is leaving. When both hold,
// as for the strip 1.3 long, entering is chosen.
TEST(PlaceStripTest, ClipsEachStripToTheTrack) {
    struct Case {
        const char* what;
        float core, overlap, start, end;
        StripCase kind;
        float lead, trail; // track positions of the leading and trailing edge drawn
        // The part of the photo shown, with v = 0 at the leading edge. A strip from -0.55 to 0.15
        // shows its first 0.15 / 0.7 = 0.214, while one from 0.65 to 1.35 has lost its first half
        // and shows 0.5 to 1.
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
        // On the ladder track y is the track position, so edges 0 and 1 must share the leading
        // position and edges 2 and 3 the trailing one, with x telling the two sides apart.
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
    // The ladder lies at z = 0, so z shows the lift alone. An offset as small as 0.000005 must
    // count as none and leave z at 0.
    for (const auto& [offset, z] : {std::pair{0.0f, 0.0f}, std::pair{0.000005f, 0.0f},
                                    std::pair{0.001f, 0.001f}, std::pair{0.002f, 0.002f}}) {
        const StripPlacement at = placeStrip(track, 0.05f, 0.75f, offset);
        for (const Point3& edge : at.edges)
            EXPECT_FLOAT_EQ(edge.z, z) << offset;
    }
}

// --- Meshes --------------------------------------------------------------------------------

struct MeshSlot : ::testing::Test {
    // 2 by 4 cells need 3 by 5 points, one more than the cells in each direction.
    MeshSlot() {
        slot.slot = 3;
        slot.cols = 2;
        slot.rows = 4;
        slot.mesh = std::make_unique<Point3[]>(3 * 5);
    }
    // Points are stored row by row, cols + 1 to a row, so (2, 4) is index 4 * 3 + 2 = 14, the last
    // one.
    const Point3& at(int i, int j) const { return slot.mesh[j * (slot.cols + 1) + i]; }
    CTexture slot;
};

TEST_F(MeshSlot, BuildMeshSpansTheFourEdgePoints) {
    // Raising s alone bends the surface, which shows that points are blended in both directions:
    // at (1, 2) z is 4 * 1/2 * 2/4 = 1, at (2, 3) it is 4 * 1 * 3/4 = 3.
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
    // The range is split evenly over the cells: u from 0 to 1 over 2 columns gives 0.5, v from 0.5
    // to 1 over 4 rows gives 0.125.
    setTexRange(slot, 0.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(slot.du, 0.5f);
    EXPECT_FLOAT_EQ(slot.dv, 0.125f);
    EXPECT_FLOAT_EQ(slot.vStart, 0.5f);
    EXPECT_FLOAT_EQ(slot.vEnd, 1.0f);

    // Cell (1, 2) starts at point 2 * 3 + 1 = 7, and its v at 0.5 + 2 * 0.125 = 0.75.
    const MeshQuad quad = meshQuad(slot, 1, 2);
    // (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1) of a 3-point-wide grid.
    EXPECT_EQ(quad.point, (std::array<int32_t, 4>{7, 8, 11, 10}));
    const std::array<std::array<double, 2>, 4> tex{
        {{0.5, 0.75}, {1.0, 0.75}, {1.0, 0.875}, {0.5, 0.875}}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(quad.tex[k][0], tex[k][0]) << k;
        EXPECT_DOUBLE_EQ(quad.tex[k][1], tex[k][1]) << k;
    }
    // The last cell must end on the last point, 14, and exactly on the end of the texture range.
    const MeshQuad last = meshQuad(slot, 1, 3);
    EXPECT_EQ(last.point[2], 14);
    EXPECT_DOUBLE_EQ(last.tex[2][1], 1.0);
}

TEST_F(MeshSlot, PrepareStripFillsMeshAndRangeFromTheClippedStrip) {
    const StripTrack track = trackOf(0.5f, 0.1f);
    // Runs placement, mesh and texture range in one call; the strip is the leaving one from the
    // clipping table.
    ASSERT_TRUE(prepareStrip(track, &slot, 0.65f, 1.35f, 0.002f));
    EXPECT_NEAR(at(0, 0).y, 1.0f, eps);  // leading edge clipped to the track's end
    EXPECT_NEAR(at(2, 4).y, 0.65f, eps); // trailing edge
    EXPECT_FLOAT_EQ(at(2, 4).x, 10.0f);
    // A point inside the grid, so the lift of the edges must carry through the blending.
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
    // Still 0, so the slot was turned down before its texture range was written.
    EXPECT_FLOAT_EQ(noMesh.dv, 0.0f);

    slot.slot = 64; // no such texture name
    EXPECT_FALSE(prepareStrip(track, &slot, 0.05f, 0.75f, 0.0f));
    // A valid slot number again, so that the missing rows are the sole reason to refuse. With no
    // rows the step in v could not be divided out.
    slot.slot = 0;
    slot.rows = 0;
    EXPECT_FALSE(prepareStrip(track, &slot, 0.05f, 0.75f, 0.0f));
}

// --- The frame-rate line ---------------------------------------------------------------------

TEST(FpsLineTest, DueOnEvery21stFrame) {
    // The caller owns the counter and passes the same one for each frame; fpsLineDue advances it
    // and starts it over when a line is due.
    int32_t counter = 0;
    std::vector<int> due;
    for (int frame = 1; frame <= 70; ++frame) {
        if (fpsLineDue(counter))
            due.push_back(frame);
        ASSERT_LE(counter, 20);
    }
    EXPECT_EQ(due, (std::vector<int>{21, 42, 63}));
}

// LC_NUMERIC set for the scope, as the toolkit sets it from the session; the previous
// setting back at its end.
class NumericLocale {
public:
    // With a null name setlocale just reports the setting. The text is copied because a later
    // setlocale call may overwrite it.
    explicit NumericLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        // A null result means that the locale could not be set, and the old one stays in force.
        active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    // A copy would put the old setting back a second time, at the end of its own life.
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST(FpsLineTest, FormatsOneDecimalWithAPointWhateverTheLocale) {
    // de_DE.UTF-8 (a decimal comma) comes with tools/install-packages.sh --with-tests.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        NumericLocale session(locale);
        // Without this check a missing locale would leave the decimal point in force, and the test
        // would pass without having met a comma.
        ASSERT_TRUE(session.active()) << "the locale " << locale << " is not installed";
        char text[16];
        for (const auto& [rate, expected] :
             {std::pair{19.23077f, "fps = 19.2"}, std::pair{0.0f, "fps = 0.0"},
              std::pair{59.96f, "fps = 60.0"}, std::pair{1234.56f, "fps = 1234.6"}}) {
            formatFpsLine(text, sizeof text, rate);
            EXPECT_STREQ(text, expected);
        }
        // Room for five characters and the closing zero, so the text is cut but still terminated.
        char tiny[6];
        formatFpsLine(tiny, sizeof tiny, 123.4f);
        EXPECT_STREQ(tiny, "fps =");
    }
}

TEST(QuadOpaqueTest, OnlyQuadsWhoseSamplesAreAllOpaque) {
    // A 16 x 16 texture, opaque but for its two top rows and its left column.
    CTexture slot;
    slot.width = slot.height = 16;
    // One entry for each of the 16 rows, leaving out column 0. An empty entry marks a row without
    // opaque texels, and rows 14 and 15 are the top ones.
    slot.opaque.assign(16, OpaqueRow{1, 15});
    slot.opaque[14] = slot.opaque[15] = OpaqueRow{};
    auto quad = [](double u0, double v0, double u1, double v1) {
        MeshQuad q;
        q.tex = {{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
        return q;
    };
    // u = 0.1 is 1.6 texels from the left and v = 0.8 is row 12.8, both still inside the opaque
    // area, yet both quads are refused: the check must look beyond the quad's own texels, at those
    // the filter may blend in. Corners at 0 or 1 would bring in the border.
    const struct {
        MeshQuad quad;
        bool opaque;
        const char* why;
    } cases[] = {
        {quad(0.25, 0.25, 0.5, 0.5), true, "inside"},
        {quad(0.5, 0.5, 0.25, 0.25), true, "corners in another order"},
        {quad(0.1, 0.25, 0.5, 0.5), false, "the filter reaches the left column"},
        {quad(0.25, 0.6, 0.5, 0.8), false, "the filter reaches the top rows"},
        {quad(0.5, 0.0, 0.9, 0.2), false, "the bottom edge reads the border"},
        {quad(0.5, 0.25, 1.0, 0.5), false, "the right edge reads the border"},
        {quad(0.5, 0.25, std::nan(""), 0.5), false, "not a number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quadOpaque(slot, c.quad), c.opaque) << c.why;

    // With nothing known about its rows, a texture must count as not opaque.
    slot.opaque.clear();
    EXPECT_FALSE(quadOpaque(slot, quad(0.25, 0.25, 0.5, 0.5))) << "without the opaque rows";
}

} // namespace
