// The picture size read from an HEVC sequence parameter set, as x265 writes one.
#include "photos/HevcPictureSize.h"

#include "ImportFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sequence parameter set in the 'hvcC' box of an HEIC file.
std::vector<std::uint8_t> parameterSetOf(const QByteArray& heic) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(heic.constData());
    qsizetype at = heic.indexOf("hvcC") + 4 + 22;
    const int arrays = bytes[at++];
    for (int a = 0; a < arrays; ++a) {
        const int type = bytes[at] & 0x3F;
        const int count = (bytes[at + 1] << 8) | bytes[at + 2];
        at += 3;
        for (int n = 0; n < count; ++n) {
            const int length = (bytes[at] << 8) | bytes[at + 1];
            at += 2;
            if (type == 33)
                return {bytes + at, bytes + at + length};
            at += length;
        }
    }
    return {};
}

TEST(HevcPictureSizeTest, ReadsTheCodedAndTheVisibleSize) {
    // Even sizes of 64 and more: libheif codes smaller or odd ones larger and crops them
    // in the container.
    for (const QSize size : {QSize(640, 480), QSize(100, 76), QSize(130, 66)}) {
        const QByteArray heic =
            importtest::encodeHeic(importtest::gradient(size.width(), size.height()));
        ASSERT_FALSE(heic.isEmpty()) << "libheif has no HEVC encoder";
        const std::vector<std::uint8_t> sps = parameterSetOf(heic);
        ASSERT_FALSE(sps.empty());
        ASSERT_TRUE(isHevcSequenceParameterSet(sps.data(), sps.size()));
        const auto picture = readHevcPictureSize(sps.data(), sps.size());
        ASSERT_TRUE(picture) << size.width();
        EXPECT_EQ(picture->visibleWidth, size.width());
        EXPECT_EQ(picture->visibleHeight, size.height());
        // Coded in whole units of the smallest coding block, 8 luma samples.
        EXPECT_EQ(picture->width, (size.width() + 7) / 8 * 8);
        EXPECT_EQ(picture->height, (size.height() + 7) / 8 * 8);
        EXPECT_EQ(picture->chromaFormat, 1);
        EXPECT_EQ(picture->bitDepth, 8);
    }
}

TEST(HevcPictureSizeTest, ACutOrForeignUnitHasNoSize) {
    const std::vector<std::uint8_t> sps =
        parameterSetOf(importtest::encodeHeic(importtest::gradient(64, 64)));
    ASSERT_FALSE(sps.empty());
    // The sizes sit within the first 20 bytes; without them there is nothing to read.
    for (std::size_t cut = 0; cut < 16; ++cut)
        EXPECT_FALSE(readHevcPictureSize(sps.data(), cut)) << "cut at " << cut;
    std::vector<std::uint8_t> picture = sps;
    picture[0] = static_cast<std::uint8_t>(34 << 1); // a picture parameter set's header
    EXPECT_FALSE(isHevcSequenceParameterSet(picture.data(), picture.size()));
    EXPECT_FALSE(readHevcPictureSize(picture.data(), picture.size()));
}

} // namespace
