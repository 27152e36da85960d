// How photo textures are sampled per SMOOTH, and the mipmap levels a mipmapped filter uploads.
#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "photos/TextureFiltering.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(TextureFiltering, NearestUnlessSmoothThenLinearOnOneLevel) {
    const TextureFiltering nearest = textureFiltering(false);
    EXPECT_EQ(nearest.magnify, GL_NEAREST);
    EXPECT_EQ(nearest.minify, GL_NEAREST);
    EXPECT_FALSE(nearest.mipmapped);

    const TextureFiltering smooth = textureFiltering(true);
    EXPECT_EQ(smooth.magnify, GL_LINEAR);
    EXPECT_EQ(smooth.minify, GL_LINEAR);
    EXPECT_FALSE(smooth.mipmapped);
}

TEST(TextureFiltering, LevelsRunDownToOneTexel) {
    struct Case {
        int32_t width, height, levels, lastWidth, lastHeight;
    };
    const Case cases[] = {{1024, 1024, 11, 1, 1}, {512, 256, 10, 1, 1}, {256, 512, 10, 1, 1},
                          {1, 1, 1, 1, 1},        {3, 1, 2, 1, 1},      {640, 480, 10, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(mipLevelCount(c.width, c.height), c.levels);
        EXPECT_EQ(mipSide(c.width, c.levels - 1), c.lastWidth);
        EXPECT_EQ(mipSide(c.height, c.levels - 1), c.lastHeight);
    }
    EXPECT_EQ(mipSide(640, 3), 80);
    EXPECT_EQ(mipSide(5, 1), 2);
}

using Texels = std::vector<uint8_t>;

TEST(TextureFiltering, HalvingAveragesEachBlockRoundedWithAlpha) {
    struct Case {
        const char* what;
        int32_t width, height;
        Texels from, expected;
    };
    const Case cases[] = {
        {"2 x 2 to one texel, alpha too",
         2,
         2,
         {0, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 40, 11, 21, 31, 41},
         {69, 74, 79, 84}},
        {"halves round up from .5",
         2,
         2,
         {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1},
         {1, 1, 1, 1}},
        {"a level is half as wide, rounded down, as OpenGL sizes it",
         3,
         1,
         {0, 0, 0, 255, 100, 100, 100, 255, 7, 8, 9, 10},
         {50, 50, 50, 255}},
        {"a single column halves its rows",
         1,
         2,
         {200, 0, 0, 255, 0, 0, 200, 55},
         {100, 0, 100, 155}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texels to(c.expected.size(), 0xEE);
        halveTexels(c.from.data(), c.width, c.height, to.data());
        EXPECT_EQ(to, c.expected);
    }
}

TEST(TextureFiltering, HalvingInPlaceGivesTheSameLevel) {
    for (const auto& [width, height] : {std::pair{64, 32}, std::pair{33, 17}, std::pair{1, 9}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        std::mt19937 random(static_cast<unsigned>(width * height));
        Texels image(static_cast<std::size_t>(width * height * 4));
        for (uint8_t& byte : image)
            byte = static_cast<uint8_t>(random());
        const std::size_t half =
            static_cast<std::size_t>(mipSide(width, 1) * mipSide(height, 1) * 4);
        Texels apart(half);
        halveTexels(image.data(), width, height, apart.data());
        halveTexels(image.data(), width, height, image.data());
        EXPECT_EQ(Texels(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(half)), apart);
    }
}

// A checkerboard of black and white texels drawn into 4 x 4 pixels: the nearest texel is
// black or white, linear sampling gives a grey between them.
class FilteredDrawing : public testing::Test {
protected:
    // Pixel (2, 2) of a quad filling the window, textured with a side x side checkerboard.
    int drawnGrey(const TextureFiltering& filtering, int side) {
        Texels board;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const uint8_t level = (row + column) % 2 ? 255 : 0;
                board.insert(board.end(), {level, level, level, 255});
            }
        GLuint name = 0;
        glGenTextures(1, &name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        uploadTexture(name, side, side, board.data(), filtering);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2d(1, 0);
        glVertex2f(1, -1);
        glTexCoord2d(1, 1);
        glVertex2f(1, 1);
        glTexCoord2d(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        glFinish();
        glDeleteTextures(1, &name);
        return gl.pixel(2, 2)[0];
    }

    HeadlessGL gl{4, 4};
};

TEST_F(FilteredDrawing, SmoothBlendsNeighbouringTexelsNearestPicksOne) {
    ASSERT_TRUE(gl.ok());
    // 2 x 2 texels magnified: the pixel centre lies 1.25 texels in on both axes, a quarter
    // of the way from the white texels' centres towards the black ones: 3/8 of white.
    const int nearest = drawnGrey(textureFiltering(false), 2);
    EXPECT_TRUE(nearest == 0 || nearest == 255) << nearest;
    EXPECT_NEAR(drawnGrey(textureFiltering(true), 2), 96, 8);
}

TEST_F(FilteredDrawing, UploadedLevelsMinifyToTheMean) {
    ASSERT_TRUE(gl.ok());
    // 64 x 64 texels into 4 x 4 pixels: only the box-filtered levels give the mean grey.
    const TextureFiltering trilinear{GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true};
    EXPECT_NEAR(drawnGrey(trilinear, 64), 128, 8);
    const int nearest = drawnGrey(textureFiltering(false), 64);
    EXPECT_TRUE(nearest == 0 || nearest == 255) << nearest;
}

} // namespace
