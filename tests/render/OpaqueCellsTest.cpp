// The show's shortcuts must not change a single pixel: the shipped scene (its settings
// file: geometry, fades, texture size and filtering) is drawn with photo-like textures, and
// the frames are compared byte for byte. Opaque cells drawn without blending are checked
// against every cell blended over a cycle. The whole drawing (the photo replacing rather
// than modulated at full grey, the cells handed over as vertex arrays) is checked against
// the plainest drawing of the same scene over a whole batch, fades in and out included,
// and again in a context that has drawn before.
#include "HeadlessGL.h"
#include "photos/OpaqueRows.h"
#include "photos/PhotoFades.h"
#include "photos/TextureBuilder.h"
#include "photos/TextureFiltering.h"
#include "platform/FakePlatform.h"
#include "render/CGL.h"
#include "render/ShowState.h"
#include "render/StripScene.h"
#include "settings/LoadSettings.h"
#include "tests/support/ShippedSettings.h"
#include "tests/support/TempFolder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int width = 320;
constexpr int height = 240;

class OpaqueCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        platform.fake.exePath = folder / "norvi";
        ASSERT_TRUE(testsupport::loadShippedSettings(folder, s));

        applyShowState({0, 0, 0, 1});
        applyShowProjection(width, height, projectionAspect(width, height));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

        // Noise photos with the fades the builder writes, odd slots with the side fade.
        std::mt19937 random(7);
        pool.textureSlots.resize(static_cast<std::size_t>(s.L));
        glGenTextures(s.L, pool.textureNames);
        for (int i = 0; i < s.L; ++i) {
            std::vector<uint8_t> texels(static_cast<std::size_t>(s.BMPWIDTH) * s.BMPHEIGHT * 4);
            for (std::size_t t = 0; t < texels.size(); ++t)
                texels[t] = t % 4 == 3 ? 255 : static_cast<uint8_t>(random());
            writeFades(texels, s.BMPWIDTH, s.BMPHEIGHT, i % 2 == 1 ? s.ALPHAX : 0, s.ALPHAY);
            CTexture& slot = pool.textureSlots[static_cast<std::size_t>(i)];
            slot.slot = i;
            slot.width = s.BMPWIDTH;
            slot.height = s.BMPHEIGHT;
            slot.opaque = opaqueRows(texels, s.BMPWIDTH, s.BMPHEIGHT);
            uploadTexture(pool.textureNames[i], s.BMPWIDTH, s.BMPHEIGHT, texels.data(),
                          textureFiltering(s.SMOOTH == 1));
            ASSERT_TRUE(allocateMesh(slot, s.yoko, s.tate));
        }
    }

    void TearDown() override { glDeleteTextures(s.L, pool.textureNames); }

    std::vector<uint8_t> frame(StripScene& scene, uint32_t ms, bool plain = false) {
        scene.P.frameTime = scene.Q.frameTime = ms;
        glClear(GL_COLOR_BUFFER_BIT);
        if (plain) {
            plainTrack(scene, scene.P);
            plainTrack(scene, scene.Q);
        } else {
            drawTrack(scene, scene.P, pool, s);
            drawTrack(scene, scene.Q, pool, s);
        }
        glFinish();
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The frames of one cycle from the batch's start: the fade from black, the strips
    // entering, gliding and leaving, every 97 ms so that phases fall between frames.
    std::vector<std::vector<uint8_t>> cycle() {
        StripScene scene;
        startScene(scene, pool.textureSlots, s, 0);
        std::vector<std::vector<uint8_t>> frames;
        const auto end = static_cast<uint32_t>(s.LOOPMS) * 2;
        for (uint32_t ms = 0; ms < end && !scene.batchDone; ms += 97)
            frames.push_back(frame(scene, ms));
        return frames;
    }

    // The scene drawn as plainly as OpenGL allows: the grey interpolated over every vertex
    // and multiplied into each texel, every cell blended, one vertex call at a time.
    void plainTrack(StripScene& scene, StripTrack& track) {
        const TrackFrame decided = advanceTrack(scene, track, sceneBatch(pool, s));
        if (decided.grey)
            glColor3f(*decided.grey, *decided.grey, *decided.grey);
        glShadeModel(GL_SMOOTH);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(s.KAKUDO, 1.0f, 0.0f, 0.0f);
        glTranslatef(s.DX, s.DY, s.DZ);
        const struct {
            CTexture* slot;
            float start, end, depth;
        } strips[] = {
            {track.nextStrip, track.nextStart, track.nextEnd, 0.0f},
            {track.curStrip, track.curStart, track.curEnd, 0.001f},
            {track.phase == 1 ? track.prevStrip : nullptr, track.prevStart, track.prevEnd, 0.002f}};
        for (const auto& strip : strips) {
            if (!prepareStrip(track, strip.slot, strip.start, strip.end, strip.depth))
                continue;
            glBindTexture(GL_TEXTURE_2D, pool.textureNames[strip.slot->slot]);
            glBegin(GL_QUADS);
            for (int32_t i = 0; i < strip.slot->cols; ++i)
                for (int32_t j = 0; j < strip.slot->rows; ++j) {
                    const MeshQuad quad = meshQuad(*strip.slot, i, j);
                    for (int k = 0; k < 4; ++k) {
                        const Point3& point = strip.slot->mesh[quad.point[k]];
                        glTexCoord2d(quad.tex[k][0], quad.tex[k][1]);
                        glVertex3f(point.x, point.y, point.z);
                    }
                }
            glEnd();
        }
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }

    testsupport::TempFolder folder;
    platform::ScopedFakePlatform platform;
    HeadlessGL gl{width, height};
    AppSettings s;
    TexturePool pool;
};

