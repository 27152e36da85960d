// Reading photo files into the pixel buffer, and restoring scrambled photos.
#include "BmpBytes.h"
#include "PhotoFolders.h"

#include "photos/CTexture.h"
#include "photos/PhotoLoader.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using bmptest::Rgb;
using phototest::TempFolder;
using phototest::writeBytes;

constexpr Rgb white{255, 255, 255};

struct Texel {
    Rgb colour;
    uint8_t alpha = 0;
};

class PhotoLoaderTest : public ::testing::Test {
protected:
    // A slot of width x height and texels of exactly that size.
    CTexture slotOf(int32_t width, int32_t height) {
        CTexture slot;
        slot.width = width;
        slot.height = height;
        texels.assign(std::size_t(width) * height * 4, 0);
        return slot;
    }

    bool load(const CTexture& slot, const std::string& bytes) {
        const std::string path = folder.file("photo.dat");
        writeBytes(path, bytes);
        return loadPhotoPixels(slot, texels, path, 255, 0, 0, 0);
    }

    // Texel (column, row), row 0 at the bottom.
    Texel texel(const CTexture& slot, int32_t column, int32_t row) const {
        const uint8_t* t = texels.data() + (std::size_t(row) * slot.width + column) * 4;
        return {{t[0], t[1], t[2]}, t[3]};
    }

    // Every texel: the image pixel (column, height - 1 - row) where the image has one,
    // white elsewhere, all opaque.
    void expectPicture(const CTexture& slot, int imageWidth, int imageHeight,
                       const bmptest::ColourAt& colour) {
        for (int32_t row = 0; row < slot.height; ++row)
            for (int32_t column = 0; column < slot.width; ++column) {
                const int y = slot.height - 1 - row;
                const Rgb expected =
                    column < imageWidth && y < imageHeight ? colour(column, y) : white;
                const Texel t = texel(slot, column, row);
                ASSERT_EQ(t.colour, expected) << "column " << column << " row " << row;
                ASSERT_EQ(t.alpha, 255) << "column " << column << " row " << row;
            }
    }

    TempFolder folder;
    std::vector<uint8_t> texels;
};

Rgb gradient(int x, int y) {
    return {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF),
            static_cast<uint8_t>((x >> 8) | (y >> 8) << 2 | 0x40)};
}

TEST_F(PhotoLoaderTest, SmallPhotoSitsInTheTopLeftCornerOnWhite) {
    const CTexture slot = slotOf(128, 128);
    ASSERT_TRUE(load(slot, bmptest::bmp24(100, 80, gradient)));
    expectPicture(slot, 100, 80, gradient);
    // Spelled out: texture rows 48 to 127 and columns 0 to 99 hold the photo.
    EXPECT_EQ(texel(slot, 0, 127).colour, gradient(0, 0));
    EXPECT_EQ(texel(slot, 99, 48).colour, gradient(99, 79));
    EXPECT_EQ(texel(slot, 99, 47).colour, white);
    EXPECT_EQ(texel(slot, 100, 127).colour, white);
}

TEST_F(PhotoLoaderTest, LargePhotoShowsOnlyItsTopLeftPart) {
    const CTexture slot = slotOf(256, 256);
    ASSERT_TRUE(load(slot, bmptest::bmp24(300, 300, gradient)));
    expectPicture(slot, 256, 256, gradient);
}

// The same picture stored in every form the loader must read gives the same texels.
TEST_F(PhotoLoaderTest, EveryBmpFormGivesTheSamePicture) {
    const std::vector<Rgb> palette = {{0, 0, 0},     {200, 10, 10}, {10, 200, 10},
                                      {10, 10, 200}, {90, 80, 70},  {1, 2, 3}};
    auto index = [](int x, int y) { return static_cast<uint8_t>((x / 3 + y) % 6); };
    auto colour = [&](int x, int y) { return palette[index(x, y)]; };
    const struct {
        const char* form;
        std::string bytes;
    } forms[] = {
        {"24-bit bottom-up", bmptest::bmp24(21, 13, colour)},
        {"24-bit top-down", bmptest::bmp24(21, 13, colour, true)},
        {"32-bit", bmptest::bmpDirect(21, 13, colour, 32, false)},
        {"8-bit palette", bmptest::bmp8(21, 13, palette, index)},
        {"8-bit RLE", bmptest::rle8(21, 13, palette, index)},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        const CTexture slot = slotOf(24, 16);
        ASSERT_TRUE(load(slot, f.bytes));
        expectPicture(slot, 21, 13, colour);
    }
}

