// The fades written into a photo texture's alpha bytes.
#include "photos/OpaqueRows.h"
#include "photos/PhotoFades.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Texels {
    Texels(int32_t w, int32_t h) : width(w), height(h), bytes(std::size_t(w) * h * 4, 255) {}
    uint8_t alpha(int32_t c, int32_t r) const {
        return bytes[(std::size_t(r) * width + c) * 4 + 3];
    }
    void fade(int32_t x, int32_t a) { writeFades(bytes, width, height, x, a); }
    int32_t width, height;
    std::vector<uint8_t> bytes;
};

TEST(PhotoFadesTest, TopFadeFallsFromTheStartRowToTransparentAtTheTop) {
    Texels t(3, 256);
    t.fade(0, 200);
    const struct {
        int32_t row;
        int alpha;
    } expected[] = {{0, 255}, {199, 255}, {200, 255}, {227, 129}, {228, 125}, {254, 4}, {255, 0}};
    for (const auto& e : expected)
        for (int32_t c = 0; c < t.width; ++c)
            EXPECT_EQ(t.alpha(c, e.row), e.alpha) << "row " << e.row << " column " << c;
    for (int32_t r = 0; r < 200; ++r)
        for (int32_t c = 0; c < t.width; ++c)
            ASSERT_EQ(t.alpha(c, r), 255) << "row " << r;
}

TEST(PhotoFadesTest, SideFadeMeetsTheTopFadeOnTheDiagonal) {
    Texels t(64, 256);
    t.fade(32, 200);
    for (int32_t r = 0; r < 256; ++r)
        ASSERT_EQ(t.alpha(0, r), 0) << "column 0 row " << r;
    for (int32_t r = 0; r <= 227; ++r)
        ASSERT_EQ(t.alpha(16, r), 127) << "column 16 row " << r;
    EXPECT_EQ(t.alpha(16, 228), 125);
    for (int32_t r = 0; r <= 200; ++r)
        ASSERT_EQ(t.alpha(32, r), 255) << "column 32 row " << r;
    for (int32_t c = 0; c < 64; ++c)
        ASSERT_EQ(t.alpha(c, 255), 0) << "top row column " << c;
    // Right of the side fade: opaque below the start row, the top fade above it.
    EXPECT_EQ(t.alpha(63, 0), 255);
    EXPECT_EQ(t.alpha(33, 199), 255);
    EXPECT_EQ(t.alpha(40, 227), 129);
    EXPECT_EQ(t.alpha(63, 254), 4);
}

TEST(PhotoFadesTest, OnlyAlphaBytesChange) {
    Texels t(8, 8);
    for (std::size_t i = 0; i < t.bytes.size(); ++i)
        t.bytes[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> before = t.bytes;
    t.fade(3, 2);
    for (std::size_t i = 0; i < t.bytes.size(); ++i) {
        if (i % 4 != 3) {
            ASSERT_EQ(t.bytes[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_NE(t.bytes, before);
}

// Limits from a hand-edited settings file are clamped into the texture; the buffers are
// exactly the texture's size, so a write outside it shows under the address sanitizer.
TEST(PhotoFadesTest, OutOfRangeLimitsAreClampedIntoTheTexture) {
    const struct {
        int32_t x, a; // as given
        int32_t clampedX, clampedA;
    } cases[] = {{20, 3, 7, 3}, {-5, 3, 0, 3}, {2, 7, 2, 6}, {2, -4, 2, 0}, {99, 99, 7, 6}};
    for (const auto& c : cases) {
        Texels given(8, 8), clamped(8, 8);
        given.fade(c.x, c.a);
        clamped.fade(c.clampedX, c.clampedA);
        EXPECT_EQ(given.bytes, clamped.bytes) << "X " << c.x << " A " << c.a;
    }
    Texels top(8, 8);
    top.fade(0, 99);
    EXPECT_EQ(top.alpha(5, 6), 255);
    EXPECT_EQ(top.alpha(5, 7), 0);
}

TEST(PhotoFadesTest, NothingIsWrittenWhenTheTextureCannotFade) {
    Texels flat(8, 1);
    flat.fade(3, 0);
    EXPECT_EQ(flat.bytes, std::vector<uint8_t>(8 * 4, 255));

    std::vector<uint8_t> tooSmall(8 * 8 * 4 - 1, 255);
    writeFades(tooSmall, 8, 8, 3, 2);
    EXPECT_EQ(tooSmall, std::vector<uint8_t>(8 * 8 * 4 - 1, 255));
}

TEST(OpaqueRowsTest, EachRowsRunOfFullyOpaqueTexels) {
    // Alpha per texel of a 5-wide texture, row by row from the bottom.
    const std::vector<std::vector<uint8_t>> alphas = {
        {255, 255, 255, 255, 255}, // wholly opaque
        {0, 128, 255, 255, 255},   // a side fade
        {255, 255, 254, 255, 255}, // one texel short of opaque splits the run: none
        {10, 10, 10, 10, 10},      // a top fade row
        {255, 0, 0, 0, 0},         // one opaque texel
    };
    Texels t(5, static_cast<int32_t>(alphas.size()));
    for (std::size_t r = 0; r < alphas.size(); ++r)
        for (std::size_t c = 0; c < 5; ++c)
            t.bytes[(r * 5 + c) * 4 + 3] = alphas[r][c];
    const std::vector<OpaqueRow> expected = {{0, 4}, {2, 4}, {}, {}, {0, 0}};
    EXPECT_EQ(opaqueRows(t.bytes, t.width, t.height), expected);

    // The builder's fades: below the start row only the side fade's rising columns are not
    // opaque (its last column is).
    Texels faded(64, 64);
    faded.fade(8, 40);
    const std::vector<OpaqueRow> rows = opaqueRows(faded.bytes, 64, 64);
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows[0], (OpaqueRow{8, 63}));
    EXPECT_LT(rows[63].last, rows[63].first);

    std::vector<uint8_t> tooFew(5 * 5 * 4 - 1, 255);
    EXPECT_TRUE(opaqueRows(tooFew, 5, 5).empty());
}

} // namespace
