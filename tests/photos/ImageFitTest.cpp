// The crop to the texture's proportions and the averaging resampler behind photo import.
#include "photos/ImageFit.h"

#include "ImportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct CropCase {
    const char* name;
    QSize source, target;
    QRectF expected;
};

class FillCropTest : public testing::TestWithParam<CropCase> {};

TEST_P(FillCropTest, KeepsTheLargestCentredPartWithTheTargetsProportions) {
    const CropCase& c = GetParam();
    const QRectF crop = fillCrop(c.source, c.target);
    EXPECT_NEAR(crop.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(crop.y(), c.expected.y(), 1e-9);
    EXPECT_NEAR(crop.width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(crop.height(), c.expected.height(), 1e-9);
    EXPECT_NEAR(crop.center().x(), c.source.width() / 2.0, 1e-9);
    EXPECT_NEAR(crop.center().y(), c.source.height() / 2.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FillCropTest,
    testing::Values(CropCase{"portrait", {300, 600}, {64, 64}, {0, 150, 300, 300}},
                    CropCase{"landscape", {600, 300}, {64, 64}, {150, 0, 300, 300}},
                    CropCase{"panorama", {1600, 200}, {64, 64}, {700, 0, 200, 200}},
                    CropCase{"wider_target", {300, 600}, {96, 64}, {0, 200, 300, 200}},
                    CropCase{"same_shape", {400, 300}, {256, 192}, {0, 0, 400, 300}},
                    CropCase{"odd_sizes", {101, 51}, {10, 10}, {25, 0, 51, 51}}),
    importtest::ByName());

struct ReduceCase {
    const char* name;
    QSize stored, target, expected; // expected invalid: decode at full size
};

class ReducedDecodeSizeTest : public testing::TestWithParam<ReduceCase> {};

TEST_P(ReducedDecodeSizeTest, PicksTheSmallestEighthThatStillCoversTheTarget) {
    const ReduceCase& c = GetParam();
    const QSize reduced = reducedDecodeSize(c.stored, c.target);
    EXPECT_EQ(reduced, c.expected);
    if (reduced.isValid()) {
        const QRectF crop = fillCrop(reduced, c.target);
        EXPECT_GE(crop.width(), c.target.width() - 1e-9);
        EXPECT_GE(crop.height(), c.target.height() - 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReducedDecodeSizeTest,
    testing::Values(ReduceCase{"twelve_mp", {4000, 3000}, {256, 256}, {500, 375}},
                    ReduceCase{"odd_twelve_mp", {4001, 3001}, {256, 256}, {500, 375}},
                    ReduceCase{"three_eighths", {4000, 3000}, {1024, 1024}, {1500, 1125}},
                    ReduceCase{"panorama", {2048, 512}, {256, 256}, {1024, 256}},
                    ReduceCase{"too_small", {300, 200}, {256, 256}, {}},
                    ReduceCase{"nearly_full", {4000, 3000}, {2900, 2900}, {}}),
    importtest::ByName());

// Smallest and largest grey level of an image.
std::pair<int, int> greyRange(const QImage& image) {
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            low = std::min(low, grey);
            high = std::max(high, grey);
        }
    return {low, high};
}

struct ShrinkCase {
    int source, target;
};

class CheckerboardTest : public testing::TestWithParam<ShrinkCase> {};

TEST_P(CheckerboardTest, FinePixelDetailAveragesToMidGreyEverywhere) {
    const QImage board = importtest::checkerboard(GetParam().source, GetParam().source);
    const QSize target(GetParam().target, GetParam().target);
    const auto [low, high] = greyRange(fillResample(board, target));
    EXPECT_GE(low, 124);
    EXPECT_LE(high, 131);
    // The board defeats point sampling: the check above is one a naive scaler fails.
    const auto [pointLow, pointHigh] =
        greyRange(board.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    EXPECT_TRUE(pointLow < 124 || pointHigh > 131);
}

INSTANTIATE_TEST_SUITE_P(Ratios, CheckerboardTest,
                         testing::Values(ShrinkCase{4096, 256}, ShrinkCase{2000, 128},
                                         ShrinkCase{1200, 100}, ShrinkCase{513, 256}));

TEST(FillResampleTest, AveragingALinearGradientKeepsEachPixelsCentreValue) {
    // The mean of a linear ramp over a pixel's footprint is its value at the centre.
    const QImage ramp = importtest::gradient(1021, 1021);
    const QImage out = fillResample(ramp, {64, 40}); // all columns, the middle 5/8 of rows
    const double crop = 1021.0 * 40 / 64;
    for (int y = 0; y < out.height(); y += 3)
        for (int x = 0; x < out.width(); x += 3) {
            const double sourceX = (x + 0.5) * 1021.0 / 64 - 0.5;
            const double sourceY = (1021 - crop) / 2 + (y + 0.5) * crop / 40 - 0.5;
            EXPECT_NEAR(qRed(out.pixel(x, y)), sourceX * 255 / 1020, 1.5) << x << "," << y;
            EXPECT_NEAR(qGreen(out.pixel(x, y)), sourceY * 255 / 1020, 1.5) << x << "," << y;
        }
}

TEST(FillResampleTest, EnlargingInterpolatesBetweenNeighbours) {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(200, 200, 200));
    const QImage out = fillResample(two, {8, 4});
    ASSERT_EQ(out.size(), QSize(8, 4));
    // The crop is the whole width; output centres at 1/8 .. 15/8 of the two source pixels.
    const int expected[8] = {0, 0, 25, 75, 125, 175, 200, 200};
    for (int x = 0; x < 8; ++x)
        EXPECT_NEAR(qRed(out.pixel(x, 2)), expected[x], 1) << x;
}

TEST(FillResampleTest, TransparentPixelsAddNoColour) {
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 0)); // invisible red
    image.setPixel(1, 1, qRgba(0, 0, 255, 255));
    const QImage out = fillResample(image, {1, 1});
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb pixel = out.pixel(0, 0); // premultiplied, as stored
    EXPECT_EQ(qRed(pixel), 0);
    EXPECT_NEAR(qBlue(pixel), 64, 1);
    EXPECT_NEAR(qAlpha(pixel), 64, 1);
}

TEST(FillResampleTest, NothingToFitGivesANullImage) {
    EXPECT_TRUE(fillResample(QImage(), {8, 8}).isNull());
    EXPECT_TRUE(fillResample(importtest::quadrants(8, 8), {0, 8}).isNull());
}

} // namespace
