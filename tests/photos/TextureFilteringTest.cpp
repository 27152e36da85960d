// How photo textures are sampled per SMOOTH.
#include "HeadlessGL.h"
#include "photos/TextureBuilder.h"
#include "photos/TextureFiltering.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(TextureFiltering, NearestUnlessSmoothThenLinearOnOneLevel) {
    const TextureFiltering nearest = textureFiltering(false);
    EXPECT_EQ(nearest.magnify, GL_NEAREST);
    EXPECT_EQ(nearest.minify, GL_NEAREST);

    const TextureFiltering smooth = textureFiltering(true);
    EXPECT_EQ(smooth.magnify, GL_LINEAR);
    EXPECT_EQ(smooth.minify, GL_LINEAR);
}

// A checkerboard of black and white texels drawn into 4 x 4 pixels: the nearest texel is
// black or white, linear sampling gives a grey between them.
class FilteredDrawing : public testing::Test {
protected:
    // Pixel (2, 2) of a quad filling the window, textured with a side x side checkerboard.
    int drawnGrey(const TextureFiltering& filtering, int side) {
        std::vector<uint8_t> board(std::size_t(side) * side * 4, 255);
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const uint8_t level = (row + column) % 2 ? 255 : 0;
                std::fill_n(board.begin() + (std::ptrdiff_t(row) * side + column) * 4, 3, level);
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

} // namespace
