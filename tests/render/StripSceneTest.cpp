// Real frames of the strip scene on a headless context, read back pixel by pixel.
#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "render/CGL.h"
#include "render/ShowState.h"
#include "render/StripScene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

constexpr int size = 200;
constexpr int slotCount = 6;
constexpr int texels = 16;
constexpr uint32_t start = 5000;
constexpr int32_t period = 10000;

// At z = -2 the 90-degree view spans -2 ... 2 in x and y. The P track fills the left half
// of the window, the Q track the right half, each from y = 1 (s = 0) down to y = -1 (s = 1):
// corner 0 top left, 1 top right, 2 bottom left, 3 bottom right.
const std::array<Point3, 4> pFacing{{{-1.8f, 1, 0}, {-0.2f, 1, 0}, {-1.8f, -1, 0}, {-0.2f, -1, 0}}};
const std::array<Point3, 4> qFacing{{{0.2f, 1, 0}, {1.8f, 1, 0}, {0.2f, -1, 0}, {1.8f, -1, 0}}};
// The same plane with the sides swapped: its quads wind clockwise on screen.
const std::array<Point3, 4> qAway{{{1.8f, 1, 0}, {0.2f, 1, 0}, {1.8f, -1, 0}, {0.2f, -1, 0}}};

constexpr int pColumn = 50;  // x = -1
constexpr int qColumn = 150; // x = 1
// Window row of track position s on either track.
int rowAt(float s) {
    return static_cast<int>((1.5f - s) * 100.0f);
}

const Rgb slotColours[slotCount] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                    {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};

void upload(uint32_t name, const std::vector<uint8_t>& rgba) {
    uploadTexture(name, texels, texels, rgba.data());
}

// Texel (column, row), row 0 at the bottom of the photo, from a function of both.
template <class Colour> std::vector<uint8_t> image(Colour colour) {
    std::vector<uint8_t> rgba;
    for (int row = 0; row < texels; ++row) {
        for (int column = 0; column < texels; ++column) {
            const std::array<int, 4> c = colour(column, row);
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    }
    return rgba;
}

std::vector<uint8_t> solid(const Rgb& rgb, int alpha = 255) {
    return image([&](int, int) { return std::array<int, 4>{rgb[0], rgb[1], rgb[2], alpha}; });
}

class StripSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        // As the show sets up its context and projection.
        applyShowState({0, 0, 0, 1});
        applyShowProjection(size, size, projectionAspect(size, size));
        // As the texture builder leaves it.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGenTextures(slotCount, pool.textureNames);
        for (int i = 0; i < slotCount; ++i)
            upload(pool.textureNames[i], solid(slotColours[i]));

        settings.L = slotCount;
        settings.N = 2;
        settings.DZ = -2;
        settings.LOOPMS = period;
        settings.w = 0.5f;
        settings.v = 0.1f;
        settings.p = pFacing;
        pool.textureSlots.resize(slotCount);
        for (int i = 0; i < slotCount; ++i) {
            CTexture& slot = pool.textureSlots[static_cast<std::size_t>(i)];
            slot.slot = i;
            slot.cols = slot.rows = 4;
            slot.mesh = std::make_unique<Point3[]>(5 * 5);
        }
        handOver(qFacing);
    }

    void TearDown() override { glDeleteTextures(slotCount, pool.textureNames); }

    // What the show does once a batch is built.
    void handOver(const std::array<Point3, 4>& q) {
        settings.q = q;
        startScene(scene, pool.textureSlots, settings, start);
        scene.fadeInPeak = 0;
    }

    // One frame as the frame loop draws it, at `ms` after the hand-over.
    void frame(uint32_t ms) {
        scene.P.frameTime = scene.Q.frameTime = start + ms;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawTrack(scene, scene.P, pool, settings);
        drawTrack(scene, scene.Q, pool, settings);
        glFinish();
    }

    // Past the fade-in, a quarter into a period: entering [-0.55, 0.15], middle
    // [0.05, 0.75], leaving [0.65, 1.35].
    void fullBrightnessFrame() {
        scene.stepCount = 6;
        frame(period / 4);
    }

    ::testing::AssertionResult shows(int x, int y, const Rgb& expected, int tolerance = 2) {
        const std::vector<uint8_t> got = gl.pixel(x, y);
        for (int c = 0; c < 3; ++c) {
            if (std::abs(got[static_cast<std::size_t>(c)] - expected[static_cast<std::size_t>(c)]) >
                tolerance)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(got[0]) << " "
                       << int(got[1]) << " " << int(got[2]) << ", expected " << expected[0] << " "
                       << expected[1] << " " << expected[2];
        }
        return ::testing::AssertionSuccess();
    }

    HeadlessGL gl{size, size};
    AppSettings settings;
    TexturePool pool;
    StripScene scene;
};

TEST_F(StripSceneTest, FadesInFromBlackOverTheFirst3900Ms) {
    struct Step {
        uint32_t ms;
        int level;
    };
    // The middle strip lies at s 0 ... 0.6 early in the period.
    for (const Step step : {Step{0, 0}, Step{1950, 127}, Step{3950, 255}}) {
        frame(step.ms);
        const Rgb middle{0, step.level, 0};
        EXPECT_TRUE(shows(pColumn, rowAt(0.3f), middle)) << step.ms;
        EXPECT_TRUE(shows(qColumn, rowAt(0.3f), {0, step.level, step.level})) << step.ms;
    }
}