TEST_F(PhotoLoaderTest, RowsAnRleBitmapLeavesOutShowColourIndexZero) {
    const std::vector<Rgb> palette = {{7, 8, 9}, {200, 100, 50}};
    auto one = [](int, int) -> uint8_t { return 1; };
    const CTexture slot = slotOf(8, 8);
    // A whole photo of the same size and form first: nothing of it may show through.
    ASSERT_TRUE(load(slot, bmptest::rle8(8, 8, palette, one)));
    ASSERT_TRUE(load(slot, bmptest::rle8(8, 8, palette, one, 5)));
    // The five stored rows are the bottom rows of the image and of the texture.
    for (int32_t row = 0; row < 8; ++row)
        EXPECT_EQ(texel(slot, 3, row).colour, row < 5 ? palette[1] : palette[0]) << row;
}

TEST_F(PhotoLoaderTest, KeyColourSetsTheAlphaOfDarkerPixelsOnly) {
    const Rgb colours[] = {{50, 50, 50}, {99, 99, 99}, {50, 50, 100}, {150, 20, 20}};
    const CTexture slot = slotOf(6, 1);
    const std::string path = folder.file("keyed.dat");
    writeBytes(path, bmptest::bmp24(4, 1, [&](int x, int) { return colours[x]; }));
    ASSERT_TRUE(loadPhotoPixels(slot, texels, path, 9, 100, 100, 100));
    const uint8_t expected[] = {9, 9, 255, 255, 255, 255}; // the last two are white filler
    for (int32_t column = 0; column < 6; ++column)
        EXPECT_EQ(texel(slot, column, 0).alpha, expected[column]) << column;
    EXPECT_EQ(texel(slot, 1, 0).colour, colours[1]);
}

TEST_F(PhotoLoaderTest, RefusesWhenThePixelBufferCannotHoldTheSlot) {
    const std::string photo = bmptest::bmp24(4, 4, bmptest::solid({1, 2, 3}));
    CTexture slot = slotOf(4, 4);
    slot.height = 5; // one row more than the buffer holds
    EXPECT_FALSE(load(slot, photo));
    texels.clear();
    slot.height = 4;
    EXPECT_FALSE(load(slot, photo));
}

// A decodable image of another format is still not a photo.
TEST_F(PhotoLoaderTest, RefusesImagesThatAreNotBmps) {
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "PNG"));
    const CTexture slot = slotOf(4, 4);
    EXPECT_FALSE(load(slot, bytes.toStdString()));
}

// The scrambled form is restored in memory; the file stays as it is.
TEST_F(PhotoLoaderTest, ScrambledPhotosAreRestoredWithoutTouchingTheFile) {
    const std::string plain = bmptest::bmp24(5, 3, gradient);
    const std::string path = folder.file("a.dat");
    writeBytes(path, phototest::scrambled(plain));
    const CTexture slot = slotOf(5, 3);

    ASSERT_TRUE(loadPhotoPixels(slot, texels, path, 255, 0, 0, 0, PhotoForm::Scrambled));
    expectPicture(slot, 5, 3, gradient);
    EXPECT_EQ(phototest::readBytes(path), phototest::scrambled(plain));
    EXPECT_EQ(phototest::sortedNames(folder.path), std::vector<std::string>{"a.dat"});
    // Read as plain, its width field is nonsense.
    EXPECT_FALSE(loadPhotoPixels(slot, texels, path, 255, 0, 0, 0));
    writeBytes(path, std::string(21, 'y')); // too short to hold the width field
    EXPECT_FALSE(loadPhotoPixels(slot, texels, path, 255, 0, 0, 0, PhotoForm::Scrambled));
}

} // namespace