TEST_F(OpaqueCellsTest, SkippingTheBlendingOfOpaqueCellsChangesNoPixel) {
    const std::vector<std::vector<uint8_t>> fast = cycle();
    for (CTexture& slot : pool.textureSlots)
        slot.opaque.clear();
    const std::vector<std::vector<uint8_t>> blendedEverywhere = cycle();

    ASSERT_EQ(fast.size(), blendedEverywhere.size());
    ASSERT_GT(fast.size(), 20u);
    for (std::size_t f = 0; f < fast.size(); ++f) {
        std::size_t differing = 0;
        for (std::size_t b = 0; b < fast[f].size(); ++b)
            differing += fast[f][b] != blendedEverywhere[f][b];
        EXPECT_EQ(differing, 0u) << "frame " << f;
    }
    // The frames show photos, not a black window that any drawing would pass.
    std::size_t lit = 0;
    for (std::size_t b = 0; b < fast.back().size(); b += 4)
        lit += fast.back()[b] > 16;
    EXPECT_GT(lit, static_cast<std::size_t>(width) * height / 4);
}

// One frame's pixels as a number, so that a whole batch of frames can be kept.
std::uint64_t fingerprint(const std::vector<uint8_t>& pixels) {
    std::uint64_t hash = 14695981039346656037u; // FNV-1a
    for (uint8_t byte : pixels)
        hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

TEST_F(OpaqueCellsTest, TheShowDrawsThePixelsOfThePlainestDrawingEveryTime) {
    // A whole batch every 97 ms, so that phases fall between frames: the fade from black,
    // the strips entering, gliding and leaving, and the fade out at the batch's end. Each
    // run draws the batch from its start, as a show does after a batch change.
    struct Run {
        std::vector<std::uint64_t> frames;
        std::vector<float> greys;
    };
    auto batch = [&](bool plain) {
        StripScene scene;
        startScene(scene, pool.textureSlots, s, 0);
        Run run;
        for (uint32_t ms = 0; !scene.batchDone && ms < 600000; ms += 97) {
            run.frames.push_back(fingerprint(frame(scene, ms, plain)));
            float colour[4] = {};
            glGetFloatv(GL_CURRENT_COLOR, colour);
            run.greys.push_back(colour[0]);
        }
        EXPECT_TRUE(scene.batchDone);
        return run;
    };
    const Run expected = batch(true);
    // The second run of the show's drawing finds the context's buffers where the first
    // left them; the pixels must not depend on that.
    for (int pass = 0; pass < 2; ++pass) {
        const Run drawn = batch(false);
        ASSERT_EQ(drawn.frames.size(), expected.frames.size());
        for (std::size_t f = 0; f < drawn.frames.size(); ++f)
            EXPECT_EQ(drawn.frames[f], expected.frames[f])
                << "pass " << pass << ", frame " << f << " at " << f * 97 << " ms";
        EXPECT_EQ(drawn.greys, expected.greys);
    }
    // Frames at full grey and frames in a fade were both compared.
    const auto faded = static_cast<std::size_t>(std::count_if(
        expected.greys.begin(), expected.greys.end(), [](float grey) { return grey < 1.0f; }));
    EXPECT_GT(faded, 10u);
    EXPECT_GT(expected.frames.size() - faded, 100u);
}

} // namespace
