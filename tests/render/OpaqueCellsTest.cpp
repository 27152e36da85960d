// Drawing the opaque cells of a strip without blending must not change a single pixel: the
// shipped scene (its settings file: geometry, fades, texture size and filtering) is drawn
// with photo-like textures through a whole cycle, once with the opaque rows known and once
// without (every cell blended), and the frames are compared byte for byte.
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

#include <cstdint>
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

    std::vector<uint8_t> frame(StripScene& scene, uint32_t ms) {
        scene.P.frameTime = scene.Q.frameTime = ms;
        glClear(GL_COLOR_BUFFER_BIT);
        drawTrack(scene, scene.P, pool, s);
        drawTrack(scene, scene.Q, pool, s);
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

} // namespace
