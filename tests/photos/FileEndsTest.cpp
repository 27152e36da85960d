// The checks that a JPEG or GIF file holds its image to the end.
#include "photos/FileEnds.h"

#include "GifBytes.h"
#include "ImportFixtures.h"

#include <gtest/gtest.h>

namespace {

// An APP1 segment holding a thumbnail-like JPEG with its own end marker, after SOI.
QByteArray withThumbnail(QByteArray jpeg) {
    const QByteArray thumbnail("\xFF\xD8\xFF\xDA\0\x02\x12\x34\xFF\xD9", 10);
    QByteArray segment("\xFF\xE1", 2);
    segment += char(0);
    segment += char(thumbnail.size() + 2);
    jpeg.insert(2, segment + thumbnail);
    return jpeg;
}

TEST(FileEndsTest, JpegEndsOnlyWithTheEndMarkerAfterTheScan) {
    const QByteArray jpeg = withThumbnail(importtest::encode(importtest::gradient(64, 48), "jpeg"));
    EXPECT_TRUE(jpegHasEnd(jpeg));
    EXPECT_TRUE(jpegHasEnd(jpeg + "trailing data some cameras append"));
    for (const qsizetype cut : {qsizetype(2), qsizetype(12), jpeg.size() / 2, jpeg.size() - 1})
        EXPECT_FALSE(jpegHasEnd(jpeg.left(cut))) << "cut at " << cut;
    EXPECT_FALSE(jpegHasEnd("GIF89a and more"));
}

TEST(FileEndsTest, GifFirstFrameEndsWithItsEmptyBlock) {
    const QByteArray single = importtest::gif({importtest::gradient(40, 30)});
    const QByteArray twoFrames =
        importtest::gif({importtest::gradient(40, 30), importtest::quadrants(40, 30)});
    EXPECT_TRUE(gifFirstFrameComplete(single));
    EXPECT_TRUE(gifFirstFrameComplete(single.left(single.size() - 1))); // trailer lost
    EXPECT_TRUE(gifFirstFrameComplete(twoFrames.left(twoFrames.size() - 20)));
    for (const qsizetype cut : {qsizetype(5), qsizetype(13), qsizetype(800), single.size() - 2})
        EXPECT_FALSE(gifFirstFrameComplete(single.left(cut))) << "cut at " << cut;
    EXPECT_FALSE(gifFirstFrameComplete(importtest::encode(importtest::gradient(8, 8), "png")));
}

} // namespace