TEST_F(StripSceneTest, StripsLieWhereTheTrackPositionsPutThem) {
    fullBrightnessFrame();
    struct Spot {
        const char* what;
        int x, y;
        Rgb colour;
    };
    const Spot spots[] = {
        {"P entering alone", pColumn, rowAt(0.02f), slotColours[4]},
        {"P middle alone", pColumn, rowAt(0.4f), slotColours[2]},
        {"P leaving alone", pColumn, rowAt(0.9f), slotColours[0]},
        {"Q entering alone", qColumn, rowAt(0.02f), slotColours[5]},
        {"Q middle alone", qColumn, rowAt(0.4f), slotColours[3]},
        {"Q leaving alone", qColumn, rowAt(0.9f), slotColours[1]},
        {"beyond the track's end", pColumn, rowAt(1.1f), {0, 0, 0}},
        {"before the track's start", qColumn, rowAt(-0.1f), {0, 0, 0}},
        {"between the tracks", size / 2, rowAt(0.4f), {0, 0, 0}},
    };
    for (const Spot& spot : spots)
        EXPECT_TRUE(shows(spot.x, spot.y, spot.colour)) << spot.what;
}

TEST_F(StripSceneTest, ATrackWhoseCornersFaceAwayIsCulled) {
    handOver(qAway);
    fullBrightnessFrame();
    for (const float s : {0.02f, 0.4f, 0.9f}) {
        EXPECT_TRUE(shows(qColumn, rowAt(s), {0, 0, 0})) << s;
        EXPECT_FALSE(shows(pColumn, rowAt(s), {0, 0, 0})) << s;
    }
}

TEST_F(StripSceneTest, PlacementIsReadAtEveryFrameAndRotatesAfterTranslating) {
    handOver(qAway);
    fullBrightnessFrame();
    ASSERT_TRUE(shows(qColumn, rowAt(0.4f), {0, 0, 0}));
    // Half a turn about x after moving the scene to z = +2 brings it back to z = -2 with
    // y mirrored: the P track now faces away and the Q track faces the viewer.
    settings.DZ = 2;
    settings.KAKUDO = 180;
    frame(period / 4);
    EXPECT_TRUE(shows(pColumn, size - rowAt(0.4f), {0, 0, 0}));
    EXPECT_TRUE(shows(qColumn, size - rowAt(0.4f), slotColours[3]));
    EXPECT_TRUE(shows(qColumn, size - rowAt(0.9f), slotColours[1]));
}

TEST_F(StripSceneTest, HalfTransparentStripBlendsOverTheOneDrawnBefore) {
    upload(pool.textureNames[2], solid({255, 0, 0}, 128));
    fullBrightnessFrame();
    // Over the entering strip (s 0.05 ... 0.15), and alone over the black background.
    EXPECT_TRUE(shows(pColumn, rowAt(0.1f), {128, 0, 127}, 3));
    EXPECT_TRUE(shows(pColumn, rowAt(0.4f), {128, 0, 0}, 3));
    // The leaving strip is drawn after the middle one and covers it.
    EXPECT_TRUE(shows(pColumn, rowAt(0.7f), slotColours[0]));
}

TEST_F(StripSceneTest, PhotoStandsUprightWithCornersTopLeftTopRightBottomLeftBottomRight) {
    // Bottom half red | green, top half blue | white.
    upload(pool.textureNames[2], image([](int column, int row) {
               const bool right = column >= texels / 2;
               if (row < texels / 2)
                   return right ? std::array<int, 4>{0, 255, 0, 255}
                                : std::array<int, 4>{255, 0, 0, 255};
               return right ? std::array<int, 4>{255, 255, 255, 255}
                            : std::array<int, 4>{0, 0, 255, 255};
           }));
    fullBrightnessFrame();
    // The middle strip is drawn whole between s = 0.05 (top) and 0.75 (bottom).
    EXPECT_TRUE(shows(30, rowAt(0.25f), {0, 0, 255}));
    EXPECT_TRUE(shows(70, rowAt(0.25f), {255, 255, 255}));
    EXPECT_TRUE(shows(30, rowAt(0.55f), {255, 0, 0}));
    EXPECT_TRUE(shows(70, rowAt(0.55f), {0, 255, 0}));
}

TEST_F(StripSceneTest, StripsNotHandedOverAreSkipped) {
    scene.Q.prevStrip = scene.Q.curStrip = scene.Q.nextStrip = nullptr;
    scene.P.curStrip = nullptr;
    fullBrightnessFrame();
    EXPECT_TRUE(shows(qColumn, rowAt(0.4f), {0, 0, 0}));
    EXPECT_TRUE(shows(pColumn, rowAt(0.4f), {0, 0, 0}));
    EXPECT_TRUE(shows(pColumn, rowAt(0.9f), slotColours[0]));
}

} // namespace
