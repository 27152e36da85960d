// What the markers of a JPEG tell about its decode: the frame, the scans, and the
// coefficients libjpeg keeps for a file of several scans.
#include "photos/JpegLayout.h"

#include "ImportFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A frame header of marker `type`, one component per sampling byte (0xHV), nothing else.
QByteArray frameOnly(unsigned char type, int width, int height,
                     std::initializer_list<unsigned char> sampling) {
    QByteArray bytes("\xFF\xD8\xFF", 3);
    bytes += char(type);
    const int length = 8 + 3 * static_cast<int>(sampling.size());
    bytes += char(length >> 8);
    bytes += char(length & 0xFF);
    bytes += char(8);
    bytes += char(height >> 8);
    bytes += char(height & 0xFF);
    bytes += char(width >> 8);
    bytes += char(width & 0xFF);
    bytes += char(sampling.size());
    int id = 1;
    for (const unsigned char factors : sampling) {
        bytes += char(id++);
        bytes += char(factors);
        bytes += char(0);
    }
    return bytes + QByteArray("\xFF\xD9", 2);
}

struct CoefficientCase {
    const char* name;
    QByteArray header;
    std::int64_t bytes;
};

class CoefficientTest : public testing::TestWithParam<CoefficientCase> {};

TEST_P(CoefficientTest, AreCountedAsLibjpegAllocatesThem) {
    const auto layout = readJpegLayout(GetParam().header);
    ASSERT_TRUE(layout);
    EXPECT_EQ(jpegCoefficientBytes(*layout), GetParam().bytes);
}

// 128 bytes a block; each component's blocks rounded up to whole units of its sampling.
INSTANTIATE_TEST_SUITE_P(
    Frames, CoefficientTest,
    testing::Values(
        CoefficientCase{"progressive_444_10900", frameOnly(0xC2, 10900, 10900, {0x11, 0x11, 0x11}),
                        3LL * 1363 * 1363 * 128},
        CoefficientCase{"progressive_cmyk_10950",
                        frameOnly(0xC2, 10950, 10950, {0x11, 0x11, 0x11, 0x11}),
                        4LL * 1369 * 1369 * 128},
        CoefficientCase{"progressive_420_odd_size", frameOnly(0xC2, 1001, 999, {0x22, 0x11, 0x11}),
                        (126LL * 126 + 2 * 63 * 63) * 128},
        CoefficientCase{"progressive_grey", frameOnly(0xC2, 64, 64, {0x11}), 64LL * 128},
        CoefficientCase{"arithmetic_progressive", frameOnly(0xCA, 800, 600, {0x11, 0x11, 0x11}),
                        3LL * 100 * 75 * 128},
        CoefficientCase{"baseline", frameOnly(0xC0, 10900, 10900, {0x11, 0x11, 0x11}), 0}),
    importtest::ByName());

TEST(JpegLayoutTest, CountsTheScansOfRealFiles) {
    const QImage photo = importtest::gradient(64, 48);
    const auto baseline = readJpegLayout(importtest::encode(photo, "jpeg"));
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->width, 64);
    EXPECT_EQ(baseline->height, 48);
    EXPECT_FALSE(baseline->progressive);
    EXPECT_EQ(baseline->scans, 1);
    EXPECT_EQ(jpegCoefficientBytes(*baseline), 0);

    const QByteArray progressiveBytes = importtest::progressiveJpeg(photo);
    const auto progressive = readJpegLayout(progressiveBytes);
    ASSERT_TRUE(progressive);
    EXPECT_TRUE(progressive->progressive);
    EXPECT_EQ(progressive->scans, 10); // libjpeg's progression for colour
    // 4:2:0: luma 8 × 6 blocks, each chroma 4 × 3.
    EXPECT_EQ(jpegCoefficientBytes(*progressive), (48 + 2 * 12) * 128);

    const auto repeated = readJpegLayout(importtest::repeatedLastScan(64, 500));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->scans, 510);

    // A file cut short counts the scans that begin in it.
    const auto cut = readJpegLayout(progressiveBytes.left(progressiveBytes.size() / 2));
    ASSERT_TRUE(cut);
    EXPECT_GE(cut->scans, 1);
    EXPECT_LT(cut->scans, 10);
}

TEST(JpegLayoutTest, WithoutAFrameOrWithImpossibleSamplingThereIsNoLayout) {
    EXPECT_FALSE(readJpegLayout(QByteArray("\xFF\xD8\xFF\xD9", 4)));
    EXPECT_FALSE(readJpegLayout("GIF89a and more"));
    EXPECT_FALSE(readJpegLayout(frameOnly(0xC2, 64, 64, {0x01, 0x11, 0x11})));
    EXPECT_FALSE(readJpegLayout(frameOnly(0xC2, 64, 64, {0x51, 0x11, 0x11})));
    const QByteArray frame = frameOnly(0xC0, 64, 64, {0x11});
    for (qsizetype cut = 0; cut < frame.size() - 2; ++cut)
        EXPECT_FALSE(readJpegLayout(frame.left(cut))) << "cut at " << cut;
}

} // namespace
